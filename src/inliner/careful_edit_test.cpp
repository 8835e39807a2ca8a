#include "inliner/careful_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/constant_inliner.h"

namespace tovrin {
namespace {

// The edit of `text`, every declaration inlined but those whose names are in `kept`.
std::string edited(const std::string& text, const std::vector<std::string>& kept = {}) {
    ConstantInliner inliner(text.c_str(), text.size(), TraceSink::discard());
    inliner.collect_constants();
    std::vector<bool> keeps;
    for (const ConstantDef& def : inliner.defs) {
        bool keep = false;
        for (const std::string& name : kept) keep = keep || def.name() == name;
        keeps.push_back(keep);
    }
    inliner.keep_declarations(keeps);
    std::vector<TextSpan> spans;
    const size_t count = inliner.edit(spans);
    std::string out;
    for (const TextSpan& span : spans) out.append(span.data(), span.size());
    EXPECT_EQ(count, out.size() + 1);
    return out;
}

struct EditCase {
    const char* what;
    std::string input;
    std::string output;
    std::vector<std::string> kept = {};
};

TEST(CarefulEdit, RemovedDeclarationsTakeTheirOwnComments) {
    const EditCase cases[] = {
        {"a doc comment goes, even before code that stays",
         "class C {\n    int a;\n\n    /** The size. */\n    static final int S = 1;\n    int b = "
         "S;\n}\n",
         "class C {\n    int a;\n\n    int b = 1;\n}\n"},
        {"a doc comment over several lines, with a blank line before the declaration",
         "class C {\n    int a;\n\n    /**\n     * The size.\n     */\n\n    static final int S = "
         "1;\n\n"
         "    int b = S;\n}\n",
         "class C {\n    int a;\n\n    int b = 1;\n}\n"},
        {"javac's doc comment is the last one, past line comments",
         "class C {\n    int a;\n\n    /** Doc. */\n    // note\n    static final int S = 1;\n    "
         "int b;\n}\n",
         "class C {\n    int a;\n\n    int b;\n}\n"},
        {"a line comment directly above goes when a blank line follows",
         "class C {\n    int a;\n\n    // the size\n    static final int S = 1;\n\n    int b = "
         "S;\n}\n",
         "class C {\n    int a;\n\n    int b = 1;\n}\n"},
        {"and stays when code that stays follows",
         "class C {\n    int a;\n\n    // the size\n    static final int S = 1;\n    int b = "
         "S;\n}\n",
         "class C {\n    int a;\n\n    // the size\n    int b = 1;\n}\n"},
        {"a run of comments, each over its declaration",
         "class C {\n    // mask for a\n    static final int A = 1;\n    // mask for b\n"
         "    static final int B = 2;\n\n    int x = A | B;\n}\n",
         "class C {\n    int x = 1 | 2;\n}\n"},
        {"a group header goes with the whole group",
         "class C {\n    int x;\n\n    /* Mode constants */\n    static final int A = 1;\n"
         "    static final int B = 2;\n\n    int y = A + B;\n}\n",
         "class C {\n    int x;\n\n    int y = 1 + 2;\n}\n"},
        {"and stays while any of it stays",
         "class C {\n    int x;\n\n    /* Mode constants */\n    static final int A = 1;\n"
         "    static final int B = 2;\n\n    int y = A + B;\n}\n",
         "class C {\n    int x;\n\n    /* Mode constants */\n    static final int B = 2;\n\n"
         "    int y = 1 + B;\n}\n",
         {"B"}},
        {"a header stays over a group whose items keep their own comments, while one stays",
         "class C {\n    // handy constants\n    // magic\n    static final int M = 1;\n"
         "    // entry for x\n    int x = M;\n    /* entry\n       for y */\n"
         "    static final int Y = 2;\n    // z\n    int z = Y;\n}\n",
         "class C {\n    // handy constants\n    // entry for x\n    int x = 1;\n    // z\n"
         "    int z = 2;\n}\n"},
        {"and goes with the group when all of it goes",
         "class C {\n    // handy constants\n    // magic\n    static final int M = 1;\n"
         "    // entry for x\n    static final int X = 2;\n\n    int z = M + X;\n}\n",
         "class C {\n    int z = 1 + 2;\n}\n"},
        {"a comment that shares its line with code stays, and so does the code",
         "class C {\n    int x; // about x\n    static final int A = 1;\n\n    int y = A;\n}\n",
         "class C {\n    int x; // about x\n\n    int y = 1;\n}\n"},
        {"a comment that code shares over several lines stays whole",
         "class C {\n    int x; /* about x,\n    and more */\n    static final int A = 1;\n\n"
         "    int y = A;\n}\n",
         "class C {\n    int x; /* about x,\n    and more */\n\n    int y = 1;\n}\n"},
        {"a doc comment after code on its line: what follows the code goes",
         "class C {\n    int x; /** Doc. */\n    static final int A = 1;\n    int y = A;\n}\n",
         "class C {\n    int x;\n    int y = 1;\n}\n"},
        {"a comment over them that names a member stays, as a \"#NAME\" keeps what it names",
         "class C {\n    int y;\n\n    // see #y\n    static final int A = 1;\n\n    int z = "
         "A;\n}\n",
         "class C {\n    int y;\n\n    // see #y\n\n    int z = 1;\n}\n"},
        {"a comment after the removed declarations stays",
         "class C {\n    static final int A = 1;\n    // about y\n    int y = A;\n}\n",
         "class C {\n    // about y\n    int y = 1;\n}\n"},
        {"a comment at the block's end goes with the declarations above it",
         "class C {\n    int y;\n\n    // the last\n    static final int A = 1;\n}\n",
         "class C {\n    int y;\n}\n"},
    };
    for (const EditCase& c : cases) EXPECT_EQ(edited(c.input, c.kept), c.output) << c.what;
}

TEST(CarefulEdit, BlankLinesAsAPersonLeavesThem) {
    const EditCase cases[] = {
        {"the blank line that parted two members stays",
         "class C {\n    int a;\n\n    static final int S = 1;\n    int b = S;\n}\n",
         "class C {\n    int a;\n\n    int b = 1;\n}\n"},
        {"no doubled blank line",
         "class C {\n    int a;\n\n    static final int S = 1;\n\n    int b = S;\n}\n",
         "class C {\n    int a;\n\n    int b = 1;\n}\n"},
        {"two blank lines stay two where they stood so",
         "class C {\n    int a;\n\n\n    static final int S = 1;\n\n    int b = S;\n}\n",
         "class C {\n    int a;\n\n\n    int b = 1;\n}\n"},
        {"no blank line right after a brace where there was none",
         "class C {\n    static final int S = 1;\n\n    int b = S;\n}\n",
         "class C {\n    int b = 1;\n}\n"},
        {"but one that stood there stays",
         "class C {\n\n    static final int S = 1;\n\n    int b = S;\n}\n",
         "class C {\n\n    int b = 1;\n}\n"},
        {"no blank line right before a closing brace where there was none",
         "class C {\n    int b;\n\n    static final int S = 1;\n}\n", "class C {\n    int b;\n}\n"},
        {"every declaration of a class",
         "class C {\n    static final int S = 1;\n\n    static final int T = 2;\n}\n",
         "class C {\n}\n"},
        {"the first lines of a text", "static final int S = 1;\n\nclass C { int b = S; }\n",
         "class C { int b = 1; }\n"},
        {"the last line, which has no line end, goes with the line end before it",
         "class C { int b = S; }\n\nstatic final int S = 1;", "class C { int b = 1; }"},
        {"lines that end in CR LF",
         "class C {\r\n    int a;\r\n\r\n    // s\r\n    static final int S = 1;\r\n\r\n    int b "
         "= S;\r\n}\r\n",
         "class C {\r\n    int a;\r\n\r\n    int b = 1;\r\n}\r\n"},
    };
    for (const EditCase& c : cases) EXPECT_EQ(edited(c.input, c.kept), c.output) << c.what;
}

TEST(CarefulEdit, NamesAreReplacedInCodeAlone) {
    const EditCase cases[] = {
        {"comments and literals keep their text",
         "class C {\n    static final int S = 1;\n    // S is the size\n    int b = S; /* S */ "
         "String"
         " t = \"S\"; char c = 'S';\n    String u = \"\"\"\n        S\n        \"\"\";\n}\n",
         "class C {\n    // S is the size\n    int b = 1; /* S */ String t = \"S\"; char c = 'S';\n"
         "    String u = \"\"\"\n        S\n        \"\"\";\n}\n"},
        {"a quote inside a comment opens nothing, a slash inside a literal neither",
         "class C {\n    static final int S = 1;\n    // don't\n    String t = \"//\" + S; int d = "
         "S / S;\n}\n",
         "class C {\n    // don't\n    String t = \"//\" + 1; int d = 1 / 1;\n}\n"},
        {"an escaped quote ends no literal",
         "class C {\n    static final int S = 1;\n    String t = \"\\\" S\" + S;\n}\n",
         "class C {\n    String t = \"\\\" S\" + 1;\n}\n"},
    };
    for (const EditCase& c : cases) EXPECT_EQ(edited(c.input, c.kept), c.output) << c.what;
}

// A second edit of an edit's result finds nothing left to do.
TEST(CarefulEdit, ReachesItsFixedPointAtOnce) {
    const std::string text =
        "class C {\n    int a;\n\n    /** Doc. */\n    static final int S = 1;\n\n    // b\n"
        "    int b = S;\n}\n";
    const std::string once = edited(text);
    EXPECT_EQ(edited(once), once);
}

TEST(FindAsides, CommentsAndLiteralsWhole) {
    const std::string text = "a / b; // c\n/* d */ \"e\\\"\" 'f' \"\"\"\ng\"\"\" x";
    std::string found;
    for (const AsidePiece& piece : find_asides(text.c_str())) {
        found +=
            (piece.comment ? "C[" : "L[") + text.substr(piece.from, piece.to - piece.from) + "]";
    }
    EXPECT_EQ(found, "C[// c]C[/* d */]L[\"e\\\"\"]L['f']L[\"\"\"\ng\"\"\"]");
}

}  // namespace
}  // namespace tovrin
