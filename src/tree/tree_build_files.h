// What a build's aggregating files list: the modules of a Maven pom.xml and the projects
// a Gradle settings file includes, read from their text alone. They decide which folder
// above a path is the root of the build the path is a module of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The modules a pom.xml lists: the text of each <module> element (and of Maven 4's
// <subproject>), wherever it stands, in <modules> or a profile's alike, outside XML
// comments, with CDATA and character references taken as XML takes them. Each is a path
// relative to the pom's folder that names a module's folder or its pom file, given as
// listed_path gives it; the pom's own folder and repeats are left out, the rest keep
// their order. Listing too much is safe here: a folder listed that is no module only
// makes the build's root a root more often.
std::vector<std::string> pom_modules(std::string_view text);

// The folders of the projects a settings.gradle or settings.gradle.kts includes,
// relative to its folder: `include 'a', ':b:c'` (Groovy, arguments running on after a
// comma at a line's end), `include("a")` (Kotlin, or Groovy with parentheses) give "a"
// and "b/c", a project path's ':' parting the folders; `includeFlat 'x'` gives "../x",
// `includeBuild("../lib")` the build's folder, and `project(':x').projectDir =
// file('dir')` (or `new File(settingsDir, 'dir')`, `File(rootDir, "dir")`) adds "dir"
// to the default folder of ':x'. Comments are left out; a string that takes a value
// from Groovy or Kotlin code (`"$name"`) names no folder that can be told, and is left
// out, but for the settings' own folder (`"$rootDir/x"`). Each is given as listed_path
// gives it, repeats left out.
std::vector<std::string> gradle_included_folders(std::string_view text);

// A path as a build file writes it, made plain: spaces around it dropped, "\" taken as
// "/", empty parts and "." dropped, and ".." taken by the names where a part stands
// before it ("a/../b" is "b"; "../x" stays). An absolute path ("/x", "C:/x") stays
// absolute. Empty for the folder itself.
std::string listed_path(std::string_view path);

}  // namespace tovrin
