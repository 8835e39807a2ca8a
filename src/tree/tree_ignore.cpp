#include "tree/tree_ignore.h"

namespace tovrin {

namespace {

// Where the class starting at glob[at] (just past its "[") ends, past its "]", with
// whether `c` is in it; npos for a "[" that opens no class, taken as it is.
size_t match_class(std::string_view glob, size_t at, char c, bool& in) {
    bool negated = false;
    if (at < glob.size() && (glob[at] == '!' || glob[at] == '^')) {
        negated = true;
        ++at;
    }
    bool found = false;
    bool first = true;
    while (at < glob.size() && (first || glob[at] != ']')) {
        first = false;
        char low = glob[at];
        if (low == '\\' && at + 1 < glob.size()) low = glob[++at];
        ++at;
        char high = low;
        if (at + 1 < glob.size() && glob[at] == '-' && glob[at + 1] != ']') {
            high = glob[at + 1];
            at += 2;
            if (high == '\\' && at < glob.size()) high = glob[at++];
        }
        if (low <= c && c <= high) found = true;
    }
    if (at >= glob.size()) return std::string_view::npos;
    in = found != negated && c != '/';
    return at + 1;
}

bool match_from(std::string_view glob, size_t g, std::string_view text, size_t t);

// Whether the run of stars at glob[g] and what follows it match text[t...]: one star
// any part of a name, "**" between slashes or at an end any number of folders.
bool match_stars(std::string_view glob, size_t g, std::string_view text, size_t t) {
    const bool after_slash = g == 0 || glob[g - 1] == '/';
    size_t stars = g;
    while (stars < glob.size() && glob[stars] == '*') ++stars;
    const bool many = stars - g >= 2;
    g = stars;
    if (many && after_slash && (g == glob.size() || glob[g] == '/')) {
        // "**" at the end matches all that is left; "**/" no folder or several.
        if (g == glob.size()) return true;
        if (match_from(glob, g + 1, text, t)) return true;
        for (size_t at = t; at < text.size(); ++at) {
            if (text[at] == '/' && match_from(glob, g + 1, text, at + 1)) return true;
        }
        return false;
    }
    for (size_t at = t;; ++at) {
        if (match_from(glob, g, text, at)) return true;
        if (at == text.size() || text[at] == '/') return false;
    }
}

bool match_from(std::string_view glob, size_t g, std::string_view text, size_t t) {
    while (g < glob.size()) {
        const char p = glob[g];
        if (p == '*') return match_stars(glob, g, text, t);
        if (t == text.size()) return false;
        const char c = text[t];
        if (p == '?') {
            if (c == '/') return false;
        } else if (p == '[') {
            bool in = false;
            const size_t end = match_class(glob, g + 1, c, in);
            if (end != std::string_view::npos) {
                if (!in) return false;
                g = end;
                ++t;
                continue;
            }
            if (c != '[') return false;
        } else if (p == '\\' && g + 1 < glob.size()) {
            if (c != glob[++g]) return false;
        } else if (p != c) {
            return false;
        }
        ++g;
        ++t;
    }
    return t == text.size();
}

// The line without its trailing blanks, a blank after a "\" kept.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && line.back() == ' ') {
        if (line.size() >= 2 && line[line.size() - 2] == '\\') break;
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

bool glob_matches(std::string_view glob, std::string_view text) {
    return match_from(glob, 0, text, 0);
}

void IgnorePatterns::add(const std::string& base, std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        Pattern pattern;
        pattern.base = base.empty() ? "" : base + "/";
        if (line[0] == '!') {
            pattern.negated = true;
            line.remove_prefix(1);
        } else if (line.size() >= 2 && line[0] == '\\' && (line[1] == '!' || line[1] == '#')) {
            line.remove_prefix(1);
        }
        if (!line.empty() && line.back() == '/') {
            pattern.folders_only = true;
            line.remove_suffix(1);
        }
        pattern.anchored = line.find('/') != std::string_view::npos;
        if (!line.empty() && line[0] == '/') line.remove_prefix(1);
        if (line.empty()) continue;
        pattern.glob = std::string(line);
        patterns_.push_back(std::move(pattern));
    }
}

int IgnorePatterns::last_match(std::string_view path, bool folder) const {
    for (size_t k = patterns_.size(); k-- > 0;) {
        const Pattern& pattern = patterns_[k];
        if (pattern.folders_only && !folder) continue;
        if (path.compare(0, pattern.base.size(), pattern.base) != 0) continue;
        std::string_view below = path.substr(pattern.base.size());
        if (below.empty()) continue;
        if (!pattern.anchored) below = below.substr(below.rfind('/') + 1);
        if (glob_matches(pattern.glob, below)) return pattern.negated ? -1 : 1;
    }
    return 0;
}

bool IgnorePatterns::excludes(std::string_view path, bool folder) const {
    if (patterns_.empty()) return false;
    for (size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (last_match(path.substr(0, slash), true) == 1) return true;
    }
    return last_match(path, folder) == 1;
}

}  // namespace tovrin
