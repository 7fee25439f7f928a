#!/usr/bin/env python3
"""Checks that the developer documents name files that exist.

    tools/check_docs.py ROOT   lists every source path named in ARCHITECTURE.md,
                               CONTRIBUTING.md and README.md that is not in the tree;
                               exit status 1 when there is one

A path with a folder (platform/runtime/scene.h) must exist below ROOT as written; a bare
file name (scene.h) must be the name of some file of the tree. Paths of the build tree and
of the user's folders are not source paths and are left alone.
"""
import os
import re
import sys

DOCUMENTS = ("ARCHITECTURE.md", "CONTRIBUTING.md", "README.md")
SUFFIXES = ("h", "cpp", "py", "sh", "txt", "json", "cmake", "md", "in", "svg", "supp", "html")
PATH = re.compile(r"(?<![\w./$~-])((?:[\w.-]+/)*[\w-]+(?:\.[\w-]+)*\.(?:%s))(?![\w/])"
                  % "|".join(SUFFIXES))
# Folders whose paths name what a build, an install or a run makes, not the source tree.
NOT_SOURCE = ("build/", "build-", "share/", "bin/", "lib/", "recordings/", "usr/")
SKIPPED_DIRS = {".git", "node_modules"}


def tree_files(root):
    paths, names = set(), set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")]
        for name in files:
            rel = os.path.relpath(os.path.join(folder, name), root)
            paths.add(rel)
            names.add(name)
    return paths, names


def missing_paths(root):
    paths, names = tree_files(root)
    found = []
    for document in DOCUMENTS:
        path = os.path.join(root, document)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for match in PATH.finditer(line):
                    named = os.path.normpath(match.group(1))
                    if named.startswith(NOT_SOURCE) or "*" in named:
                        continue
                    known = named in paths if "/" in named else named in names
                    if not known:
                        found.append(f"{document}:{number}: {named}")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = missing_paths(argv[1])
    for line in found:
        print(f"{line} is not in the tree")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
