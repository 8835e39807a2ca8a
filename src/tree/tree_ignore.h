// Patterns in the syntax of .gitignore files, for what git does not decide itself:
// --exclude and .tovrinignore, and every rule where there is no git.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

class IgnorePatterns {
public:
    // Adds the patterns of `text`, one a line, as a .gitignore file in the folder
    // `base` holds them ("" for the root, else "a/b": relative to the root, "/" between
    // its parts). A pattern added later weighs more than one added before.
    void add(const std::string& base, std::string_view text);

    bool empty() const { return patterns_.empty(); }

    // Whether `path` (relative to the root, "/" between its parts, a folder where
    // `folder`) is set aside: the last pattern it matches, or that a folder it lies in
    // matches, is not negated; what lies in a folder set aside stays set aside.
    bool excludes(std::string_view path, bool folder) const;

private:
    struct Pattern {
        std::string base;  // "" or "a/b/"
        std::string glob;  // without its "!", its leading "/" and its trailing "/"
        bool negated = false;
        bool folders_only = false;
        bool anchored = false;  // matched against the whole path below base, not its name
    };

    // The verdict of the last pattern that matches `path` itself: 1 set aside, -1 taken
    // again, 0 none matches.
    int last_match(std::string_view path, bool folder) const;

    std::vector<Pattern> patterns_;
};

// Whether `text` matches the glob `glob` as git's wildmatch does with WM_PATHNAME: "*"
// and "?" and "[...]" never match "/", "**" between slashes (or at either end) matches
// any number of folders, "\" takes the next character as it is.
bool glob_matches(std::string_view glob, std::string_view text);

}  // namespace tovrin
