#include "tree/tree_build_files.h"

#include <algorithm>
#include <cstdint>

namespace tovrin {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool starts_with(std::string_view text, size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Adds `path` made plain, unless it is the folder itself or there already.
void add_listed(std::vector<std::string>& listed, std::string_view path) {
    std::string plain = listed_path(path);
    if (plain.empty() || std::find(listed.begin(), listed.end(), plain) != listed.end()) return;
    listed.push_back(std::move(plain));
}

// ---- pom.xml ----

void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character data `text` with XML's predefined entities and character references
// replaced; an entity it does not know stays as written.
// The character a numeric reference names ("#65", "#x41", the "&" and ";" left out),
// where it is one: a code point from 1 to 0x10FFFF.
bool numeric_reference(std::string_view name, uint32_t& code) {
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    code = 0;
    bool digits = name.size() > (hex ? 2u : 1u);
    for (size_t i = hex ? 2 : 1; i < name.size() && digits; ++i) {
        const char c = name[i];
        uint32_t digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        if (hex && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        digits = digit < (hex ? 16u : 10u) && code <= 0x10FFFF;
        code = code * (hex ? 16 : 10) + digit;
    }
    return digits && code != 0 && code <= 0x10FFFF;
}

std::string decoded(std::string_view text) {
    static const struct {
        std::string_view name;
        char value;
    } ENTITIES[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t end = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
        if (end == std::string_view::npos) {
            out += text[at];
            continue;
        }
        const std::string_view name = text.substr(at + 1, end - at - 1);
        bool known = false;
        for (const auto& entity : ENTITIES) {
            if (name != entity.name) continue;
            out += entity.value;
            known = true;
        }
        uint32_t code = 0;
        if (!known && numeric_reference(name, code)) {
            append_utf8(out, code);
            known = true;
        }
        if (!known) {
            out += text[at];
            continue;
        }
        at = end;
    }
    return out;
}

// Where the markup that starts at `at` with `open` ends, past `close`; the text's end
// where it is never closed.
size_t past(std::string_view text, size_t at, std::string_view open, std::string_view close) {
    const size_t end = text.find(close, at + open.size());
    return end == std::string_view::npos ? text.size() : end + close.size();
}

// The character data of the element whose start tag ends before `at`, up to the next
// tag, comments left out and CDATA sections taken as text; `at` is left past it.
std::string element_text(std::string_view text, size_t& at) {
    std::string raw;
    std::string out;
    while (at < text.size()) {
        if (starts_with(text, at, "<!--")) {
            at = past(text, at, "<!--", "-->");
        } else if (starts_with(text, at, "<![CDATA[")) {
            out += decoded(raw);
            raw.clear();
            const size_t start = at + 9;
            const size_t close = text.find("]]>", start);
            const size_t stop = close == std::string_view::npos ? text.size() : close;
            out.append(text.substr(start, stop - start));
            at = close == std::string_view::npos ? text.size() : close + 3;
        } else if (text[at] == '<') {
            break;
        } else {
            raw += text[at++];
        }
    }
    return out + decoded(raw);
}

// ---- settings.gradle(.kts) ----

struct Token {
    enum Kind { WORD, STRING, MARK, LINE_END };
    Kind kind;
    std::string text;  // a string's content, a word, or the one character of a mark
};

bool word_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool word_part(char c) {
    return word_start(c) || (c >= '0' && c <= '9');
}

// The tokens of Groovy or Kotlin text, as far as the settings' calls need them: words,
// string literals (their content, escapes taken), one-character marks and line ends;
// comments and spaces left out.
// The content of the string that opens at `at` (in quotes or triple quotes), with
// `at` moved past it. A string in single quotes ends at its quote, or unclosed at the
// line's end; a backslash takes the byte after it.
std::string string_at(std::string_view text, size_t& at) {
    if (starts_with(text, at, "'''") || starts_with(text, at, "\"\"\"")) {
        const std::string_view quotes = text.substr(at, 3);
        const size_t end = text.find(quotes, at + 3);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        std::string content(text.substr(at + 3, stop - at - 3));
        at = std::min(text.size(), stop + 3);
        return content;
    }
    const char quote = text[at];
    std::string content;
    ++at;
    while (at < text.size() && text[at] != quote && text[at] != '\n') {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\n') ++at;
        content += text[at++];
    }
    if (at < text.size() && text[at] == quote) ++at;
    return content;
}

std::vector<Token> gradle_tokens(std::string_view text) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n') {
            tokens.push_back({Token::LINE_END, ""});
            ++at;
        } else if (is_space(c)) {
            ++at;
        } else if (starts_with(text, at, "//")) {
            const size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end;
        } else if (starts_with(text, at, "/*")) {
            at = past(text, at, "/*", "*/");
        } else if (c == '\'' || c == '"') {
            tokens.push_back({Token::STRING, string_at(text, at)});
        } else if (word_start(c)) {
            const size_t start = at;
            while (at < text.size() && word_part(text[at])) ++at;
            tokens.push_back({Token::WORD, std::string(text.substr(start, at - start))});
        } else {
            tokens.push_back({Token::MARK, std::string(1, c)});
            ++at;
        }
    }
    return tokens;
}

bool is_mark(const std::vector<Token>& tokens, size_t at, char mark) {
    return at < tokens.size() && tokens[at].kind == Token::MARK && tokens[at].text[0] == mark;
}

// The string arguments of the call whose name stands before `at`: all the strings
// between its parentheses (or brackets: Groovy's list), or, in Groovy's form without
// them, a run of strings parted by commas, a comma at a line's end going on on the next.
std::vector<std::string> call_strings(const std::vector<Token>& tokens, size_t at) {
    std::vector<std::string> strings;
    if (is_mark(tokens, at, '(') || is_mark(tokens, at, '[')) {
        int depth = 0;
        for (; at < tokens.size(); ++at) {
            const Token& token = tokens[at];
            if (token.kind == Token::STRING) strings.push_back(token.text);
            if (is_mark(tokens, at, '(') || is_mark(tokens, at, '[')) ++depth;
            if ((is_mark(tokens, at, ')') || is_mark(tokens, at, ']')) && --depth == 0) break;
        }
        return strings;
    }
    while (at < tokens.size() && tokens[at].kind == Token::STRING) {
        strings.push_back(tokens[at++].text);
        if (!is_mark(tokens, at, ',')) break;
        ++at;
        while (at < tokens.size() && tokens[at].kind == Token::LINE_END) ++at;
    }
    return strings;
}

// A Gradle project path's folder below the settings' folder: ":b:c" and "b:c" are "b/c".
std::string project_folder(std::string_view path) {
    while (!path.empty() && path.front() == ':') path.remove_prefix(1);
    std::string folder;
    for (char c : path) folder += c == ':' ? '/' : c;
    return folder;
}

// The path a Groovy or Kotlin string names, where it can be told: a value taken from
// code is known only as the settings' own folder.
bool plain_string(std::string_view text, std::string& path) {
    static constexpr std::string_view ROOTS[] = {"${rootDir}",
                                                 "$rootDir",
                                                 "${settingsDir}",
                                                 "$settingsDir",
                                                 "${rootProject.projectDir}",
                                                 "$rootProject.projectDir"};
    for (std::string_view root : ROOTS) {
        if (!starts_with(text, 0, root)) continue;
        const std::string_view rest = text.substr(root.size());
        if (!rest.empty() && rest[0] != '/' && rest[0] != '\\') continue;
        if (rest.find('$') != std::string_view::npos) return false;
        path = "./" + std::string(rest);
        return true;
    }
    if (text.find('$') != std::string_view::npos) return false;
    path = std::string(text);
    return true;
}

}  // namespace

std::string listed_path(std::string_view path) {
    while (!path.empty() && is_space(path.front())) path.remove_prefix(1);
    while (!path.empty() && is_space(path.back())) path.remove_suffix(1);
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string root;
    if (!text.empty() && text[0] == '/') {
        root = "/";
    } else if (text.size() >= 3 && text[1] == ':' && text[2] == '/' &&
               ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
        root = text.substr(0, 3);
    }
    std::vector<std::string> parts;
    for (size_t at = root.size(); at <= text.size();) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || root.empty()) {
            // Above a root there is nothing: ".." there is the root itself.
            parts.push_back(part);
        }
    }
    std::string plain = root;
    for (const std::string& part : parts) {
        if (!plain.empty() && plain.back() != '/') plain += '/';
        plain += part;
    }
    return plain;
}

std::vector<std::string> pom_modules(std::string_view text) {
    std::vector<std::string> modules;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('<', at);
        if (open == std::string_view::npos) break;
        if (starts_with(text, open, "<!--")) {
            at = past(text, open, "<!--", "-->");
            continue;
        }
        if (starts_with(text, open, "<![CDATA[")) {
            at = past(text, open, "<![CDATA[", "]]>");
            continue;
        }
        // A tag: its name, then its attributes (quoted values may hold '>') to its '>'.
        size_t end = open + 1;
        while (end < text.size() && !is_space(text[end]) && text[end] != '>' && text[end] != '/') {
            ++end;
        }
        std::string_view name = text.substr(open + 1, end - open - 1);
        char quote = 0;
        while (end < text.size() && (quote != 0 || text[end] != '>')) {
            if (quote == 0 && (text[end] == '"' || text[end] == '\'')) {
                quote = text[end];
            } else if (text[end] == quote) {
                quote = 0;
            }
            ++end;
        }
        if (end >= text.size()) break;
        const bool empty_element = text[end - 1] == '/';
        at = end + 1;
        const size_t colon = name.rfind(':');
        if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
        if (empty_element || (name != "module" && name != "subproject")) continue;
        add_listed(modules, element_text(text, at));
    }
    return modules;
}

std::vector<std::string> gradle_included_folders(std::string_view text) {
    const std::vector<Token> tokens = gradle_tokens(text);
    std::vector<std::string> folders;
    for (size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at].kind != Token::WORD) continue;
        const std::string& word = tokens[at].text;
        std::string path;
        if (word == "include" || word == "includeFlat" || word == "includeBuild") {
            for (const std::string& argument : call_strings(tokens, at + 1)) {
                if (!plain_string(argument, path)) continue;
                if (word == "include") add_listed(folders, project_folder(path));
                if (word == "includeFlat") add_listed(folders, "../" + project_folder(path));
                if (word == "includeBuild") add_listed(folders, path);
            }
            continue;
        }
        // project(':x').projectDir = <the first string up to the line's end>
        if (word != "project" || !is_mark(tokens, at + 1, '(') || at + 6 >= tokens.size() ||
            tokens[at + 2].kind != Token::STRING || !is_mark(tokens, at + 3, ')') ||
            !is_mark(tokens, at + 4, '.') || tokens[at + 5].text != "projectDir" ||
            !is_mark(tokens, at + 6, '=')) {
            continue;
        }
        for (size_t value = at + 7; value < tokens.size(); ++value) {
            if (tokens[value].kind == Token::LINE_END || is_mark(tokens, value, ';')) break;
            if (tokens[value].kind != Token::STRING) continue;
            if (plain_string(tokens[value].text, path)) add_listed(folders, path);
            break;
        }
    }
    return folders;
}

}  // namespace tovrin
