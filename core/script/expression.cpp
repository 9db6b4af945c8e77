#include "core/script/expression.h"

#include <cmath>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/script/nodefactory.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/literal.h"
#include "core/values/numbers.h"
#include "core/script/parameter.h"
#include "core/values/scratchpoint.h"
#include "core/script/scriptpoint.h"
#include "core/script/varref.h"

QBOperator::~QBOperator() {
  QBExpression* left = left_;
  QBExpression* right = right_;
  left_ = right_ = nullptr;
  deleteTree(left);
  deleteTree(right);
}

void QBOperator::deleteTree(QBExpression* node) {
  // Each left operator is turned up into the chain of right operands (a rotation),
  // so that the walk takes the tree apart without a stack or recursion.
  while (node != nullptr) {
    QBOperator* op = node->asOperator();
    if (op == nullptr) {
      delete node;
      return;
    }
    QBExpression* left = op->left_;
    if (left == nullptr) {
      node = op->right_;
      op->right_ = nullptr;
      delete op;
      continue;
    }
    QBOperator* turned = left->asOperator();
    if (turned == nullptr) {
      op->left_ = nullptr;
      delete left;
      continue;
    }
    op->left_ = turned->right_;
    turned->right_ = op;
    node = turned;
  }
}

QBParseResult QBExpression::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  return QBParseResult::kOk;
}

QBEvalStatus QBExpression::eval(QBExecPoint& ep) {
  (void)ep;
  return QBEvalStatus::kError;
}

QBVariable* QBExpression::getVariable() { return nullptr; }

bool QBExpression::namesVariable() const { return false; }

QBFastPath QBExpression::evalNumber(double&) { return QBFastPath::kNotDone; }

QBCondition QBExpression::evalCondition() { return QBCondition::kNotDone; }
QBFastPath QBExpression::evalTextLength(uint32_t&) { return QBFastPath::kNotDone; }
bool QBExpression::constantText(QBString&) const { return false; }
bool QBExpression::writtenNumber(double&) const { return false; }

QBFastPath QBExpression::appendTo(QBExecPoint&, QBVariable&) { return QBFastPath::kNotDone; }

bool QBExpression::hasNoEffects() const { return false; }

void QBExpression::initPoint(const QBScriptPoint& sp) {
  line_ = sp.getLine();
  column_ = sp.getPositionColumn();
}

void QBOperator::setLeft(QBExpression* node) {
  left_ = node;
  operandsChanged();
}

void QBOperator::setRight(QBExpression* node) {
  right_ = node;
  double number;
  right_written_ = node != nullptr && node->writtenNumber(number);
  operandsChanged();
}

QBExpression* QBOperator::takeLeft() {
  QBExpression* node = left_;
  left_ = nullptr;
  operandsChanged();
  return node;
}

QBExpression* QBOperator::takeRight() {
  QBExpression* node = right_;
  right_ = nullptr;
  right_written_ = false;
  operandsChanged();
  return node;
}

// Parameter lists.

namespace {

enum class ListOpen { kItems, kEmpty, kFailed };

// Reads the "(" that opens a parameter list, and the ")" at once when the list is
// empty.
ListOpen open_list(QBScriptPoint& sp) {
  QBScanResult result = sp.skip(QB_TABLE_MAIN, QB_KT_OPEN_PAREN);
  if (result == QBScanResult::kError) return ListOpen::kFailed;
  if (result != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_PARAMETER_NO_OPEN, sp);
    return ListOpen::kFailed;
  }
  result = sp.skip(QB_TABLE_MAIN, QB_KT_CLOSE_PAREN);
  if (result == QBScanResult::kError) return ListOpen::kFailed;
  return result == QBScanResult::kOk ? ListOpen::kEmpty : ListOpen::kItems;
}

}  // namespace

QBParseResult QBExpression::getParams(QBScriptPoint& sp, Param (&params)[QB_MAX_PARAMS], uint16_t& count) {
  count = 0;
  for (Param& param : params) param.reset();
  initPoint(sp);
  const ListOpen open = open_list(sp);
  if (open != ListOpen::kItems) return open == ListOpen::kEmpty ? QBParseResult::kOk : QBParseResult::kFailed;
  for (;;) {
    if (sp.parseExpression(false, false, params[count]) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PARAMETER_EXPRESSION, sp);
      break;
    }
    ++count;
    QBTokenClass token_class;
    const QBScanResult result = sp.next(token_class);
    if (result == QBScanResult::kError) break;
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_PARAMETER_LIST, sp);
      break;
    }
    if (token_class == QB_TOKEN_CLOSE_PAREN) return QBParseResult::kOk;
    if (count == QB_MAX_PARAMS) {
      QBparseerrors.addParse(QB_PE_PARAMETER_LIST, sp);
      break;
    }
    if (token_class != QB_TOKEN_COMMA) {
      QBparseerrors.addParse(QB_PE_PARAMETER_NO_CLOSE, sp);
      break;
    }
  }
  for (Param& param : params) param.reset();
  count = 0;
  return QBParseResult::kFailed;
}

namespace {

using Param = QBExpression::Param;

// Runs getParams and hands out the parameters when their count lies in [low, high];
// any other count frees them and fails without an error of its own.
QBParseResult get_counted(QBExpression& node, QBScriptPoint& sp, uint16_t low, uint16_t high, Param* out[],
                uint16_t outs) {
  for (uint16_t i = 0; i < outs; ++i) out[i]->reset();
  Param params[QB_MAX_PARAMS];
  uint16_t count;
  if (node.getParams(sp, params, count) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (count < low || count > high) return QBParseResult::kFailed;
  for (uint16_t i = 0; i < count; ++i) *out[i] = std::move(params[i]);
  return QBParseResult::kOk;
}

// The "of" form after "the": "of" or "on", then one expression (`single`: one factor).
// Without "of" the result is `absent` (with error 123 when that is 0).
QBParseResult get_of_param(QBExpression& node, QBScriptPoint& sp, Param& exp, bool single, QBParseResult absent) {
  exp.reset();
  node.initPoint(sp);
  QBScanResult result = sp.skip(QB_TABLE_MAIN, QB_KT_OF);
  if (result == QBScanResult::kError) return QBParseResult::kFailed;
  if (result != QBScanResult::kOk) {
    if (absent == QBParseResult::kFailed) QBparseerrors.addParse(QB_PE_PARAMETER_NO_OF, sp);
    return absent;
  }
  if (sp.parseExpression(single, false, exp) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_PARAMETER_EXPRESSION, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

}  // namespace

QBParseResult QBExpression::get0Params(QBScriptPoint& sp) { return get_counted(*this, sp, 0, 0, nullptr, 0); }

QBParseResult QBExpression::get0or1Param(QBScriptPoint& sp, Param& exp, bool the) {
  if (the) return get_of_param(*this, sp, exp, false, QBParseResult::kOk);
  Param* out[] = {&exp};
  return get_counted(*this, sp, 0, 1, out, 1);
}

QBParseResult QBExpression::get1Param(QBScriptPoint& sp, Param& exp, bool the) {
  if (the) return get_of_param(*this, sp, exp, true, QBParseResult::kFailed);
  Param* out[] = {&exp};
  return get_counted(*this, sp, 1, 1, out, 1);
}

QBParseResult QBExpression::get1or2Params(QBScriptPoint& sp, Param& exp1, Param& exp2, bool the) {
  if (the) {
    exp2.reset();
    return get_of_param(*this, sp, exp1, true, QBParseResult::kFailed);
  }
  Param* out[] = {&exp1, &exp2};
  return get_counted(*this, sp, 1, 2, out, 2);
}

QBParseResult QBExpression::get2Params(QBScriptPoint& sp, Param& exp1, Param& exp2) {
  Param* out[] = {&exp1, &exp2};
  return get_counted(*this, sp, 2, 2, out, 2);
}

QBParseResult QBExpression::get2or3Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3) {
  Param* out[] = {&exp1, &exp2, &exp3};
  return get_counted(*this, sp, 2, 3, out, 3);
}

QBParseResult QBExpression::get3Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3) {
  Param* out[] = {&exp1, &exp2, &exp3};
  return get_counted(*this, sp, 3, 3, out, 3);
}

QBParseResult QBExpression::get4or5Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3,
                                Param& exp4, Param& exp5) {
  Param* out[] = {&exp1, &exp2, &exp3, &exp4, &exp5};
  return get_counted(*this, sp, 4, 5, out, 5);
}

QBParseResult QBExpression::get6Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3,
                             Param& exp4, Param& exp5, Param& exp6) {
  Param* out[] = {&exp1, &exp2, &exp3, &exp4, &exp5, &exp6};
  return get_counted(*this, sp, 6, 6, out, 6);
}

QBParseResult QBExpression::getParamList(QBScriptPoint& sp, QBParameter*& list) {
  list = nullptr;
  initPoint(sp);
  const ListOpen open = open_list(sp);
  if (open != ListOpen::kItems) return open == ListOpen::kEmpty ? QBParseResult::kOk : QBParseResult::kFailed;
  QBParameterList built;
  for (;;) {
    std::unique_ptr<QBParameter> param(new QBParameter);
    if (param == nullptr) return QBParseResult::kFailed;
    if (param->parse(sp) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_PARAMETER_EXPRESSION, sp);
      return QBParseResult::kFailed;
    }
    built.append(std::move(param));
    QBTokenClass token_class;
    const QBScanResult result = sp.next(token_class);
    if (result == QBScanResult::kError) return QBParseResult::kFailed;
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_PARAMETER_LIST, sp);
      return QBParseResult::kFailed;
    }
    if (token_class == QB_TOKEN_CLOSE_PAREN) {
      list = built.release();
      return QBParseResult::kOk;
    }
    if (token_class != QB_TOKEN_COMMA) {
      QBparseerrors.addParse(QB_PE_PARAMETER_NO_CLOSE, sp);
      return QBParseResult::kFailed;
    }
  }
}

// Value comparison.

namespace {

constexpr double kCompareEpsilon = 2.220446049250313e-15;

// A value counts as a number when it has one, or when it is a text that starts
// (after blanks) like a number and converts as a whole.
bool numeric_value(const QBExecPoint& ep, double& value) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
    case QB_VALUE_BOTH:
      value = ep.number;
      return true;
    case QB_VALUE_STRING: {
      uint32_t i = 0;
      while (i < ep.length && qb_isspace(static_cast<unsigned char>(ep.text[i]))) ++i;
      if (i == ep.length) return false;
      unsigned char c = static_cast<unsigned char>(ep.text[i]);
      if (!qb_isdigit(c) && c != '+' && c != '-' && c != '.') return false;
      return util_strtonum(ep.getString(), value, ep.convertOctals);
    }
    default:
      return false;
  }
}

// The value as text; an array or an undefined value compares as the empty text.
bool text_value(QBExecPoint& ep, QBString& text) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
      if (!ep.numberToString()) return false;
      [[fallthrough]];
    case QB_VALUE_STRING:
    case QB_VALUE_BOTH:
      text = ep.getString();
      return true;
    default:
      text = QBString();
      return true;
  }
}

}  // namespace

int16_t QBExpression::compareNearNumbers(double left, double right) {
  if (left == right) return 0;
  double smaller = std::fmin(std::fabs(left), std::fabs(right));
  double difference = std::fabs(left - right);
  bool equal = smaller >= kCompareEpsilon ? difference / smaller < kCompareEpsilon
                                          : difference < kCompareEpsilon;
  if (equal) return 0;
  return right > left ? -1 : 1;
}

namespace {

int16_t compare_texts(const QBString& left, const QBString& right, bool case_sensitive) {
  uint32_t n = left.length < right.length ? left.length : right.length;
  int difference = 0;
  if (n != 0) {
    if (case_sensitive) {
      // Bytes, NUL included: texts are not NUL-terminated.
      const unsigned char* a = reinterpret_cast<const unsigned char*>(left.sptr);
      const unsigned char* b = reinterpret_cast<const unsigned char*>(right.sptr);
      for (uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
          difference = a[i] - b[i];
          break;
        }
      }
    } else {
      difference = util_compare_nocase(left.sptr, right.sptr, n);
    }
  }
  if (difference != 0) return static_cast<int16_t>(difference);
  if (left.length == right.length) return 0;
  return left.length < right.length ? -1 : 1;
}

}  // namespace

bool QBExpression::givesEmptyText() {
  QBString text;
  double number;
  return constantText(text) && text.length == 0 && evalNumber(number) == QBFastPath::kNotDone;
}

bool QBOperator::compareValues(QBExecPoint& ep, QBScratchPoint& scratch, int16_t& result) {
  result = 0;
  double left_number, right_number;
  // Plain numbers are compared without exec points.
  QBFastPath left_plain = evalLeftNumber(left_number);
  if (left_plain == QBFastPath::kError) {
    QBexecerrors.addExec(QB_EE_COMPARE_LEFT, line_, column_);
    return false;
  }
  bool left_in_ep = false;
  if (left_plain == QBFastPath::kNotDone) {
    if (left_ == nullptr || left_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_COMPARE_LEFT, line_, column_);
      return false;
    }
    left_in_ep = true;
    if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) {
      left_number = ep.number;
      left_plain = QBFastPath::kDone;
    }
  }
  if (left_plain == QBFastPath::kDone) {
    const QBFastPath right_plain = evalRightNumber(right_number);
    if (right_plain == QBFastPath::kError) {
      QBexecerrors.addExec(QB_EE_COMPARE_RIGHT, line_, column_);
      return false;
    }
    if (right_plain == QBFastPath::kDone) {
      result = compareNumbers(left_number, right_number);
      return true;
    }
  }
  // A left operand read as a plain number had no effects: it is evaluated again, for
  // its text too.
  if (!left_in_ep && left_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_COMPARE_LEFT, line_, column_);
    return false;
  }
  // Against the empty text (a literal or constant without a number) a text is
  // compared as text whatever it holds, and only its length counts.
  if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && right_ != nullptr && right_->givesEmptyText()) {
    result = ep.length != 0 ? 1 : 0;
    return true;
  }
  // A text borrowed from a variable is copied first: evaluating the right operand
  // (a handler call, say) may change that variable and free the text. A right
  // operand without effects (a literal, "empty") leaves it alone.
  if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && ep.length != 0 &&
      !ep.textInBuffer() && !(right_ != nullptr && right_->hasNoEffects()) && !ep.grabString()) {
    QBexecerrors.addExec(QB_EE_COMPARE_LEFT, line_, column_);
    return false;
  }
  QBScratchLease right(scratch, ep);
  QBExecPoint& other = right.point();
  if (right_ == nullptr || right_->eval(other) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_COMPARE_RIGHT, line_, column_);
    return false;
  }
  if (numeric_value(ep, left_number) && numeric_value(other, right_number)) {
    result = compareNumbers(left_number, right_number);
    return true;
  }
  QBString left_text, right_text;
  if (!text_value(ep, left_text)) {
    QBexecerrors.addExec(QB_EE_COMPARE_LEFT, line_, column_);
    return false;
  }
  if (!text_value(other, right_text)) {
    QBexecerrors.addExec(QB_EE_COMPARE_RIGHT, line_, column_);
    return false;
  }
  result = compare_texts(left_text, right_text, ep.caseSensitive);
  return true;
}

// The expression parser.

void QBScriptPoint::addOperand(std::unique_ptr<QBExpression> node, QBOperator* current,
                               std::unique_ptr<QBExpression>& root) {
  if (current == nullptr) {
    root = std::move(node);
  } else {
    current->setRight(node.release());
  }
}

QBOperator* QBScriptPoint::addOperator(std::unique_ptr<QBOperator> owned, QBOperator*& current,
                                       std::unique_ptr<QBExpression>& root) {
  if (root == nullptr) {
    QBparseerrors.addParse(QB_PE_EXPRESSION_NOTHING_LEFT, *this);
    return nullptr;
  }
  // Every way below links the node into the tree.
  QBOperator* node = owned.release();
  const int32_t rank = node->getRank();
  if (current != nullptr && rank > current->getRank()) {
    // Binds tighter than the current operator: takes over its right operand.
    node->setLeft(current->takeRight());
    current->setRight(node);
    current = node;
    return node;
  }
  // The operators from the root down the right operands to the current one are the
  // ones still open; the node goes below the deepest of them, above the current one,
  // that binds less tightly.
  QBOperator* above = nullptr;
  if (current != nullptr) {
    for (QBOperator* walk = root->asOperator(); walk != nullptr && walk != current;
         walk = walk->getRight() != nullptr ? walk->getRight()->asOperator() : nullptr) {
      if (walk->getRank() < rank) above = walk;
    }
  }
  QBExpression* found = above != nullptr ? above->getRight() : root.get();
  QBOperator* found_operator = found->asOperator();
  if (found_operator != nullptr && found_operator->getRank() == QB_RANK_POWER && rank == QB_RANK_POWER) {
    // "^" groups to the right: the new one goes below the one found.
    node->setLeft(found_operator->takeRight());
    found_operator->setRight(node);
    current = node;
    return node;
  }
  if (above != nullptr) {
    node->setLeft(above->takeRight());
    above->setRight(node);
  } else {
    node->setLeft(root.release());
    root.reset(node);
  }
  current = node;
  return node;
}

namespace {

using Node = std::unique_ptr<QBExpression>;

// The property id of "number" and "num".

// The state of one expression being parsed. Every node attached so far is reachable
// from the root, and a node not yet attached is held by the step that made it, so a
// failure anywhere frees the partly built tree.
class ExpressionParser {
 public:
  ExpressionParser(QBScriptPoint& sp, bool single, bool items)
      : sp_(sp), single_(single), items_(items) {}
  ~ExpressionParser() { sp_.leaveNesting(nested_); }
  ExpressionParser(const ExpressionParser&) = delete;
  ExpressionParser& operator=(const ExpressionParser&) = delete;

  QBScanResult run(Node& result);

 private:
  enum Step { kGoOn, kDone, kFailed };

  Step step();
  Step fail(QBParseError code) {
    QBparseerrors.addParse(code, sp_);
    return kFailed;
  }
  // One more level for this expression or an operator in it, which the tree may nest
  // below the operands still to come.
  bool nest() {
    if (!sp_.enterNesting()) return false;
    ++nested_;
    return true;
  }
  Step operand(Node node);
  template <class T>
  QBParseResult parseNode(const std::unique_ptr<T>& node);
  Step prefixOperator(std::unique_ptr<QBOperator> node);
  Step infixOperator(std::unique_ptr<QBOperator> node);
  Step closeParen();
  Step function(uint16_t id);
  Step handlerCall(const QBString& word);
  Step property(const QBString& word, bool custom);
  Step name();
  Step keyword(const QBKeyword& row);

  QBScriptPoint& sp_;
  Node root_;                        // handed out on success
  // Borrowed from the tree: the operator the next operand goes below; null while the
  // root is an operand or there is none yet.
  QBOperator* current_ = nullptr;
  // Wider than any count of parentheses a script line can hold.
  uint32_t depth_ = 0;
  uint32_t nested_ = 0;  // the levels this parser entered on the scanner
  bool single_;
  bool items_;
  bool expect_operand_ = true;
  bool the_ = false;
};

QBScanResult ExpressionParser::run(Node& result) {
  result.reset();
  if (!nest()) return QBScanResult::kError;
  for (;;) {
    Step s = step();
    if (s == kFailed) return QBScanResult::kError;
    if (s == kDone) break;
    if (single_ && !expect_operand_ && depth_ == 0) break;
  }
  result = std::move(root_);
  return QBScanResult::kOk;
}

ExpressionParser::Step ExpressionParser::step() {
  QBTokenClass token_class;
  QBScanResult read = sp_.next(token_class);
  if (read == QBScanResult::kError) return kFailed;
  if (read != QBScanResult::kOk) {
    // The line end (or ";", or the end of the script) is left for the statement.
    if (expect_operand_) return fail(QB_PE_EXPRESSION_MISSING_OPERAND);
    if (depth_ != 0) return fail(QB_PE_EXPRESSION_OPEN_PARENTHESIS);
    return kDone;
  }

  const QBKeyword* row = nullptr;
  switch (token_class) {
    case QB_TOKEN_OPERATOR:
    case QB_TOKEN_MINUS:
    case QB_TOKEN_OPEN_PAREN:
    case QB_TOKEN_CLOSE_PAREN:
    case QB_TOKEN_OPEN_BRACKET:
    case QB_TOKEN_CLOSE_BRACKET:
    case QB_TOKEN_IDENTIFIER:
      sp_.lookup(QB_TABLE_MAIN, row);
      break;
    default:
      break;
  }

  if (!expect_operand_) {
    // After a complete operand only an operator, ")" or an item-list comma goes on.
    bool goes_on = false;
    switch (token_class) {
      case QB_TOKEN_OPERATOR:
      case QB_TOKEN_MINUS:
      case QB_TOKEN_CLOSE_PAREN:
        goes_on = true;
        break;
      case QB_TOKEN_IDENTIFIER:
        goes_on = row != nullptr && (row->type == QB_KT_UNARY || row->type == QB_KT_BINARY);
        break;
      case QB_TOKEN_COMMA:
        if (items_) {
          if (!nest()) return kFailed;
          std::unique_ptr<QBOperator> list(new_item_list());
          if (list == nullptr) return kFailed;
          list->initPoint(sp_);
          list->setRank(QB_RANK_CONCAT);
          if (sp_.addOperator(std::move(list), current_, root_) == nullptr) return kFailed;
          expect_operand_ = true;
          return kGoOn;
        }
        break;
      default:
        break;
    }
    if (!goes_on) {
      if (depth_ != 0) return fail(QB_PE_EXPRESSION_BAD_TOKEN);
      sp_.backup();
      return kDone;
    }
  }

  switch (token_class) {
    case QB_TOKEN_NUMERIC: {
      double number;
      if (!util_strtonum(sp_.getToken(), number, false)) return fail(QB_PE_EXPRESSION_BAD_NUMBER);
      return operand(Node(new QBLiteral(sp_.getToken(), number)));
    }
    case QB_TOKEN_COMMA: {
      // An operand is expected here.
      if (items_) return fail(QB_PE_EXPRESSION_OPERATOR_FOR_OPERAND);
      // An empty operand ends the expression before the comma, so 'f(,x)' passes an
      // empty first parameter; inside parentheses the comma is out of place.
      if (depth_ != 0) return fail(QB_PE_EXPRESSION_BAD_TOKEN);
      Step s = operand(Node(new QBConstantRef(QBString())));
      if (s == kFailed) return s;
      sp_.backup();
      return kDone;
    }
    case QB_TOKEN_QUOTE:
      return operand(Node(new QBConstantRef(sp_.getToken())));
    default:
      break;
  }
  if (row != nullptr) return keyword(*row);

  // A word outside the main table.
  if (token_class != QB_TOKEN_IDENTIFIER) return fail(QB_PE_EXPRESSION_BAD_WORD);
  // After "the" it is a custom property of an object, else a call of a function
  // handler of that name.
  if (the_) return property(sp_.getToken(), true);
  Node constant;
  switch (sp_.lookupConstant(constant)) {
    case QBScanResult::kOk:
      if (constant->parse(sp_, false) == QBParseResult::kFailed) return kFailed;
      return operand(std::move(constant));
    case QBScanResult::kNotFound:
      return name();
    default:
      return kFailed;
  }
}

ExpressionParser::Step ExpressionParser::operand(Node node) {
  if (node == nullptr) return kFailed;
  sp_.addOperand(std::move(node), current_, root_);
  expect_operand_ = false;
  the_ = false;
  return kGoOn;
}

// Lets a new node read what follows it; a node that could not be made fails.
template <class T>
QBParseResult ExpressionParser::parseNode(const std::unique_ptr<T>& node) {
  if (node == nullptr) return QBParseResult::kFailed;
  return node->parse(sp_, false);
}

// A prefix operator or "(": it goes where the operand is expected and becomes the
// current operator.
ExpressionParser::Step ExpressionParser::prefixOperator(std::unique_ptr<QBOperator> node) {
  if (!nest()) return kFailed;
  const QBParseResult parsed = parseNode(node);
  if (parsed == QBParseResult::kFailed) return kFailed;
  QBOperator* placed = node.get();
  sp_.addOperand(std::move(node), current_, root_);
  current_ = placed;
  expect_operand_ = parsed != QBParseResult::kNoOperand;
  return kGoOn;
}

ExpressionParser::Step ExpressionParser::infixOperator(std::unique_ptr<QBOperator> node) {
  if (!nest()) return kFailed;
  const QBParseResult parsed = parseNode(node);
  if (parsed == QBParseResult::kFailed) return kFailed;
  QBOperator* placed = sp_.addOperator(std::move(node), current_, root_);
  if (placed == nullptr) return kFailed;
  if (parsed == QBParseResult::kNoOperand) {
    // The operator read its own right-hand side: what stood before it becomes its
    // only operand.
    placed->setRight(placed->takeLeft());
    expect_operand_ = false;
  } else {
    expect_operand_ = true;
  }
  return kGoOn;
}

ExpressionParser::Step ExpressionParser::closeParen() {
  if (depth_ == 0) {
    // Not ours: the ")" of a parameter list, left for its reader.
    if (expect_operand_) return fail(QB_PE_EXPRESSION_MISSING_OPERAND);
    sp_.backup();
    return kDone;
  }
  if (expect_operand_) return fail(QB_PE_EXPRESSION_MISSING_OPERAND);
  // The deepest "(" still open, from the root down the right operands to the current
  // operator, and the operator above it.
  QBOperator* open = nullptr;
  QBOperator* above_open = nullptr;
  QBOperator* above = nullptr;
  for (QBOperator* walk = current_ != nullptr ? root_->asOperator() : nullptr; walk != nullptr;
       walk = walk->getRight() != nullptr ? walk->getRight()->asOperator() : nullptr) {
    if (walk->getRank() == QB_RANK_OPEN_PAREN) {
      open = walk;
      above_open = above;
    }
    if (walk == current_) break;
    above = walk;
  }
  if (open == nullptr) return fail(QB_PE_EXPRESSION_MISSING_OPERAND);
  open->setRank(QB_RANK_OPERAND);
  --depth_;
  current_ = above_open != nullptr ? above_open : open;
  return kGoOn;
}

ExpressionParser::Step ExpressionParser::function(uint16_t id) {
  Node node(new_function(id));
  if (node == nullptr) return kFailed;
  if (the_) {
    if (node->parse(sp_, true) == QBParseResult::kFailed) return fail(QB_PE_EXPRESSION_FUNCTION);
    return operand(std::move(node));
  }
  // Without "the" the word may still be a name: try the function quietly.
  QBScriptPoint saved(sp_);
  QBParseResult parsed;
  {
    QBErrorSuppressor quiet;
    parsed = node->parse(sp_, false);
  }
  if (parsed != QBParseResult::kFailed) return operand(std::move(node));
  node.reset();
  if (!sp_.restore(saved)) return kFailed;
  return name();
}

// A property reference from the word just read. After "the" a property word must
// parse; without "the" it is tried quietly and is else the word itself as a literal.
// A word outside the tables (custom) is tried quietly too, and is else a call of a
// function handler.
ExpressionParser::Step ExpressionParser::property(const QBString& word, bool custom) {
  Node node(new_property());
  if (node == nullptr) return kFailed;
  QBScriptPoint saved(sp_);
  sp_.backup();
  const bool the = the_;
  if (the && !custom) {
    if (node->parse(sp_, true) == QBParseResult::kFailed) return kFailed;
    return operand(std::move(node));
  }
  QBParseResult parsed;
  {
    QBErrorSuppressor quiet;
    parsed = node->parse(sp_, the);
  }
  if (parsed != QBParseResult::kFailed) return operand(std::move(node));
  node.reset();
  if (!sp_.restore(saved)) return kFailed;
  if (custom) return handlerCall(word);
  if (QBexplicitvariables) return fail(QB_PE_EXPRESSION_BAD_NUMBER);
  return operand(Node(new QBConstantRef(word)));
}

ExpressionParser::Step ExpressionParser::handlerCall(const QBString& word) {
  Node call(new QBHandlerCall(word));
  if (parseNode(call) == QBParseResult::kFailed) return kFailed;
  return operand(std::move(call));
}

// A word that is neither a keyword nor a constant: a call of a function handler when
// "(" follows, else a variable of the handler being parsed, declared on first use
// as a local that holds its own name (or nothing, when an index follows).
ExpressionParser::Step ExpressionParser::name() {
  const QBString word = sp_.getToken();
  QBTokenClass next_class;
  QBScanResult read = sp_.next(next_class);
  if (read == QBScanResult::kError) return kFailed;
  char next_char = '\0';
  if (read == QBScanResult::kOk) {
    next_char = sp_.getToken().sptr[0];
    sp_.backup();
  }
  if (next_char == '(') return handlerCall(word);
  QBHandler* handler = sp_.getHandler();
  if (handler == nullptr) return fail(QBexplicitvariables ? QB_PE_EXPRESSION_BAD_NUMBER : QB_PE_EXPRESSION_BAD_WORD);
  QBVarLocation where;
  switch (handler->lookupVar(word, where)) {
    case QBLookupResult::kFound:
      break;
    case QBLookupResult::kAbsent:
      if (QBexplicitvariables) return fail(QB_PE_EXPRESSION_BAD_NUMBER);
      if (!handler->declareLocal(word, next_char == '[' ? QBString() : word, where)) {
        return fail(QB_PE_EXPRESSION_BAD_WORD);
      }
      break;
    default:
      return kFailed;
  }
  std::unique_ptr<QBVarRef> ref(new QBVarRef(where));
  if (ref == nullptr) return kFailed;
  ref->parse(sp_, false);
  if (ref->parseIndex(sp_) == QBParseResult::kFailed) return kFailed;
  return operand(std::move(ref));
}

ExpressionParser::Step ExpressionParser::keyword(const QBKeyword& row) {
  switch (row.type) {
    case QB_KT_THE:
      the_ = true;
      return kGoOn;
    case QB_KT_FUNCTION:
      return function(row.code);
    case QB_KT_UNARY:
    case QB_KT_OPEN_PAREN:
      if (!expect_operand_) return fail(QB_PE_EXPRESSION_UNARY_AFTER_OPERAND);
      if (row.type == QB_KT_OPEN_PAREN) ++depth_;
      return prefixOperator(std::unique_ptr<QBOperator>(new_operator(row.code)));
    case QB_KT_PLUS_MINUS:
      // Where an operand is expected "+" and "-" are signs, also right after another
      // prefix operator ('- -1', 'not -1').
      if (expect_operand_) {
        std::unique_ptr<QBOperator> sign(new_operator(row.code));
        if (sign != nullptr) sign->setRank(QB_RANK_UNARY);
        return prefixOperator(std::move(sign));
      }
      return infixOperator(std::unique_ptr<QBOperator>(new_operator(row.code)));
    case QB_KT_BINARY:
      if (expect_operand_) return fail(QB_PE_EXPRESSION_OPERATOR_FOR_OPERAND);
      return infixOperator(std::unique_ptr<QBOperator>(new_operator(row.code)));
    case QB_KT_CLOSE_PAREN:
      return closeParen();
    case QB_KT_PROPERTY:
      // "the number of lines of x": a count of chunks. Other properties are not
      // expressions yet.
      if (the_ && row.code == QB_P_NUMBER && new_chunk_count_follows(sp_)) {
        Node count(new_chunk_count());
        if (parseNode(count) == QBParseResult::kFailed) return kFailed;
        return operand(std::move(count));
      }
      return property(sp_.getToken(), false);
    case QB_KT_CHUNK: {
      // The chunk reads its terms from the chunk word on.
      sp_.backup();
      Node chunk(new_chunk());
      if (parseNode(chunk) == QBParseResult::kFailed) return fail(QB_PE_EXPRESSION_CHUNK);
      return operand(std::move(chunk));
    }
    default:
      sp_.backup();
      return fail(QB_PE_EXPRESSION_BAD_WORD);
  }
}

}  // namespace

QBScanResult QBScriptPoint::parseExpression(bool single, bool items, std::unique_ptr<QBExpression>& root) {
  // A trial that fails is often tried again as another form over the same text (a
  // function's name read as a handler call). An expression that failed in a trial a
  // moment ago fails again, so a trial does not read it twice: else a mistake deep
  // inside nested calls took time doubling with each level.
  const char* const start = pos_;
  const bool trial = QBerrorsuppress != 0;
  if (trial && start == failed_trial_ && single == failed_single_ && items == failed_items_) {
    root.reset();
    return QBScanResult::kError;
  }
  QBScanResult parsed;
  {
    ExpressionParser parser(*this, single, items);
    parsed = parser.run(root);
  }
  if (parsed == QBScanResult::kError && trial) {
    failed_trial_ = start;
    failed_single_ = single;
    failed_items_ = items;
  }
  return parsed;
}
