#!/usr/bin/env python3
"""binding_judge.py's judges, held to results made by hand whose faults are known: each
result of one small original must give exactly the disagreements listed, no more and
no fewer, as javac binds the original's names; and each pair of a Serializable class
and what a removal made of it must change its serialVersionUID, or keep it, as listed.

Usage: binding_judge_check.py   (exit 0 pass, 1 fail, 77 skipped)
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import binding_judge  # noqa: E402

ORIGINAL = '''package p;

class Shapes {
    private static final int SIDES = 4;
    static final int EDGE = 0x10;
    static final int KEPT = 7;
    /* SIDES in a comment */
    String name = "SIDES";
    String block = """
        "SIDES" \\""" EDGE
        """;
    char quote = '"';

    int area(int width) {
        final int twice = 2;
        return SIDES * width * twice + EDGE + KEPT;
    }

    int perimeter(int SIDES2, int width) {
        return Shapes.EDGE + width + SIDES2;
    }
}
'''

# The original's lines as the default run of a faultless tool would leave them.
GOOD = ORIGINAL.replace("    private static final int SIDES = 4;\n", "") \
    .replace("    static final int EDGE = 0x10;\n", "") \
    .replace("        final int twice = 2;\n", "") \
    .replace("return SIDES * width * twice + EDGE + KEPT;", "return 4 * width * 2 + 0x10 + KEPT;") \
    .replace("return Shapes.EDGE + width", "return 0x10 + width")

# Each result and the disagreements of each kind the judge must find in it.
CASES = [
    ("every reference rewritten", GOOD, {}),
    ("a reference left naming a removed constant",
     GOOD.replace("return 0x10 + width", "return Shapes.EDGE + width"), {"missing": 1}),
    ("a literal that is not the constant's value",
     GOOD.replace("4 * width * 2", "5 * width * 2"), {"wrong value": 1}),
    ("a parameter rewritten", GOOD.replace("0x10 + width + SIDES2", "0x10 + 3 + SIDES2"),
     {"extra": 1}),
    ("a constant that stays rewritten", GOOD.replace("+ KEPT;", "+ 7;"), {"extra": 1}),
    ("a string rewritten", GOOD.replace('name = "SIDES"', 'name = "4"'), {"other edits": 1}),
    ("a name inside a text block rewritten", GOOD.replace('\\""" EDGE', '\\""" 16'),
     {"other edits": 1}),
    ("a declaration kept whose uses are rewritten",
     GOOD.replace("class Shapes {\n", "class Shapes {\n    static final int EDGE = 0x10;\n"),
     {"extra": 2}),
    ("a declaration kept, its use rewritten, one use left",
     GOOD.replace("class Shapes {\n", "class Shapes {\n    static final int EDGE = 0x10;\n")
     .replace("return 0x10 + width", "return Shapes.EDGE + width"), {"extra": 1}),
]

# A Serializable class, its result, and whether its serialVersionUID changes.
SERIAL = "package p;\nclass S implements java.io.Serializable {\n%s    int f() { return %s; }\n}\n"
SERIAL_CASES = [
    ("a package constant removed", SERIAL % ("    static final int N = 3;\n", "N"),
     SERIAL % ("", "3"), True),
    ("a private constant removed", SERIAL % ("    private static final int N = 3;\n", "N"),
     SERIAL % ("", "3"), False),
    ("a package constant removed where the class declares its serialVersionUID",
     SERIAL % ("    private static final long serialVersionUID = 1L;\n"
               "    static final int N = 3;\n", "N"),
     SERIAL % ("    private static final long serialVersionUID = 1L;\n", "3"), False),
]


def serial_checks(work):
    """Runs the serial form judge on each case of SERIAL_CASES; how many passed and
    failed."""
    passed = failed = 0
    for number, (title, before, after, changes) in enumerate(SERIAL_CASES):
        folders = []
        for side, text in (("before", before), ("after", after)):
            source = os.path.join(work, f"serial{number}-{side}", "p", "S.java")
            os.makedirs(os.path.dirname(source))
            with open(source, "w") as f:
                f.write(text)
            classes = source[:-len("p/S.java")] + "classes"
            binding_judge.judge_support.run(["javac", "-d", classes, source])
            folders.append(classes)
        found = binding_judge.serial_judge(title, *folders, False, work)
        if found == changes:
            passed += 1
            print(f"ok: {title}: {'changed' if found else 'kept'}")
        else:
            failed += 1
            print(f"FAIL: {title}: {'changed' if found else 'kept'}")
    return passed, failed


def main():
    if shutil.which("javac") is None or shutil.which("java") is None:
        print("skipped: no javac/java")
        return 77
    work = tempfile.mkdtemp()
    try:
        root = os.path.join(work, "original")
        os.makedirs(os.path.join(root, "p"))
        with open(os.path.join(root, "p", "Shapes.java"), "w") as f:
            f.write(ORIGINAL)
        asked = {"SIDES", "EDGE", "KEPT", "width"}
        listing = binding_judge.bindings(root, [], asked, work, "check")
        if listing is None or listing.errors:
            print("the original does not compile")
            return 1
        passed = failed = 0
        for number, (title, result, expected) in enumerate(CASES):
            copy = os.path.join(work, f"result{number}")
            os.makedirs(os.path.join(copy, "p"))
            with open(os.path.join(copy, "p", "Shapes.java"), "w") as f:
                f.write(result)
            figures = binding_judge.Figures()
            binding_judge.judge_run(root, copy, listing, binding_judge.changed_files(root, copy),
                                    figures)
            found = {kind: len(places) for kind, places in figures.faults.items() if places}
            if found == expected:
                passed += 1
                print(f"ok: {title}: {found}")
            else:
                failed += 1
                print(f"FAIL: {title}: found {found}, expected {expected}",
                      *[p for places in figures.faults.values() for p in places], sep="\n  ")
        more = serial_checks(work)
        passed, failed = passed + more[0], failed + more[1]
        print(f"{passed} passed, {failed} failed")
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
