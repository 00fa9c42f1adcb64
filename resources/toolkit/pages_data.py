"""The data, analysis and clipboard pages (sort, transpose, what-if,
frequency, matrices, regression, parse, clear, paste special), for
definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

They end, as the range pages do, in a command action whose entries name
the dialog command and the controls it reads in order. A page of a command
that keeps its ranges (sort, what-if, regression, parse) runs a command as
it opens that shows the ranges of its last use.
"""

from definitions import NAME_EDIT, Page
from pages import CHECK_BUTTON, CHECK_BOX, buttons, field, finish, radio_group
from pages_format import on_open

# Dialog commands of these pages; sort and parse keep their numbers.
SORT, PARSE = 1774, 1620
SORT_SHOW, SORT_RESET, TRANSPOSE, WHAT_IF, WHAT_IF_SHOW, FREQUENCY = 1930, 1931, 1932, 1933, 1934, 1935
MATRIX, REGRESSION, REGRESSION_SHOW, PARSE_SHOW, CLEAR, PASTE_SPECIAL = 1936, 1937, 1938, 1939, 1940, 1941


def choices(names, first_id):
    return [(n, CHECK_BUTTON, first_id + i, 1) for i, n in enumerate(names)]


KEYS = 3


def sort_page():
    """Sorter (638): the data range and up to three key columns, each
    ascending or descending; Nullstill forgets the range and the keys."""
    controls = field("data", 100, NAME_EDIT)
    keyed = []
    for k in range(KEYS):
        controls += field(f"key{k}", 102 + 2 * k, NAME_EDIT) + choices([f"up{k}", f"down{k}"], 110 + 2 * k)
        keyed += [f"key{k}", f"up{k}", f"down{k}"]
    p = Page(638, controls + buttons(("reset", 108)))
    for k in range(KEYS):
        radio_group(p, [f"up{k}", f"down{k}"], f"up{k}")
    read = ["data"] + [n for k in range(KEYS) for n in (f"key{k}", f"down{k}")]
    finish(p, ["data"] + keyed + ["ok", "reset", "cancel"],
           [("ok", [(SORT, read)]), ("reset", [(SORT_RESET, [])]), ("cancel", None)],
           [("d", "data"), ("f", "key0"), ("a", "key1"), ("t", "key2"), ("n", "reset")])
    return on_open(p, "data", SORT_SHOW, ["data"] + keyed)


TRANSPOSE_MODES = ["rows columns", "columns sheets", "rows sheets"]


def transpose_page():
    """Transponer (640): a block copied to another place with its rows made
    columns (or its columns or rows made sheets)."""
    p = Page(640, field("from", 100, NAME_EDIT) + field("to", 102, NAME_EDIT) + choices(TRANSPOSE_MODES, 110)
             + buttons())
    radio_group(p, TRANSPOSE_MODES, "rows columns")
    return finish(p, ["from", "to"] + TRANSPOSE_MODES + ["ok", "cancel"],
                  [("ok", [(TRANSPOSE, ["from", "to"] + TRANSPOSE_MODES)]), ("cancel", None)],
                  [("f", "from"), ("t", "to"), ("r", "rows columns"), ("k", "columns sheets"),
                   ("a", "rows sheets")])


WHAT_IF_KINDS = ["one", "two", "three", "labelled"]
WHAT_IF_FIELDS = ["table", "formula", "input1", "input2", "input3"]
LABELLED_FIELDS = ["down", "across", "sheet", "cells"]


def what_if_page():
    """Hva om-tabell (642): a table filled for one, two or three input
    cells (with three the formula stands in a cell of its own), or the
    labelled table: its rows, columns and sheets matched by their labels to
    the formulas of the formula range and to the variables of the down,
    across and sheet ranges, whose input cells are listed in their order."""
    p = Page(642, choices(WHAT_IF_KINDS, 110)
             + [c for i, f in enumerate(WHAT_IF_FIELDS) for c in field(f, 100 + 2 * i, NAME_EDIT)]
             + [c for i, f in enumerate(LABELLED_FIELDS) for c in field(f, 120 + 2 * i, NAME_EDIT)] + buttons())
    radio_group(p, WHAT_IF_KINDS, "one")
    read = WHAT_IF_KINDS + WHAT_IF_FIELDS + LABELLED_FIELDS
    finish(p, WHAT_IF_FIELDS + LABELLED_FIELDS + WHAT_IF_KINDS + ["ok", "cancel"],
           [("ok", [(WHAT_IF, read)]), ("cancel", None)],
           [("e", "one"), ("o", "two"), ("r", "three"), ("k", "labelled"), ("t", "table"), ("f", "formula"),
            ("i", "input1"), ("n", "input2"), ("d", "input3"), ("v", "down"), ("b", "across"), ("a", "sheet"),
            ("c", "cells")])
    return on_open(p, "table", WHAT_IF_SHOW, read)


def frequency_page():
    """Fordeling (645): the values of a range counted into the bins of a
    column; the counts go right of the bins."""
    p = Page(645, field("values", 100, NAME_EDIT) + field("bins", 102, NAME_EDIT) + buttons())
    return finish(p, ["values", "bins", "ok", "cancel"],
                  [("ok", [(FREQUENCY, ["values", "bins"])]), ("cancel", None)],
                  [("v", "values"), ("k", "bins")])


def matrix_page():
    """Matrise (646): the product of two ranges, or the inverse of one,
    written at the output range."""
    ops = ["multiply", "invert"]
    p = Page(646, choices(ops, 110) + field("first", 100, NAME_EDIT) + field("second", 102, NAME_EDIT)
             + field("output", 104, NAME_EDIT) + buttons())
    radio_group(p, ops, "multiply")
    return finish(p, ["first", "second", "output"] + ops + ["ok", "cancel"],
                  [("ok", [(MATRIX, ops + ["first", "second", "output"])]), ("cancel", None)],
                  [("m", "multiply"), ("i", "invert"), ("f", "first"), ("a", "second"), ("u", "output")])


REGRESSION_FIELDS = ["x", "y", "output", "zero"]


def regression_page():
    """Regresjon (647): the X and Y ranges fitted by least squares, the
    results written at the output range; the constant computed or zero."""
    p = Page(647, field("x", 100, NAME_EDIT) + field("y", 102, NAME_EDIT) + field("output", 104, NAME_EDIT)
             + [("zero", CHECK_BOX, 110, 1)] + buttons())
    finish(p, REGRESSION_FIELDS + ["ok", "cancel"], [("ok", [(REGRESSION, REGRESSION_FIELDS)]), ("cancel", None)],
           [("x", "x"), ("y", "y"), ("u", "output"), ("k", "zero")])
    return on_open(p, "x", REGRESSION_SHOW, REGRESSION_FIELDS)


def parse_page():
    """Analyser syntaks (639): the labels of the input column split into
    fields by their format lines, written at the output range; a format
    line made from the first label first when asked."""
    p = Page(639, field("input", 100, NAME_EDIT) + field("output", 102, NAME_EDIT)
             + [("make format", CHECK_BOX, 110, 1)] + buttons())
    finish(p, ["input", "output", "make format", "ok", "cancel"],
           [("ok", [(PARSE, ["input", "output", "make format"])]), ("cancel", None)],
           [("i", "input"), ("u", "output"), ("f", "make format")])
    return on_open(p, "input", PARSE_SHOW, ["input", "output"])


CLEAR_PARTS = ["contents", "formats", "all"]


def clear_page():
    """Fjern (545): the contents, the formats or both of the range (the
    selection when left empty)."""
    p = Page(545, field("range", 100, NAME_EDIT) + choices(CLEAR_PARTS, 110) + buttons())
    radio_group(p, CLEAR_PARTS, "contents")
    return finish(p, ["range"] + CLEAR_PARTS + ["ok", "cancel"],
                  [("ok", [(CLEAR, ["range"] + CLEAR_PARTS)]), ("cancel", None)],
                  [("o", "range"), ("i", "contents"), ("f", "formats"), ("a", "all")])


PASTE_PARTS = ["all", "contents", "formats", "values"]


def paste_special_page():
    """Lim inn utvalg (550): what of the clipboard goes to the range (the
    selection when left empty): all, contents, formats or formulas' values."""
    p = Page(550, field("range", 100, NAME_EDIT) + choices(PASTE_PARTS, 110) + buttons())
    radio_group(p, PASTE_PARTS, "all")
    return finish(p, ["range"] + PASTE_PARTS + ["ok", "cancel"],
                  [("ok", [(PASTE_SPECIAL, ["range"] + PASTE_PARTS)]), ("cancel", None)],
                  [("m", "range"), ("a", "all"), ("i", "contents"), ("f", "formats"), ("v", "values")])


PAGES = [
    (sort_page, "Sorter"),
    (transpose_page, "Transponer"),
    (what_if_page, "Hva om-tabell"),
    (frequency_page, "Fordeling"),
    (matrix_page, "Matrise"),
    (regression_page, "Regresjon"),
    (parse_page, "Analyser syntaks"),
    (clear_page, "Fjern"),
    (paste_special_page, "Lim inn utvalg"),
]

PAGE_COMMANDS = {ident: ident for ident in (638, 640, 642, 645, 646, 647, 639, 545, 550)}
# The three paste special items of the Rediger menu (one shows at a time)
# open the one page.
PAGE_COMMANDS.update({551: 550, 552: 550})


def pages():
    return [(make(), what) for make, what in PAGES]
