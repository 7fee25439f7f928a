#!/usr/bin/env python3
"""Checks of what an install puts in place, run by ctest from the build tree.

    install_checks.py CHECK BUILD_DIR SOURCE_DIR

CHECK is one of: install (into BUILD_DIR/install-check/usr, which the others read),
files, desktop, metainfo, manpage, run, package. Exit status 0 when the check holds; a
failure says what is wrong.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

APP_ID = "org.keldrim.itc"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
# The backends the program loads at run time, from keldrim-itc/ in the library folder.
MODULES = ("keldrim_web_tls.so", "keldrim_culture_icu.so", "keldrim_speech_espeak.so",
           "keldrim_recordings_sndfile.so")


class CheckFailed(Exception):
    pass


def run(args, **kwargs):
    """Runs a command; its output is returned, a failure raised with what it printed."""
    done = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise CheckFailed(f"{' '.join(map(str, args))} exited {done.returncode}:\n"
                          f"{done.stdout}{done.stderr}")
    return done.stdout


class Tree:
    def __init__(self, build, source):
        self.build = Path(build)
        self.source = Path(source)
        self.root = self.build / "install-check"  # stands for DESTDIR
        self.prefix = self.root / "usr"

    def files(self):
        """Paths of every installed file, relative to the prefix."""
        return sorted(str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*")
                      if p.is_file())

    def expected_files(self):
        want = ["bin/keldrim-itc",
                f"share/applications/{APP_ID}.desktop",
                f"share/metainfo/{APP_ID}.metainfo.xml",
                f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                "share/man/man1/keldrim-itc.1.gz",
                "share/doc/keldrim-itc/copyright",
                "share/doc/keldrim-itc/changelog.gz"]
        want += [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
        data = self.source / "data"
        want += [f"share/keldrim-itc/{p.relative_to(data)}" for p in data.rglob("*")
                 if p.is_file() and p.relative_to(data) != Path("README.md")]
        return want

    def version(self):
        cache = (self.build / "CMakeCache.txt").read_text()
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)


def check_install(tree):
    shutil.rmtree(tree.root, ignore_errors=True)
    # A prefix other than the configured one: nothing may depend on where it was built.
    run(["cmake", "--install", tree.build, "--prefix", tree.prefix])


def check_files(tree):
    have = set(tree.files())
    missing = [f for f in tree.expected_files() if f not in have]
    if missing:
        raise CheckFailed("not installed: " + ", ".join(missing))
    modules = {p.name for p in tree.prefix.glob("lib*/**/keldrim-itc/*.so")}
    missing = [m for m in MODULES if m not in modules]
    if missing:
        raise CheckFailed("modules not installed: " + ", ".join(missing))
    with gzip.open(tree.prefix / "share/doc/keldrim-itc/changelog.gz", "rt") as changelog:
        top = re.match(r"keldrim-itc \(([^)]+)\)", changelog.readline())
    if not top or top.group(1) != tree.version():
        raise CheckFailed(f"newest changelog entry is {top and top.group(1)}, "
                          f"the project's version is {tree.version()}")
    exe = tree.prefix / "bin/keldrim-itc"
    if not os.access(exe, os.X_OK):
        raise CheckFailed(f"{exe} is not executable")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", exe]))
    linked = [n for n in needed if re.match(r"lib(gnutls|icu|espeak-ng|sndfile)", n)]
    if linked:
        raise CheckFailed("the program links what its modules bring: " + ", ".join(linked))
    for size in ICON_SIZES:
        png = tree.prefix / f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        head = png.read_bytes()[:24]
        width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        if head[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (size, size):
            raise CheckFailed(f"{png.name} in {size}x{size} is not a {size}x{size} PNG")


def desktop_keys(tree):
    entry = tree.prefix / f"share/applications/{APP_ID}.desktop"
    return dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)


def menu_command(tree):
    """The installed program the menu entry starts, found on PATH as a desktop finds it."""
    command = desktop_keys(tree).get("Exec", "").split()[:1]
    found = command and shutil.which(command[0], path=str(tree.prefix / "bin"))
    if not found:
        raise CheckFailed(f"the desktop entry starts {command}, which is not installed")
    return Path(found)


def check_desktop(tree):
    run(["desktop-file-validate", tree.prefix / f"share/applications/{APP_ID}.desktop"])
    icon = desktop_keys(tree).get("Icon")
    if icon != APP_ID:
        raise CheckFailed(f"the desktop entry's icon is {icon}, not {APP_ID}")
    menu_command(tree)


def check_metainfo(tree):
    metainfo = tree.prefix / f"share/metainfo/{APP_ID}.metainfo.xml"
    run(["appstreamcli", "validate", "--no-net", metainfo])
    # The whole tree: the launchable desktop entry and the icon belong with the metainfo.
    run(["appstreamcli", "validate-tree", "--no-net", tree.root])
    versions = re.findall(r'<release\s+version="([^"]+)"', metainfo.read_text())
    if not versions or versions[0] != tree.version():
        raise CheckFailed(f"newest release in the metainfo is {versions[:1]}, "
                          f"the project's version is {tree.version()}")


def help_options(help_text):
    """(flag, value name) of each option line of --help; a flag without a value has ''."""
    options = set()
    for line in help_text.splitlines():
        m = re.match(r"^\s+(?:-\w,)?(--[a-z][a-z0-9-]*(?:,--[a-z][a-z0-9-]*)*)(?: (\S+))?", line)
        if m:
            # "--ads,--no-ads" names two flags; a value belongs to the last one.
            flags = m.group(1).split(",")
            for flag in flags:
                options.add((flag, (m.group(2) or "") if flag == flags[-1] else ""))
            short = re.match(r"^\s+(-\w),", line)
            if short:
                options.add((short.group(1), ""))
    return options


def man_options(roff):
    """(flag, value name) of each tag of the OPTIONS section of a manual page."""
    options = set()
    section = None
    lines = roff.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif section == "OPTIONS" and line.startswith(".TP") and i + 1 < len(lines):
            tag = lines[i + 1].replace("\\-", "-")
            quoted = re.findall(r'"([^"]*)"', tag)
            value = quoted[-1].strip() if quoted and quoted[-1].strip() not in ("", ",") else ""
            flags = re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", tag.split(None, 1)[1])
            for flag in flags:
                options.add((flag, value if flag == flags[-1] else ""))
    return options


def check_manpage(tree):
    page = tree.prefix / "share/man/man1/keldrim-itc.1.gz"
    roff = run(["gzip", "-dc", page])
    # groff warns about bad requests and escapes; -z renders into nothing.
    done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=roff,
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stderr.strip():
        raise CheckFailed("the manual page does not render cleanly:\n" + done.stderr)
    helped = help_options(run([tree.prefix / "bin/keldrim-itc", "--help"]))
    documented = man_options(roff)
    if not helped:
        raise CheckFailed("no options read from --help")
    problems = [f"--help lists {f} {v}".rstrip() + ", the manual page does not"
                for f, v in sorted(helped - documented)]
    problems += [f"the manual page lists {f} {v}".rstrip() + ", --help does not"
                 for f, v in sorted(documented - helped)]
    if problems:
        raise CheckFailed("\n".join(problems))


def shot(exe, out, work, *flags):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               HOME=str(work), XDG_DATA_HOME=str(work / "data"))
    data = tempfile.mkdtemp(dir=work)
    run([exe, "--data-dir", data, "--seed", "7", "--screenshot", out, *flags], env=env,
        cwd=work, timeout=60)
    return out


def difference(tree, a, b):
    return float(run([tree.build / "tests/install/shot_difference", a, b]))


def check_run(tree):
    installed = menu_command(tree)
    built = tree.build / "keldrim-itc"
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        loading = shot(built, work / "loading.png", work, "--time-scale", "0",
                       "--quit-after", "0.5")

        # Fast scaled time: the loading scene is over in a quarter of a second. On a busy
        # machine the main scene may not have drawn within the run, so a run that ends on
        # the loading scene is given twice the time, up to half a minute.
        def main_scene(exe, out):
            for seconds in (2, 4, 8, 16, 32):
                shot(exe, out, work, "--time-scale", "20", "--quit-after", str(seconds))
                if difference(tree, out, loading) >= 0.2:
                    break
            return out

        got = main_scene(installed, work / "installed.png")
        want = main_scene(built, work / "built.png")
        keep = tree.build / "install-check-shots"
        shutil.rmtree(keep, ignore_errors=True)
        shutil.copytree(work, keep, ignore=shutil.ignore_patterns("tmp*", "data"))
        same = difference(tree, got, want)
        other = difference(tree, got, loading)
    # The clock or a lamp may change between the two runs; the scenes differ in most pixels.
    if same > 0.02:
        raise CheckFailed(f"the installed app's main scene differs from the build tree's "
                          f"in {same:.1%} of its pixels (pictures in {keep})")
    if other < 0.2:
        raise CheckFailed(f"the installed app still shows the loading scene: it differs "
                          f"from it in {other:.1%} of its pixels (pictures in {keep})")


def check_package(tree):
    out = tree.build / "package"
    shutil.rmtree(out, ignore_errors=True)
    run(["cpack", "-G", "DEB", "--config", tree.build / "CPackConfig.cmake"], cwd=tree.build)
    debs = list(out.glob("keldrim-itc_*.deb"))
    if len(debs) != 1:
        raise CheckFailed(f"expected one package in {out}, found {debs}")
    deb = debs[0]
    fields = {f: run(["dpkg-deb", "-f", deb, f]).strip()
              for f in ("Package", "Version", "Depends")}
    print(f"{deb.name}\nDepends: {fields['Depends']}")
    if fields["Version"] != tree.version():
        raise CheckFailed(f"package version {fields['Version']}, project {tree.version()}")
    depends = {d.split()[0] for d in re.split(r"[,|]", fields["Depends"]) if d.strip()}
    fonts = re.findall(r"^fonts-\S+", (tree.source / "deps/debian-packages.txt").read_text(),
                       re.M)
    for need in ["libc6", "libsdl2-2.0-0", "libsqlite3-0", "fonts-dejavu-core", *fonts]:
        if need not in depends:
            raise CheckFailed(f"Depends lacks {need}: {fields['Depends']}")
    # "-rw-r--r-- root/root SIZE DATE TIME ./usr/PATH[ -> TARGET]"
    contents = run(["dpkg-deb", "-c", deb]).splitlines()
    packaged = sorted(line.split(None, 5)[5].split(" -> ")[0][len("./usr/"):]
                      for line in contents if not line.startswith("d"))
    if packaged != tree.files():
        raise CheckFailed("the package holds other files than the install:\n"
                          f"package: {packaged}\ninstall: {tree.files()}")
    # Debian's package checker, where it is installed: no error and no warning.
    if shutil.which("lintian"):
        report = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                                capture_output=True, text=True)
        print(report.stdout, end="")
        if report.returncode != 0:
            raise CheckFailed(f"lintian finds faults in {deb.name}:\n{report.stdout}{report.stderr}")
    # apt resolves the dependencies against what this system has and knows, installing nothing.
    simulated = run(["apt-get", "install", "--simulate", "--no-install-recommends", deb.resolve()])
    if not re.search(r"^Conf keldrim-itc |keldrim-itc is already the newest", simulated, re.M):
        raise CheckFailed("apt would not install the package:\n" + simulated)


CHECKS = {"install": check_install, "files": check_files, "desktop": check_desktop,
          "metainfo": check_metainfo, "manpage": check_manpage, "run": check_run,
          "package": check_package}


def main(argv):
    if len(argv) != 4 or argv[1] not in CHECKS:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        CHECKS[argv[1]](Tree(argv[2], argv[3]))
    except (CheckFailed, subprocess.TimeoutExpired) as e:
        print(f"{argv[1]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
