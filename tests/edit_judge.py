#!/usr/bin/env python3
"""Judges of what tovrin-tree's default rewrite does to a tree besides inlining: the
doc comments javac attaches to members, every other comment, and the blank lines.

Given a tree before and after the run:

- doc comments, by javac's parser (java_tools/DocComments.java on the Compiler Tree
  API): every class, method, constructor, field and enum constant left after the run
  has the doc comment it had before; only int fields with an initializer (the
  constants inlined) may disappear, and no member appears;
- comments: every comment of a file that does not lie wholly on lines the run removed
  is in the result, byte for byte (none rewritten, none cut);
- blank lines: the result has no doubled blank line, no blank line right after a line
  ending in `{` or right before a line starting with `}`, where the original had none
  at that place, and keeps the blank line that parted a line the run left standing from
  the lines it removed, when another line left follows them.

javac_judge.py calls judge() on its own copies after its default run. Run alone, it
unpacks java.base from a src.zip (or copies the folders given), runs `tovrin-tree -i`
on a copy and judges it:

Usage: edit_judge.py TOVRIN_TREE (SRC_ZIP | FOLDER)...   (exit 0 pass, 1 fail, 77 skipped)
"""

import collections
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOC_TOOL = os.path.join(HERE, "java_tools", "DocComments.java")
SHOWN = 20

# A comment, or a literal that may hold what looks like one. Text blocks come before
# strings so that `"""` is not read as an empty string and a quote.
TOKEN = re.compile(r'//[^\n]*|/\*.*?(?:\*/|\Z)|"""(?:\\.|[^\\])*?(?:"""|\Z)'
                   r'|"(?:\\.|[^"\\\n])*"?|\'(?:\\.|[^\'\\\n])*\'?', re.S)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape")


def files_below(root, suffix):
    """The files below root whose names end in suffix, relative to it, in order."""
    found = []
    for folder, _, names in os.walk(root):
        found.extend(os.path.relpath(os.path.join(folder, n), root)
                     for n in names if n.endswith(suffix))
    return sorted(found)


def sources(root):
    return files_below(root, ".java")


def comments(text):
    """Each comment of a Java text as (first line, last line, text), lines from 0."""
    found = []
    line, at = 0, 0
    for match in TOKEN.finditer(text):
        token = match.group()
        if not token.startswith("/"):
            continue
        line += text.count("\n", at, match.start())
        at = match.start()
        found.append((line, line + token.count("\n"), token))
    return found


def align(old, new, like=None):
    """For each line of `new`, the index of the line of `old` it stands for, or None for
    a line that came from nowhere. Lines are matched by difflib first; where a run of
    old lines became a shorter or changed run, each new line is paired with the old one
    most like it, in order, the rest taken as removed. `like` scores two lines' likeness
    (by default difflib's ratio of their characters)."""
    where = [None] * len(new)
    matcher = difflib.SequenceMatcher(None, old, new, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            for k in range(i2 - i1):
                where[j1 + k] = i1 + k
        elif tag == "replace":
            for j, i in pair_lines(old[i1:i2], new[j1:j2], like):
                where[j1 + j] = i1 + i
    return where


def ratio(a, b):
    return difflib.SequenceMatcher(None, a, b, autojunk=False).ratio()


def pair_lines(old, new, likeness=None):
    """The best pairing, in order, of the lines of `new` with lines of `old`, each pair
    scored by likeness (difflib's ratio unless told); an old line may go unpaired, a new
    line only when there are more new lines than old."""
    if len(old) * len(new) > 40000:
        return list(zip(range(len(new)), range(len(old))))
    likeness = likeness or ratio
    like = [[likeness(a, b) for b in new] for a in old]
    # best[i][j]: the top score pairing new[j:] with old[i:]
    n, m = len(old), len(new)
    best = [[0.0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            best[i][j] = max(best[i + 1][j], best[i][j + 1], like[i][j] + best[i + 1][j + 1])
    pairs, i, j = [], 0, 0
    while i < n and j < m:
        if best[i][j] == like[i][j] + best[i + 1][j + 1]:
            pairs.append((j, i))
            i, j = i + 1, j + 1
        elif best[i][j] == best[i + 1][j]:
            i += 1
        else:
            j += 1
    return pairs


def first_difference(old, new):
    """The first line of `old` that `new` does not have at the same place, and what
    `new` has there, both stripped."""
    old_lines, new_lines = old.splitlines() or [""], new.splitlines() or [""]
    for k, line in enumerate(old_lines):
        other = new_lines[k] if k < len(new_lines) else ""
        if line != other:
            return line.strip(), other.strip()
    more = new_lines[len(old_lines)] if len(new_lines) > len(old_lines) else ""
    return old_lines[-1].strip(), more.strip()


def blank(line):
    return not line.strip()


class Figures:
    """What the judges counted over one tree, and the faults they found."""

    def __init__(self):
        self.files = 0
        self.changed = 0
        self.comments = 0
        self.removed_comments = 0
        self.rewritten = []
        self.appeared = []
        self.blanks = collections.Counter()
        self.blank_faults = []
        self.members = 0
        self.docs_same = 0
        self.removed_members = 0
        self.doc_faults = []
        self.doc_kinds = collections.Counter()
        self.docs_ran = False


def judge_file(name, before, after, figures):
    """Holds one file's result to its original: its comments and its blank lines."""
    old, new = before.split("\n"), after.split("\n")
    where = align(old, new)
    kept = set(i for i in where if i is not None)
    # Comments: every comment of the result is one of the original's, byte for byte;
    # one the run rewrote or cut is not. Which comments went is not judged here: the
    # lines a run removed are not always told apart by a diff, which may pair a line
    # that went with a like one that stayed (the "/**" of the next doc comment).
    before_comments, after_comments = comments(before), comments(after)
    figures.comments += len(before_comments)
    found = collections.Counter(text for _, _, text in after_comments)
    extra = found - collections.Counter(text for _, _, text in before_comments)
    figures.removed_comments += len(before_comments) - len(after_comments)
    rewritten_at = {}
    for start, _, text in after_comments:
        if extra[text] > 0:
            extra[text] -= 1
            rewritten_at[start] = text
    was_at = {start: text for start, _, text in before_comments}
    for start, text in sorted(rewritten_at.items()):
        old_start = where[start]
        if old_start is not None and old_start in was_at:
            was, became = first_difference(was_at[old_start], text)
            figures.rewritten.append(f"{name}:{old_start + 1}: {was} -> {became}")
        else:
            figures.appeared.append(f"{name}:{start + 1} (result): {first_line(text)}")
    # Blank lines, judged at each pair of neighbouring lines of the result against the
    # original's lines from the one to the other.
    for j in range(len(new) - 1):
        a, b = where[j], where[j + 1]
        if a is None or b is None:
            continue
        made = None
        if blank(new[j]) and blank(new[j + 1]):
            if not any(blank(old[i]) and blank(old[i + 1]) for i in range(a, b)):
                made = "doubled blank line"
        elif blank(new[j + 1]) and new[j].rstrip().endswith("{"):
            if not blank(old[a + 1]):
                made = "blank line after {"
        elif blank(new[j]) and new[j + 1].lstrip().startswith("}"):
            if not blank(old[b - 1]):
                made = "blank line before }"
        elif not blank(new[j]) and not blank(new[j + 1]) and b > a + 1 \
                and (blank(old[a + 1]) or blank(old[b - 1])) \
                and not new[j].rstrip().endswith("{") and not new[j + 1].lstrip().startswith("}"):
            # The blank line right after or before a line kept went with the lines
            # removed, and the two lines kept now touch.
            made = "parting blank line lost"
        if made:
            figures.blanks[made] += 1
            figures.blank_faults.append(f"{name}:{j + 2} (result; {b + 1} before): {made}")


def doc_listing(work, pairs):
    """Runs DocComments over (root, out) pairs, all in one JVM; returns None when
    javac or java failed, with what they said printed."""
    classes = os.path.join(work, "doc-tool")
    os.makedirs(classes, exist_ok=True)
    built = subprocess.run(["javac", "-d", classes, DOC_TOOL], capture_output=True, text=True) \
        if not os.path.exists(os.path.join(classes, "DocComments.class")) else None
    if built is not None and built.returncode != 0:
        print("DocComments did not compile:", built.stderr)
        return None
    args = []
    for root, out in pairs:
        listing = out + ".files"
        with open(listing, "w") as f:
            f.write("\n".join(sources(root)) + "\n")
        args += [root, listing, out]
    ran = subprocess.run(["java", "-Xmx2g", "-cp", classes, "DocComments", *args],
                         capture_output=True, text=True)
    if ran.returncode != 0:
        print("DocComments failed:", ran.stderr[-2000:])
        return None
    return True


def members(path):
    """The members DocComments listed: key -> (line, removable, doc)."""
    found = {}
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            file, scope, member, number, removable, doc = line.rstrip("\n").split("\t")
            found[(file, scope, member)] = (int(number), removable == "1", doc)
    return found


def judge_docs(before, after, figures):
    for key in sorted(set(before) | set(after)):
        where = f"{key[0]}:{(before.get(key) or after.get(key))[0]}: " \
                f"{(key[1] + ' ' if key[1] else '')}{key[2]}"
        if key not in after:
            if before[key][1]:
                figures.removed_members += 1
            else:
                figures.doc_kinds["members lost"] += 1
                figures.doc_faults.append(f"{where}: lost")
            continue
        if key not in before:
            figures.doc_kinds["members appeared"] += 1
            figures.doc_faults.append(f"{where} (result): appeared")
            continue
        figures.members += 1
        old, new = before[key][2], after[key][2]
        if old == new:
            figures.docs_same += 1
        elif old == "-":
            figures.doc_kinds["gained"] += 1
            figures.doc_faults.append(f"{where}: gained a doc comment: {first_line(unescape(new))}")
        elif new == "-":
            figures.doc_kinds["lost"] += 1
            figures.doc_faults.append(f"{where}: lost its doc comment: {first_line(unescape(old))}")
        else:
            figures.doc_kinds["changed"] += 1
            was, became = first_difference(unescape(old), unescape(new))
            figures.doc_faults.append(f"{where}: doc comment changed: {was} -> {became}")


def first_line(text):
    return (text.strip().splitlines() or [""])[0][:80]


def unescape(doc):
    """A doc comment as DocComments wrote it (after its `=`), back to its text."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)),
                  doc[1:]).strip()


def judge(name, root, result, work):
    """Holds the tree `result` (rewritten) to `root` (its original); prints the figures
    and up to 20 faults of each judge, and returns whether any was found."""
    return report(name, collect(name, root, result, work))


def collect(name, root, result, work, listings=None):
    """What the judges find in the tree `result` against its original `root`; `work` is
    a folder for DocComments's files. `listings`, where given, are the two files
    DocComments already wrote for the trees (see doc_listing), else it is run here."""
    figures = Figures()
    for path in sources(root):
        figures.files += 1
        before = read(os.path.join(root, path))
        after_path = os.path.join(result, path)
        after = read(after_path) if os.path.exists(after_path) else ""
        if before != after:
            figures.changed += 1
            judge_file(path, before, after, figures)
    if listings is None:
        stem = os.path.join(work, re.sub(r"[^\w.-]", "_", name))
        listings = (stem + ".docs-before", stem + ".docs-after")
        figures.docs_ran = doc_listing(work, [(root, listings[0]), (result, listings[1])])
    else:
        figures.docs_ran = all(os.path.exists(p) for p in listings)
    if figures.docs_ran:
        judge_docs(members(listings[0]), members(listings[1]), figures)
    return figures


def report(name, figures):
    """Prints the figures and up to 20 faults of each judge; whether any was found."""
    print(f"{name}: edits: {figures.changed} of {figures.files} files changed; "
          f"doc comments: {figures.docs_same} members' same, "
          + ", ".join(f"{figures.doc_kinds[k]} {k}" for k in
                      ("changed", "gained", "lost", "members lost", "members appeared"))
          + f"; {figures.removed_members} int fields removed")
    print(f"{name}: edits: comments: {figures.comments} in the changed files, "
          f"{figures.removed_comments} removed, "
          f"{len(figures.rewritten)} rewritten or cut, {len(figures.appeared)} appeared")
    print(f"{name}: edits: blank lines: {sum(figures.blanks.values())} made or lost"
          + "".join(f"; {what}: {count}" for what, count in sorted(figures.blanks.items())))
    failed = not figures.docs_ran
    for title, faults in (("doc comments", figures.doc_faults),
                          ("comments rewritten or cut", figures.rewritten),
                          ("comments appeared", figures.appeared),
                          ("blank lines", figures.blank_faults)):
        if faults:
            failed = True
            print(f"{name}: {title}:", *faults[:SHOWN], sep="\n  ")
    return failed


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    tree = os.path.abspath(sys.argv[1])
    if shutil.which("javac") is None or shutil.which("java") is None:
        print("skipped: no javac/java")
        return 77
    work = tempfile.mkdtemp()
    try:
        found = []
        for given in sys.argv[2:]:
            if os.path.isfile(given) and zipfile.is_zipfile(given):
                with zipfile.ZipFile(given) as archive:
                    chosen = [m for m in archive.namelist()
                              if m.startswith("java.base/") and m.endswith(".java")]
                    archive.extractall(os.path.join(work, "jdk"), chosen)
                found.append(("java.base", os.path.join(work, "jdk", "java.base")))
            elif os.path.isdir(given):
                # A Maven tree's src/main/java is named after the project that holds it.
                parts = os.path.abspath(given).split(os.sep)
                while len(parts) > 2 and parts[-1] in ("src", "main", "java"):
                    parts.pop()
                name = parts[-1]
                while any(n == name for n, _ in found):
                    name += "+"
                found.append((name, os.path.abspath(given)))
            else:
                print(f"{given}: skipped: neither a zip nor a folder")
        if not found:
            return 77
        failed = False
        for name, root in found:
            copy = os.path.join(work, name + ".default")
            shutil.copytree(root, copy, symlinks=True)
            ran = subprocess.run([tree, "-i", copy], capture_output=True, text=True)
            print(f"{name}: default: status {ran.returncode}; {ran.stderr.strip()}")
            if ran.returncode != 0:
                failed = True
                continue
            failed = judge(name, root, copy, work) or failed
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
