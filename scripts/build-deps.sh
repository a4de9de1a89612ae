# shellcheck shell=sh disable=SC2154
# What scripts/build-windows-deps and scripts/build-web-deps share, sourced
# by both: libraries built static from Debian's own source packages into a
# folder DIR,
#   DIR/src/     the source packages, unpacked with Debian's patches
#   DIR/prefix/  include/, lib/*.a and lib/pkgconfig/*.pc for the build
#   DIR/log/     one log per library, shown when its build fails
# Sources are fetched once per DIR: the archive's newest (a security update
# where there is one), else the release's own when the newer one is listed
# but not served. Fetching adds a temporary deb-src entry for the machine's
# own Debian archive, through sudo when not root, and always removes it
# again. The libraries are built once per set of source versions, compiler
# version and version of these scripts: a second run does nothing and
# needs no network. Remove DIR for newer sources.
#
# The script sets `packages` (Debian source package names) and defines
# compiler_version and build_<package> (dots and dashes as underscores),
# then calls deps_start, need_tools and deps_build.

# deps_start NAME DEFAULT_DIR ARG...: the script's name for its messages,
# and DIR from its arguments ([DIR]) or the default (below the source tree).
deps_start() {
    deps_name=$1 default=$2
    shift 2
    [ $# -le 1 ] || deps_usage
    case "${1-}" in -*) deps_usage ;; esac
    root=$(cd "$(dirname "$0")/.." && pwd)
    dir=${1:-"$root/$default"}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    src="$dir/src"
    prefix="$dir/prefix"
    logs="$dir/log"
    stamp="$prefix/.built"
    jobs=${JOBS:-$(nproc)}
}

deps_usage() { echo "usage: $deps_name [DIR]" >&2; exit 2; }
say() { echo "$deps_name: $*" >&2; }
die() { say "$*"; exit 1; }

# need_tools HINT TOOL...: stops, saying HINT, when a tool is missing.
need_tools() {
    hint=$1
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: $hint"
    done
}

# The .dsc file of a fetched package, or nothing.
dsc_of() {
    for f in "$src/$1"/*.dsc; do
        [ -e "$f" ] && { echo "$f"; return; }
    done
}

version_of() { sed -n 's/^Version: //p' "$(dsc_of "$1")"; }

# The unpacked source tree of a fetched package.
tree_of() { echo "$src/$1/tree"; }

have_all_sources() {
    for p in $packages; do
        [ -n "$(dsc_of "$p")" ] && [ -d "$(tree_of "$p")" ] || return 1
    done
}

# Upstream version of a Debian version: no epoch, no revision, no +dfsg.
upstream() { echo "$1" | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//' -e 's/[+.~]dfsg.*$//'; }

# --- Fetching ---------------------------------------------------------------

entry=/etc/apt/sources.list.d/brevandor-deb-src.sources
entry_added=""

remove_entry() {
    [ -n "$entry_added" ] || return 0
    entry_added=""
    $SUDO rm -f "$entry"
    $SUDO apt-get update >>"$logs/apt.log" 2>&1 ||
        say "apt-get update after removing $entry failed: see $logs/apt.log"
}

# The machine's own Debian archives as deb-src stanzas: deb822 files first,
# the one-line sources.list otherwise.
deb_src_stanzas() {
    found=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        awk '
            function flush() {
                if (isdeb && uris ~ /debian/)
                    printf "Types: deb-src\n%s\n", rest
                isdeb = 0; uris = ""; rest = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) isdeb = 1; next }
            /^URIs:/ { uris = $0 }
            { rest = rest $0 "\n" }
            END { flush() }
        ' "$f"
        found=1
    done
    [ -n "$found" ] && return 0
    [ -e /etc/apt/sources.list ] || return 0
    sed -n '/debian/s/^deb[ \t]\+\(.*\)$/deb-src \1/p' /etc/apt/sources.list
}

fetch_sources() {
    if [ "$(id -u)" -eq 0 ]; then
        SUDO=""
    elif command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        die "the sources are not fetched yet and this needs root: run as root, or install sudo"
    fi
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"
    stanzas=$(deb_src_stanzas)
    [ -n "$stanzas" ] || die "found no Debian archive in the apt sources"
    # A deb822 file is read only with this suffix; a one-line entry needs .list.
    case "$stanzas" in deb-src\ *) entry=${entry%.sources}.list ;; esac

    trap 'remove_entry' EXIT
    trap 'remove_entry; exit 130' INT TERM
    say "fetching sources (temporary deb-src entry $entry)"
    printf '%s\n' "$stanzas" | $SUDO tee "$entry" >/dev/null
    entry_added=1
    $SUDO apt-get update >"$logs/apt.log" 2>&1 ||
        { tail -20 "$logs/apt.log" >&2; die "apt-get update failed"; }

    for p in $packages; do
        [ -n "$(dsc_of "$p")" ] && [ -d "$(tree_of "$p")" ] && continue
        rm -rf "${src:?}/$p"
        mkdir -p "$src/$p"
        # A security update's source may be listed but not served: then the
        # release's own version.
        if ! (cd "$src/$p" && apt-get source --download-only "$p") >>"$logs/apt.log" 2>&1; then
            rm -f "$src/$p"/*
            (cd "$src/$p" && apt-get source --download-only "$p/$codename") >>"$logs/apt.log" 2>&1 ||
                { tail -20 "$logs/apt.log" >&2; die "could not fetch the source of $p"; }
        fi
    done
    remove_entry
    trap - EXIT INT TERM

    for p in $packages; do
        [ -d "$(tree_of "$p")" ] && continue
        dpkg-source -x "$(dsc_of "$p")" "$(tree_of "$p").new" >"$logs/unpack-$p.log" 2>&1 ||
            { tail -20 "$logs/unpack-$p.log" >&2; die "could not unpack $p"; }
        mv "$(tree_of "$p").new" "$(tree_of "$p")"
    done
}

# --- Building ---------------------------------------------------------------

want_stamp() {
    echo "scripts $(cat "$0" "$root/scripts/build-deps.sh" | sha256sum | cut -d' ' -f1)"
    echo "compiler $(compiler_version)"
    for p in $packages; do
        echo "$p $(version_of "$p")"
    done
}

# write_pc NAME VERSION REQUIRES CFLAGS LIBS: a pkg-config file that finds
# the prefix from its own place and lists everything a static link needs
# under Libs, as pkg-config without --static (and CMake's pkg_check_modules)
# reads only that. $built_for ends its description.
write_pc() {
    cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1, $built_for
Version: $2
Requires: $3
Cflags: $4
Libs: $5
EOF
}

# compile_all OUT SRCDIR FLAGS FILE...: each FILE.c of SRCDIR compiled with
# $CC FLAGS to OUT/FILE.o, in parallel.
compile_all() {
    out=$1 from=$2 flags=$3
    shift 3
    rm -rf "$out" && mkdir -p "$out"
    # shellcheck disable=SC2086
    for f in "$@"; do echo "$f"; done |
        (cd "$from" && xargs -P "$jobs" -I{} $CC $flags -c {}.c -o "$out/{}.o")
}

# The library's files of Lua's src/ (all but the stand-alone lua.c and
# luac.c), without .c.
lua_library_files() {
    (cd "$1" && for f in *.c; do case $f in lua.c | luac.c) ;; *) echo "${f%.c}" ;; esac; done)
}

# install_lua SRC OBJDIR: Lua's library made of the objects in OBJDIR, with
# the headers of SRC (Lua's src/) and its .pc, into the prefix.
install_lua() {
    rm -f "$prefix/lib/liblua5.2.a"
    $AR rcs "$prefix/lib/liblua5.2.a" "$2"/*.o || return 1
    mkdir -p "$prefix/include/lua5.2"
    for h in lua.h luaconf.h lualib.h lauxlib.h lua.hpp; do
        cp "$1/$h" "$prefix/include/lua5.2/"
    done
    write_pc lua5.2 "$(upstream "$(version_of lua5.2)")" "" "-I\${includedir}/lua5.2" "-L\${libdir} -llua5.2"
}

# build_chain LIB...: builds each in turn, logging to log/LIB.log.
build_chain() {
    for p in "$@"; do
        start=$(date +%s)
        fn=build_$(echo "$p" | tr '.-' '__')
        if ! $fn >"$logs/$p.log" 2>&1; then
            tail -30 "$logs/$p.log" >&2
            say "building $p failed: the whole log is $logs/$p.log"
            return 1
        fi
        say "built $p $(version_of "$p") in $(($(date +%s) - start)) s"
    done
}

# deps_build CHAIN...: fetches what is missing, then, unless the stamp says
# it is done, builds the chains side by side (each a quoted list of
# libraries built in turn) into a fresh prefix.
deps_build() {
    mkdir -p "$src" "$logs"
    have_all_sources || fetch_sources

    if [ -e "$stamp" ] && [ "$(want_stamp)" = "$(cat "$stamp")" ]; then
        return 0
    fi

    say "building into $prefix ($jobs jobs)"
    began=$(date +%s)
    rm -rf "$prefix" "$dir/build"
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    pids=""
    for chain in "$@"; do
        # shellcheck disable=SC2086
        build_chain $chain &
        pids="$pids $!"
    done
    failed=""
    for pid in $pids; do
        wait "$pid" || failed=1
    done
    [ -z "$failed" ] || die "failed: fix the cause and run again"
    rm -rf "$dir/build" "$prefix/share" "$prefix"/lib/*.la
    want_stamp >"$stamp"
    say "done in $(($(date +%s) - began)) s: PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig"
}
