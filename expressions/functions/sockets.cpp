/*
 * Looks up host names and addresses and reports on the sockets the engine has open. The two
 * flagged classes each serve a pair of functions: peer_ and toName_ choose the call and the error
 * codes. Operands are evaluated into ep, turned into text there, and the answer then replaces them
 * in the same ep. The lists and lookups work on the engine's socket table.
 */
#include "expressions/functions/sockets.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/socket.h"
#include "core/engine/sockettable.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"
#include "platform/globals.h"

QBEvalStatus QBHostname::eval(QBExecPoint& ep) {
  socket_host_name(ep);
  return QBEvalStatus::kOk;
}

QBParseResult QBHostaddress::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, socket_, the) == QBParseResult::kFailed) return parseFailed(sp, peer_ ? QB_PE_PEERADDRESS_PARAMS : QB_PE_HOSTADDRESS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBHostaddress::eval(QBExecPoint& ep) {
  const QBExecError code = peer_ ? QB_EE_PEERADDRESS_PARAM : QB_EE_HOSTADDRESS_PARAM;
  if (socket_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  // The lookup wants a text of its own: the name ends at its first zero byte.
  const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
  // The extra byte holds the terminator that the search by name needs; a name of 9 bytes takes 10.
  char* name = static_cast<char*>(engine_malloc(n + 1));
  if (name == nullptr) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  // The test keeps a null text away from memcpy, which does not allow one even for a length of 0.
  if (n != 0) memcpy(name, ep.text, n);
  name[n] = '\0';
  const QBSocket* socket = io_find_socket(name);
  // The copy is needed for the search alone, so it is released before the result is tested and no
  // return below has to free it.
  engine_delete(name);
  if (socket == nullptr) {
    // An unknown name is an answer, not an error: the script gets this text. The size less one
    // leaves the terminator out.
    const char kNotOpen[] = "not an open socket";
    if (!ep.copyString(kNotOpen, sizeof kNotOpen - 1)) {
      QBexecerrors.addExec(code, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  if (peer_) {
    socket_peer_address(ep, socket);
  } else {
    socket_local_address(ep, socket);
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBHostlookup::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, value_, the) == QBParseResult::kFailed) return parseFailed(sp, toName_ ? QB_PE_HOSTADDRESSTONAME_PARAMS : QB_PE_HOSTNAMETOADDRESS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBHostlookup::eval(QBExecPoint& ep) {
  // A lookup asks the name service over the network: refused while file access is
  // disabled, as every socket form is.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_NO_FILE_ACCESS, line_, column_);
    return QBEvalStatus::kError;
  }
  if (value_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(toName_ ? QB_EE_HOSTADDRESSTONAME_PARAM : QB_EE_HOSTNAMETOADDRESS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  if (toName_) {
    socket_address_to_name(ep);
  } else {
    socket_name_to_address(ep);
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBOpensockets::eval(QBExecPoint& ep) {
  // Timeouts are handled against the current time before the table is read, so the list reflects
  // their outcome.
  io_check_socket_timeouts(QBpending.now());
  ep.clear();
  bool first = true;
  for (uint16_t i = 0; i < QBnsockets; ++i) {
    // An entry with handle 0 is left out. first changes only after a name is appended, so skipped
    // entries add no blank lines.
    if (QBsockets[i]->handle == 0) continue;
    if (!ep.appendWithSeparator(QBString::fromCString(QBsockets[i]->name.get()), QB_SEPARATOR_LF, first)) {
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
      return QBEvalStatus::kError;
    }
    first = false;
  }
  return QBEvalStatus::kOk;
}
