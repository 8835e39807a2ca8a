#!/usr/bin/env python3
"""javac's own binding of names as judge of the places tovrin-tree rewrote, and the
serialized forms of the classes as judge of what its removals change.

Bindings: javac attributes the original tree (java_tools/Bindings.java on the Compiler
Tree API) and lists every int constant declared there (a final int with a constant
value: a field, static or not, or a local) and every identifier or member select it
binds to one. The rewritten places are found without asking the tool: both texts are
cut into code tokens (comments, string, character and text-block literals read as Java
reads them, unicode escapes left as written), the lines paired as edit_judge.align
pairs them, and each pair of changed lines aligned token by token; a name (`N`,
`Owner.N`, `this.N`) that became an int literal is a rewritten place, a token of a
line taken out is removed. Then, for every constant whose declaration the run removed:

- every reference javac binds to it is rewritten, with the constant's value, unless it
  went with lines the run removed (missing: left naming a field no longer there);
- every rewritten place is a reference javac binds to a constant the run removed
  (extra: a token javac binds to something else, to a constant that stays, or to
  nothing), and the literal written is that constant's value;
- no other token changes (an edit that is neither a rewrite nor a removed line).

Serial forms: java_tools/SerialForms.java loads every class of the trees compiled
before and after the default run and asks java.io.ObjectStreamClass for the
serialVersionUID of each Serializable one (the default hash where a class declares
none); java.base's classes are loaded into a JVM whose java.base is patched with them.
Any that changes is a fault: an object written by the old classes would not read back.

javac_judge.py calls judge() and serial_judge() on its own copies and classes. Run
alone, it fetches the same trees, runs `tovrin-tree -i` by default and with
--closed-world on copies, judges the bindings, and compiles the original and the
default run's result to judge their serial forms:

Usage: binding_judge.py TOVRIN_TREE [JDK_SRC_ZIP]   (exit 0 pass, 1 fail, 77 skipped)
"""

import bisect
import collections
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_judge  # noqa: E402
import judge_support  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "java_tools")
SHOWN = 20
MODES = ("default", "closed-world")

# Java's tokens, comments and blanks included, in the order they are tried: a text block
# before a string, so that `"""` is not an empty string and a quote; a number before an
# operator, so that `.5` is one token.
UNICODE = r"\\u+[0-9a-fA-F]{4}"
TOKEN = re.compile("|".join([
    r"(?P<blank>\s+)",
    r"(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))",
    r'(?P<literal>"""(?:\\.|[^\\])*?(?:"""|\Z)|"(?:\\.|[^"\\\n])*"?|\'(?:\\.|[^\'\\\n])*\'?)',
    r"(?P<number>0[xX][0-9a-fA-F_]*(?:\.[0-9a-fA-F_]*)?(?:[pP][+-]?\d+)?[lLfFdD]?"
    r"|0[bB][01_]+[lL]?"
    r"|(?:\d[\d_]*(?:\.[\d_]*)?|\.\d[\d_]*)(?:[eE][+-]?\d+)?[lLfFdD]?)",
    rf"(?P<name>(?:[^\W\d]|\$|{UNICODE})(?:[\w$]|{UNICODE})*)",
    r"(?P<operator>.)",
]), re.S)
Token = collections.namedtuple("Token", "start end text kind")
LITERAL_PARTS = {"(", ")", "-", "+", "~"}


def tokens(text):
    """The code tokens of a Java text: no blank, no comment."""
    return [Token(m.start(), m.end(), m.group(), m.lastgroup) for m in TOKEN.finditer(text)
            if m.lastgroup not in ("blank", "comment")]


def int_value(text):
    """The int value of a literal expression the tool wrote (`16`, `0x1F`, `(-1)`), or
    None when it is not one."""
    text = text.replace(" ", "")
    while text.startswith("(") and text.endswith(")"):
        text = text[1:-1]
    sign = 1
    while text[:1] in ("-", "+"):
        sign = -sign if text[0] == "-" else sign
        text = text[1:]
    digits = text.replace("_", "")
    try:
        if re.fullmatch(r"0[xX][0-9a-fA-F]+", digits):
            value = int(digits[2:], 16)
        elif re.fullmatch(r"0[bB][01]+", digits):
            value = int(digits[2:], 2)
        elif re.fullmatch(r"0[0-7]+", digits):
            value = int(digits[1:], 8)
        elif re.fullmatch(r"\d+", digits):
            value = int(digits)
        elif re.fullmatch(r"'(?:[^'\\]|\\.)'", text):
            value = ord(text[1:-1].encode("latin-1", "backslashreplace")
                        .decode("unicode_escape"))
        else:
            return None
    except (ValueError, UnicodeError, TypeError):
        return None
    value = (sign * value) & 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def is_name(run):
    """Whether tokens are one name: `N`, `a.b.N`, `this.N`."""
    return len(run) % 2 == 1 and all(
        (t.kind == "name" if k % 2 == 0 else t.text == ".") for k, t in enumerate(run))


def is_literal(run):
    """Whether tokens are an int literal the tool may write, parentheses and signs aside."""
    return any(t.kind in ("number", "literal") for t in run) and all(
        t.kind == "number" or (t.kind == "literal" and t.text.startswith("'"))
        or t.text in LITERAL_PARTS for t in run)


class Edits:
    """What a run did to one file's code, token by token."""

    def __init__(self):
        self.rewritten = []  # (start, end, name, literal written), offsets in the original
        self.removed = set()  # the starts of the original's tokens taken out
        self.other = []  # (line of the original or None, what became what)
        self.seen = set()


def by_line(text, found):
    """The tokens of each line of a text, each on every line it stands on (a text block
    on all of its lines), so that a change on any of them is seen."""
    starts = [0] + [m.end() for m in re.finditer("\n", text)]
    lines = collections.defaultdict(list)
    for token in found:
        first = bisect.bisect_right(starts, token.start) - 1
        last = bisect.bisect_right(starts, token.end - 1) - 1
        for line in range(first, last + 1):
            lines[line].append(token)
    return lines


def edits(before, after):
    """The tokens a run rewrote and removed in one file, and any other change it made."""
    done = Edits()
    old_lines, new_lines = before.split("\n"), after.split("\n")
    where = edit_judge.align(old_lines, new_lines, likeness)
    old_tokens, new_tokens = by_line(before, tokens(before)), by_line(after, tokens(after))
    kept = set(i for i in where if i is not None)
    for i, line_tokens in old_tokens.items():
        if i not in kept:
            done.removed.update(t.start for t in line_tokens)
    for j, i in enumerate(where):
        if i is None:
            if new_tokens.get(j):
                done.other.append((None, "appeared: " + new_lines[j].strip()))
        elif old_lines[i] != new_lines[j]:
            align_line(i, old_tokens.get(i, []), new_tokens.get(j, []), done)
    return done


def likeness(old, new):
    """How well a line of the result stands for a line of the original: a line whose
    only changes are names that became literals (tokens read from the line alone) above
    any other, then by the likeness of their characters."""
    trial = Edits()
    align_line(0, tokens(old), tokens(new), trial)
    return (1.0 if not trial.other else 0.0) + edit_judge.ratio(old, new) / 2


def align_line(i, old, new, done):
    """Sorts the token changes between a line and what it became into `done`."""
    matcher = difflib.SequenceMatcher(None, [t.text for t in old], [t.text for t in new],
                                      autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            continue
        was, became = old[i1:i2], new[j1:j2]
        if tag == "replace" and is_name(was) and is_literal(became):
            done.rewritten.append((was[0].start, was[-1].end, "".join(t.text for t in was),
                                   " ".join(t.text for t in became)))
            continue
        done.removed.update(t.start for t in was)
        # A token over several lines is met on each of them: told once.
        seen = (tuple(t.start for t in was), tuple(t.start for t in became))
        if seen not in done.seen:
            done.seen.add(seen)
            done.other.append((i, " ".join(t.text for t in was) + " -> "
                               + " ".join(t.text for t in became)))


def read_text(path):
    return edit_judge.read(path) if os.path.exists(path) else ""


def utf16_offsets(text):
    """A map from javac's offsets (UTF-16 units) to the text's, where they differ."""
    if all(ord(c) < 0x10000 for c in text):
        return None
    table, at = {}, 0
    for k, c in enumerate(text):
        table[at] = k
        at += 2 if ord(c) >= 0x10000 else 1
    table[at] = len(text)
    return table


def build_tool(work, source):
    """Compiles a program of java_tools into work once; its class folder, or None."""
    classes = os.path.join(work, "java-tools")
    name = os.path.splitext(os.path.basename(source))[0]
    if not os.path.exists(os.path.join(classes, name + ".class")):
        os.makedirs(classes, exist_ok=True)
        built = judge_support.run(["javac", "-d", classes, source])
        if built.returncode != 0:
            print(f"{name} did not compile:", built.stderr)
            return None
    return classes


class Listing:
    """What Bindings said of a tree: its constants, the names bound to them, and what
    each asked name binds to."""

    def __init__(self, path, texts):
        self.declared = {}  # key -> (file, line, offset, kind, value)
        self.declared_at = {}  # (file, offset) -> key
        self.references = []  # (file, line, column, start, end, key, value)
        self.reference_at = {}  # (file, start, end) -> key
        self.asked = {}  # (file, start, end) -> what it binds to
        self.asked_end = {}  # (file, end) -> what the name ending there binds to
        self.errors = 0
        tables = {}

        def offset(file, at):
            if file not in tables:
                tables[file] = utf16_offsets(texts(file))
            table = tables[file]
            return int(at) if table is None else table.get(int(at), int(at))

        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                part = line.rstrip("\n").split("\t")
                if part[0] == "D":
                    _, file, number, _, at, key, kind, value = part
                    at = offset(file, at)
                    self.declared[key] = (file, int(number), at, kind, int(value))
                    self.declared_at[(file, at)] = key
                elif part[0] == "R":
                    _, file, number, column, start, end, key, value = part
                    start, end = offset(file, start), offset(file, end)
                    self.references.append((file, int(number), int(column), start, end, key,
                                            int(value)))
                    self.reference_at[(file, start, end)] = key
                elif part[0] == "Q":
                    _, file, start, end, what = part
                    start, end = offset(file, start), offset(file, end)
                    self.asked[(file, start, end)] = what
                    self.asked_end.setdefault((file, end), what)
                elif part[0] == "E":
                    self.errors = int(part[1])


def bindings(root, extra, names, work, tag):
    """Runs Bindings over the tree at root; its Listing, or None when it failed."""
    classes = build_tool(work, os.path.join(TOOLS, "Bindings.java"))
    if classes is None:
        return None
    stem = os.path.join(work, tag)
    with open(stem + ".files", "w") as f:
        f.write("\n".join(edit_judge.sources(root)) + "\n")
    with open(stem + ".names", "w") as f:
        f.write("\n".join(sorted(names)) + "\n")
    ran = judge_support.run(["java", "-Xmx3g", "-cp", classes, "Bindings", ".", stem + ".files",
                             stem + ".names", stem + ".bindings", *extra], cwd=root)
    if ran.returncode != 0:
        print(f"Bindings failed on {root}:", ran.stderr[-2000:])
        return None
    texts = {}

    def text(file):
        if file not in texts:
            texts[file] = read_text(os.path.join(root, file))
        return texts[file]

    return Listing(stem + ".bindings", text)


class Figures:
    """What the binding judge counted over one run, and what it found."""

    def __init__(self):
        self.removed = collections.Counter()  # kind -> constants removed
        self.references = 0
        self.rewritten = 0
        self.agreed = 0
        self.with_lines = 0
        self.faults = collections.defaultdict(list)  # kind of disagreement -> places


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def judge_run(root, copy, listing, changed, figures):
    """Holds one run's result at `copy` to javac's bindings of the original at root."""
    found = {file: edits(read_text(os.path.join(root, file)), read_text(os.path.join(copy, file)))
             for file in changed}
    removed = set()
    for key, (file, _, at, kind, _) in listing.declared.items():
        if file in found and at in found[file].removed:
            removed.add(key)
            figures.removed[kind] += 1
    rewritten = {}
    for file, done in found.items():
        for start, end, name, literal in done.rewritten:
            rewritten[(file, start, end)] = (name, literal)
        for line, what in done.other:
            where = f"{file}:{line + 1}" if line is not None else f"{file} (result)"
            figures.faults["other edits"].append(f"{where}: {what}")
    figures.rewritten += len(rewritten)
    matched = set()
    for file, number, column, start, end, key, value in listing.references:
        if key not in removed:
            continue
        figures.references += 1
        place = (file, start, end)
        where = f"{file}:{number}:{column}"
        if place in rewritten:
            matched.add(place)
            name, literal = rewritten[place]
            if int_value(literal) == value:
                figures.agreed += 1
            else:
                figures.faults["wrong value"].append(
                    f"{where}: {name} -> {literal}, javac: {key} = {value}")
        elif file in found and start in found[file].removed:
            figures.with_lines += 1
        else:
            figures.faults["missing"].append(f"{where}: left naming {key}, removed")
    for place in sorted(set(rewritten) - matched):
        file, start, end = place
        name, literal = rewritten[place]
        where = f"{file}:{line_of(read_text(os.path.join(root, file)), start)}"
        key = listing.reference_at.get(place)
        if key is not None:
            figures.faults["extra"].append(
                f"{where}: {name} -> {literal}: javac binds it to {key}, which stays")
        else:
            what = listing.asked.get(place) or listing.asked_end.get((file, end))
            what = what or "nothing (no name javac resolves there)"
            figures.faults["extra"].append(
                f"{where}: {name} -> {literal}: javac binds it to {what}")


def rewritten_names(root, copy, changed):
    """The simple names of the tokens a run rewrote, to ask javac about."""
    names = set()
    for file in changed:
        done = edits(read_text(os.path.join(root, file)), read_text(os.path.join(copy, file)))
        names.update(name.split(".")[-1] for _, _, name, _ in done.rewritten)
    return names


def changed_files(root, copy):
    return [file for file in edit_judge.sources(root)
            if read_text(os.path.join(root, file)) != read_text(os.path.join(copy, file))]


def judge(name, root, copies, extra, work):
    """Holds each run's result (mode -> its copy) to javac's bindings of the tree at
    root; prints the figures and up to 20 disagreements of each kind, and returns
    whether any was found."""
    changed = {mode: changed_files(root, copy) for mode, copy in copies.items()}
    names = set()
    for mode, copy in copies.items():
        names |= rewritten_names(root, copy, changed[mode])
    listing = bindings(root, extra, names, work, re.sub(r"[^\w.-]", "_", name))
    if listing is None:
        return True
    print(f"{name}: bindings: javac: {len(listing.declared)} int constants declared, "
          f"{len(listing.references)} references to int constants, {listing.errors} errors")
    failed = False
    for mode, copy in copies.items():
        figures = Figures()
        judge_run(root, copy, listing, changed[mode], figures)
        kinds = ", ".join(f"{figures.removed[k]} {k}" for k in ("static", "instance", "local"))
        faults = sum(len(v) for v in figures.faults.values())
        print(f"{name}: bindings: {mode}: {sum(figures.removed.values())} constants removed "
              f"({kinds}); {figures.references} references javac binds to them, "
              f"{figures.rewritten} places rewritten, {figures.agreed} agree, "
              f"{figures.with_lines} went with removed lines; {faults} disagreements"
              + "".join(f", {len(v)} {k}" for k, v in sorted(figures.faults.items())))
        for kind, places in sorted(figures.faults.items()):
            failed = True
            print(f"{name}: bindings: {mode}: {kind}:", *places[:SHOWN], sep="\n  ")
    return failed


def class_names(classes):
    return [path[:-len(".class")].replace(os.sep, ".")
            for path in edit_judge.files_below(classes, ".class")
            if not path.endswith("module-info.class")]


def serial_forms(classes, patch, work, tag):
    """Each class's serial form as SerialForms tells it: name -> (declared, uid or
    error), or None when the program failed."""
    tool = build_tool(work, os.path.join(TOOLS, "SerialForms.java"))
    if tool is None:
        return None
    listing, out = os.path.join(work, tag + ".classes"), os.path.join(work, tag + ".serial")
    with open(listing, "w") as f:
        f.write("\n".join(class_names(classes)) + "\n")
    if patch:
        command = ["java", "-Xshare:off", "--patch-module", "java.base=" + classes,
                   "-cp", tool, "SerialForms", "-", listing, out]
    else:
        command = ["java", "-cp", tool, "SerialForms", classes, listing, out]
    ran = judge_support.run(command)
    if ran.returncode != 0:
        print(f"SerialForms failed on {classes}:", (ran.stdout + ran.stderr)[-2000:])
        return None
    found = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            cls, declared, uid = line.rstrip("\n").split("\t", 2)
            found[cls] = (declared, uid)
    return found


def overlay(before, after, classes, work, tag):
    """The class folder `before` with the class files of `classes` taken from `after`.
    The VM reads some fields of the classes it knows by their names (HotSpot 17 reads
    java.lang.System's NEVER), which a run may inline away, so that a java.base patched
    with the whole result may not start. A class's serial form is its own class file's:
    the Serializable classes of the result, over the others as they were, tell it."""
    folder = os.path.join(work, tag + ".overlay")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(before, folder)
    for cls in classes:
        path = cls.replace(".", os.sep) + ".class"
        target = os.path.join(folder, path)
        if os.path.exists(os.path.join(after, path)):
            shutil.copyfile(os.path.join(after, path), target)
        else:
            os.remove(target)
    return folder


def serial_judge(name, before, after, patch, work):
    """Holds the serialVersionUID of every Serializable class compiled in `after` to the
    one it had in `before`; prints the figures and the classes that changed, and returns
    whether any did."""
    tag = re.sub(r"[^\w.-]", "_", name)
    old = serial_forms(before, patch, work, tag + ".before")
    if old is None:
        return True
    serializable = [c for c, (_, uid) in old.items() if uid != "-"]
    new = serial_forms(overlay(before, after, serializable, work, tag) if patch else after,
                       patch, work, tag + ".after")
    if new is None:
        return True
    unreadable = [c for c in serializable if old[c][1].startswith("error")]
    changed = []
    for cls in sorted(set(old) | set(new)):
        was, now = old.get(cls, ("", "absent")), new.get(cls, ("", "absent"))
        if was[1] != now[1]:
            how = "declared" if was[0] == "1" else "default"
            changed.append(f"{cls} ({how}): {was[1]} -> {now[1]}")
    print(f"{name}: serial forms: {len(old)} classes, {len(serializable)} Serializable "
          f"({sum(1 for c in serializable if old[c][0] == '1')} declaring serialVersionUID, "
          f"{len(unreadable)} not loadable); {len(changed)} changed")
    if changed:
        print(f"{name}: serial forms changed:", *changed, sep="\n  ")
    if unreadable:
        print(f"{name}: serial forms not loadable:", *unreadable[:5], sep="\n  ")
    return bool(changed)


def main():
    tree = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
    if tree is None:
        print(__doc__.strip().splitlines()[-1])
        return 2
    jdk_zip = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/jvm/openjdk-17/lib/src.zip"
    if shutil.which("javac") is None or shutil.which("java") is None:
        print("skipped: no javac/java")
        return 77
    work = tempfile.mkdtemp()
    try:
        found = judge_support.projects(work, jdk_zip)
        if not found:
            return 77
        failed = False
        for name, root, extra in found:
            base = os.path.join(work, name + ".out")
            copies = {}
            for mode in MODES:
                copy = os.path.join(base, mode)
                shutil.copytree(root, copy, symlinks=True)
                options = ["--closed-world"] if mode == "closed-world" else []
                ran = subprocess.run([tree, "-i", *options, copy],
                                     capture_output=True, text=True)
                print(f"{name}: {mode}: status {ran.returncode}; {ran.stderr.strip()}")
                if ran.returncode != 0:
                    failed = True
                    continue
                copies[mode] = copy
            failed = judge(name, root, copies, extra, base) or failed
            if "default" in copies:
                before, after = os.path.join(base, "classes-before"), os.path.join(base, "classes")
                judge_support.compile_tree(root, extra, before)
                judge_support.compile_tree(copies["default"], extra, after)
                patched = "--patch-module" in extra
                failed = serial_judge(name, before, after, patched, base) or failed
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
