"""The preference pages (display preferences, user setup and the
recalculation page it opens), for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

Each page shows the settings in force as it opens (a command that fills
its controls) and hands them all to its commands on OK; a value out of
range is told and the page stays.
"""

from definitions import (CALL, CLOSE_PAGE, FOCUSABLE, PAGE_RECORD, PRESSED, RETURN_CANCEL, RETURN_OK, RETURN_OTHER,
                         STATIC, Page)
from pages import (CHECK_BUTTON, CHECK_BOX, CHOICE_BINDING, TEXT_BINDING, buttons, field,
                   finish, radio_group)
from pages_format import on_open

# The display preferences into the view defaults; the user setup's default
# directory.
VIEW_DEFAULTS_SAVE, DEFAULT_DIR_CHOICE = 1790, 1798
# Our own: the pages filled as they open, the user setup's other settings.
VIEW_DEFAULTS_SHOW, SETUP_SHOW, SETUP_APPLY = 1950, 1951, 1952
# Our own: the recalculation page's settings applied together.
RECALC_APPLY = 1954

VIEW_CHECKS = ["grid", "frame", "scroll bars", "tabs", "drawings", "breaks"]
# The frame's kinds in the order of their codes in the configuration file.
FRAME_KINDS = ["standard", "characters", "inches", "metric", "points"]
# In the order the view-defaults record keeps them.
VIEW_RECORD = VIEW_CHECKS + ["colour", "zoom"] + FRAME_KINDS


def view_page():
    """Angi skjermpreferanser (584): what a new window shows (grid lines,
    the frame and its kind, scroll bars, sheet tabs, drawn objects, page
    breaks), the grid colour and the zoom; kept for every window to come
    and put on the current one."""
    p = Page(584, [(n, CHECK_BOX, 110 + i, 1) for i, n in enumerate(VIEW_CHECKS)]
             + [("kinds label", STATIC, 104, 0)] + [(n, CHECK_BUTTON, 116 + i, 1) for i, n in enumerate(FRAME_KINDS)]
             + field("colour", 100) + field("zoom", 102) + buttons())
    radio_group(p, FRAME_KINDS, "standard")
    finish(p, VIEW_CHECKS + FRAME_KINDS + ["colour", "zoom", "ok", "cancel"],
           [("ok", [(VIEW_DEFAULTS_SAVE, VIEW_RECORD)]), ("cancel", None)],
           [("r", "grid"), ("m", "frame"), ("u", "scroll bars"), ("a", "tabs"), ("t", "drawings"),
            ("s", "breaks"), ("f", "colour"), ("z", "zoom"), ("d", "standard"), ("g", "characters"),
            ("o", "inches"), ("k", "metric"), ("p", "points")])
    return on_open(p, "grid", VIEW_DEFAULTS_SHOW, VIEW_RECORD)


SETUP_CHECKS = ["start dir", "beep", "undo", "autosave", "skip welcome", "drag"]
SETUP_FIELDS = ["dir", "recent", "minutes"]


def setup_page():
    """Brukeroppsett (605): the default directory (the one the program
    started in, or one typed), how many recent files the Fil menu shows,
    the beep, undo, automatic saving and its interval, the welcome screen
    and drag and drop."""
    p = Page(605, field("dir", 100) + field("recent", 102) + field("minutes", 104)
             + [(n, CHECK_BOX, 110 + i, 1) for i, n in enumerate(SETUP_CHECKS)] + buttons(("recalc", 106)))
    # One command checks both numbers before it changes anything and then
    # applies the whole setup, the recent-files count too: the commands of
    # OK all run whatever one of them refused, so a count applied on its
    # own would change while the rest was refused, or the other way round.
    applied = ["start dir", "dir", "beep", "undo", "autosave", "minutes", "skip welcome", "drag", "recent"]
    finish(p, ["dir", "start dir", "recent"] + SETUP_CHECKS[1:4] + ["minutes"] + SETUP_CHECKS[4:]
           + ["ok", "cancel", "recalc"],
           [("ok", [(DEFAULT_DIR_CHOICE, ["start dir", "dir"]), (SETUP_APPLY, applied)]),
            ("cancel", None)],
           [("k", "dir"), ("o", "start dir"), ("n", "recent"), ("l", "beep"), ("a", "undo"), ("t", "autosave"),
            ("m", "minutes"), ("h", "skip welcome"), ("d", "drag"), ("b", "recalc")])
    # Omberegning leaves the setup as Avbryt does and opens its own page,
    # which ends the way the setup would have.
    close = p.add_object(CLOSE_PAGE, 6, [(2, PAGE_RECORD)])
    call = p.add_object(CALL, 12, [(2, PAGE_RECORD), (4, 728)])
    p.w(close + 4, call)
    for exit_at, cls in ((6, RETURN_CANCEL), (8, RETURN_OK), (10, RETURN_OTHER)):
        p.w(call + exit_at, p.add_object(cls, 4))
    p.triggers("recalc", [(PRESSED, close)])
    return on_open(p, "dir", SETUP_SHOW, ["start dir", "dir", "recent"] + SETUP_CHECKS[1:] + ["minutes"])


RECALC_MODES = ["automatic", "manual"]
RECALC_ORDERS = ["natural", "columns", "rows"]
# The settings the page shows, read through the property layer as it
# opens: the mode and the order as choices (option n is on when the value
# is n), the iteration count as text.
STATE_SETTINGS, RECALC_ORDER_SETTING, WINDOW_NUMBER = 0x6000, 0x6002, 0x5001
RECALC_MODE, RECALC_ORDER, RECALC_ITERATIONS = 781, 769, 577
RADIO_OPTION = 0x80


def recalc_page():
    """Omberegning (728): automatic or manual recalculation, the order
    (natural, by columns, by rows) and the number of passes (1-50) a
    circular chain gets; reached from Brukeroppsett."""
    p = Page(728, [("mode label", STATIC, 100, 0), ("automatic", CHECK_BUTTON, 106, FOCUSABLE),
                   ("manual", CHECK_BUTTON, 107, FOCUSABLE), ("order label", STATIC, 101, 0),
                   ("natural", CHECK_BUTTON, 104, FOCUSABLE), ("columns", CHECK_BUTTON, 102, FOCUSABLE),
                   ("rows", CHECK_BUTTON, 103, FOCUSABLE)] + field("iterations", 108) + buttons())
    radio_group(p, RECALC_MODES, "automatic")
    radio_group(p, RECALC_ORDERS, "natural")
    finish(p, RECALC_MODES + RECALC_ORDERS + ["iterations", "ok", "cancel"],
           [("ok", [(RECALC_APPLY, RECALC_MODES + RECALC_ORDERS + ["iterations"])]), ("cancel", None)],
           [("a", "automatic"), ("m", "manual"), ("n", "natural"), ("k", "columns"), ("r", "rows"),
            ("i", "iterations")])
    p.bind([(n, RADIO_OPTION | i, CHOICE_BINDING, STATE_SETTINGS, RECALC_MODE) for i, n in enumerate(RECALC_MODES)]
           + [(n, RADIO_OPTION | i, CHOICE_BINDING, RECALC_ORDER_SETTING, RECALC_ORDER)
              for i, n in enumerate(RECALC_ORDERS)]
           + [("iterations", 0x04, TEXT_BINDING, WINDOW_NUMBER, RECALC_ITERATIONS)])
    return p


PAGES = [
    (view_page, "Angi skjermpreferanser"),
    (setup_page, "Brukeroppsett"),
    (recalc_page, "Omberegning"),
]

PAGE_COMMANDS = {584: 584, 605: 605}


def pages():
    return [(make(), what) for make, what in PAGES]
