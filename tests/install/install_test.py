#!/usr/bin/env python3
"""The installed game, away from the source and build trees.

Installs the build into a staging folder with DESTDIR, checks what landed
there (files, the command's link, the desktop entry, the icons), copies the
staged tree to another place, uninstalls the staging copy (nothing may be
left), then starts the copy through its command on the PATH, under the
display in $DISPLAY (see scripts/with-xvfb). The source and build trees
(the build-time data directories among them) are hidden from the game
where a private mount namespace can be had, so every file it reads is the
installed one.

Checked on the running game: its data directories are its own folder only,
no image failed to load, no start-up script came from elsewhere, the title screen shows the real font (once the
game has its title screen), a started game shows the ship sprite (once the
game loads its sprite sheet), and closing the window ends it with status 0.

    install_test.py --cmake CMAKE --build BUILDDIR --source SRCDIR
                    --xshot XSHOT --xclose XCLOSE
    install_test.py --self-test      the screen checks on made-up frames
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))
from makeart import read_png  # noqa: E402

LIBDIR = "lib/brevandor"
ICON_SIZES = (32, 64, 128)
EXPECTED = {
    LIBDIR + "/brevandor",
    LIBDIR + "/data/tiles.png",
    LIBDIR + "/data/font.png",
    "bin/brevandor",
    "share/applications/brevandor.desktop",
} | {"share/icons/hicolor/%dx%d/apps/brevandor.png" % (n, n) for n in ICON_SIZES}

# One world unit is two pixels of the window.
SCALE = 2


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


# ---------------------------------------------------------------- pictures

class Picture:
    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba

    @classmethod
    def load(cls, path):
        return cls(*read_png(path))

    def at(self, x, y):
        o = (y * self.width + x) * 4
        return tuple(self.rgba[o:o + 4])

    def crop(self, x0, y0, x1, y1):
        out = bytearray()
        for y in range(y0, y1):
            o = (y * self.width + x0) * 4
            out += self.rgba[o:o + (x1 - x0) * 4]
        return Picture(x1 - x0, y1 - y0, bytes(out))

    def opaque_box(self):
        xs, ys = [], []
        for y in range(self.height):
            for x in range(self.width):
                if self.at(x, y)[3]:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def ship_sprite(sheet):
    """Tile 0, cut to its opaque pixels."""
    tile = sheet.crop(0, 0, 20, 20)
    return tile.crop(*tile.opaque_box())


def glyph_mask(font, text, scale):
    """Where the ink of `text` lies, drawn left to right at `scale`: a list
    of rows of booleans."""
    cell = font.width // 16
    w = len(text) * cell * scale
    rows = [[False] * w for _ in range(cell * scale)]
    for i, ch in enumerate(text.encode("latin-1")):
        cx, cy = (ch % 16) * cell, (ch // 16) * cell
        for y in range(cell * scale):
            for x in range(cell * scale):
                if font.at(cx + x // scale, cy + y // scale)[3]:
                    rows[y][i * cell * scale + x] = True
    return rows


def lit_map(shot):
    """Rows of 0/1: where the window shows something bright."""
    rows = []
    for y in range(shot.height):
        o = y * shot.width * 4
        line = shot.rgba[o:o + shot.width * 4]
        rows.append(bytes(1 if max(line[i], line[i + 1], line[i + 2]) >= 128 else 0
                          for i in range(0, len(line), 4)))
    return rows


def find_text(shot, font, text, scales=(SCALE, 1, 3, 4), slack=0.01):
    """Where the window shows `text` in the font's glyphs: every ink pixel
    lit and every gap dark, up to `slack` of the pixels. None if nowhere."""
    bright = lit_map(shot)
    for scale in scales:
        mask = glyph_mask(font, text, scale)
        h, w = len(mask), len(mask[0])
        first = next((x, y) for y in range(h) for x in range(w) if mask[y][x])
        allowed = int(w * h * slack)
        for y in range(shot.height):
            for x in range(shot.width):
                if not bright[y][x]:
                    continue
                ox, oy = x - first[0], y - first[1]
                if ox < 0 or oy < 0 or ox + w > shot.width or oy + h > shot.height:
                    continue
                bad = 0
                for my in range(h):
                    row, seen = mask[my], bright[oy + my]
                    bad += sum(1 for mx in range(w) if row[mx] != seen[ox + mx])
                    if bad > allowed:
                        break
                if bad <= allowed:
                    return ox, oy, scale
    return None


def close_colour(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a[:3], b[:3]))


def find_sprite(shot, sprite, scale=SCALE, share=0.9):
    """Where the window shows the sprite's opaque pixels at `scale` (what
    lies behind its transparent ones does not matter). None if nowhere."""
    pixels = [(x, y, sprite.at(x, y)) for y in range(sprite.height)
              for x in range(sprite.width) if sprite.at(x, y)[3]]
    need = int(len(pixels) * share)
    ax, ay, anchor = pixels[len(pixels) // 2]
    for y in range(shot.height):
        for x in range(shot.width):
            if not close_colour(shot.at(x, y), anchor):
                continue
            ox, oy = x - ax * scale, y - ay * scale
            if ox < 0 or oy < 0 or ox + sprite.width * scale > shot.width or oy + sprite.height * scale > shot.height:
                continue
            good = sum(1 for px, py, c in pixels
                       if close_colour(shot.at(ox + px * scale + scale // 2, oy + py * scale + scale // 2), c))
            if good >= need:
                return ox, oy
    return None


# ------------------------------------------------------------ the install

def run(cmd, env=None, **kw):
    p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if p.returncode != 0:
        raise Failure("%s failed (%d):\n%s" % (" ".join(cmd), p.returncode, p.stdout))
    return p.stdout


def tree(root):
    found = set()
    for base, dirs, files in os.walk(root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(base, d))]:
            found.add(os.path.relpath(os.path.join(base, name), root))
    return found


def check_desktop_entry(path):
    entry, section = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
                continue
            key, sep, value = line.partition("=")
            check(section == "[Desktop Entry]" and sep, "desktop entry: stray line %r" % line)
            entry[key] = value
    check(entry.get("Type") == "Application", "desktop entry: Type is not Application")
    check(entry.get("Name") == "Brevandor", "desktop entry: Name is not Brevandor")
    check(entry.get("Exec") == "brevandor", "desktop entry: Exec is not the command on the PATH")
    check(entry.get("Icon") == "brevandor", "desktop entry: Icon is not the installed icon's name")
    check("Game" in entry.get("Categories", "").split(";"), "desktop entry: not in the Game category")
    if shutil.which("desktop-file-validate"):
        run(["desktop-file-validate", path])


def check_icon(path, size, ship):
    """A square of `size` holding the ship scaled by the largest whole
    factor that fits, each sprite pixel a solid block, centred, the rest
    transparent."""
    icon = Picture.load(path)
    check((icon.width, icon.height) == (size, size), "%s: %dx%d, not %dx%d" % (path, icon.width, icon.height, size, size))
    box = icon.opaque_box()
    check(box is not None, "%s: nothing opaque" % path)
    x0, y0, x1, y1 = box
    k = (x1 - x0) // ship.width
    check(k >= 1 and (x1 - x0, y1 - y0) == (ship.width * k, ship.height * k),
          "%s: the opaque part is %dx%d, not the %dx%d ship scaled" % (path, x1 - x0, y1 - y0, ship.width, ship.height))
    check((k + 1) * max(ship.width, ship.height) > size, "%s: the ship could be drawn larger than %dx" % (path, k))
    check(abs(x0 - (size - x1)) <= 1 and abs(y0 - (size - y1)) <= 1, "%s: the ship is not centred" % path)
    for y in range(size):
        for x in range(size):
            c = icon.at(x, y)
            if x0 <= x < x1 and y0 <= y < y1:
                want = ship.at((x - x0) // k, (y - y0) // k)
                check(c == want, "%s: pixel %d,%d is %s, the sprite's is %s" % (path, x, y, c, want))
            else:
                check(c[3] == 0, "%s: pixel %d,%d outside the ship is not transparent" % (path, x, y))


def check_staged(root, source, ship):
    got = tree(root)
    check(got == EXPECTED, "installed files differ:\n  extra: %s\n  missing: %s"
          % (sorted(got - EXPECTED), sorted(EXPECTED - got)))
    exe = os.path.join(root, LIBDIR, "brevandor")
    check(os.access(exe, os.X_OK) and not os.path.islink(exe), "%s is not an executable file" % exe)
    link = os.path.join(root, "bin", "brevandor")
    check(os.path.islink(link) and os.readlink(link) == "../" + LIBDIR + "/brevandor",
          "bin/brevandor is not the relative link ../%s/brevandor" % LIBDIR)
    for name, src in (("tiles.png", "games/brevandor/data/tiles.png"), ("font.png", "src/data/font.png")):
        check(filecmp.cmp(os.path.join(root, LIBDIR, "data", name), os.path.join(source, src), shallow=False),
              "data/%s differs from %s" % (name, src))
    check_desktop_entry(os.path.join(root, "share/applications/brevandor.desktop"))
    for n in ICON_SIZES:
        check_icon(os.path.join(root, "share/icons/hicolor/%dx%d/apps/brevandor.png" % (n, n)), n, ship)


def hiding_command(dirs):
    """A command prefix that runs a program with `dirs` hidden under empty
    file systems, or None where no private mount namespace is allowed."""
    script = "".join('mount -t tmpfs brevandor-hidden "%s" || exit 97; ' % d for d in dirs)
    script += 'exec "$@"'
    for unshare in (["unshare", "--mount"], ["unshare", "--mount", "--map-root-user"]):
        cmd = unshare + ["sh", "-c", script, "sh"]
        try:
            if subprocess.run(cmd + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return cmd
        except OSError:
            return None
    return None


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def game_uses(source, text):
    folder = os.path.join(source, "games", "brevandor")
    for name in os.listdir(folder):
        if name.endswith((".cpp", ".h")):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                if text in f.read():
                    return True
    return False


def play(args, prefix, work, sheet, font):
    log_path = os.path.join(work, "game.log")
    # The whole source tree (the build-time data directories are in it) and
    # the build tree, unless the copy itself lives in one of them.
    def within(path, folder):
        return path == folder or path.startswith(folder + os.sep)

    trees = [os.path.realpath(args.source), os.path.realpath(args.build)]
    hidden = []
    for d in sorted(trees, key=len):
        if not within(os.path.realpath(work), d) and not any(within(d, h) for h in hidden):
            hidden.append(d)
    wrapper = hiding_command(hidden) if hidden else None
    if wrapper is None or not all(any(within(t, h) for h in hidden) for t in trees):
        print("NOTE: the game may still read from the source or build tree")
    wrapper = wrapper or []
    command = os.path.join(prefix, "bin", "brevandor")
    with open(log_path, "w") as log:
        game = subprocess.Popen(wrapper + [command], stdout=subprocess.DEVNULL, stderr=log, cwd=work)
    try:
        window = None
        deadline = time.time() + 20
        while time.time() < deadline and game.poll() is None:
            out = subprocess.run(["xdotool", "search", "--name", "^Brevandor$"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True).stdout.split()
            if out:
                window = out[0]
                break
            time.sleep(0.05)
        check(window is not None, "the installed game opened no window:\n" + open(log_path).read())
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "--window", window, "320", "240")

        time.sleep(1.5)
        title_png = os.path.join(work, "title.png")
        run([args.xshot, "Brevandor", title_png])
        title = Picture.load(title_png)
        check((title.width, title.height) == (640, 480), "the window is %dx%d" % (title.width, title.height))
        if game_uses(args.source, "a game by Tembrowicks"):
            for line in ("BREVANDOR", "a game by Tembrowicks"):
                check(find_text(title, font, line), "the title screen does not show %r in the font" % line)
        else:
            print("NOTE: the game has no title screen yet; its text is not looked for")

        xdotool("keydown", "space")
        time.sleep(0.15)
        xdotool("keyup", "space")
        time.sleep(1.0)
        play_png = os.path.join(work, "play.png")
        run([args.xshot, "Brevandor", play_png])
        if game_uses(args.source, "data/tiles.png"):
            check(find_sprite(Picture.load(play_png), ship_sprite(sheet)), "a started game does not show the ship")
        else:
            print("NOTE: the game does not load its sprite sheet yet; the ship is not looked for")

        run([args.xclose, "Brevandor"])
        try:
            status = game.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within 20 s of the window's close")
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()

    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    lines = log.splitlines()
    check(status == 0, "the game ended with status %d:\n%s" % (status, log))
    own = os.path.realpath(os.path.join(prefix, LIBDIR)) + "/"
    check("DEBUG: data dir 2/2: \u201c%s\u201d" % own in lines, "the data directories are not its own folder:\n%s" % log)
    check(not any("data dir 3/" in l for l in lines), "build-time data directories in an installed game:\n%s" % log)
    failed = [l for l in lines if "could not load" in l or "error loading" in l or "assertion at" in l]
    check(not failed, "the installed game failed to load data:\n" + "\n".join(failed))
    scripts = [l for l in lines if l.startswith("DEBUG: loading Lua file ")]
    foreign = [l for l in scripts if not l[len("DEBUG: loading Lua file "):].startswith(own)]
    check(not foreign, "the installed game ran a script from outside its folder:\n" + "\n".join(foreign))
    check(any(l.endswith("frames required to quit") for l in lines), "the game did not wind down:\n" + log)


def install_test(args):
    sheet = Picture.load(os.path.join(args.source, "games/brevandor/data/tiles.png"))
    font = Picture.load(os.path.join(args.source, "src/data/font.png"))
    ship = ship_sprite(sheet)
    work = tempfile.mkdtemp(prefix="brevandor-install-")
    try:
        stage = os.path.join(work, "stage")
        env = dict(os.environ, DESTDIR=stage)
        run([args.cmake, "--install", args.build, "--prefix", "/usr"], env=env)
        staged = os.path.join(stage, "usr")
        check_staged(staged, args.source, ship)

        # Somewhere else entirely: nothing may point back into the stage.
        prefix = os.path.join(work, "elsewhere", "games")
        shutil.copytree(staged, prefix, symlinks=True)

        run([args.cmake, "-DCMAKE_INSTALL_PREFIX=/usr", "-P",
             os.path.join(args.build, "packaging", "uninstall.cmake")], env=env)
        if os.path.exists(stage):
            left = [os.path.relpath(os.path.join(b, n), stage) for b, ds, fs in os.walk(stage) for n in ds + fs]
            raise Failure("uninstalling left %s" % (sorted(left) or "the empty staging folder"))

        play(args, prefix, work, sheet, font)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# --------------------------------------------------------------- self-test

def self_test():
    """The screen checks find what they look for on made-up frames and
    nothing on frames that only look alike."""
    root = os.path.dirname(os.path.dirname(HERE))
    font = Picture.load(os.path.join(root, "src/data/font.png"))
    sheet = Picture.load(os.path.join(root, "games/brevandor/data/tiles.png"))
    ship = ship_sprite(sheet)

    def frame(draw):
        pixels = bytearray(640 * 480 * 4)
        for i in range(3, len(pixels), 4):
            pixels[i] = 255
        # Stars: single bright pixels everywhere.
        for i in range(0, 640 * 480, 997):
            pixels[i * 4:i * 4 + 3] = b"\xff\xff\xff"
        draw(pixels)
        return Picture(640, 480, bytes(pixels))

    def text_at(ox, oy, text, scale, colour=b"\xff\xff\xff"):
        def draw(pixels):
            for y, row in enumerate(glyph_mask(font, text, scale)):
                for x, on in enumerate(row):
                    if on:
                        o = ((oy + y) * 640 + ox + x) * 4
                        pixels[o:o + 3] = colour
        return draw

    def sprite_at(ox, oy, scale, picture):
        def draw(pixels):
            for y in range(picture.height * scale):
                for x in range(picture.width * scale):
                    c = picture.at(x // scale, y // scale)
                    if c[3]:
                        o = ((oy + y) * 640 + ox + x) * 4
                        pixels[o:o + 3] = bytes(c[:3])
        return draw

    cases = [
        ("title text at 2x", find_text(frame(text_at(248, 170, "BREVANDOR", 2)), font, "BREVANDOR"), (248, 170, 2)),
        ("title text in grey at 1x", find_text(frame(text_at(10, 20, "BREVANDOR", 1, b"\xc0\xc0\xc0")), font, "BREVANDOR"),
         (10, 20, 1)),
        ("another word", find_text(frame(text_at(248, 170, "BREVANDAR", 2)), font, "BREVANDOR"), None),
        ("a black frame", find_text(frame(lambda p: None), font, "BREVANDOR"), None),
        ("the ship", find_sprite(frame(sprite_at(301, 400, 2, ship)), ship), (301, 400)),
        ("another tile", find_sprite(frame(sprite_at(301, 400, 2, sheet.crop(40, 0, 60, 20))), ship), None),
        ("the whole sheet at 1x", find_sprite(frame(sprite_at(0, 0, 1, sheet)), ship), None),
    ]
    def near(got, want):
        # Sampling blocks at their centres leaves the sprite a pixel of play.
        if got is None or want is None:
            return got == want
        return all(abs(a - b) <= 1 for a, b in zip(got, want)) and got[2:] == want[2:]

    bad = ["%s: found %s, expected %s" % (name, got, want) for name, got, want in cases if not near(got, want)]
    if bad:
        raise Failure("\n".join(bad))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--self-test", action="store_true")
    for name in ("cmake", "build", "source", "xshot", "xclose"):
        parser.add_argument("--" + name)
    args = parser.parse_args()
    try:
        if args.self_test:
            self_test()
        else:
            missing = [n for n in ("cmake", "build", "source", "xshot", "xclose") if not getattr(args, n)]
            if missing:
                parser.error("missing: " + ", ".join("--" + n for n in missing))
            install_test(args)
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
