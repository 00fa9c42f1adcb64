"""The File menu's print pages (page set-up, print, printer set-up), for
definitions.py to write, with their dialog templates.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

Each page shows the settings in force as it opens and hands them to one
command on OK, which checks every number before it changes anything: the
commands of OK all run whatever one of them refused, so settings applied
one by one would change while the rest was refused.
"""

from definitions import (Page, FOCUSABLE, STATIC, EDIT, PUSH_BUTTON, LIST, PAGE_RECORD, PRESSED, RETURN_OK)
from pages import (NO_MNEMONIC, CHECK_BOX, CHECK_BUTTON, RANGE_EDIT, PAGE_OPENED, TRIGGER_RETURN, SEND_MESSAGE, SEND_TO_TARGET,
                   SET_LIMIT, command_action, finish, radio_group)

# The printer set-up's undo guard, the insert buttons of the header and
# footer fields, and the printer driver's own set-up.
PRINTER_GUARD, HEADER_INSERT, PRINTER_DRIVER_SETUP = 1771, 1745, 1599
# Our own: each page filled as it opens and applied on OK; the print page's
# preview; the printer chosen; the header or footer field that has the
# focus remembered for the insert buttons.
PAGE_SETUP_SHOW, PAGE_SETUP_APPLY = 1980, 1981
PRINT_SHOW, PRINT_RUN, PRINT_PREVIEW = 1982, 1983, 1984
PRINTERS_SHOW, PRINTER_CHOOSE = 1985, 1986
TEXT_FIELD_FOCUSED = 1987
# The printer list takes its entry when OK asks every control to (the
# accept button), and runs the driver's set-up on PRINTER_SETUP.
PRINTER_LIST, ACCEPT_BUTTON, PRINTER_SETUP = 67, 45, 2114

# A field that has just gained the focus; the behaviour bit (in the high
# byte of an object's behaviour word) that makes it fire.
FOCUS_GAINED = 2
BEHAVIOUR_HIGH, TELLS_FOCUS = 49, 0x01

TEXT_LIMIT = 240
TEXT_FIELDS = ["header left", "header centre", "header right", "footer left", "footer centre", "footer right"]
INSERTS = ["insert backslash", "insert page", "insert file", "insert date", "insert time"]
# The margins in the order the page set-up's margin command numbers them.
MARGINS = ["top", "bottom", "left", "right"]
ORIENTATIONS = ["portrait", "landscape"]
# What the page set-up's command reads, in its order.
PAGE_SETUP = (TEXT_FIELDS + ["fit", "scale"] + MARGINS + ["frame", "grid", "drawings", "title columns",
                                                          "title rows", "centre across", "centre down"]
              + ["landscape", "paper", "portrait"])


def back(p):
    """Where a trigger that leaves the page open returns."""
    return p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])


def page_setup_page():
    """Sideoppsett (532): the header and footer in three parts each, with
    buttons that put a page number, date, time or file name into the field
    last in use; margins with their units; title columns and rows; grid,
    frame and drawn objects printed or not; centring; orientation; how the
    pages fit the paper; the paper."""
    controls = [("left heading", STATIC, 100, 0), ("centre heading", STATIC, 101, 0),
                ("right heading", STATIC, 102, 0), ("header label", STATIC, 103, 0)]
    controls += [(n, EDIT, 104 + i, FOCUSABLE) for i, n in enumerate(TEXT_FIELDS[:3])]
    controls += [("footer label", STATIC, 107, 0)]
    controls += [(n, EDIT, 108 + i, FOCUSABLE) for i, n in enumerate(TEXT_FIELDS[3:])]
    controls += [("insert label", STATIC, 111, 0)] + [(n, PUSH_BUTTON, 112 + i, FOCUSABLE)
                                                       for i, n in enumerate(INSERTS)]
    controls += [("margins label", STATIC, 117, 0)]
    for i, n in enumerate(MARGINS):
        controls += [(n + " label", STATIC, 118 + 2 * i, 0), (n, EDIT, 119 + 2 * i, FOCUSABLE)]
    controls += [("title columns label", STATIC, 126, 0), ("title columns", RANGE_EDIT, 127, FOCUSABLE),
                 ("title rows label", STATIC, 128, 0), ("title rows", RANGE_EDIT, 129, FOCUSABLE)]
    controls += [(n, CHECK_BOX, 130 + i, FOCUSABLE)
                 for i, n in enumerate(["grid", "frame", "drawings", "centre across", "centre down"])]
    controls += [("orientation label", STATIC, 135, 0)] + [(n, CHECK_BUTTON, 136 + i, FOCUSABLE)
                                                           for i, n in enumerate(ORIENTATIONS)]
    controls += [("fit label", STATIC, 138, 0), ("fit", LIST, 139, FOCUSABLE), ("scale label", STATIC, 140, 0),
                 ("scale", EDIT, 141, FOCUSABLE), ("paper label", STATIC, 142, 0), ("paper", LIST, 143, FOCUSABLE)]
    controls += [("ok", PUSH_BUTTON, 1, FOCUSABLE), ("cancel", PUSH_BUTTON, 2, FOCUSABLE)]
    p = Page(532, controls)
    radio_group(p, ORIENTATIONS, "portrait")
    focus = (TEXT_FIELDS + INSERTS + MARGINS + ["title columns", "title rows", "grid", "frame", "drawings",
                                                 "centre across", "centre down", "portrait", "fit", "scale",
                                                 "paper", "ok", "cancel"])
    finish(p, focus, [("ok", [(PAGE_SETUP_APPLY, PAGE_SETUP)]), ("cancel", None)],
           [("t", "header left"), ("b", "footer left"), ("o", "top"), ("n", "bottom"), ("v", "left"),
            ("h", "right"), ("k", "title columns"), ("r", "title rows"), ("u", "grid"), ("m", "frame"),
            ("g", "drawings"), ("e", "centre across"), ("d", "centre down"), ("s", "portrait"),
            ("i", "landscape"), ("p", "fit"), ("l", "scale"), ("a", "paper")])
    # Each insert button puts its text into the header or footer field that
    # last had the focus; the page stays open.
    for name in INSERTS:
        p.triggers(name, [(PRESSED, command_action(p, [(HEADER_INSERT, [name] + TEXT_FIELDS)], back(p)))])
    focused = {name: command_action(p, [(TEXT_FIELD_FOCUSED, [name])], back(p)) for name in TEXT_FIELDS}
    shown = command_action(p, [(PAGE_SETUP_SHOW, PAGE_SETUP)], back(p))
    # A header or footer part takes no more than the layout keeps of the
    # whole text.
    for name in reversed(TEXT_FIELDS):
        shown = p.add_object(SEND_MESSAGE, 20, [(2, PAGE_RECORD), (4, p.controls[name]), (6, SEND_TO_TARGET),
                                                (8, SET_LIMIT), (10, TEXT_LIMIT), (18, shown)])
    for name in TEXT_FIELDS:
        p.byte(p.controls[name] + BEHAVIOUR_HIGH, TELLS_FOCUS)
        pairs = [(FOCUS_GAINED, focused[name])]
        if name == "header left":
            pairs = [(PAGE_OPENED, shown)] + pairs
        p.triggers(name, pairs)
    return p


PRINT_WHAT = ["ranges", "selection"]
PRINT_FIELDS = ["ranges", "range", "selection", "from", "to", "copies", "to file"]


def print_page():
    """Skriv ut (533): the print ranges (a range typed becomes the print
    range) or the selection, the pages from and to, the copies, and to the
    printer or to a file; Forhåndsvis shows the pages instead."""
    p = Page(533, [("what label", STATIC, 100, 0), ("ranges", CHECK_BUTTON, 110, FOCUSABLE),
                   ("range", RANGE_EDIT, 101, FOCUSABLE), ("selection", CHECK_BUTTON, 111, FOCUSABLE),
                   ("pages label", STATIC, 102, 0), ("from label", STATIC, 103, 0), ("from", EDIT, 104, FOCUSABLE),
                   ("to label", STATIC, 105, 0), ("to", EDIT, 106, FOCUSABLE),
                   ("copies label", STATIC, 107, 0), ("copies", EDIT, 108, FOCUSABLE),
                   ("to file", CHECK_BOX, 112, FOCUSABLE),
                   ("ok", PUSH_BUTTON, 1, FOCUSABLE), ("preview", PUSH_BUTTON, 109, FOCUSABLE),
                   ("cancel", PUSH_BUTTON, 2, FOCUSABLE)])
    radio_group(p, PRINT_WHAT, "ranges")
    finish(p, ["ranges", "range", "from", "to", "copies", "to file", "ok", "preview", "cancel"],
           [("ok", [(PRINT_RUN, PRINT_FIELDS)]), ("preview", [(PRINT_PREVIEW, PRINT_FIELDS)]), ("cancel", None)],
           [("u", "ranges"), ("m", "selection"), ("o", "range"), ("f", "from"), ("t", "to"), ("k", "copies"),
            ("i", "to file"), ("v", "preview")])
    p.triggers("ranges", [(PAGE_OPENED, command_action(p, [(PRINT_SHOW, PRINT_FIELDS)], back(p)))])
    return p


def printer_page():
    """Skriveroppsett (534): the installed printers, the current one chosen;
    OK makes the printer chosen current, Oppsett shows its driver's own
    set-up."""
    p = Page(534, [("printers label", STATIC, 101, 0), ("printers", PRINTER_LIST, 102, FOCUSABLE),
                   ("ok", ACCEPT_BUTTON, 1, FOCUSABLE), ("setup", PUSH_BUTTON, 103, FOCUSABLE),
                   ("cancel", PUSH_BUTTON, 2, FOCUSABLE)])
    finish(p, ["printers", "ok", "setup", "cancel"],
           [("ok", [(PRINTER_GUARD, []), (PRINTER_CHOOSE, ["printers"])]), ("cancel", None)],
           [("s", "printers"), ("o", "setup")])
    # Letters typed in the list pick its printers.
    p.w(p.controls["printers"] + 6, NO_MNEMONIC)
    p.triggers("setup", [(PRESSED, p.add_object(SEND_MESSAGE, 20, [(2, PAGE_RECORD), (4, p.controls["printers"]),
                                                                  (6, SEND_TO_TARGET), (8, PRINTER_SETUP),
                                                                  (18, back(p))]))])
    p.triggers("printers", [(PAGE_OPENED, command_action(p, [(PRINTERS_SHOW, ["printers"])], back(p)))])
    return p


PAGES = [
    (page_setup_page, "Sideoppsett"),
    (print_page, "Skriv ut"),
    (printer_page, "Skriveroppsett"),
]

# Forhåndsvisning opens Skriv ut, whose Forhåndsvis button shows the pages.
PAGE_COMMANDS = {531: 533, 532: 532, 533: 533, 534: 534}


def pages():
    return [(make(), what) for make, what in PAGES]


TEMPLATES = ['''
// Page set-up: header and footer, margins, titles, what prints with the
// cells, centring, orientation, fit and paper.
532 DIALOG 30, 20, 330, 200
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Sideoppsett"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "Venstre", 100, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 56, 6, 84, 8
    CONTROL "Midten", 101, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 144, 6, 84, 8
    CONTROL "Høyre", 102, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 232, 6, 84, 8
    CONTROL "&Topptekst:", 103, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 18, 46, 8
    CONTROL "", 104, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 56, 16, 84, 12
    CONTROL "", 105, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 144, 16, 84, 12
    CONTROL "", 106, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 232, 16, 84, 12
    CONTROL "&Bunntekst:", 107, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 34, 46, 8
    CONTROL "", 108, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 56, 32, 84, 12
    CONTROL "", 109, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 144, 32, 84, 12
    CONTROL "", 110, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 232, 32, 84, 12
    CONTROL "Sett inn:", 111, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 52, 46, 8
    CONTROL "\\\\", 112, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 56, 49, 16, 14
    CONTROL "#", 113, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 74, 49, 16, 14
    CONTROL "^", 114, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 92, 49, 16, 14
    CONTROL "@", 115, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 110, 49, 16, 14
    CONTROL "+", 116, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 128, 49, 16, 14
    CONTROL "Marger:", 117, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 72, 60, 8
    CONTROL "T&opp:", 118, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 14, 84, 30, 8
    CONTROL "", 119, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 46, 82, 40, 12
    CONTROL "Bu&nn:", 120, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 14, 100, 30, 8
    CONTROL "", 121, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 46, 98, 40, 12
    CONTROL "&Venstre:", 122, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 94, 84, 32, 8
    CONTROL "", 123, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 128, 82, 40, 12
    CONTROL "&Høyre:", 124, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 94, 100, 32, 8
    CONTROL "", 125, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 128, 98, 40, 12
    CONTROL "Tittel&kolonner:", 126, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 120, 56, 8
    CONTROL "", 127, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 66, 118, 102, 12
    CONTROL "Tittel&rader:", 128, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 136, 56, 8
    CONTROL "", 129, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 66, 134, 102, 12
    CONTROL "R&utenett", 130, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 8, 152, 50, 10
    CONTROL "Ra&mme", 131, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 60, 152, 44, 10
    CONTROL "Te&gnede objekter", 132, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 106, 152, 72, 10
    CONTROL "Sentrer vannr&ett", 133, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 166, 80, 10
    CONTROL "Sentrer lo&ddrett", 134, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 92, 166, 80, 10
    CONTROL "Retning:", 135, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 182, 36, 8
    CONTROL "&Stående", 136, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 46, 181, 44, 10
    CONTROL "L&iggende", 137, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 92, 181, 50, 10
    CONTROL "Til&pasning:", 138, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 180, 52, 90, 8
    CONTROL "", 139, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 180, 62, 90, 52
    CONTROL "Ska&la (%):", 140, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 180, 120, 50, 8
    CONTROL "", 141, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 232, 118, 38, 12
    CONTROL "P&apir:", 142, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 180, 136, 90, 8
    CONTROL "", 143, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 180, 146, 90, 46
    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 276, 62, 46, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 276, 80, 46, 14
END''', '''
// Print: the print ranges or the selection, pages, copies, printer or file.
533 DIALOG 40, 30, 236, 126
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Skriv ut"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "Skriv ut:", 100, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 6, 80, 8
    CONTROL "&Utskriftsområde:", 110, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 14, 18, 72, 10
    CONTROL "", 101, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 88, 17, 78, 12
    CONTROL "&Merket område", 111, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 14, 32, 80, 10
    CONTROL "Sider:", 102, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 52, 80, 8
    CONTROL "&Fra:", 103, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 14, 66, 20, 8
    CONTROL "", 104, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 36, 64, 30, 12
    CONTROL "&til:", 105, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 74, 66, 16, 8
    CONTROL "", 106, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 92, 64, 30, 12
    CONTROL "&Kopier:", 107, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 86, 34, 8
    CONTROL "", 108, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 44, 84, 30, 12
    CONTROL "Skriv t&il fil", 112, "Gimbutton", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 106, 80, 10
    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 178, 18, 50, 14
    CONTROL "Forhånds&vis", 109, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 36, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 54, 50, 14
END''', '''
// Printer set-up: the installed printers; the driver's own set-up.
534 DIALOG 40, 30, 236, 96
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Skriveroppsett"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "&Skrivere:", 101, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 6, 160, 8
    CONTROL "", 102, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 16, 160, 72
    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 178, 16, 50, 14
    CONTROL "&Oppsett...", 103, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 34, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 52, 50, 14
END''']
