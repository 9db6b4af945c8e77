// Reading and writing URLs. Local URLs ("file:", "binfile:", "resfile:") are served
// by the platform; every other URL goes to the scripts as a "getURL" or "putURL"
// message, so that a library stack implements the network protocols.
#pragma once

class QBExecPoint;

// The exec point holds a URL; its value becomes the URL's content. A local file that
// cannot be read leaves "can't open file" or "error reading file" in the result and
// an empty value. A text with a drive letter ("c:...") or without ":" stays as it
// is. Any other URL is sent as "getURL" to the exec point's object and the value
// becomes what the URL result then holds.
void util_get_url(QBExecPoint& ep);

// Stores the value at the URL held by `url`. "file:" writes text with CR LF line
// ends (the value is converted in place), "binfile:" bytes as they are; failures
// leave "can't open file" or "error writing file" in the result. Any other URL is
// sent as "putURL" with the value and the URL.
void util_put_url(QBExecPoint& url, QBExecPoint& value);

// Deletes what the URL held by the exec point names, for URLs that the platform does
// not serve as local files: "resfile:" leaves "not supported" in the result, any
// other URL is sent as "deleteURL" and the value becomes what the URL result then
// holds. (The delete command removes "file:" and "binfile:" files itself.)
void util_delete_url(QBExecPoint& ep);
