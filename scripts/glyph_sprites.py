#!/usr/bin/env python3
"""Draws the 169 glyph sprites and writes them as a C++ source.

    glyph_sprites.py NAMES.inc OUTPUT.cpp

NAMES.inc is the sprite name list (host/input/glyph_sprite_names.inc); each
name is drawn from simple shapes and the built-in 3x5 pixel font below: key
caps with their legends, face buttons as discs, D-pad crosses with the pressed
arm lit, sticks, shoulder buttons, triggers and system buttons, each family in
colours of its own. Every picture is 32x32 pixels of 0xRRGGBBAA words, top row
first; a pixel with alpha 0 is not drawn. Only integer arithmetic is used, so
the output is the same on every machine.
"""

import re
import sys

SIZE = 32

# The pixel font: three columns by five rows per character.
FONT = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "J": ["001", "001", "001", "101", "010"],
    "K": ["101", "101", "110", "101", "101"], "L": ["100", "100", "100", "100", "111"],
    "M": ["101", "111", "111", "101", "101"], "N": ["110", "101", "101", "101", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "Q": ["010", "101", "101", "110", "011"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "W": ["101", "101", "111", "111", "101"], "X": ["101", "101", "010", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"], "Z": ["111", "001", "010", "100", "111"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "110", "001", "110"],
    "6": ["011", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "110"],
    "~": ["000", "000", "011", "110", "000"], "-": ["000", "000", "111", "000", "000"],
    "=": ["000", "111", "000", "111", "000"], "[": ["110", "100", "100", "100", "110"],
    "]": ["011", "001", "001", "001", "011"], "\\": ["100", "100", "010", "001", "001"],
    ";": ["000", "010", "000", "010", "100"], "'": ["010", "010", "000", "000", "000"],
    ",": ["000", "000", "000", "010", "100"], ".": ["000", "000", "000", "000", "010"],
    "/": ["001", "001", "010", "100", "100"], "*": ["000", "101", "010", "101", "000"],
    "+": ["000", "010", "111", "010", "000"],
}

TRANSPARENT = 0x00000000
OUTLINE = 0x1A1A1AFF
WHITE = 0xF4F4F4FF
DARK = 0x1A1A1AFF

# Per family: body colour, a lighter part (stick caps, lit D-pad arm), legend colour.
FAMILIES = {
    "xbox": (0x303030FF, 0x5DC21EFF, WHITE),
    "playstation": (0x1E2A4AFF, 0x7A8CC0FF, WHITE),
    "switch": (0x3C3C3CFF, 0xE60012FF, WHITE),
    "generic": (0x5A5A5AFF, 0xB4B4B4FF, WHITE),
}
FACE_COLOURS = {
    "xbox_a": 0x3CB043FF, "xbox_b": 0xD83A2EFF, "xbox_x": 0x2E6FD8FF, "xbox_y": 0xF2C12EFF,
    "playstation_cross": 0x7CB2E8FF, "playstation_circle": 0xE8606AFF,
    "playstation_square": 0xD88ACCFF, "playstation_triangle": 0x3FC4A8FF,
}

KEY_FACE = 0xE4E4E4FF
KEY_SIDE = 0xA4A4A4FF
NUMPAD_FACE = 0xC8D2E0FF
NUMPAD_SIDE = 0x8A96A8FF
KEY_LEGENDS = {
    "space": "SPACE", "enter": "ENTER", "esc": "ESC", "tab": "TAB", "caps": "CAPS", "backspace": "BKSP",
    "shift": "SHIFT", "ctrl": "CTRL", "alt": "ALT", "altgr": "ALTGR", "cmd": "CMD", "fn": "FN",
    "tilde": "~", "minus": "-", "equals": "=", "lbracket": "[", "rbracket": "]", "backslash": "\\",
    "semicolon": ";", "apostrophe": "'", "comma": ",", "period": ".", "slash": "/",
    "insert": "INS", "delete": "DEL", "home": "HOME", "end": "END", "numlock": "NUMLK", "pageup": "PGUP",
    "pagedown": "PGDN", "printscreen": "PRTSC", "scrolllock": "SCRLK", "pause": "PAUSE", "blank": "",
    "numdecimal": ".", "numdivide": "/", "nummultiply": "*", "numminus": "-", "numplus": "+",
    "numenter": "ENTER",
}


class Canvas:
    def __init__(self):
        self.pixels = [TRANSPARENT] * (SIZE * SIZE)

    def plot(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y * SIZE + x] = colour

    def fill(self, inside, colour):
        """Sets every pixel whose centre (2x + 1, 2y + 1 in half pixels) is inside."""
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(2 * x + 1, 2 * y + 1):
                    self.plot(x, y, colour)

    def disc(self, cx, cy, r, colour):
        """A disc around (cx, cy) of radius r, all in whole pixels."""
        self.fill(lambda px, py: (px - 2 * cx) ** 2 + (py - 2 * cy) ** 2 <= 4 * r * r, colour)

    def rect(self, x0, y0, x1, y1, colour, radius=0):
        """The pixels x0..x1-1, y0..y1-1 with corners rounded by radius."""
        def inside(px, py):
            if not (2 * x0 <= px < 2 * x1 and 2 * y0 <= py < 2 * y1):
                return False
            if radius == 0:
                return True
            cx = min(max(px, 2 * (x0 + radius)), 2 * (x1 - radius))
            cy = min(max(py, 2 * (y0 + radius)), 2 * (y1 - radius))
            return (px - cx) ** 2 + (py - cy) ** 2 <= 4 * radius * radius
        self.fill(inside, colour)

    def triangle(self, a, b, c, colour):
        """A filled triangle with corners in whole pixels."""
        points = [(2 * x, 2 * y) for x, y in (a, b, c)]

        def edge(p, q, px, py):
            return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])

        def inside(px, py):
            e = [edge(points[0], points[1], px, py), edge(points[1], points[2], px, py),
                 edge(points[2], points[0], px, py)]
            return all(v >= 0 for v in e) or all(v <= 0 for v in e)
        self.fill(inside, colour)

    def text(self, legend, cx, cy, colour, scale=None):
        """The legend centred on (cx, cy), as large as its length allows."""
        if not legend:
            return
        if scale is None:
            scale = 3 if len(legend) == 1 else 2 if len(legend) <= 3 else 1
        width = (4 * len(legend) - 1) * scale
        left = cx - width // 2
        top = cy - (5 * scale) // 2
        for i, char in enumerate(legend):
            rows = FONT[char]
            for row, bits in enumerate(rows):
                for column, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.plot(left + (4 * i + column) * scale + dx, top + row * scale + dy, colour)


def arrow(canvas, direction, cx, cy, half, colour):
    """A solid arrow head pointing in the direction, centred on (cx, cy)."""
    if direction == "up":
        canvas.triangle((cx - half, cy + half // 2), (cx + half, cy + half // 2), (cx, cy - half), colour)
    elif direction == "down":
        canvas.triangle((cx - half, cy - half // 2), (cx + half, cy - half // 2), (cx, cy + half), colour)
    elif direction == "left":
        canvas.triangle((cx + half // 2, cy - half), (cx + half // 2, cy + half), (cx - half, cy), colour)
    else:
        canvas.triangle((cx - half // 2, cy - half), (cx - half // 2, cy + half), (cx + half, cy), colour)


def button_disc(canvas, fill):
    canvas.disc(16, 16, 15, OUTLINE)
    canvas.disc(16, 16, 13, fill)


def face_button(canvas, family, name, legend):
    body, _, text_colour = FAMILIES[family]
    if family == "xbox":
        button_disc(canvas, FACE_COLOURS[name])
        canvas.text(legend, 16, 16, DARK)
    elif family == "playstation":
        button_disc(canvas, body)
        symbol = FACE_COLOURS[name]
        if legend == "cross":
            canvas.fill(lambda px, py: abs(px - py) <= 3 and abs(px - 32) <= 16 and abs(py - 32) <= 16, symbol)
            canvas.fill(lambda px, py: abs(px + py - 64) <= 3 and abs(px - 32) <= 16 and abs(py - 32) <= 16, symbol)
        elif legend == "circle":
            canvas.disc(16, 16, 8, symbol)
            canvas.disc(16, 16, 5, body)
        elif legend == "square":
            canvas.rect(9, 9, 23, 23, symbol)
            canvas.rect(12, 12, 20, 20, body)
        else:
            canvas.triangle((16, 7), (25, 23), (7, 23), symbol)
            canvas.triangle((16, 12), (21, 20), (11, 20), body)
    else:
        button_disc(canvas, body)
        canvas.text(legend, 16, 16, text_colour)


def dpad(canvas, family, direction):
    body, lit, _ = FAMILIES[family]
    canvas.rect(10, 1, 22, 31, OUTLINE, 2)
    canvas.rect(1, 10, 31, 22, OUTLINE, 2)
    canvas.rect(11, 2, 21, 30, body, 1)
    canvas.rect(2, 11, 30, 21, body, 1)
    arms = {"up": (11, 2, 21, 12), "down": (11, 20, 21, 30), "left": (2, 11, 12, 21), "right": (20, 11, 30, 21)}
    x0, y0, x1, y1 = arms[direction]
    canvas.rect(x0, y0, x1, y1, lit, 1)
    arrow(canvas, direction, (x0 + x1) // 2, (y0 + y1) // 2, 4, DARK)


def stick(canvas, family, legend, clicked):
    body, lit, text_colour = FAMILIES[family]
    button_disc(canvas, body)
    if clicked:
        canvas.disc(16, 16, 11, lit)
        canvas.disc(16, 16, 9, body)
    else:
        canvas.disc(16, 16, 10, lit)
        text_colour = DARK
    canvas.text(legend, 16, 16, text_colour, scale=2)


def shoulder(canvas, family, legend):
    body, _, text_colour = FAMILIES[family]
    canvas.rect(1, 7, 31, 25, OUTLINE, 5)
    canvas.rect(2, 8, 30, 24, body, 4)
    canvas.text(legend, 16, 16, text_colour)


def trigger(canvas, family, legend):
    body, _, text_colour = FAMILIES[family]
    canvas.rect(4, 1, 28, 31, OUTLINE, 7)
    canvas.rect(5, 2, 27, 30, body, 6)
    canvas.rect(5, 24, 27, 30, OUTLINE)
    canvas.rect(6, 24, 26, 29, body)
    canvas.text(legend, 16, 14, text_colour)


def small_button(canvas, family, accent=False):
    body, lit, _ = FAMILIES[family]
    canvas.disc(16, 16, 13, OUTLINE)
    canvas.disc(16, 16, 11, lit if accent else body)


def system_button(canvas, family, kind):
    body, lit, text_colour = FAMILIES[family]
    if kind == "menu" or kind == "options":
        small_button(canvas, family)
        for y in (10, 15, 20):
            canvas.rect(10, y, 22, y + 2, text_colour)
    elif kind == "view":
        small_button(canvas, family)
        canvas.rect(9, 9, 19, 19, text_colour)
        canvas.rect(11, 11, 17, 17, body)
        canvas.rect(13, 13, 23, 23, text_colour)
        canvas.rect(15, 15, 21, 21, body)
    elif kind == "share":
        small_button(canvas, family)
        arrow(canvas, "up", 16, 13, 5, text_colour)
        canvas.rect(15, 14, 17, 22, text_colour)
        canvas.rect(10, 22, 22, 24, text_colour)
    elif kind == "touchpad":
        canvas.rect(1, 6, 31, 26, OUTLINE, 3)
        canvas.rect(2, 7, 30, 25, body, 2)
        canvas.rect(2, 7, 30, 9, lit)
    elif kind == "minus":
        small_button(canvas, family)
        canvas.rect(9, 15, 23, 18, text_colour)
    elif kind == "plus":
        small_button(canvas, family)
        canvas.rect(9, 15, 23, 18, text_colour)
        canvas.rect(15, 9, 18, 23, text_colour)
    elif kind == "capture":
        canvas.rect(4, 4, 28, 28, OUTLINE, 3)
        canvas.rect(5, 5, 27, 27, body, 2)
        canvas.disc(16, 16, 6, text_colour)
    elif kind == "home":
        small_button(canvas, family, accent=family == "xbox")
        roof = DARK if family == "xbox" else text_colour
        canvas.triangle((16, 7), (24, 15), (8, 15), roof)
        canvas.rect(10, 15, 22, 24, roof)
        canvas.rect(14, 18, 18, 24, lit if family == "xbox" else body)
    elif kind == "start" or kind == "select":
        canvas.rect(1, 9, 31, 23, OUTLINE, 6)
        canvas.rect(2, 10, 30, 22, body, 5)
        canvas.text(kind.upper(), 16, 16, text_colour, scale=1)
    else:
        raise ValueError(kind)


def key_cap(canvas, legend, numpad=False):
    face, side = (NUMPAD_FACE, NUMPAD_SIDE) if numpad else (KEY_FACE, KEY_SIDE)
    canvas.rect(0, 1, 32, 31, OUTLINE, 4)
    canvas.rect(1, 2, 31, 30, side, 3)
    canvas.rect(2, 3, 30, 26, face, 2)
    if legend in ("up", "down", "left", "right"):
        arrow(canvas, legend, 16, 14, 7, DARK)
    else:
        canvas.text(legend, 16, 14, DARK)


def draw(name):
    canvas = Canvas()
    family, _, part = name.partition("_")
    if family == "key":
        if part.startswith("num") and part != "numlock":
            key_cap(canvas, KEY_LEGENDS.get(part, part[3:].upper()), numpad=True)
        elif part in KEY_LEGENDS:
            key_cap(canvas, KEY_LEGENDS[part])
        elif part in ("up", "down", "left", "right"):
            key_cap(canvas, part)
        else:
            key_cap(canvas, part.upper())
    elif family not in FAMILIES:
        raise ValueError("no family for sprite " + name)
    elif part in ("a", "b", "x", "y", "1", "2", "3", "4", "cross", "circle", "square", "triangle"):
        face_button(canvas, family, name, part if family == "playstation" else part.upper())
    elif part.startswith("dpad_"):
        dpad(canvas, family, part[len("dpad_"):])
    elif part in ("l_stick", "r_stick"):
        stick(canvas, family, part[0].upper(), clicked=False)
    elif part in ("l3", "r3"):
        stick(canvas, family, part.upper(), clicked=True)
    elif part in ("l_click", "r_click"):
        stick(canvas, family, part[0].upper() + "C", clicked=True)
    elif part in ("lb", "rb", "l1", "r1", "l", "r"):
        shoulder(canvas, family, part.upper())
    elif part in ("lt", "rt", "l2", "r2", "zl", "zr"):
        trigger(canvas, family, part.upper())
    else:
        system_button(canvas, family, part)
    return canvas.pixels


def read_names(path):
    with open(path, encoding="utf-8") as source:
        text = "\n".join(line for line in source.read().splitlines() if not line.lstrip().startswith("//"))
    return re.findall(r'"([a-z0-9_]+)"', text)


def write_source(path, names):
    lines = [
        "// Generated by scripts/glyph_sprites.py from host/input/glyph_sprite_names.inc; do not edit.",
        '#include "host/input/glyph_sprite_images.h"',
        "",
        "namespace qv {",
        "",
        "const uint32_t glyph_sprite_images[kGlyphSpriteCount][kGlyphSpritePixels] = {",
    ]
    for name in names:
        pixels = draw(name)
        if all(p & 0xFF == 0 for p in pixels):
            raise ValueError("sprite " + name + " draws nothing")
        lines.append("    // " + name)
        lines.append("    {")
        for row in range(SIZE):
            words = ",".join("0x%08X" % p for p in pixels[row * SIZE:(row + 1) * SIZE])
            lines.append("        " + words + ",")
        lines.append("    },")
    lines += ["};", "", "}  // namespace qv", ""]
    with open(path, "w", encoding="utf-8") as output:
        output.write("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: glyph_sprites.py NAMES.inc OUTPUT.cpp")
    names = read_names(sys.argv[1])
    if len(names) != len(set(names)):
        sys.exit("glyph_sprites.py: a sprite name appears twice")
    try:
        write_source(sys.argv[2], names)
    except ValueError as error:
        sys.exit("glyph_sprites.py: %s" % error)


if __name__ == "__main__":
    main()
