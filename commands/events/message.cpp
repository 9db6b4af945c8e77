#include "commands/events/message.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/scratchpoint.h"
#include "core/values/variable.h"
#include "expressions/operators/concatenation.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kProgramWord = 10;  // "program", "application", "process" of the dialog table
constexpr uint16_t kWith = 7;          // "with" of the repeat table
constexpr uint16_t kWithout = 12;      // "without" of the clause table
constexpr uint16_t kWaiting = 2;       // "waiting" of the wait table
constexpr uint32_t kEventLength = 8;   // an event: class and id, four characters each
constexpr char kNotSupported[] = "not supported";

struct EngineFree {
  void operator()(char* block) const { engine_delete(block); }
};
using EngineText = std::unique_ptr<char, EngineFree>;

// The value as text in ep's own buffer (a number is formatted first); false when it
// cannot be made text.
bool as_text(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) return ep.numberToString();
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) {
    ep.clear();
    return true;
  }
  return ep.grabString();
}

bool token_is(const QBScriptPoint& sp, const char* word) {
  const QBString& token = sp.getToken();
  const QBString expected = QBString::fromCString(word);
  return sp.getTokenClass() == QB_TOKEN_IDENTIFIER && util_equal_nocase(token, expected);
}

bool set_result(const QBString& text) { return QBresult == nullptr || QBresult->setString(text); }

using ParameterHolder = std::unique_ptr<QBParameter, void (*)(QBParameter*)>;

// The first parameter of `spare`, emptied, or a new one.
std::unique_ptr<QBParameter> next_parameter(ParameterHolder& spare) {
  if (spare == nullptr) return std::unique_ptr<QBParameter>(new QBParameter);
  std::unique_ptr<QBParameter> param(spare.release());
  spare.reset(param->next);
  param->next = nullptr;
  param->expression.reset();
  param->variableRef = false;
  param->text = QBString();
  param->number = 0;
  param->kind = QB_PARAM_EXPRESSION;
  param->line = 0;
  param->column = 0;
  return param;
}

// A piece of digits alone reads as a number literal: its text with the number, in
// the value, as evaluating it would leave them. False for any other piece.
bool digits_value(const QBString& piece, QBExecPoint& value) {
  if (piece.length == 0) return false;
  for (uint32_t i = 0; i < piece.length; ++i) {
    if (!qb_isdigit(static_cast<unsigned char>(piece.sptr[i]))) return false;
  }
  double number = 0;
  if (!util_strtonum(piece, number, false)) return false;
  if (!value.copyString(piece.sptr, piece.length)) return false;
  value.number = number;
  value.kind = QB_VALUE_BOTH;
  return true;
}

// Up to this many digits make a whole number that a double holds exactly, so that
// reading them one by one gives what the number conversion gives.
constexpr uint32_t kExactDigits = 15;

// The number of a piece of up to kExactDigits digits alone; false for any other piece.
bool short_digits(const QBString& piece, double& number) {
  if (piece.length == 0 || piece.length > kExactDigits) return false;
  uint64_t whole = 0;
  for (uint32_t i = 0; i < piece.length; ++i) {
    const unsigned digit = static_cast<unsigned char>(piece.sptr[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    whole = whole * 10 + digit;
  }
  number = static_cast<double>(whole);
  return true;
}

// The parameter's buffer holds at least size bytes; false when memory ran out.
bool buffer_for(QBParameter& param, uint32_t size) {
  if (size <= param.bufferSize && param.buffer != nullptr) return true;
  char* grown = static_cast<char*>(engine_malloc(size != 0 ? size : 1));
  if (grown == nullptr) return false;
  engine_delete(param.buffer);
  param.buffer = grown;
  param.bufferSize = size != 0 ? size : 1;
  return true;
}

// The parameter holds a copy of the text with its number, as setValue keeps a text
// and number of an exec point's buffer. False when memory ran out.
bool keep_digits(QBParameter& param, const QBString& piece, double number) {
  if (!buffer_for(param, piece.length)) return false;
  memcpy(param.buffer, piece.sptr, piece.length);
  param.text = QBString(param.buffer, piece.length);
  param.number = number;
  param.kind = QB_PARAM_BOTH;
  return true;
}

// One parameter holding the piece's value, or the piece's own text when the piece is
// no expression in ep's handler.
std::unique_ptr<QBParameter> piece_parameter(QBExecPoint& ep, const QBString& piece, ParameterHolder& spare,
                                             QBScratchPoint& scratch) {
  std::unique_ptr<QBParameter> param = next_parameter(spare);
  if (param == nullptr) return nullptr;
  double number = 0;
  if (ep.handler != nullptr && short_digits(piece, number)) {
    if (!keep_digits(*param, piece, number)) return nullptr;
    return param;
  }
  QBScratchLease lease(scratch, ep);
  QBExecPoint& value = lease.point();
  value.array = nullptr;
  value.kind = QB_VALUE_UNDEFINED;
  bool evaluated = false;
  if (ep.handler != nullptr) evaluated = digits_value(piece, value);
  if (!evaluated && ep.handler != nullptr && value.copyString(piece.sptr, piece.length)) {
    QBErrorSuppressor quiet;
    evaluated = ep.handler->eval(value) == QBEvalStatus::kOk;
  }
  if (!evaluated) {
    value.clear();
    if (!value.copyString(piece.sptr, piece.length)) return nullptr;
  }
  if ((value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH) && !value.grabString()) return nullptr;
  if (!param->setValue(value)) return nullptr;
  return param;
}

}  // namespace

QBParameter* QBMessage::makeParameters(QBExecPoint& ep, const QBString& text, bool& ok,
                                       QBParameter* spare, QBScratchPoint& scratch) {
  ok = true;
  ParameterHolder unused(spare, QBParameter::deleteList);
  double number = 0;
  if (ep.handler != nullptr && short_digits(text, number)) {
    // A number alone, as "send "name" && n" makes it: one piece, no commas to look for.
    std::unique_ptr<QBParameter> param = next_parameter(unused);
    if (param == nullptr || !keep_digits(*param, text, number)) {
      ok = false;
      return nullptr;
    }
    return param.release();
  }
  QBParameterList list;
  uint32_t start = 0;
  bool quoted = false;
  for (uint32_t i = 0; i <= text.length; ++i) {
    if (i < text.length) {
      if (text.sptr[i] == '"') quoted = !quoted;
      if (quoted || text.sptr[i] != ',') continue;
    }
    std::unique_ptr<QBParameter> param =
        piece_parameter(ep, QBString(text.sptr + start, i - start), unused, scratch);
    if (param == nullptr) {
      ok = false;
      return nullptr;
    }
    list.append(std::move(param));
    start = i + 1;
  }
  return list.release();
}

QBMessage::WordParameter QBMessage::wordParameter(QBExecPoint& value, QBParameter*& params) {
  if (value.kind == QB_VALUE_NUMBER) return numberParameter(value, value.number, params);
  if (value.kind != QB_VALUE_STRING && value.kind != QB_VALUE_BOTH) return WordParameter::kNotPlain;
  const QBString piece = value.getString();
  double number = 0;
  return short_digits(piece, number) ? digitsParameter(piece, number, params) : WordParameter::kNotPlain;
}

QBMessage::WordParameter QBMessage::numberParameter(const QBExecPoint& format, double number, QBParameter*& params) {
  // The join writes plain digits, at most kExactDigits of them, for a whole number
  // below 10^15 that is not negative, in a format without forced decimals and not
  // wider than that (a wide format pads zeros).
  if (!(number >= 0 && number < 1e15) || number != static_cast<double>(static_cast<int64_t>(number)) ||
      format.numberFormatWidth > kExactDigits ||
      (format.numberFormatDecimals != 0 && format.numberFormatForced != 0)) {
    return WordParameter::kNotPlain;
  }
  std::unique_ptr<QBParameter> param;
  if (spare_ != nullptr && spare_->next == nullptr && spare_->expression == nullptr &&
      spare_->bufferSize >= QB_WHOLE_TEXT_MAX && spare_->buffer != nullptr) {
    // The last send's one parameter, with room for the digits: the usual case.
    param.reset(spare_.release());
    param->line = 0;
    param->column = 0;
  } else {
    ParameterHolder spare(spare_.release(), QBParameter::deleteList);
    param = next_parameter(spare);
    // Room for any whole number, so that the next sends write into the same buffer.
    if (param == nullptr || !buffer_for(*param, QB_WHOLE_TEXT_MAX)) return WordParameter::kFailed;
  }
  const uint32_t count = util_format_whole(param->buffer, number, format.numberFormatWidth,
                                           format.numberFormatDecimals, format.numberFormatForced);
  if (count == 0) return WordParameter::kFailed;
  param->text = QBString(param->buffer, count);
  param->number = number + 0.0;  // the digits of -0 read as 0
  param->kind = QB_PARAM_BOTH;
  params = param.release();
  return WordParameter::kMade;
}

QBMessage::WordParameter QBMessage::digitsParameter(const QBString& digits, double number, QBParameter*& params) {
  ParameterHolder spare(spare_.release(), QBParameter::deleteList);
  std::unique_ptr<QBParameter> param = next_parameter(spare);
  if (param == nullptr || !keep_digits(*param, digits, number)) return WordParameter::kFailed;
  params = param.release();
  return WordParameter::kMade;
}

char* QBMessage::wordText(const QBParameter& param) const {
  const uint64_t length = uint64_t{written_.length} + (word_spaced_ ? 1 : 0) + param.text.length;
  if (length >= QB_MAX_ALLOCATION) return nullptr;
  char* block = static_cast<char*>(engine_malloc(static_cast<size_t>(length) + 1));
  if (block == nullptr) return nullptr;
  char* out = block;
  memcpy(out, written_.sptr, written_.length);
  out += written_.length;
  if (word_spaced_) *out++ = ' ';
  if (param.text.length != 0) memcpy(out, param.text.sptr, param.text.length);
  block[length] = '\0';
  return block;
}

QBString QBMessage::keptName(const QBString& name) {
  if (sending_ || (name.sptr != nullptr && name.sptr == cache_.name.sptr && name.length == cache_.name.length)) {
    return name;
  }
  if (cache_.name.sptr != nullptr && cache_.name.length == name.length &&
      memcmp(cache_.name.sptr, name.sptr, name.length) == 0) {
    return cache_.name;
  }
  cache_.stamp = 0;
  cache_.name = QBString();
  if (name.length > name_size_ || name_ == nullptr) {
    const uint32_t size = name.length != 0 ? name.length : 1;
    name_.reset(static_cast<char*>(engine_malloc(size)));
    name_size_ = name_ != nullptr ? size : 0;
    if (name_ == nullptr) return name;
  }
  if (name.length != 0) memcpy(name_.get(), name.sptr, name.length);
  cache_.name = QBString(name_.get(), name.length);
  return cache_.name;
}

QBParseResult QBMessage::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, message_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SEND_MESSAGE, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return QBParseResult::kOk;
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      (row->type != QB_KT_TO && row->type != QB_KT_OF)) {
    sp.backup();
    return QBParseResult::kOk;
  }
  if (change_default_ && sp.next(cls) == QBScanResult::kOk) {
    const QBKeyword* kind = nullptr;
    if (sp.lookup(QB_TABLE_DIALOG, kind) == QBScanResult::kOk && kind->code == kProgramWord) {
      if (sp.parseExpression(false, true, program_) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_SEND_TARGET, sp);
        return QBParseResult::kFailed;
      }
      return parseProgramClauses(sp);
    }
    sp.backup();
  }
  target_.reset(new QBChunk(false));
  if (target_ == nullptr || target_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_SEND_TARGET, sp);
    return QBParseResult::kFailed;
  }
  if (parseInTime(sp, time_, unit_) == QBParseResult::kFailed) return QBParseResult::kFailed;
  findWordJoin();
  return QBParseResult::kOk;
}

void QBMessage::findWordJoin() {
  if (time_ != nullptr) return;
  const auto* join = dynamic_cast<const QBConcatenation*>(message_.get());
  QBString left;
  bool spaced = false;
  if (join == nullptr || !join->writtenLeft(left, spaced)) return;
  // The name is the left text up to its first white space; the value's text must
  // begin right after the one white-space character that ends the name.
  uint32_t length = 0;
  while (length < left.length && !qb_isspace(static_cast<unsigned char>(left.sptr[length]))) ++length;
  if (length == 0 || length + (spaced ? 0 : 1) != left.length) return;
  word_join_ = join;
  written_ = left;
  word_spaced_ = spaced;
  cache_.name = QBString(left.sptr, length);
}

QBParseResult QBMessage::parseProgramClauses(QBScriptPoint& sp) {
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    QBTokenClass cls;
    if (sp.next(cls) == QBScanResult::kOk && token_is(sp, "reply")) {
      reply_ = true;
    } else {
      sp.backup();
      if (sp.parseExpression(false, true, event_) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_SEND_EVENT, sp);
        return QBParseResult::kFailed;
      }
    }
  }
  if (sp.skip(QB_TABLE_CLAUSE, QB_KT_PREPOSITION, kWithout) == QBScanResult::kOk) {
    QBTokenClass cls;
    if (sp.next(cls) == QBScanResult::kOk) {
      if (token_is(sp, "reply")) {
        reply_ = false;
      } else {
        sp.backup();
      }
    }
    sp.skip(QB_TABLE_WAIT, QB_KT_PLAIN, kWaiting);
  }
  return QBParseResult::kOk;
}

QBExecStatus QBMessage::execProgram(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_SEND_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  if (program_->eval(ep) == QBEvalStatus::kError || !as_text(ep)) {
    QBexecerrors.addExec(QB_EE_SEND_PROGRAM, line_, column_);
    return QBExecStatus::kError;
  }
  if (event_ != nullptr && (event_->eval(ep) == QBEvalStatus::kError || !as_text(ep) || ep.length != kEventLength)) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  if (message_->eval(ep) == QBEvalStatus::kError || !as_text(ep)) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  // No other program can be reached from this engine.
  if (!set_result(QBString(kNotSupported, sizeof kNotSupported - 1))) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

QBExecStatus QBMessage::exec(QBExecPoint& ep) {
  if (program_ != nullptr) return execProgram(ep);
  QBObject* target = nullptr;
  if (target_ != nullptr) {
    uint32_t part = 0;
    QBTextTermsGuard guard(*target_);
    if (!target_->resolveObject(ep, target, part, true)) target = nullptr;
  } else {
    target = dynamic_cast<QBObject*>(ep.object);
  }
  if (target == nullptr) {
    QBexecerrors.addExec(QB_EE_SEND_TARGET, line_, column_);
    return QBExecStatus::kError;
  }
  double delay = 0;
  if (time_ != nullptr) {
    if (time_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_SEND_TIME, line_, column_);
      return QBExecStatus::kError;
    }
    if (!ep.getReal(delay, line_, column_, QB_EE_SEND_TIME)) return QBExecStatus::kError;
    if (unit_ == QB_UNIT_MILLISECONDS) delay *= 0.001;
    if (unit_ == QB_UNIT_TICKS) delay /= 60.0;
  }
  if (word_join_ == nullptr) return sendText(ep, *target, delay, nullptr);
  // A word join whose value is a number alone, read without an exec point, and
  // written as plain digits has its name and its one parameter without a message text.
  double number = 0;
  const QBFastPath known = word_join_->rightNumber(number);
  if (known == QBFastPath::kError) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  if (known == QBFastPath::kNotDone || ep.handler == nullptr) return sendText(ep, *target, delay, known == QBFastPath::kDone ? &number : nullptr);
  QBParameter* params = nullptr;
  const WordParameter word = numberParameter(ep, number, params);
  if (word == WordParameter::kNotPlain) return sendText(ep, *target, delay, &number);
  ParameterHolder held(params, QBParameter::deleteList);
  if (word == WordParameter::kFailed) {
    QBexecerrors.add(QB_EE_SEND_MESSAGE, line_, column_, cache_.name);
    return QBExecStatus::kError;
  }
  return deliver(*target, cache_.name, held, nullptr);
}

QBExecStatus QBMessage::sendText(QBExecPoint& ep, QBObject& target, double delay, const double* known) {
  // The message text stays in the lease until the send is over.
  QBScratchLease text_lease(text_, ep);
  QBExecPoint& text = text_lease.point();
  text.array = nullptr;
  text.kind = QB_VALUE_UNDEFINED;
  if (word_join_ != nullptr) {
    QBScratchLease value_lease(piece_, ep);
    QBExecPoint& value = value_lease.point();
    value.array = nullptr;
    value.kind = QB_VALUE_UNDEFINED;
    QBParameter* params = nullptr;
    WordParameter word = WordParameter::kNotPlain;
    if (known != nullptr) {
      value.number = *known;
      value.kind = QB_VALUE_NUMBER;
    } else if (word_join_->evalRight(value) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
      return QBExecStatus::kError;
    } else if (ep.handler != nullptr) {
      // A text of plain digits makes no message text either.
      word = wordParameter(value, params);
    }
    ParameterHolder held(params, QBParameter::deleteList);
    if (word == WordParameter::kFailed) {
      QBexecerrors.add(QB_EE_SEND_MESSAGE, line_, column_, cache_.name);
      return QBExecStatus::kError;
    }
    if (word == WordParameter::kMade) return deliver(target, cache_.name, held, nullptr);
    if (word_join_->joinWritten(text, written_, value) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
      return QBExecStatus::kError;
    }
  } else if (message_->eval(text) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  if (!as_text(text)) {
    QBexecerrors.addExec(QB_EE_SEND_MESSAGE, line_, column_);
    return QBExecStatus::kError;
  }
  const QBString whole = text.getString();
  uint32_t name_length = 0;
  while (name_length < whole.length && !qb_isspace(static_cast<unsigned char>(whole.sptr[name_length]))) {
    ++name_length;
  }
  const QBString name(whole.sptr, name_length);
  QBParameter* params = nullptr;
  bool ok = true;
  if (name_length < whole.length) {
    const QBString rest(whole.sptr + name_length + 1, whole.length - name_length - 1);
    // A queued message keeps its parameters: only a send that goes out now uses the
    // kept ones.
    params = makeParameters(ep, rest, ok, time_ == nullptr ? spare_.release() : nullptr, piece_);
  }
  ParameterHolder held(params, QBParameter::deleteList);
  if (!ok) {
    QBexecerrors.add(QB_EE_SEND_MESSAGE, line_, column_, name);
    return QBExecStatus::kError;
  }
  if (time_ != nullptr) {
    // The queue takes the name, the parameters and the text in every case.
    char* queued_name = util_clone_text(name);
    char* source = util_clone_text(whole);
    const uint32_t id = QBpending.queueMessage(&target, queued_name, QBpending.now() + delay, held.release(), source);
    QBExecPoint number;
    number.setInt(static_cast<int32_t>(id));
    if (source == nullptr || id == 0 || !as_text(number) || !set_result(number.getString())) {
      if (id != 0) QBpending.cancelMessageId(id);
      QBexecerrors.add(QB_EE_SEND_MESSAGE, line_, column_, name);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  return deliver(target, name, held, &whole);
}

QBExecStatus QBMessage::deliver(QBObject& target, const QBString& name, ParameterHolder& held,
                                const QBString* whole) {
  QBMessageStatus status;
  {
    // A script's send always goes out, even while messages are locked. The receivers
    // look for the handler in this node's cache first; a send that this one sets off
    // goes without it.
    const bool outer = !sending_;
    const QBString sent = keptName(name);
    QBSavedGlobal<bool> unlocked(QBlockmessages, false);
    QBSavedGlobal<QBHandlerCache*> call_cache(QBcallcache, outer && sent.sptr == cache_.name.sptr ? &cache_ : nullptr);
    QBSavedGlobal<bool> busy(sending_, true);
    status = target.sendMessage(sent, held.get(), change_default_, true);
    if (status == QBMessageStatus::kNotHandled) {
      // Nobody took it: the built-in command of that name runs in the target with the
      // values the sender's parameters had.
      EngineText source(whole != nullptr ? util_clone_text(*whole) : wordText(*held));
      if (source != nullptr && target.runAsCommand(source.get(), held.get())) return QBExecStatus::kNormal;
      QBexecerrors.add(QB_EE_COMMAND_NOT_HANDLED, line_, column_, name);
      return QBExecStatus::kError;
    }
  }
  // The parameters are kept for the next send, unless a send inside this one kept its own.
  if (spare_ == nullptr) spare_.reset(held.release());
  if (status == QBMessageStatus::kError) {
    QBexecerrors.add(QB_EE_SEND_MESSAGE, line_, column_, name);
    return QBExecStatus::kError;
  }
  // A handler that passed the message ends its own path: the sender goes on.
  return QBExecStatus::kNormal;
}

QBParseResult QBCancel::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, id_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CANCEL_ID, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCancel::exec(QBExecPoint& ep) {
  double id = 0;
  if (id_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CANCEL_ID, line_, column_);
    return QBExecStatus::kError;
  }
  if (!ep.getReal(id, line_, column_, QB_EE_CANCEL_ID)) return QBExecStatus::kError;
  // Ids are positive 32-bit numbers; anything else (however large) names no queued
  // message, and is never converted.
  const double rounded = std::floor(id + 0.5);
  if (rounded >= 1 && rounded <= 4294967295.0) QBpending.cancelMessageId(static_cast<uint32_t>(rounded));
  return QBExecStatus::kNormal;
}
