/*
 * Parses and runs the if and repeat structures and the small statements that leave them: exit,
 * next, pass and break. Parsing takes tokens from one script point, hands nested statements to
 * parseStatement and stores them in the node's own lists, which exec later walks. A status other
 * than kNormal climbs through the enclosing exec calls until a structure takes it: a loop takes
 * kNextRepeat and kExitRepeat, while an if hands both on. Leaving everything works through the
 * shared flag QBabortall instead, which the walks test after a statement that returned kNormal.
 */
#include "core/script/controlstructures.h"

#include <cmath>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/base/memory.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"

namespace {

// The value is the text "true" in any case.
bool value_is_true(const QBExecPoint& ep) {
  // A value held only as a number or as an array is not true, and the text must match exactly:
  // "true" with a space behind it has length 5 and is false. Testing the length first also keeps
  // the comparison inside the text.
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) return false;
  return ep.length == 4 && util_compare_nocase(ep.text, "true", 4) == 0;
}

// The command-table row of the current identifier token, or null.
const QBKeyword* command_row(const QBScriptPoint& sp) {
  // Has no value until lookup succeeds, so it is read only behind the kOk test.
  const QBKeyword* row;
  return sp.lookup(QB_TABLE_COMMAND, row) == QBScanResult::kOk ? row : nullptr;
}

// Then, else and end count as structure words too, because only the type QB_KT_COMMAND is left
// out. A parser that gives one of them a meaning has to test for it before asking here.
bool is_structure_word(const QBKeyword* row) { return row != nullptr && row->type != QB_KT_COMMAND; }

// The current token names the handler being parsed.
bool token_is_handler_name(const QBScriptPoint& sp) {
  // Outside a handler the answer is false, so a statement that needs the handler's name fails to
  // parse there. The names are compared without regard to case.
  const QBHandler* handler = sp.getHandler();
  return handler != nullptr && sp.getTokenClass() == QB_TOKEN_IDENTIFIER &&
         util_equal_nocase(sp.getToken(), handler->getName());
}

// A name that a loop or catch variable may not take.
bool names_constant(QBScriptPoint& sp, const QBString& name) {
  // The built-in constants are tried first, then those of the handler being parsed. Only the fact
  // that the name was found matters; the value is dropped.
  if (constant_lookup(name.sptr, name.length) != nullptr) return true;
  QBString value;
  const QBHandler* handler = sp.getHandler();
  if (handler != nullptr && handler->lookupConstant(name, value) == QBLookupResult::kFound) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------
// if

QBParseResult QBIf::parse(QBScriptPoint& sp) {
  // The branches are gathered in local lists and handed to the node whatever the result, so that
  // after a failed parse the node holds the statements read up to the failure.
  QBStatementList then_list;
  QBStatementList else_list;
  const QBParseResult result = parseBranches(sp, then_list, else_list);
  then_.take(then_list);
  else_.take(else_list);
  return result;
}

QBParseResult QBIf::parseBranches(QBScriptPoint& sp, QBStatementList& then_list, QBStatementList& else_list) {
  initPoint(sp);
  if (sp.parseExpression(false, true, condition_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_IF_CONDITION, sp);
    return QBParseResult::kFailed;
  }
  enum Branch { NONE, THEN, ELSE };
  Branch branch = NONE;
  // True while the open branch may take a statement or its own "end". When it is false, only
  // "then" or "else" continues the if, and another word on a later line belongs to whatever
  // follows.
  bool accept = false;
  // Tells "if x then" from "if x" at the end of the header line: the first goes straight to a
  // block, the second may still find its "then" on the next line.
  bool then_on_line = false;
  // Where the parser stands: 0 is the header line before any statement, 1 the header line after a
  // statement, 2 the line below it, 3 later lines, and 4 the block of an "else" that had nothing
  // behind it on its line. For "if x then", a, "else", b, "end if" on five lines the states run 0,
  // 3, 3, 4, 4. In "if x then a" the statement gives 1 and the line end 2, where an "else" may
  // still follow.
  int state = 0;
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    // The end of the script closes the if without an error, even when no "end" was read.
    if (result == QBScanResult::kEof) return QBParseResult::kOk;
    if (result == QBScanResult::kEol) {
      switch (state) {
        case 0:
          state = then_on_line ? 3 : 2;
          break;
        case 1:
          // In "if x then a else" with nothing more on the line, the if is finished here and its
          // else list stays empty.
          if (branch == ELSE) return QBParseResult::kOk;
          state = 2;
          accept = false;
          break;
        case 2:
          state = branch == ELSE ? 4 : 3;
          break;
        case 3:
          if (branch == ELSE) state = 4;
          break;
        default:
          break;
      }
      if (sp.skipLine() == QBScanResult::kEof) return QBParseResult::kOk;
      continue;
    }
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_IF_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      // In an open branch a statement has to begin with an identifier. Otherwise the if is already
      // complete and the token goes back for the caller, provided a "then" or "else" was seen.
      if (accept) {
        QBparseerrors.addParse(QB_PE_IF_BAD_TOKEN, sp);
        return QBParseResult::kFailed;
      }
      sp.backup();
      if (branch == NONE) {
        QBparseerrors.addParse(QB_PE_IF_END_BEFORE_THEN, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    const QBKeyword* row = command_row(sp);
    if (row != nullptr && (row->type == QB_KT_THEN || row->type == QB_KT_ELSE)) {
      branch = row->type == QB_KT_THEN ? THEN : ELSE;
      if (state == 0 && branch == THEN) then_on_line = true;
      accept = true;
      continue;
    }
    if (row != nullptr && row->type == QB_KT_END) {
      // After a one-line form such as "if x then a", an "end" on a later line closes the enclosing
      // structure. It is put back so that the structure's own parser reads it.
      if (!accept) {
        sp.backup();
        return QBParseResult::kOk;
      }
      if (sp.next(cls) != QBScanResult::kOk || command_row(sp) == nullptr ||
          command_row(sp)->type != QB_KT_COMMAND || command_row(sp)->code != 45) {
        QBparseerrors.addParse(QB_PE_IF_END_NO_IF, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    if (is_structure_word(row)) {
      // "case", "catch", "default", "finally" belong to an enclosing structure.
      if (!accept) {
        sp.backup();
        return QBParseResult::kOk;
      }
      // Inside an open branch such a word means that the block was not closed, so it is reported
      // like an "end" that does not match.
      QBparseerrors.addParse(QB_PE_IF_END_NO_IF, sp);
      return QBParseResult::kFailed;
    }
    if (!accept) {
      if (state == 1) {
        // A second statement after "then" on the same line.
        QBparseerrors.addParse(QB_PE_IF_STATEMENT, sp);
        return QBParseResult::kFailed;
      }
      sp.backup();
      if (branch == NONE) {
        QBparseerrors.addParse(QB_PE_IF_END_BEFORE_THEN, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    // The statement's first word is already read; its row goes along, and is null for a word that
    // the command table does not hold.
    std::unique_ptr<QBStatement> statement = parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_IF_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    (branch == ELSE ? else_list : then_list).append(std::move(statement));
    // A statement on the header line, or on the line below it, fills its branch at once, so accept
    // drops. In states 3 and 4 it stays as it was, which lets a block hold many statements.
    if (state == 0) {
      state = 1;
      accept = false;
    } else if (state == 2) {
      accept = false;
    }
    // Outside a block an "else" takes a single statement and needs no "end", so the if is
    // complete. In state 4 reading goes on until the "end".
    if (branch == ELSE && state != 4) return QBParseResult::kOk;
  }
}

namespace {

// A condition that failed: while the debugger takes the failure it is evaluated
// again. True once it evaluated.
[[gnu::noinline]] bool rerun_condition(QBExpression* condition, QBExecPoint& ep, uint32_t line, uint32_t column) {
  // With no condition there is nothing to evaluate again, so the debugger is not asked.
  if (condition == nullptr) return false;
  while (debug_trace_error(ep, line, column, QB_EE_IF_CONDITION)) {
    if (condition->eval(ep) != QBEvalStatus::kError) return true;
  }
  return false;
}

}  // namespace

QBExecStatus QBIf::exec(QBExecPoint& ep) {
  // The short evaluation answers without touching ep. Only kNotDone leads to the full evaluation,
  // whose value lands in ep and is then compared as text; kError is final and is not tried again
  // through the debugger.
  const QBCondition plain = condition_ != nullptr ? condition_->evalCondition() : QBCondition::kNotDone;
  bool holds = plain == QBCondition::kTrue;
  if (plain == QBCondition::kNotDone) {
    // The null test comes first, so eval is not called on a missing condition; rerun_condition
    // also refuses a null one, which leads to the error.
    if ((condition_ == nullptr || condition_->eval(ep) == QBEvalStatus::kError) && !rerun_condition(condition_.get(), ep, line_, column_)) {
      QBexecerrors.addExec(QB_EE_IF_CONDITION, line_, column_);
      return QBExecStatus::kError;
    }
    holds = value_is_true(ep);
  } else if (plain == QBCondition::kError) {
    QBexecerrors.addExec(QB_EE_IF_CONDITION, line_, column_);
    return QBExecStatus::kError;
  }
  // A false condition without an "else" finds an empty list, and the if ends with kNormal.
  QBStatement* statement = holds ? then_.first() : else_.first();
  for (; statement != nullptr; statement = statement->getNext()) {
    debug_trace(ep, statement->getLine(), statement->getColumn());
    QBExecStatus status = statement->exec(ep);
    if (status == QBExecStatus::kError) {
      // The debugger may run the statement again, so the status can change here. The tests below
      // treat the new status like one from the first run.
      status = debug_rerun(*statement, ep, QB_EE_IF_STATEMENT);
      if (status == QBExecStatus::kError) {
        QBexecerrors.addExec(QB_EE_IF_STATEMENT, line_, column_);
        return QBExecStatus::kError;
      }
    }
    // The if is no target of its own: next, exit and pass statuses go up unchanged to the loop or
    // handler around it.
    if (status != QBExecStatus::kNormal) return status;
    // The exit that sets this flag returns kNormal, so the flag is the only sign that the rest of
    // the list must not run.
    if (QBabortall) return QBExecStatus::kNormal;
  }
  return QBExecStatus::kNormal;
}

// ---------------------------------------------------------------------------------
// repeat

// What a 'for each' run keeps from its set-up to its end. Apart from Pass, so that
// the other forms do not make and clear it on every run.
struct QBRepeat::Each {
  Each() = default;
  // The object owns text and frees it when destroyed; a copy would free the same memory twice.
  Each(const Each&) = delete;
  Each& operator=(const Each&) = delete;
  ~Each() { engine_delete(text); }

  char* text = nullptr;            // owned: the 'for each' text as it was at the start
  // Stays 0, with text null, when the source is empty.
  uint32_t length = 0;
  uint32_t offset = 0;             // where the next chunk begins
  std::unique_ptr<QBScriptPoint> tokens;  // the scanner of the token form
  QBVariable elements;             // the 'for each element' array as it was at the start
  QBElement* element = nullptr;    // borrowed from elements: the last one visited
  // Given to nextElement at each step together with the last element; 0 before the first.
  uint32_t cursor = 0;
};

// What one run of a loop keeps from its set-up to its end.
struct QBRepeat::Pass {
  Each* each = nullptr;            // borrowed from exec: the 'for each' state, null for the other forms
  double count = 0;                // passes still to run
  double end = 0;                  // "with": the end value
  bool first = true;               // "with": the first pass takes the start value itself
  // "with": kept here because the variable itself first receives start - step.
  double start = 0;
  double step = 1.0;               // "with": this run's step
};

// Shared by "repeat with" and "repeat for each", which differ in the error for a missing name. The
// name of a constant is refused, as is a name for which findVariable fails.
QBParseResult QBRepeat::parseLoopVariable(QBScriptPoint& sp, QBParseError missing_error) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) {
    QBparseerrors.addParse(missing_error, sp);
    return QBParseResult::kFailed;
  }
  QBString name = sp.getToken();
  if (names_constant(sp, name) || !findVariable(sp, name, variable_)) {
    QBparseerrors.addParse(QB_PE_REPEAT_VARIABLE, sp);
    return QBParseResult::kFailed;
  }
  // Set only once variable_ is filled; loopVariable gives null without it.
  has_variable_ = true;
  return QBParseResult::kOk;
}

QBParseResult QBRepeat::parseWith(QBScriptPoint& sp) {
  if (parseLoopVariable(sp, QB_PE_REPEAT_WITH_VARIABLE) == QBParseResult::kFailed) return QBParseResult::kFailed;
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_REPEAT_NO_EQUALS, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type != QB_KT_BINARY || row->code != 20) {
    QBparseerrors.addParse(QB_PE_REPEAT_BAD_EQUALS, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, start_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REPEAT_START_OR_STEP, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_REPEAT_BAD_DOWN, sp);
    return QBParseResult::kFailed;
  }
  // "to" stands in the main table and "down" does not, so a failed lookup is what leads to the
  // check for "down". That word must in turn be followed by "to".
  if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) {
    if (row->type != QB_KT_TO) {
      QBparseerrors.addParse(QB_PE_REPEAT_BAD_TO, sp);
      return QBParseResult::kFailed;
    }
    step_ = 1.0;
  } else {
    if (!util_equal_nocase(sp.getToken(), "down"_qb)) {
      QBparseerrors.addParse(QB_PE_REPEAT_BAD_DOWN, sp);
      return QBParseResult::kFailed;
    }
    if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_REPEAT_DOWN_NO_TO, sp);
      return QBParseResult::kFailed;
    }
    step_ = -1.0;
  }
  if (sp.parseExpression(false, true, main_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REPEAT_END_VALUE, sp);
    return QBParseResult::kFailed;
  }
  // The step is optional. Without it step_expression_ stays null and a run uses the 1 or -1 stored
  // above.
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, QB_REPEAT_STEP) == QBScanResult::kOk &&
      sp.parseExpression(false, true, step_expression_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REPEAT_START_OR_STEP, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Unlike an if, a loop body must be closed: reaching the end of the script before its "end" is an
// error.
QBParseResult QBRepeat::parseBody(QBScriptPoint& sp) {
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEol) {
      if (sp.skipLine() == QBScanResult::kEof) {
        QBparseerrors.addParse(QB_PE_REPEAT_NO_END, sp);
        return QBParseResult::kFailed;
      }
      continue;
    }
    if (result == QBScanResult::kEof) {
      QBparseerrors.addParse(QB_PE_REPEAT_NO_END, sp);
      return QBParseResult::kFailed;
    }
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_REPEAT_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      QBparseerrors.addParse(QB_PE_REPEAT_BAD_TOKEN, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row = command_row(sp);
    if (row != nullptr && row->type == QB_KT_END) {
      const QBKeyword* what;
      if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_COMMAND, what) != QBScanResult::kOk ||
          what->type != QB_KT_COMMAND || what->code != 83) {
        QBparseerrors.addParse(QB_PE_REPEAT_NO_END, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    // A nested structure reads its own words before parseStatement returns, so one that turns up
    // here belongs to no open structure in this body.
    if (is_structure_word(row)) {
      QBparseerrors.addParse(QB_PE_REPEAT_STRUCTURE_WORD, sp);
      return QBParseResult::kFailed;
    }
    std::unique_ptr<QBStatement> statement = parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_REPEAT_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    statements_.append(std::move(statement));
  }
}

QBParseResult QBRepeat::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  QBScanResult result = sp.next(cls);
  // With nothing behind the word, form_ keeps the value the node was made with.
  bool bare = result == QBScanResult::kEol || result == QBScanResult::kEof;
  if (!bare) {
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row = nullptr;
    // A token that is no identifier is not looked up. In "repeat 5" row therefore stays null, the
    // token is put back, and the whole expression is read as the count.
    if (cls == QB_TOKEN_IDENTIFIER) sp.lookup(QB_TABLE_REPEAT, row);
    if (row == nullptr) {
      sp.backup();
      form_ = QB_REPEAT_COUNT;
      if (sp.parseExpression(false, true, main_) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
        return QBParseResult::kFailed;
      }
    } else {
      switch (row->code) {
        case QB_REPEAT_COUNT:
          // The word "each" is consumed only when it is there. Both forms then share the
          // expression below: for "each" it gives the text or array to visit, otherwise the number
          // of passes.
          if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, QB_REPEAT_EACH) == QBScanResult::kOk) {
            form_ = QB_REPEAT_EACH;
            const QBKeyword* unit;
            if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_UNIT, unit) != QBScanResult::kOk) {
              QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
              return QBParseResult::kFailed;
            }
            unit_ = unit->code;
            if (parseLoopVariable(sp, QB_PE_REPEAT_EXPRESSION) == QBParseResult::kFailed) return QBParseResult::kFailed;
            if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) != QBScanResult::kOk) {
              QBparseerrors.addParse(QB_PE_REPEAT_NO_IN, sp);
              return QBParseResult::kFailed;
            }
          } else {
            form_ = QB_REPEAT_COUNT;
          }
          if (sp.parseExpression(false, true, main_) == QBScanResult::kError) {
            QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
            return QBParseResult::kFailed;
          }
          break;
        case QB_REPEAT_UNTIL:
        case QB_REPEAT_WHILE:
          // The table codes of these two words are the form values themselves, which is why the
          // cast is enough.
          form_ = static_cast<QBRepeatForm>(row->code);
          if (sp.parseExpression(false, true, main_) == QBScanResult::kError) {
            QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
            return QBParseResult::kFailed;
          }
          break;
        case QB_REPEAT_FOREVER:
          form_ = QB_REPEAT_FOREVER;
          break;
        case QB_REPEAT_WITH:
          form_ = QB_REPEAT_WITH;
          if (parseWith(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
          break;
        default:
          // Words of the repeat table that cannot open a header, such as the one for the step, end
          // up here.
          QBparseerrors.addParse(QB_PE_REPEAT_EXPRESSION, sp);
          return QBParseResult::kFailed;
      }
    }
  }
  // The body starts on the next line, so whatever is left of the header line is skipped. No
  // further line means no body, with an error that depends on whether the header was bare.
  if (sp.skipLine() == QBScanResult::kEof) {
    QBparseerrors.addParse(bare ? QB_PE_REPEAT_BARE_AT_END : QB_PE_REPEAT_HEADER_AT_END, sp);
    return QBParseResult::kFailed;
  }
  return parseBody(sp);
}

QBVariable* QBRepeat::loopVariable() const {
  // Looked up again at each use instead of being held across passes. Callers must test for null,
  // which also comes back when the header named no variable.
  return has_variable_ ? resolveVariable(variable_) : nullptr;
}

bool QBRepeat::evalPart(const std::unique_ptr<QBExpression>& exp, QBExecPoint& ep, QBExecError code) {
  // On success the value is left in ep for the caller; on failure the error is already added, so
  // callers only return.
  if (exp == nullptr || exp->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(code, line_, column_);
    return false;
  }
  return true;
}

bool QBRepeat::numberPart(const std::unique_ptr<QBExpression>& exp, QBExecPoint& ep, QBExecError code,
                          double& value) {
  // The short evaluation writes value directly and leaves ep alone. Only kNotDone goes through ep
  // and converts its value, with the caller's error code for either failure.
  const QBFastPath plain = exp != nullptr ? exp->evalNumber(value) : QBFastPath::kNotDone;
  if (plain == QBFastPath::kDone) return true;
  if (plain == QBFastPath::kError) {
    QBexecerrors.addExec(code, line_, column_);
    return false;
  }
  return evalPart(exp, ep, code) && ep.getReal(value, line_, column_, code);
}

QBLoopStep QBRepeat::testCondition(QBExecPoint& ep, QBExecError code) {
  const QBCondition plain = main_ != nullptr ? main_->evalCondition() : QBCondition::kNotDone;
  // kAgain stands for a true condition and kEnd for a false one, which is the sense of "while";
  // "until" turns the answer round in nextPass.
  if (plain == QBCondition::kTrue) return QBLoopStep::kAgain;
  if (plain == QBCondition::kFalse) return QBLoopStep::kEnd;
  if (plain == QBCondition::kError) {
    QBexecerrors.addExec(code, line_, column_);
    return QBLoopStep::kError;
  }
  if (!evalPart(main_, ep, code)) return QBLoopStep::kError;
  return value_is_true(ep) ? QBLoopStep::kAgain : QBLoopStep::kEnd;
}

QBExecStatus QBRepeat::setUp(QBExecPoint& ep, Pass& pass) {
  switch (form_) {
    case QB_REPEAT_EACH: {
      Each& each = *pass.each;
      // The source is evaluated in an exec point of its own with ep's settings, so that the text
      // or array does not replace the value in ep.
      QBExecPoint source;
      source.copyFrom(ep);
      if (!evalPart(main_, source, QB_EE_REPEAT_COUNT)) return QBExecStatus::kError;
      if (unit_ == QB_REPEAT_UNIT_ELEMENT) {
        // The loop visits the array as it was at the start, whatever the body does.
        if (source.kind != QB_VALUE_ARRAY || source.array == nullptr ||
            !each.elements.copyTable(*source.array)) {
          QBexecerrors.addExec(QB_EE_REPEAT_COUNT, line_, column_);
          return QBExecStatus::kError;
        }
        return QBExecStatus::kNormal;
      }
      // The text units cut characters, so a number is turned into its text first.
      if (source.kind == QB_VALUE_NUMBER && !source.numberToString()) {
        QBexecerrors.addExec(QB_EE_REPEAT_COUNT, line_, column_);
        return QBExecStatus::kError;
      }
      // An array offers no text to cut. With length 0 the units that work on text make no pass.
      if (source.kind == QB_VALUE_ARRAY) {
        source.text = "";
        source.length = 0;
      }
      if (unit_ == QB_REPEAT_UNIT_TOKEN) {
        each.tokens.reset(new QBScriptPoint(source.getString()));
        if (each.tokens == nullptr || !each.tokens->valid()) {
          QBexecerrors.addExec(QB_EE_REPEAT_COUNT, line_, column_);
          return QBExecStatus::kError;
        }
        return QBExecStatus::kNormal;
      }
      if (source.length != 0) {
        // The body may change the variable the text came from; the chunks are cut from this copy,
        // so the loop is not affected.
        each.text = static_cast<char*>(engine_malloc(source.length));
        if (each.text == nullptr) {
          QBexecerrors.addExec(QB_EE_REPEAT_COUNT, line_, column_);
          return QBExecStatus::kError;
        }
        memcpy(each.text, source.text, source.length);
        each.length = source.length;
      }
      if (unit_ == QB_REPEAT_UNIT_WORD) {
        // Only leading white space is skipped here. nextChunk takes the space behind each word
        // along with it, so offset always stands on the start of a word or at the end. A text of
        // nothing but spaces makes no pass.
        while (each.offset < each.length && qb_isspace(static_cast<unsigned char>(each.text[each.offset]))) {
          ++each.offset;
        }
      }
      return QBExecStatus::kNormal;
    }
    case QB_REPEAT_COUNT: {
      double count;
      if (!numberPart(main_, ep, QB_EE_REPEAT_COUNT, count)) return QBExecStatus::kError;
      // Rounded half away from zero; a count that is no number runs no pass.
      pass.count = std::isnan(count) ? 0 : std::round(count);
      return QBExecStatus::kNormal;
    }
    case QB_REPEAT_WITH: {
      double step = step_;
      // A written step replaces step_ with its sign: "10 down to 1 step 2" counts upward from 10,
      // is past 1 at once and makes no pass, while step -2 visits 10, 8, 6, 4 and 2.
      if (step_expression_ != nullptr && !numberPart(step_expression_, ep, QB_EE_REPEAT_STEP, step)) {
        return QBExecStatus::kError;
      }
      pass.step = step;
      double start;
      if (!numberPart(start_, ep, QB_EE_REPEAT_START, start)) return QBExecStatus::kError;
      QBVariable* variable = loopVariable();
      if (variable == nullptr) {
        QBexecerrors.addExec(QB_EE_REPEAT_VARIABLE, line_, column_);
        return QBExecStatus::kError;
      }
      // Stored before the end value is evaluated, so an end expression that uses the variable sees
      // start - step: "i = 3 to i + 4" reads 2 and ends at 6. If no pass follows, the variable
      // keeps this value; "i = 5 to 1" leaves 4.
      variable->setNumber(start - step);
      if (!numberPart(main_, ep, QB_EE_REPEAT_END, pass.end)) return QBExecStatus::kError;
      pass.start = start;
      return QBExecStatus::kNormal;
    }
    default:
      return QBExecStatus::kNormal;
  }
}

QBLoopStep QBRepeat::nextChunk(QBExecPoint& ep, Pass& pass) {
  Each& each = *pass.each;
  QBString chunk;
  if (unit_ == QB_REPEAT_UNIT_ELEMENT) {
    // The last element and the cursor go back in, so the walk resumes where the previous pass left
    // it.
    each.element = each.elements.nextElement(each.cursor, each.element, false);
    if (each.element == nullptr) return QBLoopStep::kEnd;
    QBVariable* variable = loopVariable();
    if (variable == nullptr) {
      QBexecerrors.addExec(QB_EE_REPEAT_VARIABLE, line_, column_);
      return QBLoopStep::kError;
    }
    // A number is stored as a number, without a detour through text.
    if (each.element->kind == QB_VALUE_NUMBER) {
      variable->setNumber(each.element->number);
      return QBLoopStep::kAgain;
    }
    chunk = each.element->kind == QB_VALUE_UNDEFINED ? ""_qb : each.element->getText();
  } else if (unit_ == QB_REPEAT_UNIT_TOKEN) {
    QBTokenClass cls;
    // A text that no longer scans ends the loop like its end.
    if (each.tokens->nextSkipEol(cls) != QBScanResult::kOk) return QBLoopStep::kEnd;
    chunk = each.tokens->getToken();
  } else {
    if (each.offset >= each.length) return QBLoopStep::kEnd;
    const char* start = each.text + each.offset;
    uint32_t left = each.length - each.offset;
    uint32_t size;
    uint32_t consumed;
    switch (unit_) {
      case QB_REPEAT_UNIT_ITEM:
      case QB_REPEAT_UNIT_LINE: {
        // Read from ep at each pass, not fixed when the loop starts.
        char delimiter = unit_ == QB_REPEAT_UNIT_ITEM ? ep.itemDelimiter : ep.lineDelimiter;
        const char* hit = static_cast<const char*>(memchr(start, delimiter, left));
        size = hit != nullptr ? static_cast<uint32_t>(hit - start) : left;
        // The delimiter is consumed but is not part of the chunk. With a comma, "a,,b" gives "a",
        // an empty item and "b", while "a,b," gives two items, since offset then equals length.
        consumed = hit != nullptr ? size + 1 : size;
        break;
      }
      case QB_REPEAT_UNIT_WORD: {
        // Starting at 1 steps over the opening quote, which would otherwise end the word at once.
        // A quoted word keeps both quotes: for "a b" in quotes followed by a space and c, size is
        // 5 and consumed is 6. Without a closing quote it runs to the line end or the end of the
        // text.
        size = 1;
        if (start[0] == '"') {
          while (size < left && start[size] != '"' && start[size] != '\n') ++size;
          if (size < left && start[size] == '"') ++size;
        } else {
          while (size < left && !qb_isspace(static_cast<unsigned char>(start[size]))) ++size;
        }
        consumed = size;
        while (consumed < left && qb_isspace(static_cast<unsigned char>(start[consumed]))) ++consumed;
        break;
      }
      default:
        // The remaining units advance by a single char.
        size = consumed = 1;
        break;
    }
    chunk = QBString(start, size);
    each.offset += consumed;
  }
  // Tokens, text chunks and elements that are not numbers meet here to be stored; a variable that
  // cannot take the text ends the loop with an error.
  QBVariable* variable = loopVariable();
  if (variable == nullptr || !variable->setString(chunk)) {
    QBexecerrors.addExec(QB_EE_REPEAT_VARIABLE, line_, column_);
    return QBLoopStep::kError;
  }
  return QBLoopStep::kAgain;
}

QBLoopStep QBRepeat::nextPass(QBExecPoint& ep, Pass& pass) {
  switch (form_) {
    case QB_REPEAT_EACH:
      return nextChunk(ep, pass);
    case QB_REPEAT_COUNT:
      // Tested before counting down, so a count of 3 gives three passes and is 0 at the fourth
      // call.
      if (pass.count <= 0) return QBLoopStep::kEnd;
      pass.count -= 1;
      return QBLoopStep::kAgain;
    case QB_REPEAT_UNTIL: {
      const QBLoopStep holds = testCondition(ep, QB_EE_REPEAT_UNTIL);
      if (holds == QBLoopStep::kError) return QBLoopStep::kError;
      // "until" runs while its condition is false. The test comes before the pass, so a condition
      // that already holds runs nothing.
      return holds == QBLoopStep::kEnd ? QBLoopStep::kAgain : QBLoopStep::kEnd;
    }
    case QB_REPEAT_WHILE:
      return testCondition(ep, QB_EE_REPEAT_WHILE);
    case QB_REPEAT_WITH:
      return nextWith(pass);
    default:
      // Such a loop does not end by itself: it takes a statement's status, QBabortall or an
      // interruption.
      return QBLoopStep::kAgain;
  }
}

inline QBLoopStep QBRepeat::nextWith(Pass& pass) {
  QBVariable* variable = loopVariable();
  if (variable == nullptr) {
    QBexecerrors.addExec(QB_EE_REPEAT_VARIABLE, line_, column_);
    return QBLoopStep::kError;
  }
  double next;
  if (pass.first) {
    // The start value itself, not start - step + step, which may round.
    next = pass.start;
    pass.first = false;
  } else {
    // The loop's own value is a number: read it without an exec point.
    const QBElement& held = variable->getValue();
    double current = held.number;
    // The variable is read back at each pass, so the body can steer the loop: in "i = 1 to 5" a
    // body that sets i to 10 makes the next value 11 and ends it. If the body stored text, it is
    // converted through an exec point, and text that is no number is an error.
    if (held.kind != QB_VALUE_NUMBER && held.kind != QB_VALUE_BOTH) {
      QBExecPoint value;
      variable->fetch(value, false);
      if (!value.getReal(current, line_, column_, QB_EE_REPEAT_VARIABLE)) return QBLoopStep::kError;
    }
    next = current + pass.step;
  }
  // The loop ends when the stepped value passes the end value.
  if (pass.step >= 0 ? next > pass.end : next < pass.end) return QBLoopStep::kEnd;
  // Written only when the pass takes place: "i = 1 to 5 step 2" visits 1, 3 and 5, and the 7 that
  // ends the loop is not stored. A step of 0 is tested like an upward one.
  variable->setNumber(next);
  return QBLoopStep::kAgain;
}

QBExecStatus QBRepeat::exec(QBExecPoint& ep) {
  Pass pass;
  if (form_ == QB_REPEAT_EACH) {
    // Lives on the stack until run returns, which covers each use of the borrowed pointer. As
    // every run has its own state, a handler called from the body can run this same loop again.
    Each each;
    pass.each = &each;
    return run(ep, pass);
  }
  return run(ep, pass);
}

QBExecStatus QBRepeat::run(QBExecPoint& ep, Pass& pass) {
  // The failing part has already added its error, so none is added here; the same holds for kError
  // from a step.
  if (setUp(ep, pass) == QBExecStatus::kError) return QBExecStatus::kError;
  for (;;) {
    // The counted loop with a variable, the common form, steps without the switch.
    const QBLoopStep more = form_ == QB_REPEAT_WITH ? nextWith(pass) : nextPass(ep, pass);
    if (more == QBLoopStep::kError) return QBExecStatus::kError;
    if (more == QBLoopStep::kEnd) return QBExecStatus::kNormal;
    for (QBStatement* statement = statements_.first(); statement != nullptr;
         statement = statement->getNext()) {
      debug_trace(ep, statement->getLine(), statement->getColumn());
      QBExecStatus status = statement->exec(ep);
      if (status == QBExecStatus::kNormal) {
        // An exit from everything also arrives as kNormal, so the flag is tested before the next
        // statement.
        if (QBabortall) return QBExecStatus::kNormal;
        continue;
      }
      // The second run may end in another status, so kNormal is tested again before the remaining
      // cases.
      if (status == QBExecStatus::kError) status = debug_rerun(*statement, ep, QB_EE_REPEAT_STATEMENT);
      if (status == QBExecStatus::kNormal) {
        if (QBabortall) return QBExecStatus::kNormal;
        continue;
      }
      if (status == QBExecStatus::kError) {
        QBexecerrors.addExec(QB_EE_REPEAT_STATEMENT, line_, column_);
        return QBExecStatus::kError;
      }
      // Leaves only the walk over the statements; the interruption test below still runs before
      // the next pass.
      if (status == QBExecStatus::kNextRepeat) break;
      if (status == QBExecStatus::kExitRepeat) return QBExecStatus::kNormal;
      // Statuses not meant for a loop, such as leaving the handler, passing or leaving a switch,
      // end it and go on to the caller.
      return status;
    }
    // Tested once after each pass, even with an empty body, so that a loop without an end of its
    // own can be stopped.
    if (script_interrupted()) {
      QBexecerrors.addExec(QB_EE_LOOP_INTERRUPTED, line_, column_);
      return QBExecStatus::kError;
    }
  }
}

// ---------------------------------------------------------------------------------
// exit, next, pass, break

QBParseResult QBExit::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_EXIT_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row;
  // The words of the exit table come before the handler's name, so a handler named like one of
  // them cannot be left by that name.
  if (sp.lookup(QB_TABLE_EXIT, row) == QBScanResult::kOk) {
    switch (row->code) {
      case 1:
        target_ = QBExecStatus::kExitAll;
        return QBParseResult::kOk;
      case 2:
        target_ = QBExecStatus::kExitRepeat;
        return QBParseResult::kOk;
      case 3:
        target_ = QBExecStatus::kExitSwitch;
        return QBParseResult::kOk;
      default: {
        // "exit to top"
        if (sp.next(cls) != QBScanResult::kOk) {
          QBparseerrors.addParse(QB_PE_EXIT_NOTHING, sp);
          return QBParseResult::kFailed;
        }
        // Behind "to" only the word that alone also means kExitAll is accepted.
        if (sp.lookup(QB_TABLE_EXIT, row) != QBScanResult::kOk || row->code != 1) {
          QBparseerrors.addParse(QB_PE_EXIT_BAD_WORD, sp);
          return QBParseResult::kFailed;
        }
        target_ = QBExecStatus::kExitAll;
        return QBParseResult::kOk;
      }
    }
  }
  if (!token_is_handler_name(sp)) {
    QBparseerrors.addParse(QB_PE_EXIT_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  target_ = QBExecStatus::kExitHandler;
  return QBParseResult::kOk;
}

QBExecStatus QBExit::exec(QBExecPoint&) {
  if (target_ == QBExecStatus::kExitAll) {
    // Set here and answered with kNormal, so the enclosing lists stop on the flag and not on a
    // status.
    QBabortall = true;
    return QBExecStatus::kNormal;
  }
  return target_;
}

QBParseResult QBNext::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_NEXT_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row;
  // Accepts only the word that gives kExitRepeat after "exit".
  if (sp.lookup(QB_TABLE_EXIT, row) != QBScanResult::kOk || row->code != 2) {
    QBparseerrors.addParse(QB_PE_NEXT_NOT_REPEAT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// The innermost loop takes this status and starts its next pass; an if on the way hands it on.
QBExecStatus QBNext::exec(QBExecPoint&) { return QBExecStatus::kNextRepeat; }

QBParseResult QBPass::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The handler is told while parsing, before the name is checked. Outside a handler there is none
  // to tell, and the name test below fails.
  if (sp.getHandler() != nullptr) sp.getHandler()->notePass();
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk || !token_is_handler_name(sp)) {
    QBparseerrors.addParse(QB_PE_PASS_BAD_NAME, sp);
    return QBParseResult::kFailed;
  }
  // Without "to" the flag to_target_ is left alone, and exec chooses between the two pass statuses
  // by it.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) == QBScanResult::kOk) {
    if (sp.next(cls) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_PASS_BAD_NAME, sp);
      return QBParseResult::kFailed;
    }
    to_target_ = true;
  }
  return QBParseResult::kOk;
}

// Neither status is kNormal, so ifs and loops around the statement end and hand it up.
QBExecStatus QBPass::exec(QBExecPoint&) { return to_target_ ? QBExecStatus::kPassAll : QBExecStatus::kPass; }

// The same status as the switch form of exit; a loop does not take it, so it ends a loop that lies
// in between.
QBExecStatus QBBreak::exec(QBExecPoint&) { return QBExecStatus::kExitSwitch; }
