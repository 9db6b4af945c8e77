// The htmlText of fields: styled paragraphs written as a small HTML-like tag language
// ("<p>", "<font face=... size=... color=...>", "<b>", "<i>", "<a href=...>", "<img
// src=...>", character entities) and read back from it, or from ordinary simple
// HTML. The reader is forgiving: unknown tags and attributes are skipped, unknown
// entities stay text; it never fails but for memory. What the writer writes reads
// back to the same paragraphs, empty ones included.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBByteBuilder;
class QBExecPoint;
class QBField;
class QBObject;
class QBParagraph;

// Appends the HTML of the paragraphs first ... last (in ring order) to out; `holder`
// gives the inherited font and the font table. False when memory ran out.
bool html_export(QBObject& holder, const QBParagraph* first, const QBParagraph* last, QBByteBuilder& out);
// New paragraphs read from the text (one empty paragraph for an empty text); the
// text of a title element goes to `label` (owned by the caller, null when none).
// Null when memory ran out.
QBParagraph* html_import(QBObject& holder, const QBString& text, char*& label);

// The htmlText of the range [start, end) of the ring, which stays as it is.
bool field_export_html_range(QBField& field, QBParagraph* ring, uint32_t start, uint32_t end, QBExecPoint& ep);
// Replaces the range of that card's text by the paragraphs read from the HTML.
bool field_import_html_range(QBField& field, uint32_t cardId, uint32_t start, uint32_t end, const QBString& html);
