"""The data, analysis and clipboard pages (sort, transpose, what-if,
frequency, matrices, regression, parse, clear, paste special), for
definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

They end, as the range pages do, in a command action whose entries name
the dialog command and the controls it reads in order. A page of a command
that keeps its ranges (sort, what-if, regression, parse) runs a command as
it opens that shows the ranges of its last use. The analysis pages are
bound, so that the macro commands that open them fill them from their
arguments.
"""

from definitions import EDIT, FOCUSABLE, PAGE_RECORD, PRESSED, RETURN_OK, STATIC, Page
from pages import (CHECK_BUTTON, CHECK_BOX, CHECK_VALUE, CHOICE_BINDING, PAGE_OPENED, RANGE_EDIT, RANGE_PROPS,
                   STATE_PROPS, TEXT_BINDING, TRIGGER_RETURN, NO_MNEMONIC, SEND_MESSAGE, SEND_TO_TARGET, buttons, command_action,
                   field, finish, radio_group)
from pages_file import CHOSEN
from pages_format import on_open

# Dialog commands of these pages; sort and parse keep their numbers.
SORT, PARSE = 1774, 1620
SORT_SHOW, SORT_RESET, TRANSPOSE, WHAT_IF, WHAT_IF_SHOW, FREQUENCY = 1930, 1931, 1932, 1933, 1934, 1935
MATRIX, REGRESSION, REGRESSION_SHOW, PARSE_SHOW, CLEAR, PASTE_SPECIAL = 1936, 1937, 1938, 1939, 1940, 1941


def choices(names, first_id):
    return [(n, CHECK_BUTTON, first_id + i, 1) for i, n in enumerate(names)]


# The sort key list (class slot 75) and what the page's logic sends it:
# an operation (show the current key in the fields, store the fields into
# it unless the list has the focus, append the new-key line, insert the
# fields as a key before it, delete it) and the query whether the new-key
# line is current (with the select flag: make it current).
KEY_LIST = 75
KEY_OPERATION, KEY_QUERY = 2160, 2161
SHOW, STORE, APPEND, INSERT, DELETE = 1, 2, 3, 4, 5
SET_TEXT, LB_SETCURSEL = 12, 1031

# The parse page's format line, sample lines and scroll bar (class slots
# 58, 59 and 60); the format line loads the samples again on SAMPLES_LOAD,
# sent when the input column's text has changed (TEXT_CHANGED).
PARSE_LINE, PARSE_SAMPLES, SCROLL_VALUE = 58, 59, 60
SAMPLES_LOAD, TEXT_CHANGED = 2106, 0x8008
# The list's behaviour: the worksheet's keys, its items in the Windows set.
WORKSHEET_KEYS = 0x0102
# Actions: send a message to a control (the answer goes into the page's
# result register), and go on by the result register's value.
SEND, SWITCH = 57, 62
SEND_TO_TARGET, TEXT_IN_DEFINITION = 24, 0x1000
# Bindings: the sort keys as a list (group 0, kind 3) from the list kind
# of the sort keys; the order buttons as a radio choice of the state
# property that says a new key ascends.
SORT_KEYS_KEY = (0x8004, 1293)
NEW_KEY_ASCENDS = (0x6000, 777)


def send(p, target, message, w2=0, text=None):
    """A send action to `target`; its next word (18) is patched by chain."""
    fields = [(2, PAGE_RECORD), (4, p.controls[target]), (6, SEND_TO_TARGET), (8, message), (10, w2)]
    at = p.add_object(SEND, 20, fields)
    if text is not None:
        p.w(at + 6, SEND_TO_TARGET | TEXT_IN_DEFINITION)
        p.w(at + 14, p.add_text(text))
    return at


def chain(p, steps, then):
    """Send actions run one after the other, then `then`."""
    for step, following in zip(steps, steps[1:] + [then]):
        p.w(step + 18, following)
    return steps[0] if steps else then


def when_new_line(p, yes, no):
    """Asks the key list whether its new-key line is current and goes on
    at `yes` when it is, else at `no`."""
    switch = p.add_object(SWITCH, 12, [(2, PAGE_RECORD), (4, no), (6, 1), (8, 1), (10, yes)])
    return chain(p, [send(p, "keys", KEY_QUERY)], switch)


def sort_page():
    """Sorter (638): the data range and the list of every key, each a range
    ascending or descending. Choosing a key in the list shows it in the
    fields below; Legg til stores what the fields say into the chosen key
    (on the new-key line: a new key), Sett inn puts it in as a key before
    the chosen one, Slett deletes the chosen key. OK sorts by every key of
    the list, the fields stored first; Nullstill forgets the range and the
    keys."""
    controls = (field("data", 100, RANGE_EDIT)
                + [("keys label", STATIC, 105, 0), ("keys", KEY_LIST, 110, 1),
                   ("number label", STATIC, 112, 0), ("number", EDIT, 113, 0)]
                + [("key label", STATIC, 111, 0), ("key", RANGE_EDIT, 102, FOCUSABLE)] + choices(["up", "down"], 103)
                + buttons(("add", 106), ("insert", 107), ("delete", 109), ("reset", 108)))
    p = Page(638, controls)
    radio_group(p, ["up", "down"], "up")
    keys = p.controls["keys"]
    p.w(keys + 46, WORKSHEET_KEYS)
    p.w(keys + 52, p.add_words([p.controls[n] for n in ("number", "key", "up", "down")] + [0, 0]))
    finish(p, ["data", "key", "up", "down", "keys", "add", "insert", "delete", "ok", "reset", "cancel"],
           [("reset", [(SORT_RESET, [])]), ("cancel", None)],
           [("d", "data"), ("a", "keys"), ("o", "key"), ("i", "up"), ("f", "down"), ("l", "add"),
            ("t", "insert"), ("e", "delete"), ("n", "reset")])
    # OK: the fields stored into the chosen key first (on the new-key line
    # that makes a new key, and a new-key line follows it), then the sort.
    sort = command_action(p, [(SORT, ["data", "keys"])], p.end_chain(RETURN_OK))
    stored = chain(p, [send(p, "keys", KEY_OPERATION, STORE)], sort)
    added = chain(p, [send(p, "keys", KEY_OPERATION, STORE), send(p, "keys", KEY_OPERATION, APPEND)], sort)
    p.triggers("ok", [(PRESSED, when_new_line(p, added, stored))])
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])

    def show_chosen():
        # The chosen key in the fields; the new-key line leaves the range
        # empty for the user to type.
        cleared = chain(p, [send(p, "key", SET_TEXT, text="")], back)
        return chain(p, [send(p, "keys", KEY_OPERATION, SHOW)], when_new_line(p, cleared, back))

    def to_new_line():
        return chain(p, [send(p, "keys", KEY_QUERY, 1)], show_chosen())

    p.triggers("keys", [(CHOSEN, show_chosen())])
    added = chain(p, [send(p, "keys", KEY_OPERATION, STORE), send(p, "keys", KEY_OPERATION, APPEND)],
                  to_new_line())
    p.triggers("add", [(PRESSED, when_new_line(p, added, chain(p, [send(p, "keys", KEY_OPERATION, STORE)], back)))])
    p.triggers("insert", [(PRESSED, chain(p, [send(p, "keys", KEY_OPERATION, INSERT)], back))])
    deleted = chain(p, [send(p, "keys", KEY_OPERATION, DELETE)], to_new_line())
    p.triggers("delete", [(PRESSED, when_new_line(p, back, deleted))])
    # As the page opens the kept data range is shown (else the selection,
    # selected for the user to type over); the list, filled from
    # the kept keys, gets its new-key line, and the first key is chosen.
    first = chain(p, [send(p, "keys", KEY_OPERATION, APPEND), send(p, "keys", LB_SETCURSEL, 0)], show_chosen())
    p.triggers("data", [(PAGE_OPENED, command_action(p, [(SORT_SHOW, ["data"])], first))])
    p.bind([("keys", 0, 0x03) + SORT_KEYS_KEY,
            ("up", 0x81, 0x01) + NEW_KEY_ASCENDS, ("down", 0x80, 0x01) + NEW_KEY_ASCENDS])
    return p


TRANSPOSE_MODES = ["rows columns", "columns sheets", "rows sheets"]


def transpose_page():
    """Transponer (640): a block copied to another place with its rows made
    columns (or its columns or rows made sheets)."""
    p = Page(640, field("from", 100, RANGE_EDIT) + field("to", 102, RANGE_EDIT) + choices(TRANSPOSE_MODES, 110)
             + buttons())
    radio_group(p, TRANSPOSE_MODES, "rows columns")
    return finish(p, ["from", "to"] + TRANSPOSE_MODES + ["ok", "cancel"],
                  [("ok", [(TRANSPOSE, ["from", "to"] + TRANSPOSE_MODES)]), ("cancel", None)],
                  [("f", "from"), ("t", "to"), ("r", "rows columns"), ("k", "columns sheets"),
                   ("a", "rows sheets")])


# The analysis pages' bindings: a paused macro's arguments fill their
# fields and choices (which argument answers a field depends on the command
# that opened the page); opened by the user, the page shows what it kept.
WHAT_IF_TABLE, WHAT_IF_FORMULA, WHAT_IF_INPUT = 483, 484, 485
FIRST_RANGE, SECOND_RANGE, OUTPUT_RANGE = 488, 489, 490
MATRIX_INVERT, WHAT_IF_KIND = 796, 797
# The regression's constant: computed (0) or zero (1), the file's choice or
# the macro's fourth argument.
REGRESSION_ZERO = 770


def range_bindings(fields):
    return [(name, 0, TEXT_BINDING, RANGE_PROPS, prop) for name, prop in fields]


def choice_bindings(names, prop):
    return [(name, 0x80 | i, CHOICE_BINDING, STATE_PROPS, prop) for i, name in enumerate(names)]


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
             + [c for i, f in enumerate(WHAT_IF_FIELDS) for c in field(f, 100 + 2 * i, RANGE_EDIT)]
             + [c for i, f in enumerate(LABELLED_FIELDS) for c in field(f, 120 + 2 * i, RANGE_EDIT)] + buttons())
    radio_group(p, WHAT_IF_KINDS, "one")
    read = WHAT_IF_KINDS + WHAT_IF_FIELDS + LABELLED_FIELDS
    finish(p, WHAT_IF_FIELDS + LABELLED_FIELDS + WHAT_IF_KINDS + ["ok", "cancel"],
           [("ok", [(WHAT_IF, read)]), ("cancel", None)],
           [("e", "one"), ("o", "two"), ("r", "three"), ("k", "labelled"), ("t", "table"), ("f", "formula"),
            ("i", "input1"), ("n", "input2"), ("d", "input3"), ("v", "down"), ("b", "across"), ("a", "sheet"),
            ("c", "cells")])
    p.bind(choice_bindings(WHAT_IF_KINDS, WHAT_IF_KIND)
           + range_bindings([("table", WHAT_IF_TABLE), ("formula", WHAT_IF_FORMULA)]
                            + [("input%d" % (i + 1), WHAT_IF_INPUT + i) for i in range(3)]))
    return on_open(p, "table", WHAT_IF_SHOW, read)


def frequency_page():
    """Fordeling (645): the values of a range counted into the bins of a
    column; the counts go right of the bins."""
    p = Page(645, field("values", 100, RANGE_EDIT) + field("bins", 102, RANGE_EDIT) + buttons())
    finish(p, ["values", "bins", "ok", "cancel"], [("ok", [(FREQUENCY, ["values", "bins"])]), ("cancel", None)],
           [("v", "values"), ("k", "bins")])
    p.bind(range_bindings([("values", FIRST_RANGE), ("bins", SECOND_RANGE)]))
    return p


def matrix_page():
    """Matrise (646): the product of two ranges, or the inverse of one,
    written at the output range."""
    ops = ["multiply", "invert"]
    p = Page(646, choices(ops, 110) + field("first", 100, RANGE_EDIT) + field("second", 102, RANGE_EDIT)
             + field("output", 104, RANGE_EDIT) + buttons())
    radio_group(p, ops, "multiply")
    finish(p, ["first", "second", "output"] + ops + ["ok", "cancel"],
           [("ok", [(MATRIX, ops + ["first", "second", "output"])]), ("cancel", None)],
           [("m", "multiply"), ("i", "invert"), ("f", "first"), ("a", "second"), ("u", "output")])
    p.bind(choice_bindings(ops, MATRIX_INVERT)
           + range_bindings([("first", FIRST_RANGE), ("second", SECOND_RANGE), ("output", OUTPUT_RANGE)]))
    return p


REGRESSION_FIELDS = ["x", "y", "output", "zero"]


def regression_page():
    """Regresjon (647): the X and Y ranges fitted by least squares, the
    results written at the output range; the constant computed or zero."""
    p = Page(647, field("x", 100, RANGE_EDIT) + field("y", 102, RANGE_EDIT) + field("output", 104, RANGE_EDIT)
             + [("zero", CHECK_BOX, 110, 1)] + buttons())
    finish(p, REGRESSION_FIELDS + ["ok", "cancel"], [("ok", [(REGRESSION, REGRESSION_FIELDS)]), ("cancel", None)],
           [("x", "x"), ("y", "y"), ("u", "output"), ("k", "zero")])
    p.bind(range_bindings([("x", FIRST_RANGE), ("y", SECOND_RANGE), ("output", OUTPUT_RANGE)])
           + [("zero", CHECK_VALUE, CHOICE_BINDING, STATE_PROPS, REGRESSION_ZERO | 4 << 12)])
    return on_open(p, "x", REGRESSION_SHOW, REGRESSION_FIELDS)


def parse_page():
    """Analyser syntaks (639): the labels of the input column split into
    fields by their format lines, written at the output range; a format
    line made from the first label first when asked."""
    p = Page(639, field("input", 100, RANGE_EDIT) + field("output", 102, RANGE_EDIT)
             + [("make format", CHECK_BOX, 110, 1)] + field("format", 108, PARSE_LINE)
             + [("samples", PARSE_SAMPLES, 111, 0), ("scroll", SCROLL_VALUE, 112, 0)] + buttons())
    finish(p, ["input", "output", "make format", "format", "ok", "cancel"],
           [("ok", [(PARSE, ["input", "output", "make format"])]), ("cancel", None)],
           [("i", "input"), ("u", "output"), ("f", "make format"), ("o", "format")])
    # The format line names the input column (link word 0), and loads its
    # samples again whenever the input column changes.
    p.w(p.controls["format"] + 52, p.add_words([p.controls["input"]]))
    p.w(p.controls["format"] + 6, NO_MNEMONIC)
    p.bind(range_bindings([("input", FIRST_RANGE), ("output", SECOND_RANGE)]))
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    load = p.add_object(SEND_MESSAGE, 20, [(2, PAGE_RECORD), (4, p.controls["format"]), (6, SEND_TO_TARGET),
                                           (8, SAMPLES_LOAD), (18, back)])
    p.triggers("input", [(PAGE_OPENED, command_action(p, [(PARSE_SHOW, ["input", "output"])], back)),
                         (TEXT_CHANGED, load)])
    return p


CLEAR_PARTS = ["contents", "formats", "all"]


def clear_page():
    """Fjern (545): the contents, the formats or both of the range (the
    selection when left empty)."""
    p = Page(545, field("range", 100, RANGE_EDIT) + choices(CLEAR_PARTS, 110) + buttons())
    radio_group(p, CLEAR_PARTS, "contents")
    return finish(p, ["range"] + CLEAR_PARTS + ["ok", "cancel"],
                  [("ok", [(CLEAR, ["range"] + CLEAR_PARTS)]), ("cancel", None)],
                  [("o", "range"), ("i", "contents"), ("f", "formats"), ("a", "all")])


PASTE_PARTS = ["all", "contents", "formats", "values"]


def paste_special_page():
    """Lim inn utvalg (550): what of the clipboard goes to the range (the
    selection when left empty): all, contents, formats or formulas' values."""
    p = Page(550, field("range", 100, RANGE_EDIT) + choices(PASTE_PARTS, 110) + buttons())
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
