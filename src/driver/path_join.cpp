#include "driver/path_join.h"

namespace tovrin {

namespace {

template <class Char, class Separates>
std::basic_string<Char> joined(std::basic_string_view<Char> folder,
                               std::basic_string_view<Char> name, Char separator,
                               Separates separates) {
    std::basic_string<Char> path(folder);
    if (!folder.empty() && !name.empty() && !separates(folder.back())) path += separator;
    path += name;
    return path;
}

}  // namespace

bool is_path_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string joined_path(std::string_view folder, std::string_view name) {
    return joined(folder, name, '/', is_path_separator);
}

std::wstring joined_path(std::wstring_view folder, std::wstring_view name) {
    return joined(folder, name, L'\\', [](wchar_t c) { return c == L'/' || c == L'\\'; });
}

}  // namespace tovrin
