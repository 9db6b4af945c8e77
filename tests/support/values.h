// Engine values as std::string, for test expectations.
#pragma once

#include <string>

#include "core/base/qbstring.h"

class QBError;
class QBExecPoint;
class QBVariable;
struct QBElement;

// The bytes of a text, an element's text or an exec point's text as they lie (no
// number is formatted); empty where there is no text.
std::string text_of(const QBString& text);
std::string text_of(const QBElement& element);
std::string text_of(const QBExecPoint& ep);

// The lines of an error list (or the thrown value it holds).
std::string error_text(QBError& errors);

// The variable's value as a script sees it (a number formatted); "<none>" for null.
std::string value_of(QBVariable* variable);
