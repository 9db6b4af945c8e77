// Conversions between the engine's texts and the outside world: engine and platform
// path separators, the normalising of a file path, and the base64 and URL encodings
// of a value. The encoders replace the exec point's value with their result (kind
// string); they fail only when memory runs out, and then leave the value as it was.
#pragma once

class QBExecPoint;

// Swap every "/" with a backslash and every backslash with "/" in place; the two
// directions are the same swap.
void util_path_to_engine(char* path);
void util_path_to_native(char* path);

// Resolves "/../" and "/./" and folds "//" (except a leading one, which names a
// server) in place: "/a/b/../c/./d//e" becomes "/a/c/d/e". A ".." that would climb
// above the first component of a relative path drops that component ("a/../b" is
// "b"); a trailing "/." or "/.." stays.
void util_fix_path(char* path);

// Standard alphabet, "=" padding, a line feed after every 72 characters written.
bool util_base64_encode(QBExecPoint& ep);
// Skips characters outside the alphabet and ends after the first padded group.
bool util_base64_decode(QBExecPoint& ep);

// Letters, digits and "*-._" stay, a space becomes "+", a line feed "%0D%0A",
// every other byte "%XX".
bool util_url_encode(QBExecPoint& ep);
// "+" becomes a space and "%XX" its byte (a decoded carriage return is dropped); a
// raw CR or CR LF becomes one line feed. A "%" with fewer than two characters after
// it is kept as it is.
bool util_url_decode(QBExecPoint& ep);
