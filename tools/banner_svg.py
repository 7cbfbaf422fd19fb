#!/usr/bin/env python3
"""Draws kavrolin's output as an SVG picture of the terminal that shows it.

Reads what kavrolin printed (standard input, or the file INPUT) and writes an
SVG (standard output, or the file OUTPUT): a terminal with a dark background,
and on it a monospace grid of cells as the terminal fills them. The first row
is the prompt with the command "kavrolin"; the output starts on the row after
it, every line feed starting a new row, each character in the colour of its
escape sequence; and the next prompt, with the cursor, follows on the row the
output leaves the cursor on. A full block (U+2588) fills its cell with a
rectangle, a space is left out, and any other character is drawn as text.
The padding is the same on all four sides of the rows' visible characters.

    python3 tools/banner_svg.py [INPUT [OUTPUT]]

The input must be exactly what kavrolin prints: every character, line feeds
included, as ESC[38;2;R;G;Bm, the character in UTF-8, ESC[0m. Anything else
is an error (exit status 1, a message on standard error), so that a change in
the program's output cannot pass unnoticed as a changed picture.

The same input always gives the same bytes: the README shows docs/banner.svg,
made from the sample txt/banner.txt, and a test makes it again and compares.
"""

import re
import sys

CELL_WIDTH = 9  # pixels; a monospace font of 15 pixels is about 9 wide
CELL_HEIGHT = 18
FONT_SIZE = 15
BASELINE = 14  # from the top of a cell
PADDING = 18
BACKGROUND = "#1e1e2e"
FOREGROUND = "#cdd6f4"  # the terminal's own colour: prompt, command, cursor
PROMPT = "$ "
COMMAND = "kavrolin"
FULL_BLOCK = "\u2588"
CURSOR = "cursor"  # the character of the cell the cursor is drawn in

# One coloured character: the colour, then the character's UTF-8 bytes (one
# to four; the decoding below checks them), then the reset.
CELL = re.compile(
    rb"\x1b\[38;2;([0-9]{1,3});([0-9]{1,3});([0-9]{1,3})m"
    rb"([\x00-\x7f]|[\xc0-\xf7][\x80-\xbf]{1,3})"
    rb"\x1b\[0m"
)


class InputError(Exception):
    pass


def parse(data):
    """Returns the rows of the output as a terminal shows them, each a list
    of (character, "#rrggbb"); the last is the row that the output leaves
    the cursor on, empty after a final line feed."""
    rows = [[]]
    position = 0
    while position < len(data):
        match = CELL.match(data, position)
        if match is None:
            raise InputError(
                "byte %d: no coloured character (ESC[38;2;R;G;Bm, a "
                "character, ESC[0m) starts here" % position
            )
        channels = [int(match.group(i)) for i in (1, 2, 3)]
        if any(c > 255 for c in channels):
            raise InputError("byte %d: a colour channel over 255" % position)
        try:
            char = match.group(4).decode("utf-8")
        except UnicodeDecodeError:
            raise InputError("byte %d: the character is no UTF-8" % position)
        if len(char) != 1:
            raise InputError("byte %d: more than one character" % position)
        if char == "\n":
            rows.append([])
        else:
            rows[-1].append((char, "#%02x%02x%02x" % tuple(channels)))
        position = match.end()
    return rows


def terminal(rows):
    """Returns the rows of the terminal: the prompt and the command, the
    output, and the next prompt with the cursor after the output's last
    character."""
    plain = [(char, FOREGROUND) for char in PROMPT]
    first = plain + [(char, FOREGROUND) for char in COMMAND]
    last = rows[-1] + plain + [(CURSOR, FOREGROUND)]
    return [first] + rows[:-1] + [last]


def escape(char):
    return {"&": "&amp;", "<": "&lt;", ">": "&gt;"}.get(char, char)


def render(rows):
    """Returns the SVG text of the terminal's rows."""
    # The grid is as wide as the longest row up to its last visible
    # character: blanks at the ends of rows would widen the padding on the
    # right.
    columns = max((visible_length(row) for row in rows), default=0)
    width = 2 * PADDING + columns * CELL_WIDTH
    height = 2 * PADDING + len(rows) * CELL_HEIGHT
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
        'viewBox="0 0 %d %d" role="img" aria-label="kavrolin run in a '
        'terminal, and the banner it prints">' % (width, height, width, height),
        '<rect width="%d" height="%d" rx="6" fill="%s"/>'
        % (width, height, BACKGROUND),
    ]
    # The blocks first, with crisp edges, so that no seam shows between two
    # blocks side by side; then a text element per row.
    blocks = []
    texts = []
    for y, row in enumerate(rows):
        top = PADDING + y * CELL_HEIGHT
        glyphs = []
        for x, (char, colour) in enumerate(row):
            left = PADDING + x * CELL_WIDTH
            if char in (FULL_BLOCK, CURSOR):
                blocks.append(
                    '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                    % (left, top, CELL_WIDTH, CELL_HEIGHT, colour)
                )
            elif not char.isspace():
                glyphs.append(
                    '<tspan x="%d" fill="%s">%s</tspan>'
                    % (left, colour, escape(char))
                )
        if glyphs:
            texts.append(
                '<text y="%d" font-family="DejaVu Sans Mono, Menlo, Consolas, '
                'monospace" font-size="%d">%s</text>'
                % (top + BASELINE, FONT_SIZE, "".join(glyphs))
            )
    if blocks:
        out.append('<g shape-rendering="crispEdges">')
        out.extend(blocks)
        out.append("</g>")
    out.extend(texts)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def visible_length(row):
    """Returns the number of cells of a row up to its last visible one."""
    end = len(row)
    while end > 0 and row[end - 1][0].isspace():
        end -= 1
    return end


def main(argv):
    if len(argv) > 3:
        sys.stderr.write("usage: banner_svg.py [INPUT [OUTPUT]]\n")
        return 2
    if len(argv) > 1:
        with open(argv[1], "rb") as f:
            data = f.read()
    else:
        data = sys.stdin.buffer.read()
    try:
        svg = render(terminal(parse(data)))
    except InputError as e:
        sys.stderr.write("banner_svg.py: %s\n" % e)
        return 1
    if len(argv) > 2:
        with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
            f.write(svg)
    else:
        sys.stdout.buffer.write(svg.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
