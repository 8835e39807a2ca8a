#!/usr/bin/env python3
"""What the judges of tovrin-tree that compile real trees share: the trees themselves
(java.base from a src.zip, two libraries from Debian's source packages) and javac run
over one of them."""

import os
import re
import subprocess
import zipfile

import edit_judge

LIBRARIES = ["libcommons-codec-java", "libcommons-lang3-java"]
ERROR_LINE = re.compile(r"^(.+\.java):\d+: error: (.*)$")


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, errors="replace")


def sources(root):
    return [os.path.join(root, path) for path in edit_judge.sources(root)]


def compile_tree(root, extra, classes):
    """The javac errors for the tree at root, each as file and message."""
    os.makedirs(classes, exist_ok=True)
    listing = os.path.join(classes, "..", os.path.basename(classes) + ".files")
    with open(listing, "w") as out:
        out.write("\n".join(os.path.relpath(p, root) for p in sources(root)) + "\n")
    result = run(["javac", "-J-Xmx3g", "-nowarn", "-Xmaxerrs", "100000",
                  "-XDshould-stop.ifError=FLOW", "-encoding", "UTF-8", *extra,
                  "-d", os.path.abspath(classes), "@" + os.path.abspath(listing)], cwd=root)
    return [m.group(1) + ": " + m.group(2)
            for m in map(ERROR_LINE.match, result.stderr.splitlines()) if m]


def projects(work, jdk_zip):
    """The trees to judge, each as (name, root, javac's options for it): java.base from
    the src.zip at jdk_zip, where there is one, and the libraries that `apt-get source`
    fetches into work."""
    found = []
    if jdk_zip and os.path.isfile(jdk_zip):
        with zipfile.ZipFile(jdk_zip) as archive:
            members = [m for m in archive.namelist()
                       if m.startswith("java.base/") and m.endswith(".java")]
            archive.extractall(os.path.join(work, "jdk"), members)
        # Concatenation by StringBuilder, as the JDK's build compiles java.base: a JVM
        # whose java.base is patched with the classes (to read their serial forms)
        # would otherwise need java.lang.invoke to concatenate while it boots.
        found.append(("java.base", os.path.join(work, "jdk", "java.base"),
                      ["--patch-module", "java.base=.", "-XDstringConcat=inline"]))
    else:
        print("java.base: skipped: no JDK sources")
    fetched = os.path.join(work, "debian")
    os.makedirs(fetched)
    for package in LIBRARIES:
        result = run(["apt-get", "source", "-qq", package], cwd=fetched)
        roots = [os.path.join(fetched, d, "src", "main", "java") for d in os.listdir(fetched)
                 if d.startswith(package + "-")]
        roots = [r for r in roots if os.path.isdir(r)]
        if result.returncode != 0 or not roots:
            reason = (result.stderr.strip().splitlines() or ["no sources"])[-1]
            print(f"{package}: skipped: {reason}")
            continue
        found.append((package, roots[0], []))
    return found
