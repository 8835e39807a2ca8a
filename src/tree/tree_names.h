// How tovrin-tree prints file names that may hold any byte, so that no two names
// print alike and other tools read them back.
#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// The name as a diff header names it, the way git does: as it stands when it holds
// only printable ASCII other than space, '"' and '\'; else in double quotes, with C's
// escapes (\t, \n, \", \\ ...) and three octal digits for any other control byte and
// every byte above 0x7F.
std::string diff_name(std::string_view name);

// The path as messages, diffs and JSON show it: on Windows with "/" between its parts
// wherever the user typed "\\", so that one separator stands throughout (Windows takes
// either); elsewhere as it stands, "\\" being a byte a name may hold.
std::string shown_path(const std::string& path);

// Whether `text` is well-formed UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

// `bytes` in base64 (RFC 4648, padded with '=').
std::string base64(std::string_view bytes);

}  // namespace tovrin
