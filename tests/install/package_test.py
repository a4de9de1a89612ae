#!/usr/bin/env python3
"""The Debian package: builds it with CPack into a temporary folder and
inspects it with dpkg-deb.

Checked: the control fields; exactly the installed files under /usr, the
command a relative link, owned by root; every library the packaged
executable needs belongs to a package it depends on; no build tools or
development packages among the dependencies; the executable is stripped.

    package_test.py --cpack CPACK --build BUILDDIR
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

LIBDIR = "usr/lib/brevandor"
FILES = {
    LIBDIR + "/brevandor",
    LIBDIR + "/data/tiles.png",
    LIBDIR + "/data/font.png",
    "usr/bin/brevandor",
    "usr/share/applications/brevandor.desktop",
} | {"usr/share/icons/hicolor/%dx%d/apps/brevandor.png" % (n, n) for n in (32, 64, 128)}
# What the engine runs on: SDL 1.2 and its image and mixer libraries, GLEW,
# Lua 5.2, libpng, OpenGL, the C and C++ runtimes.
RUNTIME = {"libsdl1.2debian", "libsdl-image1.2", "libsdl-mixer1.2", "libglew2.2", "liblua5.2-0",
           "libpng16-16", "libgl1", "libc6", "libstdc++6", "libgcc-s1"}
BUILD_TOOLS = {"cmake", "make", "gcc", "g++", "clang", "pkg-config", "python3", "dpkg-dev", "xvfb",
               "xdotool", "libgtest-dev", "libbenchmark-dev"}


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def run(cmd, **kw):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if p.returncode != 0:
        raise Failure("%s failed (%d):\n%s" % (" ".join(cmd), p.returncode, p.stdout))
    return p.stdout


def control_fields(deb):
    fields, key = {}, None
    for line in run(["dpkg-deb", "-f", deb]).splitlines():
        if line.startswith((" ", "\t")) and key:
            fields[key] += "\n" + line.strip()
        elif ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def depends(field):
    """Package names of a Depends field (alternatives included)."""
    names = set()
    for part in re.split(r"[,|]", field):
        part = part.strip()
        if part:
            names.add(re.match(r"[a-z0-9][a-z0-9+.-]*", part).group(0))
    return names


def contents(deb):
    """path -> (mode string, owner, link target or None), paths without "./"."""
    out = {}
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        cols = line.split(None, 5)
        mode, owner, rest = cols[0], cols[1], cols[5]
        target = None
        if " -> " in rest:
            rest, target = rest.split(" -> ", 1)
        path = rest[2:] if rest.startswith("./") else rest
        out[path.rstrip("/")] = (mode, owner, target)
    return out


def library_paths(exe):
    """soname -> the file the dynamic loader picks for it."""
    paths = {}
    for line in run(["ldd", exe]).splitlines():
        m = re.match(r"\s*(\S+) => (/\S+)", line)
        if m:
            paths[m.group(1)] = m.group(2)
    return paths


def owning_package(path):
    candidates = [path, os.path.realpath(path)]
    # Merged /usr: dpkg may know the file under the other spelling.
    for p in list(candidates):
        if p.startswith("/usr/lib/"):
            candidates.append(p[4:])
        elif p.startswith("/lib/"):
            candidates.append("/usr" + p)
    for p in candidates:
        q = subprocess.run(["dpkg", "-S", p], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if q.returncode == 0:
            return q.stdout.split(":")[0].strip()
    return None


def check_package(deb, work):
    fields = control_fields(deb)
    check(fields.get("Package") == "brevandor", "Package is %r" % fields.get("Package"))
    arch = run(["dpkg", "--print-architecture"]).strip()
    check(fields.get("Architecture") == arch, "Architecture is %r, not %r" % (fields.get("Architecture"), arch))
    check(fields.get("Section") == "games", "Section is %r" % fields.get("Section"))
    check(fields.get("Version"), "no Version")
    check(fields.get("Description"), "no Description")
    deps = depends(fields.get("Depends", ""))
    check(RUNTIME <= deps, "Depends lacks %s" % sorted(RUNTIME - deps))
    tools = sorted(d for d in deps if d in BUILD_TOOLS or d.endswith("-dev"))
    check(not tools, "Depends names build tools: %s" % tools)

    listing = contents(deb)
    files = {p for p, (mode, _, _) in listing.items() if not mode.startswith("d")}
    check(files == FILES, "package files differ:\n  extra: %s\n  missing: %s"
          % (sorted(files - FILES), sorted(FILES - files)))
    dirs = {p for p, (mode, _, _) in listing.items() if mode.startswith("d")}
    check(LIBDIR in dirs, "no %s directory" % LIBDIR)
    for path, (mode, owner, target) in listing.items():
        check(owner == "root/root", "%s is owned by %s" % (path, owner))
    mode, _, target = listing["usr/bin/brevandor"]
    check(mode.startswith("l") and target == "../lib/brevandor/brevandor",
          "usr/bin/brevandor is %s -> %s, not the relative link ../lib/brevandor/brevandor" % (mode, target))
    check(listing[LIBDIR + "/brevandor"][0] == "-rwxr-xr-x", "the executable's mode is %s" % listing[LIBDIR + "/brevandor"][0])

    root = os.path.join(work, "root")
    run(["dpkg-deb", "-x", deb, root])
    exe = os.path.join(root, LIBDIR, "brevandor")
    dynamic = run(["readelf", "-d", exe])
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    check(needed, "the executable needs no library at all?")
    paths = library_paths(exe)
    for soname in needed:
        check(soname in paths, "the loader finds no %s" % soname)
        pkg = owning_package(paths[soname])
        check(pkg, "no installed package holds %s" % paths[soname])
        check(pkg in deps, "the executable needs %s from %s, which Depends does not name" % (soname, pkg))
    check(".symtab" not in run(["readelf", "-S", exe]), "the packaged executable is not stripped")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="brevandor-package-")
    try:
        out = os.path.join(work, "out")
        run([args.cpack, "-G", "DEB", "-B", out, "--config", os.path.join(args.build, "CPackConfig.cmake")],
            cwd=args.build)
        debs = glob.glob(os.path.join(out, "brevandor_*.deb"))
        check(len(debs) == 1, "cpack made %s" % (debs or "no package"))
        print(run(["dpkg-deb", "-I", debs[0]]))
        print(run(["dpkg-deb", "-c", debs[0]]))
        check_package(debs[0], work)
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
