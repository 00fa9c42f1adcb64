"""The chart series pages (ranges, legend, data labels, colour values), for
definitions.py to write, with their dialog templates.

Each page lists the current chart's series and shows the chosen series'
values in its fields. Its logic runs the page's series command with a step
number, given as the last word of the command's control list: the step
says what the command does (show the chosen series, store a field, check
a range, make the macro lines). Choosing another series stores and checks
what was typed for the one before; when the check fails the list goes back
to that series and the page stays. OK checks the last range typed (its
entries pass the OK button before the step), then records and runs the
lines of what changed.
"""

from definitions import Page, FOCUSABLE, STATIC, PUSH_BUTTON, LIST, PAGE_RECORD, PRESSED, RETURN_OK, EDIT
from pages import (CHECK_BOX, CHECK_BUTTON, RANGE_EDIT, HIDDEN, PAGE_COMMAND, PAGE_OPENED, TRIGGER_RETURN,
                   SWITCH, buttons, finish, radio_group)
from pages_data import chain, send
from pages_file import CHOSEN

COMBO = 17
# A check box toggled (the event a list's new choice fires too), a radio
# button set.
TOGGLED, SET = 1, 4
# A field that has just lost the focus; the behaviour bit that makes it fire.
FOCUS_LOST = 3
BEHAVIOUR_HIGH, TELLS_FOCUS = 49, 0x01
COLOURS, LABELS, LEGEND, RANGES = 1723, 1724, 1725, 1726
LB_SETCURSEL = 1031
# The series lists (list kinds 8-11) and the fixed choices (12 and 14),
# read as lists of the property layer.
LIST_BINDING, COMBO_BINDING = 0x03, 0x05
SERIES_COLOURS, SERIES_LEGENDS, SERIES_LABELS, SERIES_RANGES = (0x8008, 1297), (0x8009, 1299), (0x800A, 1298), (
    0x800B, 1300)
PLACEMENTS, MIXED_TYPES = (0x800C, 1301), (0x800E, 1303)


def steps(p, entries, then):
    """A command action over (command, [control names], step) entries."""
    table = []
    for command, names, step in entries:
        words = [p.controls[n] for n in names] + [step]
        table += [command, len(words) << 8, 0, p.add_words(words), 0, 0]
    return p.add_object(PAGE_COMMAND, 10, [(2, PAGE_RECORD), (4, len(entries)), (6, p.add_words(table)), (8, then)])


def unless(p, answer, stay, then):
    """Goes back to the page (stay) when the last command answered `answer`,
    else on to `then`."""
    return p.add_object(SWITCH, 12, [(2, PAGE_RECORD), (4, then), (6, 1), (8, answer), (10, stay)])


def back(p):
    return p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])


def opened(p, command, names, stay):
    """As the page opens the first series is chosen and shown."""
    return chain(p, [send(p, "series", LB_SETCURSEL, 0)], steps(p, [(command, names, 1)], stay))


def template(ident, caption, height, controls, comment):
    lines = [f"\n// {comment}", f"{ident} DIALOG 40, 30, 236, {height}",
             "STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU", f'CAPTION "{caption}"',
             'CLASS "ZADirivar"', 'FONT 8, "Helv"', "BEGIN"]
    lines += ["    " + c for c in controls]
    lines += ['    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, '
              '178, 18, 50, 14',
              '    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, '
              '178, 36, 50, 14', "END"]
    return "\n".join(lines)


LABEL = '"Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE'
FIELD = '"Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE'
SERIES_BOX = '"Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE'
CHOICE = '"Ridirero", CBS_DROPDOWNLIST | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE'
CHECK = '"Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE'
RADIO = '"Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE'


def series_controls():
    return [("series label", STATIC, 100, 0), ("series", LIST, 101, FOCUSABLE)]


def series_template():
    return [f'CONTROL "&Serier:", 100, {LABEL}, 8, 8, 160, 8', f'CONTROL "", 101, {SERIES_BOX}, 8, 18, 160, 66']


def colour_values_page():
    """Fargeverdier (659): each series' colour value range and pattern value
    range."""
    p = Page(659, series_controls() + [("colour label", STATIC, 102, 0), ("colour", RANGE_EDIT, 103, FOCUSABLE),
                                       ("pattern label", STATIC, 104, 0), ("pattern", RANGE_EDIT, 105, FOCUSABLE)]
             + buttons())
    finish(p, ["series", "colour", "pattern", "ok", "cancel"], [("cancel", None)],
           [("s", "series"), ("f", "colour"), ("m", "pattern")])
    named = ["colour", "pattern", "series"]
    stay = back(p)
    p.triggers("series", [(PAGE_OPENED, opened(p, COLOURS, named, stay)),
                          (CHOSEN, steps(p, [(COLOURS, named, s) for s in (2, 3, 4, 5, 1)], stay))])
    accept = named + ["ok"]
    lines = steps(p, [(COLOURS, named, 6)], p.end_chain(RETURN_OK))
    patterns = steps(p, [(COLOURS, named, 4), (COLOURS, accept, 5)], unless(p, 34, stay, lines))
    colours = steps(p, [(COLOURS, named, 2), (COLOURS, accept, 3)], unless(p, 34, stay, patterns))
    p.triggers("ok", [(PRESSED, colours)])
    p.bind([("series", 0, LIST_BINDING) + SERIES_COLOURS])
    return p


def data_labels_page():
    """Dataetiketter (653): each series' data-label range and where its
    labels stand; the last item sets every series at once."""
    p = Page(653, series_controls() + [("range label", STATIC, 102, 0), ("range", RANGE_EDIT, 103, FOCUSABLE),
                                       ("placement label", STATIC, 104, 0), ("placement", COMBO, 105, FOCUSABLE)]
             + buttons())
    finish(p, ["series", "range", "placement", "ok", "cancel"], [("cancel", None)],
           [("s", "series"), ("o", "range"), ("p", "placement")])
    named = ["range", "placement", "series", "placement label"]
    stay = back(p)
    p.triggers("series", [(PAGE_OPENED, opened(p, LABELS, named, stay)),
                          (CHOSEN, steps(p, [(LABELS, named, s) for s in (2, 3, 1)], stay))])
    p.triggers("placement", [(CHOSEN, steps(p, [(LABELS, named, 4)], stay))])
    lines = steps(p, [(LABELS, named, 5)], p.end_chain(RETURN_OK))
    p.triggers("ok", [(PRESSED, steps(p, [(LABELS, named, 2), (LABELS, named + ["ok"], 3)],
                                       unless(p, 31, stay, lines)))])
    p.bind([("series", 0, LIST_BINDING) + SERIES_LABELS, ("placement", 0, COMBO_BINDING) + PLACEMENTS])
    return p


PLACES = ["right", "below", "unchanged"]


def legend_page():
    """Tegnforklaring (652): each series' legend, typed or taken from a cell
    ("Celle"), and where the legend stands; the last item takes the legends
    of every series from the cells of one range."""
    p = Page(652, series_controls() + [("text label", STATIC, 102, 0), ("text", EDIT, 103, FOCUSABLE),
                                       ("cell", CHECK_BOX, 104, FOCUSABLE), ("right", CHECK_BUTTON, 105, FOCUSABLE),
                                       ("below", CHECK_BUTTON, 106, FOCUSABLE), ("unchanged", CHECK_BUTTON, 107, 0)]
             + buttons())
    radio_group(p, PLACES, "unchanged")
    finish(p, ["series", "text", "cell", "right", "ok", "cancel"], [("cancel", None)],
           [("s", "series"), ("t", "text"), ("c", "cell"), ("h", "right"), ("u", "below")])
    p.w(p.controls["unchanged"] + 6, HIDDEN)
    named = ["text", "text label", "cell", "series"]
    stay = back(p)
    p.triggers("series", [(PAGE_OPENED, opened(p, LEGEND, named, stay)),
                          (CHOSEN, steps(p, [(LEGEND, named, s) for s in (2, 3, 1)], stay))])
    p.triggers("cell", [(TOGGLED, steps(p, [(LEGEND, named, 2), (LEGEND, named, 4)], stay))])
    for place in ("right", "below"):
        p.triggers(place, [(SET, steps(p, [(LEGEND, named, 5)], stay))])
    placed = ["right", "below", "cell", "series"]
    p.triggers("ok", [(PRESSED, steps(p, [(LEGEND, named, 2), (LEGEND, named + ["ok"], 3), (LEGEND, placed, 6)],
                                       p.end_chain(RETURN_OK)))])
    p.bind([("series", 0, LIST_BINDING) + SERIES_LEGENDS])
    return p


def ranges_page():
    """Områder (650): each series' data range, whether it is drawn on the
    second Y axis, and as what it is mixed into the chart."""
    p = Page(650, series_controls() + [("range label", STATIC, 102, 0), ("range", RANGE_EDIT, 103, FOCUSABLE),
                                       ("second", CHECK_BOX, 104, FOCUSABLE), ("mixed label", STATIC, 105, 0),
                                       ("mixed", COMBO, 106, FOCUSABLE), ("held", CHECK_BOX, 107, 0)]
             + buttons())
    finish(p, ["series", "range", "second", "mixed", "ok", "cancel"], [("cancel", None)],
           [("s", "series"), ("o", "range"), ("y", "second"), ("b", "mixed")])
    p.w(p.controls["held"] + 6, HIDDEN)
    named = ["series", "second", "mixed", "range", "held", "range label"]
    stay = back(p)
    shown = steps(p, [(RANGES, named, 1)], stay)
    p.triggers("series", [(PAGE_OPENED, opened(p, RANGES, named, stay)),
                          (CHOSEN, steps(p, [(RANGES, named, 8)], unless(p, 18, stay, shown)))])
    # Leaving the range field offers the second axis and the mixed types
    # for the range typed.
    p.byte(p.controls["range"] + BEHAVIOUR_HIGH, TELLS_FOCUS)
    p.triggers("range", [(FOCUS_LOST, steps(p, [(RANGES, named, 7)], stay))])
    p.triggers("second", [(TOGGLED, steps(p, [(RANGES, named, 3)], stay))])
    p.triggers("mixed", [(CHOSEN, steps(p, [(RANGES, named, 5)], stay))])
    lines = steps(p, [(RANGES, named, 9)], p.end_chain(RETURN_OK))
    p.triggers("ok", [(PRESSED, steps(p, [(RANGES, named + ["ok"], 8)], unless(p, 18, stay, lines)))])
    p.bind([("series", 0, LIST_BINDING) + SERIES_RANGES, ("mixed", 0, COMBO_BINDING) + MIXED_TYPES])
    return p


PAGES = [
    (ranges_page, "Områder"),
    (legend_page, "Tegnforklaring"),
    (data_labels_page, "Dataetiketter"),
    (colour_values_page, "Fargeverdier"),
]

PAGE_COMMANDS = {ident: ident for ident in (650, 652, 653, 659)}


def pages():
    return [(make(), what) for make, what in PAGES]


TEMPLATES = [
    template(650, "Områder", 112, series_template() + [
        f'CONTROL "&Område:", 102, {LABEL}, 8, 90, 160, 8',
        f'CONTROL "", 103, {FIELD}, 8, 100, 100, 12',
        f'CONTROL "2. &Y-akse", 104, {CHECK}, 114, 100, 60, 12',
        f'CONTROL "&Blandet som:", 105, {LABEL}, 178, 60, 50, 8',
        f'CONTROL "", 106, {CHOICE}, 178, 70, 50, 60',
        f'CONTROL "", 107, {CHECK}, 0, 0, 0, 0'],
        "Ranges: each series' data range, its second Y axis and its mixed type."),
    template(652, "Tegnforklaring", 130, series_template() + [
        f'CONTROL "&Tekst:", 102, {LABEL}, 8, 90, 160, 8',
        f'CONTROL "", 103, {FIELD}, 8, 100, 110, 12',
        f'CONTROL "&Celle", 104, {CHECK}, 124, 100, 44, 12',
        f'CONTROL "Til &høyre for merke", 105, {RADIO} | WS_GROUP, 8, 116, 80, 10',
        f'CONTROL "&Under merke", 106, {RADIO}, 92, 116, 76, 10',
        f'CONTROL "", 107, {RADIO}, 0, 0, 0, 0'],
        "Legend: each series' legend text or cell, and where the legend stands."),
    template(653, "Dataetiketter", 112, series_template() + [
        f'CONTROL "&Område:", 102, {LABEL}, 8, 90, 110, 8',
        f'CONTROL "", 103, {FIELD}, 8, 100, 110, 12',
        f'CONTROL "&Plassering:", 104, {LABEL}, 124, 90, 60, 8',
        f'CONTROL "", 105, {CHOICE}, 124, 100, 60, 60'],
        "Data labels: each series' label range and where its labels stand."),
    template(659, "Fargeverdier", 146, series_template() + [
        f'CONTROL "&Fargeverdier:", 102, {LABEL}, 8, 90, 160, 8',
        f'CONTROL "", 103, {FIELD}, 8, 100, 160, 12',
        f'CONTROL "&Mønsterverdier:", 104, {LABEL}, 8, 114, 160, 8',
        f'CONTROL "", 105, {FIELD}, 8, 124, 160, 12'],
        "Colour values: each series' colour value and pattern value ranges."),
]
