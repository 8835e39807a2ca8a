// A folder and a name in it made one path, the one way both programs do it: by the
// engine's callers in tree and driver code, and by each platform layer.
#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// Whether `c` separates the parts of a path: "/", and on Windows "\" too.
bool is_path_separator(char c);

// The path of `name` in `folder`: the two with one separator between them, "/" (which
// every system takes). None is added where `folder` ends with a separator already
// ("out/", "/"), so that no path shown or opened holds a doubled one; an empty part
// leaves the other as it stands (an empty folder names the current one, an empty
// name the folder itself).
std::string joined_path(std::string_view folder, std::string_view name);

// The same for a Windows path in UTF-16, where either "/" or "\" ends a folder and the
// separator added is "\": the extended form ("\\?\C:\...") that the Windows layer
// works with takes no other.
std::wstring joined_path(std::wstring_view folder, std::wstring_view name);

}  // namespace tovrin
