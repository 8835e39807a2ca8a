#include "tree/tree_build_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

using Folders = std::vector<std::string>;

struct Case {
    const char* what;
    const char* text;
    Folders listed;
};

TEST(PomModules, ListsTheModulesOfEveryModulesElementOutsideComments) {
    const Case cases[] = {
        {"a reactor",
         "<project>\n  <packaging>pom</packaging>\n  <modules>\n    <module>core</module>\n"
         "    <module>apps</module>\n  </modules>\n</project>\n",
         {"core", "apps"}},
        {"no modules", "<project><artifactId>core</artifactId></project>", {}},
        {"spaces and line ends around a name",
         "<modules><module>\n\t core \r\n</module></modules>",
         {"core"}},
        {"a comment around a module",
         "<modules><!-- <module>gone</module> --><module>kept</module></modules>",
         {"kept"}},
        {"a comment inside a module's text",
         "<modules><module>co<!-- x -->re</module></modules>",
         {"core"}},
        {"a comment holding markup", "<!-- <modules>\n<module>old</module>\n</modules> -->", {}},
        {"an unclosed comment hides the rest", "<module>a</module><!-- <module>b</module>", {"a"}},
        {"nested folders, a pom file, ../ and a trailing /",
         "<modules><module>libs/core/</module><module>../tools</module>"
         "<module>web/pom-web.xml</module><module>./a/./b</module></modules>",
         {"libs/core", "../tools", "web/pom-web.xml", "a/b"}},
        {"\\ as a separator", "<module>apps\\web</module>", {"apps/web"}},
        {"a/../b is b, the folder itself is left out",
         "<module>a/../b</module><module>.</module><module>x/..</module><module> </module>",
         {"b"}},
        {"a profile's modules count too, a repeat once",
         "<modules><module>core</module></modules><profiles><profile><id>all</id>"
         "<modules><module>core</module><module>extra</module></modules></profile></profiles>",
         {"core", "extra"}},
        {"an element whose name starts with module is no module",
         "<modules><moduleSet><moduleName>x</moduleName></moduleSet><modules2>y</modules2>"
         "<module>z</module></modules>",
         {"z"}},
        {"Maven 4's subprojects",
         "<subprojects><subproject>core</subproject><subproject>app</subproject></subprojects>",
         {"core", "app"}},
        {"a namespace prefix and attributes",
         "<pom:modules><pom:module a=\"x>y\">core</pom:module></pom:modules>",
         {"core"}},
        {"an empty element", "<module/><module />", {}},
        {"CDATA and character references",
         "<module><![CDATA[a&b]]></module><module>c&amp;d</module><module>&#x65;&#102;</module>",
         {"a&b", "c&d", "ef"}},
        {"CDATA outside a module hides its markup", "<![CDATA[<module>x</module>]]>", {}},
        {"a processing instruction and a doctype",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE project>\n<project><modules><module>m</module>"
         "</modules></project>",
         {"m"}},
        {"an absolute path",
         "<module>/srv/build/lib</module><module>C:\\b\\lib</module>",
         {"/srv/build/lib", "C:/b/lib"}},
        {"a tag cut off at the end", "<module>a</module><modu", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pom_modules(c.text), c.listed) << c.what;
    }
}

TEST(GradleIncludedFolders, ListsTheFoldersOfEveryProjectIncluded) {
    const Case cases[] = {
        {"Groovy, several on one line",
         "rootProject.name = 'demo'\ninclude 'lib', ':apps:cli'\n",
         {"lib", "apps/cli"}},
        {"Groovy, running on after a comma",
         "include 'a',\n        'b',\n  \"c\"\ninclude 'd'\n",
         {"a", "b", "c", "d"}},
        {"Groovy, no comma: the call ends at the line", "include 'a'\n'b'\n", {"a"}},
        {"Kotlin",
         "rootProject.name = \"demo\"\ninclude(\"a\")\ninclude(\":b\", \":c:d\")\n",
         {"a", "b", "c/d"}},
        {"Kotlin, over several lines", "include(\n    \":a\",\n    \":b\",\n)\n", {"a", "b"}},
        {"Groovy with parentheses and a list",
         "include('a')\ninclude(['b', 'c'])\n",
         {"a", "b", "c"}},
        {"a project path without its leading ':'", "include 'x:y'", {"x/y"}},
        {"line and block comments",
         "// include 'gone'\n/* include 'gone2'\n include(\"gone3\") */\ninclude 'kept' // 'not'\n",
         {"kept"}},
        {"a comment marker inside a string",
         "include 'a//b', \"c/*d\"\ninclude 'e'",
         {"a/b", "c/*d", "e"}},
        {"escapes in strings", "include 'it\\'s', \"q\\\"r\"", {"it's", "q\"r"}},
        {"the root project and repeats are left out", "include ':'\ninclude 'a', 'a'\n", {"a"}},
        {"includeFlat", "includeFlat 'sibling'", {"../sibling"}},
        {"includeBuild",
         "pluginManagement {\n  includeBuild('build-logic')\n}\nincludeBuild(\"../lib\")",
         {"build-logic", "../lib"}},
        {"projectDir, Groovy",
         "include ':tools'\nproject(':tools').projectDir = file('extras/tools')\n",
         {"tools", "extras/tools"}},
        {"projectDir, Kotlin, with File and rootDir",
         "include(\":a\", \":b\")\nproject(\":a\").projectDir = File(rootDir, \"x/a\")\n"
         "project(\":b\").projectDir = file(\"$rootDir/y/b\")\n",
         {"a", "b", "x/a", "y/b"}},
        {"projectDir, Groovy, new File(settingsDir, ...)",
         "project(':c').projectDir = new File(settingsDir, '../c')",
         {"../c"}},
        {"a value taken from code names no folder",
         "def name = 'x'\ninclude \"$name\", \"${name}2\"\ninclude 'plain'\n"
         "project(':p').projectDir = file(\"$base/p\")",
         {"plain"}},
        {"a triple-quoted string", "include '''a''', \"\"\"b\"\"\"", {"a", "b"}},
        {"a word that only starts like include", "includes 'no'\nexcludeInclude 'no'\n", {}},
        {"an unclosed string ends at its line", "include 'a\ninclude 'b'", {"a", "b"}},
        {"an unclosed call", "include(\"a\", \"b\"", {"a", "b"}},
        {"include called on settings", "settings.include 'a'", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradle_included_folders(c.text), c.listed) << c.what;
    }
}

TEST(ListedPath, MakesAPathAsABuildFileWritesItPlain) {
    const struct {
        const char* path;
        const char* plain;
    } cases[] = {
        {"core", "core"},
        {" core/ ", "core"},
        {"a//b", "a/b"},
        {"./a/./b/.", "a/b"},
        {"a/../b", "b"},
        {"a/b/../../c", "c"},
        {"../x", "../x"},
        {"../../x/../y", "../../y"},
        {"a/../../x", "../x"},
        {".", ""},
        {"", ""},
        {"a/..", ""},
        {"a\\b", "a/b"},
        {"/srv/x/", "/srv/x"},
        {"/../x", "/x"},
        {"C:\\x\\..\\y", "C:/y"},
        {"C:", "C:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listed_path(c.path), c.plain) << c.path;
    }
}

}  // namespace
}  // namespace tovrin
