// What the fuzz targets of script functions share: outside bytes written into a
// script as a literal that any bytes survive, and a handler of that script run once.
#pragma once

#include <string>

// A script expression whose value is exactly `bytes` (base64Decode of a literal).
std::string fuzz_bytes_expression(const std::string& bytes);

// Compiles `script` as the script of an object and sends it the message "f".
void fuzz_run_handler(const std::string& script);
