// Counting and stepping over the text chunks of a range of an exec point's text:
// lines and items (separated by the exec point's delimiters), words (white space
// apart; a word that starts with a double quote runs to the closing quote), tokens
// (as the script scanner reads them) and chars (bytes).
#pragma once

#include <cstdint>

class QBExecPoint;

// Lines and items: 1 for an empty range, else 1 plus the delimiters that do not end
// the range.
uint32_t chunk_count_lines(const QBExecPoint& ep, uint32_t start, uint32_t end);
uint32_t chunk_count_items(const QBExecPoint& ep, uint32_t start, uint32_t end);
uint32_t chunk_count_words(const QBExecPoint& ep, uint32_t start, uint32_t end);
// False when memory for the scan ran out.
bool chunk_count_tokens(const QBExecPoint& ep, uint32_t start, uint32_t end, uint32_t& count);
uint32_t chunk_count_chars(const QBExecPoint& ep, uint32_t start, uint32_t end);

// The offset after the word that starts at `at` (at < end): past the closing quote of
// a quoted word (or up to the line delimiter), else up to the next white space.
uint32_t chunk_skip_word(const char* text, uint32_t at, uint32_t end, char lineDelimiter);
