#!/usr/bin/env python3
"""Small trees whose answers are known, for the judges of edit_judge.py.

Without arguments, the judges are held to hand-made results: each case's original and
a result written by hand, and the faults the judges must find in it, no more and no
fewer (a clean result must find none). With `--tree TOVRIN_TREE`, the originals of all
cases form one tree, `tovrin-tree -i` rewrites a copy, and the judges must find no
fault in what it made.

Usage: edit_judge_check.py [--tree TOVRIN_TREE]   (exit 0 pass, 1 fail, 77 skipped)
"""

import collections
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_judge  # noqa: E402

BOX = """\
/** A box. */
class Box {
    /** How many fit. */
    private static final int SIZE = 16;

    // The slots, SIZE of them.
    int[] slots = new int[SIZE];

    /** Makes one of SIZE slots. */
    Box() {
    }

    /** Puts {@code n} in. */
    void put(int n) {
    }

    /** Puts the text in. */
    void put(String text) {
    }
}
"""

DOUBLED = """\
class Doubled {
    int a;

    private static final int K = 1;

    int b = K;
}
"""

AFTER_BRACE = """\
class AfterBrace {
    private static final int K = 1;

    int b = K;
}
"""

BEFORE_BRACE = """\
class BeforeBrace {
    int b = K;

    private static final int K = 1;
}
"""

PARTED = """\
class Parted {
    int a;

    private static final int K = 1;
    int b = K;
}
"""

GROUPS = """\
class Groups {
    int a;
    private static final int K = 1;

    private static final int L = 2;
    int b = K + L;
}
"""

HAD = """\
class Had {

    private static final int K = 1;
    int a = K;


    int b;
}
"""

STRINGS = '''\
class Strings {
    private static final int K = 1;
    String a = "/* not a comment */ // nor this";
    char q = '"';
    char s = '\\'';
    String b = "\\"// still a string";
    String t = """
        a text block with */ and // and "quotes" \\""" inside
        """;
    int k = K; // the K here
}
'''

KEEP = """\
class Keep {
    /** Keep me. */
    int a;

    int b;
}
"""

# Each case: the file, its original, a result written by hand, the faults the judges
# must find in it.
CASES = [
    ("clean", "Box.java", BOX, """\
/** A box. */
class Box {
    // The slots, SIZE of them.
    int[] slots = new int[16];

    /** Makes one of SIZE slots. */
    Box() {
    }

    /** Puts {@code n} in. */
    void put(int n) {
    }

    /** Puts the text in. */
    void put(String text) {
    }
}
""", {}),
    ("doc comment left to the next member", "Box.java", BOX, """\
/** A box. */
class Box {
    /** How many fit. */

    // The slots, SIZE of them.
    int[] slots = new int[16];

    /** Makes one of SIZE slots. */
    Box() {
    }

    /** Puts {@code n} in. */
    void put(int n) {
    }

    /** Puts the text in. */
    void put(String text) {
    }
}
""", {"doc gained": 1}),
    ("names replaced in comments", "Box.java", BOX, """\
/** A box. */
class Box {
    // The slots, 16 of them.
    int[] slots = new int[16];

    /** Makes one of 16 slots. */
    Box() {
    }

    /** Puts {@code n} in. */
    void put(int n) {
    }

    /** Puts the text in. */
    void put(String text) {
    }
}
""", {"comment rewritten": 2, "doc changed": 1}),
    ("a doc comment cut", "Box.java", BOX, """\
/** A box. */
class Box {
    // The slots, SIZE of them.
    int[] slots = new int[16];

    /** Makes one of SIZE slots. */
    Box() {
    }

    /** Puts {@code n} */
    void put(int n) {
    }

    /** Puts the text in. */
    void put(String text) {
    }
}
""", {"comment rewritten": 1, "doc changed": 1}),
    ("a doubled blank line", "Doubled.java", DOUBLED, """\
class Doubled {
    int a;


    int b = 1;
}
""", {"doubled blank line": 1}),
    ("one blank line left", "Doubled.java", DOUBLED, """\
class Doubled {
    int a;

    int b = 1;
}
""", {}),
    ("a blank line after {", "AfterBrace.java", AFTER_BRACE, """\
class AfterBrace {

    int b = 1;
}
""", {"blank line after {": 1}),
    ("none after {", "AfterBrace.java", AFTER_BRACE, """\
class AfterBrace {
    int b = 1;
}
""", {}),
    ("a blank line before }", "BeforeBrace.java", BEFORE_BRACE, """\
class BeforeBrace {
    int b = 1;

}
""", {"blank line before }": 1}),
    ("none before }", "BeforeBrace.java", BEFORE_BRACE, """\
class BeforeBrace {
    int b = 1;
}
""", {}),
    ("the parting blank line lost", "Parted.java", PARTED, """\
class Parted {
    int a;
    int b = 1;
}
""", {"parting blank line lost": 1}),
    ("the parting blank line kept", "Parted.java", PARTED, """\
class Parted {
    int a;

    int b = 1;
}
""", {}),
    ("groups parted among the removed lines, joined", "Groups.java", GROUPS, """\
class Groups {
    int a;
    int b = 1 + 2;
}
""", {}),
    ("groups parted among the removed lines, kept apart", "Groups.java", GROUPS, """\
class Groups {
    int a;

    int b = 1 + 2;
}
""", {}),
    ("blank lines the original had", "Had.java", HAD, """\
class Had {

    int a = 1;


    int b;
}
""", {}),
    ("comments, strings and text blocks", "Strings.java", STRINGS,
     STRINGS.replace("    private static final int K = 1;\n", "")
     .replace("int k = K;", "int k = 1;"), {}),
    ("a comment among strings rewritten", "Strings.java", STRINGS,
     STRINGS.replace("    private static final int K = 1;\n", "")
     .replace("int k = K; // the K", "int k = 1; // the 1"), {"comment rewritten": 1}),
    ("a doc comment lost", "Keep.java", KEEP, KEEP.replace("    /** Keep me. */\n", ""),
     {"doc lost": 1}),
    ("a member lost", "Keep.java", KEEP, KEEP.replace("    int b;\n", ""),
     {"members lost": 1, "parting blank line lost": 0, "blank line before }": 1}),
]


def kinds(figures):
    found = collections.Counter({"doc " + k if not k.startswith("members") else k: n
                                 for k, n in figures.doc_kinds.items()})
    found["comment rewritten"] += len(figures.rewritten)
    found["comment appeared"] += len(figures.appeared)
    found.update(figures.blanks)
    return +found


def write_tree(root, files):
    os.makedirs(root)
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as f:
            f.write(text)


def check_judges(work):
    failures = 0
    pairs = []
    for number, (title, name, before, after, expected) in enumerate(CASES):
        case = os.path.join(work, str(number))
        write_tree(os.path.join(case, "before"), {name: before})
        write_tree(os.path.join(case, "after"), {name: after})
        pairs += [(os.path.join(case, "before"), os.path.join(case, "docs-before")),
                  (os.path.join(case, "after"), os.path.join(case, "docs-after"))]
    # One JVM lists the doc comments of every case.
    if not edit_judge.doc_listing(work, pairs):
        print("FAIL: DocComments did not list the cases' members")
        return 1
    for number, (title, name, before, after, expected) in enumerate(CASES):
        case = os.path.join(work, str(number))
        figures = edit_judge.collect(title, os.path.join(case, "before"),
                                     os.path.join(case, "after"), case,
                                     (os.path.join(case, "docs-before"),
                                      os.path.join(case, "docs-after")))
        with contextlib.redirect_stdout(io.StringIO()) as printed:
            failed = edit_judge.report(title, figures)
        found, wanted = kinds(figures), +collections.Counter(expected)
        if not figures.docs_ran or found != wanted or failed != bool(wanted):
            failures += 1
            print(f"FAIL: {title}: found {dict(found)}, expected {dict(wanted)}; "
                  f"report {'failed' if failed else 'passed'}")
            print(printed.getvalue())
        else:
            print(f"ok: {title}: {dict(found) or 'no fault'}")
    # The lexer finds the one comment among the strings, and none in them.
    found = edit_judge.comments(STRINGS)
    if [text for _, _, text in found] != ["// the K here"] or found[0][0] != 9:
        failures += 1
        print(f"FAIL: comments of Strings.java: {found}")
    return failures


def check_tree(tree, work):
    root = os.path.join(work, "tree")
    write_tree(root, {name: before for _, name, before, _, _ in CASES})
    copy = os.path.join(work, "rewritten")
    shutil.copytree(root, copy)
    ran = subprocess.run([tree, "-i", "--no-project", copy], capture_output=True, text=True)
    print(f"tovrin-tree -i: status {ran.returncode}; {ran.stderr.strip()}")
    if ran.returncode != 0:
        return 1
    changed = [n for n in sorted(os.listdir(root))
               if edit_judge.read(os.path.join(root, n)) != edit_judge.read(os.path.join(copy, n))]
    # Every file that declares a constant has it inlined.
    holding = [n for n in sorted(os.listdir(root))
               if "static final int" in edit_judge.read(os.path.join(root, n))]
    if [n for n in holding if n not in changed]:
        print("FAIL: files left unchanged:", [n for n in holding if n not in changed])
        return 1
    return 1 if edit_judge.judge("small tree", root, copy, work) else 0


def main():
    if shutil.which("javac") is None or shutil.which("java") is None:
        print("skipped: no javac/java")
        return 77
    work = tempfile.mkdtemp()
    try:
        if len(sys.argv) == 3 and sys.argv[1] == "--tree":
            return check_tree(os.path.abspath(sys.argv[2]), work)
        failures = check_judges(work)
        print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
