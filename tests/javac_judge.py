#!/usr/bin/env python3
"""The Java compiler as judge of tovrin-tree on real code nobody here wrote.

Takes the JDK's java.base sources (from its src.zip, where installed) and the main
sources of pure-Java libraries from Debian's source packages (where `apt-get source`
can fetch them), compiles each, rewrites a copy with `tovrin-tree -i` by default and
with --closed-world, and compiles that again:

- neither run may add a javac error, nor the default run a javadoc error (java.base's
  documentation aside, which takes too long to build here);
- the default run reaches the fixed point: run again, it changes no file, and
  `--check` then finds nothing to change;
- after the default run, edit_judge.py's judges: every member keeps its doc comment
  (javac's parser says which), no comment but those on removed lines changes, and no
  blank line is doubled, put after `{` or before `}`, or lost between two lines kept;
- after the default run, `javap -p -c -constants` of every class must say the same,
  constant pool numbers aside, but for the int constant fields removed, none of them
  public or protected, and, in a class that lost an instance field, its constructors
  (which no longer store the field);
- after the default run, binding_judge.py's judge of the serial forms: every
  Serializable class keeps its serialVersionUID, declared or computed;
- after each run, binding_judge.py's judge of the bindings: the places rewritten in
  each file are exactly the references javac binds to the constants removed, each
  given its value, and no other token changed.

Usage: javac_judge.py TOVRIN_TREE [JDK_SRC_ZIP]   (exit 0 pass, 1 fail, 77 skipped)
"""

import difflib
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import binding_judge  # noqa: E402
import edit_judge  # noqa: E402
from judge_support import compile_tree, projects, run, sources  # noqa: E402,F401

# A field the rewrite may remove: an int constant that is not public or protected.
REMOVABLE_FIELD = re.compile(r"^  ((private|static|final) )*final int \w+( = .*)?;$")
POOL_NUMBER = re.compile(r"#\d+(,\d+)?")


def javadoc_errors(root, work):
    """How many errors javadoc reports for the tree at root."""
    listing = work + ".files"
    with open(listing, "w") as out:
        out.write("\n".join(os.path.relpath(p, root) for p in sources(root)) + "\n")
    result = run(["javadoc", "-quiet", "-Xmaxerrs", "100000", "-Xmaxwarns", "1",
                  "-encoding", "UTF-8", "-d", work, "@" + listing], cwd=root)
    return sum(1 for line in result.stderr.splitlines() if ": error: " in line)


def class_files(classes):
    return edit_judge.files_below(classes, ".class")


def normal(line):
    """A line of javap without its constant pool numbers, whose width moves the columns."""
    lead = len(line) - len(line.lstrip(" "))
    return " " * lead + " ".join(POOL_NUMBER.sub("#", line).split())


def javap_chunk(classes, chunk):
    """Each class's lines of one javap run over `chunk`, or None where its output does
    not split into one part for each class."""
    result = run(["javap", "-p", "-c", "-constants", *chunk], cwd=classes)
    parts = []
    for line in result.stdout.splitlines():
        if line.startswith("Compiled from"):
            parts.append([])
        elif parts:
            parts[-1].append(normal(line))
    return dict(zip(chunk, parts)) if len(parts) == len(chunk) else None


def javap(classes, names):
    """Each class's `javap -p -c -constants`, constant pool numbers taken out."""
    out = {}
    for start in range(0, len(names), 500):
        chunk = names[start:start + 500]
        parts = javap_chunk(classes, chunk)
        if parts is None:
            parts = {}
            for name in chunk:
                parts.update(javap_chunk(classes, [name]) or {name: ["(javap failed)"]})
        out.update(parts)
    return out


def is_constructor(line):
    """Whether a line of javap declares a constructor: a member with no return type."""
    if not line.startswith("  ") or line.startswith("   ") or "(" not in line:
        return False
    head = line.split("(")[0].split()
    return all(w in ("public", "protected", "private") or w.startswith("<") for w in head[:-1])


def constructor_lines(lines):
    """The indexes of the lines of each constructor: its declaration and its code."""
    inside, marked = False, set()
    for i, line in enumerate(lines):
        if line.startswith("  ") and not line.startswith("   "):
            inside = is_constructor(line)
        if inside:
            marked.add(i)
    return marked


def judge_classes(before, after):
    """What changed beyond the removal of int constants; empty when nothing did."""
    faults = []
    for name in sorted(set(before) | set(after)):
        if name not in before or name not in after:
            faults.append(f"{name}: class added or lost")
            continue
        old, new = before[name], after[name]
        if old == new:
            continue
        removed = [line for line in old if line not in new]
        lost_instance = any(REMOVABLE_FIELD.match(line) and " static " not in line
                            for line in removed)
        in_constructor = constructor_lines(old) if lost_instance else set()
        in_constructor_new = constructor_lines(new) if lost_instance else set()
        matcher = difflib.SequenceMatcher(None, old, new, autojunk=False)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes():
            if tag == "equal":
                continue
            deleted = old[i1:i2] if tag in ("delete", "replace") else []
            inserted = new[j1:j2] if tag in ("insert", "replace") else []
            if all(i in in_constructor for i in range(i1, i2)) and \
                    all(j in in_constructor_new for j in range(j1, j2)):
                continue
            if not inserted and all(REMOVABLE_FIELD.match(l) or not l.strip() for l in deleted):
                continue
            faults.append(f"{name}: " + " | ".join((deleted + ["->"] + inserted)[:6]))
    return faults


def main():
    tree = os.path.abspath(sys.argv[1])
    jdk_zip = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/jvm/openjdk-17/lib/src.zip"
    if shutil.which("javac") is None or shutil.which("javap") is None:
        print("skipped: no javac/javap")
        return 77
    work = tempfile.mkdtemp()
    try:
        found = projects(work, jdk_zip)
        if not found:
            return 77
        failed = False
        for name, root, extra in found:
            base = os.path.join(work, name + ".out")
            before = compile_tree(root, extra, os.path.join(base, "classes-before"))
            documented = not extra
            doc_before = javadoc_errors(root, os.path.join(base, "doc-before")) if documented else 0
            print(f"{name}: {len(sources(root))} files, {len(before)} javac errors before"
                  + (f", {doc_before} javadoc errors" if documented else ""))
            copies = {}
            for mode in ("default", "closed-world"):
                copy = os.path.join(base, mode)
                shutil.copytree(root, copy, symlinks=True)
                options = ["--closed-world"] if mode == "closed-world" else []
                result = run([tree, "-i", *options, copy])
                summary = next((line for line in result.stderr.splitlines()
                                if line.startswith("tovrin-tree: ") and " files seen" in line), "")
                print(f"{name}: {mode}: status {result.returncode}; {summary}")
                if result.returncode != 0:
                    failed = True
                    continue
                copies[mode] = copy
                # One run reaches the fixed point: the same run again changes nothing.
                if mode == "default":
                    snapshot = {p: open(p, "rb").read() for p in sources(copy)}
                    again = run([tree, "-i", *options, copy])
                    moved = [p for p in sources(copy) if open(p, "rb").read() != snapshot.get(p)]
                    check = run([tree, "--check", *options, copy])
                    print(f"{name}: {mode}: second run status {again.returncode}, "
                          f"{len(moved)} files changed; --check status {check.returncode}")
                    if again.returncode != 0 or moved or check.returncode != 0:
                        failed = True
                        print(*[os.path.relpath(p, copy) for p in moved[:10]], sep="\n  ")
                    # What the run did besides inlining: doc comments, comments, blank lines.
                    if edit_judge.judge(name, root, copy, base):
                        failed = True
                classes = os.path.join(base, "classes-" + mode)
                after = compile_tree(copy, extra, classes)
                new_errors = [e for e in after if e.replace(copy, root, 1) not in before]
                if len(after) > len(before):
                    failed = True
                    print(f"{name}: {mode}: {len(after)} javac errors, "
                          f"{len(before)} before:", *new_errors[:10], sep="\n  ")
                    continue
                if mode != "default":
                    continue
                if documented:
                    doc_after = javadoc_errors(copy, os.path.join(base, "doc-" + mode))
                    print(f"{name}: {mode}: {doc_after} javadoc errors")
                    if doc_after > doc_before:
                        failed = True
                names = class_files(os.path.join(base, "classes-before"))
                faults = judge_classes(javap(os.path.join(base, "classes-before"), names),
                                       javap(classes, class_files(classes)))
                print(f"{name}: {mode}: {len(names)} classes compared, {len(faults)} changed")
                if faults:
                    failed = True
                    print(*faults[:20], sep="\n  ")
                # Every Serializable class keeps its serialVersionUID.
                if binding_judge.serial_judge(name, os.path.join(base, "classes-before"),
                                              classes, "--patch-module" in extra, base):
                    failed = True
            # javac's binding of each name: the places rewritten are the references to
            # the constants removed, all of them and no other.
            if copies and binding_judge.judge(name, root, copies, extra, base):
                failed = True
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
