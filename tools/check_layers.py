#!/usr/bin/env python3
"""Checks that every file includes and links only what its layer may (tools/layers.txt).

    tools/check_layers.py [--rules FILE] ROOT   lists each include of a source file and each
                                                project library a CMakeLists.txt links that
                                                its layer may not; exit status 1 when there
                                                is one
    tools/check_layers.py --self-test           runs the check on a made-up tree with
                                                known faults and compares what it finds
"""
import argparse
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STANDARD_NAME = re.compile(r"[a-z_0-9]+")
UNCHECKED = "-"
ADD_LIBRARY = re.compile(r"\badd_library\s*\(\s*([A-Za-z0-9_.+-]+)")
LINK = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)")


class Rules:
    def __init__(self, path):
        self.folders = []  # (pattern parts, layer)
        self.rules = {}  # layer -> (system policy, set of layers or {"*"})
        self.allowed = {}  # layer -> system headers allowed beyond its policy
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                if words[0] == "folder" and len(words) == 3:
                    self.folders.append((words[1].strip("/").split("/"), words[2]))
                elif words[0] == "rule" and len(words) >= 3 and words[2] in ("std", "any"):
                    self.rules[words[1]] = (words[2], set(words[3:]))
                elif words[0] == "allow" and len(words) >= 3:
                    self.allowed.setdefault(words[1], set()).update(words[2:])
                else:
                    raise SystemExit(f"{path}:{number}: cannot read this line: {raw.strip()}")
        for layer in {layer for _, layer in self.folders} - {UNCHECKED}:
            if layer not in self.rules:
                raise SystemExit(f"{path}: layer '{layer}' has folders but no rule")

    def layer_of(self, relative):
        """The layer of a path relative to the root; None for a file at the top level."""
        parts = relative.split("/")[:-1]  # the folders the file sits in
        best, best_score = None, None
        for pattern, layer in self.folders:
            if len(pattern) > len(parts):
                continue
            if all(p == "*" or p == q for p, q in zip(pattern, parts)):
                # Deeper patterns win; at the same depth a name beats a wildcard.
                score = (len(pattern), sum(p != "*" for p in pattern))
                if best_score is None or score > best_score:
                    best, best_score = layer, score
        return best


def tree_files(root, wanted):
    """Paths relative to the root of the files whose name `wanted` accepts."""
    for folder, dirs, files in os.walk(root):
        # Hidden folders and build trees (wherever they sit) hold no sources of ours.
        dirs[:] = sorted(
            d for d in dirs
            if not d.startswith(".")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))
        )
        for name in sorted(files):
            if wanted(name):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, relative, target):
    """The project path a quoted include names, or None when it is not in the tree."""
    for base in (os.path.dirname(relative), ""):
        candidate = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def read(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
        return f.read()


def check_includes(root, rules):
    for relative in tree_files(root, lambda name: name.endswith(SOURCE_SUFFIXES)):
        layer = rules.layer_of(relative)
        if layer is None or layer == UNCHECKED:
            continue
        system, may = rules.rules[layer]
        for number, line in enumerate(read(root, relative).splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            project = resolve(root, relative, target) if quote == '"' else None
            if project is None:
                if (system == "std" and not STANDARD_NAME.fullmatch(target)
                        and target not in rules.allowed.get(layer, ())):
                    yield relative, number, target, (
                        f"includes {target}: {layer} may include only standard headers")
                continue
            other = rules.layer_of(project) or UNCHECKED
            if "*" not in may and other not in may and project not in rules.allowed.get(layer, ()):
                yield relative, number, target, (
                    f"includes {target}: {layer} may not include {other} ({project})")


def check_links(root, rules):
    """The project libraries a layer's CMakeLists.txt links, against the same rules."""
    texts = {}
    for relative in tree_files(root, lambda name: name == "CMakeLists.txt"):
        # Comments blanked out, so that offsets still give line numbers.
        texts[relative] = re.sub(r"#[^\n]*", lambda m: " " * len(m.group()), read(root, relative))
    owner = {m.group(1): relative for relative, text in texts.items()
             for m in ADD_LIBRARY.finditer(text)}
    for relative, text in texts.items():
        layer = rules.layer_of(relative)
        if layer is None or layer == UNCHECKED or "*" in rules.rules[layer][1]:
            continue
        may = rules.rules[layer][1]
        for call in LINK.finditer(text):
            for word in list(re.finditer(r"\S+", call.group(1)))[1:]:  # the first: the target
                name = word.group()
                # Libraries of the top-level file (the warning flags) are build settings.
                other = rules.layer_of(owner[name]) if name in owner else None
                if other is not None and other not in may:
                    number = text.count("\n", 0, call.start(1) + word.start()) + 1
                    yield relative, number, name, (
                        f"links {name}: {layer} may not link {other} ({owner[name]})")


def check(root, rules):
    """Yields (file, line number, name, what is wrong) for each include or link a layer may
    not make."""
    yield from check_includes(root, rules)
    yield from check_links(root, rules)


def run(root, rules_path):
    faults = list(check(root, Rules(rules_path)))
    for relative, number, _, why in faults:
        print(f"{relative}:{number}: {why}")
    if faults:
        print(f"{len(faults)} include(s) or link(s) across layers; see "
              f"{os.path.relpath(rules_path, root)}")
    return 1 if faults else 0


# A made-up tree: the includes marked "bad" must be found, and nothing else. The rules are
# the real ones and one line of its own, which lets the service interfaces include <unistd.h>.
SELF_TEST_ALLOW = "allow services unistd.h\n"
SELF_TEST_TREE = {
    "platform/services/log.h": ["<unistd.h>"],
    "platform/services/ads.h": ['bad "platform/runtime/geometry.h"', '"platform/services/log.h"',
                                'bad "platform/runtime/scene.h"', 'bad "platform/local/mixer.h"',
                                'bad "platform/elements/label.h"'],
    "platform/runtime/geometry.h": [],
    "platform/runtime/scene.h": ['bad "platform/elements/label.h"', '"platform/services/log.h"',
                                 'bad <unistd.h>'],
    "platform/runtime/runtime.cpp": ["<cmath>", '"platform/services/log.h"',
                                     '"platform/runtime/scene.h"', 'bad "core/itc_mod.h"',
                                     'bad "platform/sdl/sdl_backend.h"', 'bad <SDL.h>',
                                     'bad "app/settings.h"', 'bad "platform/local/mixer.h"'],
    "platform/elements/label.h": ['"platform/runtime/scene.h"', 'bad "platform/local/mixer.h"',
                                  'bad "widgets/knob.h"'],
    "platform/local/mixer.h": ['"platform/services/log.h"', 'bad "platform/runtime/scene.h"',
                               'bad "platform/sdl/sdl_backend.h"', 'bad <SDL.h>'],
    "platform/sdl/sdl_backend.h": ["<SDL.h>", '"platform/services/log.h"',
                                   '"platform/local/mixer.h"', '"platform/sqlite/data_dir.h"'],
    "platform/sqlite/data_dir.h": ["<sqlite3.h>"],
    # A backend folder that is new: covered without a line of its own.
    "platform/ads/house_ads.cpp": ["<SDL.h>", '"platform/services/log.h"',
                                   'bad "screens/loading.h"', 'bad "app/settings.h"',
                                   'bad "widgets/knob.h"'],
    "core/itc_mod.h": ["<vector>", '"platform/services/log.h"', '"platform/runtime/scene.h"',
                       '"platform/elements/label.h"', '"ads/ad_service.h"'],
    "core/bad.cpp": ['bad <SDL.h>', 'bad <curl/curl.h>', 'bad <sqlite3.h>', 'bad <unicode/locid.h>',
                     'bad "platform/sdl/sdl_backend.h"', 'bad "app/settings.h"',
                     'bad "tests/rig.h"', 'bad "../app/settings.h"', '"local.h"',
                     'bad <unistd.h>', 'bad "platform/local/mixer.h"'],
    "core/local.h": [],
    "ads/ad_service.h": ['"platform/services/log.h"'],
    "widgets/knob.h": ['"platform/services/log.h"', 'bad "platform/ads/house_ads.cpp"',
                       'bad <mpg123.h>'],
    "screens/loading.h": [],
    # A component folder that is new.
    "archive/archive.cpp": ['"core/itc_mod.h"', 'bad <sqlite3.h>'],
    "app/settings.h": ["<CLI/CLI.hpp>", '"platform/sdl/sdl_backend.h"', '"core/itc_mod.h"',
                       '"platform/local/mixer.h"'],
    "tests/rig.h": ["<SDL.h>", '"app/settings.h"'],
    "build/CMakeCache.txt": None,
    "build/core/generated.cpp": ["<SDL.h>"],
}

# Build files of the made-up tree: a line marked "# bad NAME" links NAME against the rules.
SELF_TEST_CMAKE = {
    "CMakeLists.txt": "add_library(keldrim_warnings INTERFACE)\n",
    "platform/CMakeLists.txt": (
        "add_library(keldrim_platform STATIC a.cpp)\n"
        "target_link_libraries(keldrim_platform PUBLIC keldrim_warnings keldrim_services\n"
        "  keldrim_local  # bad keldrim_local\n"
        "  keldrim_core)  # bad keldrim_core\n"),
    "platform/services/CMakeLists.txt": (
        "add_library(keldrim_services STATIC a.cpp)\n"
        "target_link_libraries(keldrim_services PUBLIC keldrim_warnings\n"
        "  keldrim_platform)  # bad keldrim_platform\n"),
    "platform/local/CMakeLists.txt": (
        "add_library(keldrim_local STATIC a.cpp)\n"
        "target_link_libraries(keldrim_local PUBLIC keldrim_services)\n"),
    "platform/sdl/CMakeLists.txt": (
        "add_library(keldrim_sdl STATIC a.cpp)\n"
        "target_link_libraries(keldrim_sdl PUBLIC keldrim_platform keldrim_local keldrim_sqlite\n"
        "  PRIVATE PkgConfig::SDL2 keldrim_warnings)\n"),
    "platform/sqlite/CMakeLists.txt": "add_library(keldrim_sqlite STATIC a.cpp)\n",
    "core/CMakeLists.txt": (
        "add_library(keldrim_core STATIC a.cpp)\n"
        "target_link_libraries(keldrim_core PUBLIC keldrim_platform keldrim_ads\n"
        "  keldrim_sdl  # bad keldrim_sdl\n"
        "  keldrim_local  # bad keldrim_local\n"
        "  PRIVATE keldrim_app)  # bad keldrim_app\n"),
    "ads/CMakeLists.txt": "add_library(keldrim_ads INTERFACE)\n",
    "app/CMakeLists.txt": (
        "add_library(keldrim_app STATIC a.cpp)\n"
        "target_link_libraries(keldrim_app PUBLIC keldrim_core keldrim_sdl keldrim_local)\n"),
    "tests/CMakeLists.txt": (
        "add_library(keldrim_rig STATIC rig.cpp)\n"
        "target_link_libraries(keldrim_rig PUBLIC keldrim_app keldrim_sdl)\n"),
    "widgets/CMakeLists.txt": (
        "add_library(keldrim_widgets STATIC a.cpp)\n"
        "target_link_libraries(keldrim_widgets PUBLIC keldrim_rig)  # bad keldrim_rig\n"),
    # A build tree's files are never read.
    "build/core/CMakeLists.txt": "target_link_libraries(keldrim_core PUBLIC keldrim_sdl)\n",
}


def self_test(rules_path):
    with tempfile.TemporaryDirectory() as root:
        expected = set()
        for relative, text in SELF_TEST_CMAKE.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            for number, line in enumerate(text.splitlines(), 1):
                if "# bad " in line:
                    expected.add((relative, number, line.split("# bad ", 1)[1].strip()))
        for relative, includes in SELF_TEST_TREE.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                for number, include in enumerate(includes or [], 1):
                    bad = include.startswith("bad ")
                    target = include[4:] if bad else include
                    f.write(f"#include {target}\n")
                    if bad:
                        expected.add((relative, number, target[1:-1]))
        rules_copy = os.path.join(root, "tools", "layers.txt")
        os.makedirs(os.path.dirname(rules_copy))
        with open(rules_path, encoding="utf-8") as real:
            rules_text = real.read()
        with open(rules_copy, "w", encoding="utf-8") as f:
            f.write(rules_text + SELF_TEST_ALLOW)
        found = {(r, n, t) for r, n, t, _ in check(root, Rules(rules_copy))}
    for fault in sorted(expected - found):
        print("not found: %s:%d %s" % fault)
    for fault in sorted(found - expected):
        print("found but allowed: %s:%d %s" % fault)
    if expected == found:
        print(f"the check finds all {len(expected)} faults of the made-up tree and nothing else")
        return 0
    return 1


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.dirname(here))
    parser.add_argument("--rules", default=os.path.join(here, "layers.txt"))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test(args.rules)
    return run(os.path.abspath(args.root), args.rules)


if __name__ == "__main__":
    sys.exit(main())
