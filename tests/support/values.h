// Engine values as std::string, for test expectations.
#pragma once

#include <string>

#include "core/base/qbstring.h"

class QBVariable;

// The bytes of a text (empty for a null one).
std::string text_of(const QBString& text);

// The variable's value as a script sees it (a number formatted); "<none>" for null.
std::string value_of(QBVariable* variable);
