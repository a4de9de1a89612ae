#!/usr/bin/env python3
"""Where the bright sprites of a screenshot of the game are, for the
headless session to steer by.

  spritex.py SHOT.ppm KIND Y0 Y1 [KIND Y0 Y1 ...]
      for each band of rows Y0 to Y1 (excluded), the mean x in pixels of its
      pixels of that KIND, or "-" without any; one line, separated by blanks

KIND "bright": some channel above 160, as a sprite is and a star (dimmed
to 60 %) is not. KIND "green": green above 160, as the reload's ring and
glow are and the magenta enemies are not. KIND "white": every channel
above 240, as text is. Reads the binary PPM that
`xshot NAME OUT.ppm` writes.
"""
import sys


def main(argv):
    bands = list(zip(argv[2::3], argv[3::3], argv[4::3]))
    kinds = ('bright', 'green', 'white')
    if len(argv) < 5 or (len(argv) - 2) % 3 or not all(
            k in kinds and y0.isdigit() and y1.isdigit() for k, y0, y1 in bands):
        print('usage: spritex.py SHOT.ppm KIND Y0 Y1 [KIND Y0 Y1 ...]  (KIND: bright, green or white; '
              'Y0, Y1: rows, whole numbers from 0)', file=sys.stderr)
        return 2
    with open(argv[1], 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b'P6' or fields[3] != b'255':
        print('spritex: %s is not an 8-bit binary PPM' % argv[1], file=sys.stderr)
        return 1
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    said = []
    for kind, y0, y1 in bands:
        test = {'bright': lambda r, g, b: max(r, g, b) > 160,
                'green': lambda r, g, b: g > 160,
                'white': lambda r, g, b: min(r, g, b) > 240}[kind]
        total = count = 0
        for y in range(max(0, int(y0)), min(height, int(y1))):
            row = pixels[y * width * 3:(y + 1) * width * 3]
            for x in range(width):
                r, g, b = row[x * 3:x * 3 + 3]
                if test(r, g, b):
                    total += x
                    count += 1
        said.append('%d' % (total // count) if count > 8 else '-')
    print(' '.join(said))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
