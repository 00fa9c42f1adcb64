"""The format, view and macro pages, for definitions.py to write (the edit
and range pages stand in pages.py).

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

The style pages end, as the range pages do, in a command action whose
entries name the dialog command and the controls it reads in order. A page
whose controls show the program's state (a list of names, the current
font) runs a command as it opens that fills them, then stands where it was.
"""

from definitions import STATIC, LIST, PAGE_RECORD, Page
from pages import (CHECK_BUTTON, CHECK_BOX, INFO_PROPS, PAGE_OPENED, RANGE_EDIT, RANGE_PROPS, SELECTION_PROP,
                   TEXT_BINDING, TRIGGER_RETURN, buttons, command_action, field, finish, radio_group)

# Dialog commands of these pages beside the numbered ones.
FORMAT_APPLY, FORMAT_RESET = 1731, 1732
# Numerisk format's own opening: the lists filled and the cell pointer's
# format family chosen in the list.
NUMBER_FORMAT_SHOW = 1957
FORMAT_LIST_FILL, FONT_APPLY, FONT_SHOW, ALIGN_APPLY, BORDERS_APPLY = 1815, 1816, 1817, 1818, 1819
TITLES_FREEZE, WINDOW_SPLIT, MACRO_RUN, NAMES_FILL = 1822, 1823, 1824, 1825
STYLE_DEFINE, STYLE_APPLY, STYLES_FILL, SHEET_DEFAULTS, FILL_APPLY = 1826, 1827, 1828, 1829, 1830
# Skjul and Sideskift: each action does its work only when its choice
# button (the first control it reads) is set.
COLUMNS_HIDE, SHEETS_HIDE, COLUMNS_SHOW, SHEETS_SHOW = 1861, 1862, 1970, 1971
ROW_BREAK, COLUMN_BREAK = 1864, 1865
# The default font of Standardvalg, and our own command that shows it.
DEFAULT_FONT, DEFAULT_FONT_SHOW = 1791, 1953
# What a zero shows as, and the sheet's currency, each run as option lines.
ZERO_DISPLAY, CURRENCY_SHEET = 1765, 1810
# The sheet's zero display as the field shows it.
ZERO_TEXT_PROP = 1


def on_open(p, control, command, names):
    """As the page opens `command` fills the listed controls; then the page
    goes back to where it stood."""
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    p.triggers(control, [(PAGE_OPENED, command_action(p, [(command, names)], back))])
    return p


def number_format_page():
    """Numerisk format (585): a format family from the list, the country
    whose currency a currency format shows, its decimals, negative numbers
    in parentheses, for the range (the selection when left empty);
    Nullstill puts the range back to the sheet's format."""
    p = Page(585, [("formats label", STATIC, 100, 0), ("formats", LIST, 101, 1), ("currencies label", STATIC, 107, 0),
                   ("currencies", LIST, 108, 1)] + field("decimals", 102)
             + field("range", 104, RANGE_EDIT) + [("parens", CHECK_BOX, 110, 1)] + buttons(("reset", 106)))
    finish(p, ["formats", "currencies", "decimals", "parens", "range", "ok", "reset", "cancel"],
           [("ok", [(FORMAT_APPLY, ["formats", "decimals", "parens", "range", "currencies"])]),
            ("reset", [(FORMAT_RESET, ["range"])]),
            ("cancel", None)],
           [("f", "formats"), ("v", "currencies"), ("d", "decimals"), ("p", "parens"), ("o", "range"),
            ("n", "reset")])
    p.bind([("range", 0, TEXT_BINDING, RANGE_PROPS, SELECTION_PROP)])
    return on_open(p, "formats", NUMBER_FORMAT_SHOW, ["formats", "decimals", "currencies"])


FONT_FIELDS = ["face", "size", "bold", "italic", "underline"]


def font_page():
    """Skrift og attributter (586): typeface, point size, bold, italic and
    underline of the range; it opens showing the cell pointer's font."""
    p = Page(586, field("face", 100) + field("size", 102) + field("range", 104, RANGE_EDIT)
             + [(n, CHECK_BOX, 110 + i, 1) for i, n in enumerate(FONT_FIELDS[2:])] + buttons())
    finish(p, FONT_FIELDS + ["range", "ok", "cancel"],
           [("ok", [(FONT_APPLY, FONT_FIELDS + ["range"])]), ("cancel", None)],
           [("s", "face"), ("t", "size"), ("f", "bold"), ("k", "italic"), ("u", "underline"), ("o", "range")])
    return on_open(p, "face", FONT_SHOW, FONT_FIELDS)


HORIZONTAL = ["general", "left", "right", "centre", "justify"]
VERTICAL = ["top", "middle", "bottom"]


def alignment_page():
    """Justering (591): horizontal and vertical alignment and wrapped text
    of the range."""
    p = Page(591, field("range", 100, RANGE_EDIT) + [("horizontal label", STATIC, 102, 0), ("vertical label", STATIC, 103, 0)]
             + [(n, CHECK_BUTTON, 110 + i, 1) for i, n in enumerate(HORIZONTAL + VERTICAL)]
             + [("wrap", CHECK_BOX, 118, 1)] + buttons())
    radio_group(p, HORIZONTAL, "general")
    radio_group(p, VERTICAL, "bottom")
    return finish(p, ["range"] + HORIZONTAL + VERTICAL + ["wrap", "ok", "cancel"],
                  [("ok", [(ALIGN_APPLY, HORIZONTAL + VERTICAL + ["wrap", "range"])]), ("cancel", None)],
                  [("g", "general"), ("v", "left"), ("h", "right"), ("m", "centre"), ("j", "justify"),
                   ("t", "top"), ("d", "middle"), ("u", "bottom"), ("r", "wrap"), ("o", "range")])


EDGES = ["outline", "grid", "left", "right", "top", "bottom", "none"]


def borders_page():
    """Linjer og farger (587): lines around the range, around every cell of
    it, or on one side of every cell; Ingen takes the lines away first."""
    p = Page(587, field("range", 100, RANGE_EDIT) + [(n, CHECK_BOX, 110 + i, 1) for i, n in enumerate(EDGES)]
             + buttons())
    return finish(p, ["range"] + EDGES + ["ok", "cancel"],
                  [("ok", [(BORDERS_APPLY, EDGES[:6] + ["range", "none"])]), ("cancel", None)],
                  [("m", "outline"), ("a", "grid"), ("v", "left"), ("h", "right"), ("t", "top"), ("b", "bottom"),
                   ("i", "none"), ("o", "range")])


FILL_FIELDS = ["background", "pattern", "pattern colour"]


def fill_page():
    """Fyll og mønster (589): the background colour, the pattern and its
    colour of the range; a field left empty keeps the cells' own."""
    p = Page(589, [c for i, f in enumerate(FILL_FIELDS) for c in field(f, 100 + 2 * i)]
             + field("range", 106, RANGE_EDIT) + buttons())
    return finish(p, FILL_FIELDS + ["range", "ok", "cancel"],
                  [("ok", [(FILL_APPLY, FILL_FIELDS + ["range"])]), ("cancel", None)],
                  [("b", "background"), ("m", "pattern"), ("f", "pattern colour"), ("o", "range")])


def hide_page():
    """Skjul (598): the columns or the sheets of the range (the selection
    when left empty) hidden (OK), or shown again (Vis)."""
    kinds = ["columns", "sheets"]
    p = Page(598, field("range", 100, RANGE_EDIT) + [(n, CHECK_BUTTON, 110 + i, 1) for i, n in enumerate(kinds)]
             + buttons(("show", 102)))
    radio_group(p, kinds, "columns")
    return finish(p, ["range"] + kinds + ["ok", "show", "cancel"],
                  [("ok", [(COLUMNS_HIDE, ["columns", "range"]), (SHEETS_HIDE, ["sheets", "range"])]),
                   ("show", [(COLUMNS_SHOW, ["columns", "range"]), (SHEETS_SHOW, ["sheets", "range"])]),
                   ("cancel", None)],
                  [("o", "range"), ("k", "columns"), ("a", "sheets"), ("v", "show")])


def break_page():
    """Sideskift (599): a page break above the cell pointer's row, on the
    current sheet or on every sheet of the file, or between columns."""
    kinds = ["row", "column"]
    p = Page(599, [(n, CHECK_BUTTON, 110 + i, 1) for i, n in enumerate(kinds)] + [("all", CHECK_BOX, 112, 1)]
             + buttons())
    radio_group(p, kinds, "row")
    return finish(p, kinds + ["all", "ok", "cancel"],
                  [("ok", [(ROW_BREAK, ["row", "all"]), (COLUMN_BREAK, ["column", "all"])]), ("cancel", None)],
                  [("r", "row"), ("k", "column"), ("a", "all")])


def choice_page(ident, choices, chosen, command, letters, extra=()):
    """A page of one choice among radio buttons (ids from 110) and check
    boxes after them, whose OK runs the command over them all."""
    names = choices + list(extra)
    p = Page(ident, [(n, CHECK_BUTTON, 110 + i, 1) for i, n in enumerate(choices)]
             + [(n, CHECK_BOX, 110 + len(choices) + i, 1) for i, n in enumerate(extra)] + buttons())
    radio_group(p, choices, chosen)
    return finish(p, names + ["ok", "cancel"], [("ok", [(command, names)]), ("cancel", None)], letters)


def titles_page():
    """Frys titler (580): the rows above, the columns left of, or both, of
    the cell pointer stay on the screen."""
    return choice_page(580, ["rows", "columns", "both"], "both", TITLES_FREEZE,
                       [("r", "rows"), ("k", "columns"), ("b", "both")])


def split_page():
    """Del (582): the window split at the cell pointer, one pane above the
    other, side by side, or three sheets in perspective, scrolling together
    or each on its own."""
    return choice_page(582, ["above", "side", "perspective"], "above", WINDOW_SPLIT,
                       [("v", "above"), ("s", "side"), ("p", "perspective"), ("y", "linked")], ["linked"])


def named_style_page():
    """Navngitt stil (594): a style made from the cell pointer's cell under
    a name (Definer), or the style named or picked from the list of the
    file's styles put on the range (Bruk)."""
    p = Page(594, field("name", 100) + field("description", 102) + [("styles label", STATIC, 104, 0),
                                                                      ("styles", LIST, 105, 1)]
             + field("range", 106, RANGE_EDIT) + buttons(("define", 108)))
    finish(p, ["name", "description", "styles", "range", "ok", "define", "cancel"],
           [("ok", [(STYLE_APPLY, ["name", "styles", "range"])]),
            ("define", [(STYLE_DEFINE, ["name", "description"])]),
            ("cancel", None)],
           [("n", "name"), ("b", "description"), ("s", "styles"), ("o", "range"), ("d", "define")])
    return on_open(p, "name", STYLES_FILL, ["styles"])


def defaults_page():
    """Standardvalg (600): the format and the column width the sheet's
    cells have unless they are given their own, the program's default
    font (its face and point size), what a zero shows as, and the sheet's
    currency."""
    p = Page(600, [("formats label", STATIC, 100, 0), ("formats", LIST, 101, 1)] + field("decimals", 102)
             + field("width", 104) + field("font", 106) + field("size", 108) + field("zero", 110)
             + [("currencies label", STATIC, 112, 0), ("currencies", LIST, 113, 1)] + buttons())
    finish(p, ["formats", "decimals", "width", "font", "size", "zero", "currencies", "ok", "cancel"],
           [("ok", [(SHEET_DEFAULTS, ["formats", "decimals", "width"]), (DEFAULT_FONT, ["font", "size"]),
                    (ZERO_DISPLAY, ["zero"]), (CURRENCY_SHEET, ["currencies"])]),
            ("cancel", None)],
           [("f", "formats"), ("d", "decimals"), ("b", "width"), ("s", "font"), ("t", "size"), ("n", "zero"),
            ("v", "currencies")])
    p.bind([("zero", 0, TEXT_BINDING, INFO_PROPS, ZERO_TEXT_PROP)])
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    shown = command_action(p, [(FORMAT_LIST_FILL, ["formats", "decimals", "currencies"]),
                               (DEFAULT_FONT_SHOW, ["font", "size"])], back)
    p.triggers("formats", [(PAGE_OPENED, shown)])
    return p


def macro_page():
    """Utfør makro (627): the macro named in the field, or picked from the
    list of the file's range names."""
    p = Page(627, field("name", 100) + [("names label", STATIC, 102, 0), ("names", LIST, 103, 1)] + buttons())
    finish(p, ["name", "names", "ok", "cancel"], [("ok", [(MACRO_RUN, ["name", "names"])]), ("cancel", None)],
           [("m", "name"), ("o", "names")])
    return on_open(p, "name", NAMES_FILL, ["names"])


PAGES = [
    (number_format_page, "Numerisk format"),
    (font_page, "Skrift og attributter"),
    (alignment_page, "Justering"),
    (borders_page, "Linjer og farger"),
    (fill_page, "Fyll og mønster"),
    (hide_page, "Skjul"),
    (break_page, "Sideskift"),
    (titles_page, "Frys titler"),
    (split_page, "Del"),
    (macro_page, "Utfør makro"),
    (named_style_page, "Navngitt stil"),
    (defaults_page, "Standardvalg"),
]

PAGE_COMMANDS = {ident: ident for ident in (585, 586, 591, 587, 589, 598, 599, 580, 582, 627, 594, 600)}


def pages():
    return [(make(), what) for make, what in PAGES]
