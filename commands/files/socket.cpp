/*
 * Lets scripts open, close, read and write sockets by name and listen at a port. Each parse stores
 * expressions; exec evaluates them, looks up or adds the socket in the engine's table and hands
 * the work to the socket layer. Outcomes such as a name with no open socket go into the result
 * variable and exec still returns kNormal, while a failed evaluation adds an execution error and
 * returns kError. The evaluations of one exec share a single execution point, so a value needed
 * later is taken out before the next expression runs.
 */
#include "commands/files/socket.h"

#include <cmath>
#include <cstring>

#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/socket.h"
#include "core/engine/sockettable.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/object.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kTo = 11;  // "to" of the main table
constexpr uint16_t kWith = 7;  // "with" of the repeat table
// The most filler words accept skips.
constexpr int kAcceptFillers = 3;

const char kSocketNotOpen[] = "socket is not open";
const char kSocketAlreadyOpen[] = "socket is already open";

// An engine-allocated text copy.
using OwnedText = std::unique_ptr<char, void (*)(void*)>;
// Starts empty but already carries engine_delete, because reset later hands it memory from
// name_copy or engine_malloc.
OwnedText no_text() { return OwnedText(nullptr, engine_delete); }

// The object whose script runs: it receives the socket's messages.
QBPendingTarget* script_object(const QBExecPoint& ep) { return dynamic_cast<QBObject*>(ep.object); }

// Evaluates an optional expression into an owned text copy: true with null when
// there is none, false after execution error `code`.
bool eval_text(QBExpression* expression, QBExecPoint& ep, QBExecError code, uint32_t line, uint32_t column,
               OwnedText& text) {
  if (expression == nullptr) return true;
  if (expression->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  // The copy must outlive the next evaluation, which reuses ep for its own value.
  text.reset(name_copy(ep));
  if (text == nullptr) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  return true;
}

// The socket the evaluated name names: false after execution error `code`; true
// with a null socket (and the result "socket is not open") when none has the name.
bool named_socket(QBExpression* expression, QBExecPoint& ep, QBExecError code, uint32_t line,
                  uint32_t column, OwnedText& name, QBSocket*& socket) {
  // The name copy goes back to the caller too, since the write form passes it on to the socket
  // layer.
  if (!eval_text(expression, ep, code, line, column, name)) return false;
  socket = io_find_socket(name.get());
  if (socket == nullptr) set_io_result(kSocketNotOpen);
  return true;
}

}  // namespace

QBParseResult QBOpenSocket::parse(QBScriptPoint& sp) {
  // The outcome of the skip is ignored, which makes the word optional.
  sp.skip(QB_TABLE_MAIN, QB_KT_TO, kTo);
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_OPEN_NAME, sp);
    return QBParseResult::kFailed;
  }
  // An absent clause also counts as success and leaves message_ null; only a "with" whose
  // expression does not parse fails.
  if (parse_message_clause(sp, message_) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_OPEN_MESSAGE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBOpenSocket::exec(QBExecPoint& ep) {
  // Cleared before anything else, so that a reason set further down is the one the script finds.
  set_io_result(nullptr);
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_OPEN_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  OwnedText name = no_text();
  if (!eval_text(name_.get(), ep, QB_EE_FILE_NAME, line_, column_, name)) return QBExecStatus::kError;
  // A second open under the same name stops here, before its message is evaluated.
  if (io_find_socket(name.get()) != nullptr) {
    set_io_result(kSocketAlreadyOpen);
    return QBExecStatus::kNormal;
  }
  OwnedText message = no_text();
  if (!eval_text(message_.get(), ep, QB_EE_OPEN_MESSAGE, line_, column_, message)) return QBExecStatus::kError;
  QBSocket* socket = socket_open(name.get(), datagram_, script_object(ep), message.get());
  // The table owns a socket once it has accepted it; a refused one still belongs to this method
  // and has to be deleted. A null socket is a failed open, which is not a script error.
  if (socket != nullptr && !io_add_socket(socket)) delete socket;
  return QBExecStatus::kNormal;
}

QBParseResult QBCloseSocket::parse(QBScriptPoint& sp) {
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CLOSE_NAME, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCloseSocket::exec(QBExecPoint& ep) {
  OwnedText name = no_text();
  QBSocket* socket = nullptr;
  if (!named_socket(name_.get(), ep, QB_EE_CLOSE_NAME, line_, column_, name, socket)) return QBExecStatus::kError;
  if (socket == nullptr) return QBExecStatus::kNormal;
  socket_close(socket);
  // Clearing after the close leaves an empty result whatever socket_close did to it.
  set_io_result(nullptr);
  return QBExecStatus::kNormal;
}

QBParseResult QBReadSocket::parse(QBScriptPoint& sp) {
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_READ_NAME, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_READ_NO_FORM, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  // The three accepted words share the codes of the Form enum, so the row's code can be stored as
  // the form directly.
  if (sp.lookup(QB_TABLE_REPEAT, row) != QBScanResult::kOk ||
      (row->code != kFor && row->code != kUntil && row->code != kWith)) {
    QBparseerrors.addParse(QB_PE_READ_NOT_A_FORM, sp);
    return QBParseResult::kFailed;
  }
  form_ = row->code;
  // A "with" has to be given back, because parse_message_clause looks for it again and would
  // otherwise take the clause as absent.
  if (form_ == kWith) {
    // "with" "message" MESSAGE: a read of whatever comes.
    sp.backup();
  } else if (parse_read_amount(sp, form_ == kFor, amount_, unit_, time_, timeUnit_) == QBParseResult::kFailed) {
    // No error is added here, since parse_read_amount has already added its own.
    return QBParseResult::kFailed;
  }
  if (parse_message_clause(sp, message_) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_READ_MESSAGE, sp);
    return QBParseResult::kFailed;
  }
  // A read without a message delivers its data through this variable, so the command does not
  // parse without it.
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_READ_COUNT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBReadSocket::exec(QBExecPoint& ep) {
  // A socket read ends by the socket's own time-out; the time is still checked.
  if (time_ != nullptr) {
    if (time_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_READ_TIME, line_, column_);
      return QBExecStatus::kError;
    }
    double seconds = 0;
    if (!ep.getReal(seconds, line_, column_, QB_EE_READ_TIME_NOT_A_NUMBER)) return QBExecStatus::kError;
  }
  set_io_result(nullptr);
  OwnedText name = no_text();
  QBSocket* socket = nullptr;
  if (!named_socket(name_.get(), ep, QB_EE_FILE_NAME, line_, column_, name, socket)) return QBExecStatus::kError;
  if (socket == nullptr) return QBExecStatus::kNormal;
  OwnedText message = no_text();
  if (!eval_text(message_.get(), ep, QB_EE_WRITE_VALUE, line_, column_, message)) return QBExecStatus::kError;
  uint32_t count = 0;
  QBString delimiter;
  bool delimited = false;
  OwnedText until = no_text();
  // After "no" or "not" amount_ is null; count then stays 0 with no delimiter, the same arguments
  // the "with" form passes on.
  if (form_ == kFor && amount_ != nullptr) {
    if (amount_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_READ_COUNT, line_, column_);
      return QBExecStatus::kError;
    }
    double number = 0;
    if (!ep.getReal(number, line_, column_, QB_EE_READ_COUNT)) return QBExecStatus::kError;
    // Halves round upward: 2.5 becomes 3, and 0.4 becomes 0.
    const double rounded = std::floor(number + 0.5);
    // Clamped before the conversion, as a double outside the range of uint32_t must not be cast:
    // -3 gives 0 and 5000000000 gives 4294967295.
    count = rounded <= 0 ? 0 : rounded >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rounded);
    // Item, line and word are counted by their separator, so "for 3 lines" passes count 3 with a
    // newline as delimiter. Other units have none, and the count goes on as it stands.
    const char* unit_delimiter = unit_ == QB_UNIT_ITEM ? "," : unit_ == QB_UNIT_LINE ? "\n" : unit_ == QB_UNIT_WORD ? " " : nullptr;
    if (unit_delimiter != nullptr) {
      delimiter = QBString(unit_delimiter, 1);
      delimited = true;
    }
  } else if (form_ == kUntil && amount_ != nullptr) {
    if (amount_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_READ_DELIMITER, line_, column_);
      return QBExecStatus::kError;
    }
    // The delimiter is bytes: a zero byte in it is matched too.
    if (!ep.grabString()) {
      QBexecerrors.addExec(QB_EE_READ_DELIMITER, line_, column_);
      return QBExecStatus::kError;
    }
    const QBString text = ep.getString();
    // The delimiter needs its own copy because the read replaces the value in ep while still using
    // it. The extra byte keeps the request above zero for an empty delimiter, so null can only
    // mean that memory ran out.
    until.reset(static_cast<char*>(engine_malloc(static_cast<size_t>(text.length) + 1)));
    if (until == nullptr) {
      QBexecerrors.addExec(QB_EE_READ_DELIMITER, line_, column_);
      return QBExecStatus::kError;
    }
    // An empty delimiter has nothing to copy but is still passed on as a delimiter, not as null.
    if (text.length != 0) memcpy(until.get(), text.sptr, text.length);
    delimiter = QBString(until.get(), text.length);
    delimited = true;
  }
  socket_read(socket, ep, script_object(ep), count, delimited ? &delimiter : nullptr, message.get());
  // Without a message ep now holds what was read, and it goes into "it". With a message the read
  // is only queued, so the variable is left alone.
  if (message == nullptr && it_->store(ep, false) == 0) return QBExecStatus::kError;
  return QBExecStatus::kNormal;
}

QBParseResult QBWriteSocket::parse(QBScriptPoint& sp) {
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_WRITE_NAME, sp);
    return QBParseResult::kFailed;
  }
  if (parse_message_clause(sp, message_) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_WRITE_POSITION, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBWriteSocket::exec(QBExecPoint& ep) {
  OwnedText name = no_text();
  QBSocket* socket = nullptr;
  // The lookup comes first, so when no socket has the name neither the message nor the data is
  // evaluated.
  if (!named_socket(name_.get(), ep, QB_EE_WRITE_VALUE, line_, column_, name, socket)) return QBExecStatus::kError;
  if (socket == nullptr) return QBExecStatus::kNormal;
  OwnedText message = no_text();
  if (!eval_text(message_.get(), ep, QB_EE_WRITE_VALUE, line_, column_, message)) return QBExecStatus::kError;
  // The data is evaluated last because socket_write takes it straight from ep; evaluating the
  // message after it would overwrite it.
  if (data_->eval(ep) == QBEvalStatus::kError || !ep.grabString()) {
    QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  // Cleared before the write, not after, so that a reason the socket layer sets survives.
  set_io_result(nullptr);
  socket_write(ep.getString(), socket, script_object(ep), message.get(), name.get());
  return QBExecStatus::kNormal;
}

QBParseResult QBAccept::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) == QBScanResult::kOk) {
    // Only the first word can choose datagrams. Any other word is given back, so that the loop
    // below can take it as a filler or leave it for the port.
    if (sp.lookup(QB_TABLE_ACCEPT, row) == QBScanResult::kOk && row->code == 1) {
      datagram_ = true;
    } else {
      sp.backup();
    }
  }
  // Each pass drops one word of the accept table, whatever its code. In "accept datagram
  // connections on port 80" the first word is already taken, and the three passes drop
  // "connections", "on" and "port".
  for (int i = 0; i < kAcceptFillers; ++i) {
    if (sp.next(cls) != QBScanResult::kOk) break;
    if (sp.lookup(QB_TABLE_ACCEPT, row) != QBScanResult::kOk) {
      // This word starts the port expression, so it is given back.
      sp.backup();
      break;
    }
  }
  if (sp.parseExpression(false, false, port_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ACCEPT_PORT, sp);
    return QBParseResult::kFailed;
  }
  // The "with" itself may be missing, but unlike in parse_message_clause the message may not: its
  // expression is parsed either way.
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) sp.skip(QB_TABLE_CLAUSE, QB_KT_CHUNK);
  if (sp.parseExpression(false, false, message_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ACCEPT_PORT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBAccept::exec(QBExecPoint& ep) {
  // Listening is refused as opening a socket is while access is disabled.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_OPEN_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  if (port_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_ACCEPT_PORT, line_, column_);
    return QBExecStatus::kError;
  }
  double number = 0;
  if (!ep.getReal(number, line_, column_, QB_EE_ACCEPT_PORT)) return QBExecStatus::kError;
  // The range is tested after rounding: 65535.4 is port 65535 and -0.4 is port 0, while 65535.5
  // becomes 65536 and is refused.
  const double rounded = std::floor(number + 0.5);
  if (rounded < 0 || rounded > UINT16_MAX) {
    // A port outside 0-65535 names none: the socket layer's result for it.
    set_io_result("not a valid port");
    return QBExecStatus::kNormal;
  }
  OwnedText message = no_text();
  if (!eval_text(message_.get(), ep, QB_EE_ACCEPT_PORT, line_, column_, message)) return QBExecStatus::kError;
  // The port value was taken from ep before the message replaced it; the result is cleared last,
  // so a reason from socket_accept stays.
  set_io_result(nullptr);
  QBSocket* socket = socket_accept(static_cast<uint16_t>(rounded), script_object(ep), message.get(), datagram_);
  // As with open, a socket the table refuses is still owned here.
  if (socket != nullptr && !io_add_socket(socket)) delete socket;
  return QBExecStatus::kNormal;
}
