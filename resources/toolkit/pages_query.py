"""The Database popup's pages over sheet tables (find, delete and add
records), for definitions.py to write, with their dialog templates.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

Each page names the table (its first row the field names) and, pointed in
the sheet or typed, the criteria range or the records to add. OK runs the
page's dialog command with the two fields; find and delete keep them as
the file's query settings.
"""

from definitions import FOCUSABLE, LIST, PAGE_RECORD, PRESSED, RETURN_OK, STATIC, Page
from pages import CHECK_BUTTON, RANGE_EDIT, buttons, command_action, field, finish, radio_group
from pages_format import on_open

# The dialog commands of these pages (database/menu/menu.h names the same
# numbers).
FIND, DELETE, APPEND = 1990, 1991, 1992


def two_range_page(ident, second, command, letters):
    p = Page(ident, field("table", 100, RANGE_EDIT) + field(second, 102, RANGE_EDIT) + buttons())
    return finish(p, ["table", second, "ok", "cancel"],
                  [("ok", [(command, ["table", second])]), ("cancel", None)],
                  letters)


def find_page():
    """Finn poster (619): the matching records of the table are found; the
    cell pointer goes to the first and the arrows, Home and End step
    between them."""
    return two_range_page(619, "criteria", FIND, [("d", "table"), ("k", "criteria")])


def delete_page():
    """Slett poster (620): the matching records leave the table; the rows
    below move up."""
    return two_range_page(620, "criteria", DELETE, [("d", "table"), ("k", "criteria")])


def append_page():
    """Legg inn poster (621): the records of a range whose first row names
    fields of the table are added below it; blank rows are skipped."""
    return two_range_page(621, "records", APPEND, [("d", "table"), ("p", "records")])


PAGES = [(find_page, "Finn poster"), (delete_page, "Slett poster"), (append_page, "Legg inn poster")]

PAGE_COMMANDS = {619: 619, 620: 620, 621: 621}


def pages():
    return [(make(), what) for make, what in PAGES]


def template(ident, caption, second_label, what):
    return f'''
// {what}
{ident} DIALOG 40, 30, 196, 76
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "{caption}"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "&Databasetabell:", 100, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 120, 8
    CONTROL "", 101, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 18, 120, 12
    CONTROL "{second_label}", 102, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 36, 120, 8
    CONTROL "", 103, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 46, 120, 12
    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 138, 18, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 138, 36, 50, 14
END'''


TEMPLATES = [
    template(619, "Finn poster", "&Kriterier:", "Find records: the table and the criteria range."),
    template(620, "Slett poster", "&Kriterier:", "Delete records: the table and the criteria range."),
    template(621, "Legg inn poster", "&Poster:", "Add records: the table and the records to add."),
]


# The crosstab assistant: three pages one after the other. Each page's
# Fortsett runs its step's command, which checks what the page says and
# opens the next page; Tilbake opens the page before. The steps' commands
# keep the choices (database/crosstab/wizard.cpp).
CROSSTAB_RANGE, CROSSTAB_HEADINGS = 1707, 1709
CROSSTAB_CANCEL, CROSSTAB_FINISH = 1716, 1717
CROSSTAB_RANGE_SHOW, CROSSTAB_HEADINGS_SHOW, CROSSTAB_DATA_SHOW, CROSSTAB_BACK = 1996, 1997, 1998, 1989
KINDS = ["sum", "average", "count", "minimum", "maximum"]
# A step refused (its command answers 2) leaves its page open.
SWITCH, TRIGGER_RETURN, REFUSED = 62, 63, 2


def step(p, button, commands):
    """The button runs the step's commands; the page closes unless the
    step refused what the page says."""
    stay = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    go = p.end_chain(RETURN_OK)
    switch = p.add_object(SWITCH, 12, [(2, PAGE_RECORD), (4, go), (6, 1), (8, REFUSED), (10, stay)])
    p.triggers(button, [(PRESSED, command_action(p, commands, switch))])


def crosstab_range_page():
    """Krysstabell-assistent (622): the database range, its first row the
    field names."""
    p = Page(622, [("intro", STATIC, 103, 0)] + field("range", 104, RANGE_EDIT) + buttons())
    finish(p, ["range", "ok", "cancel"], [("cancel", [(CROSSTAB_CANCEL, [])])], [("d", "range")])
    step(p, "ok", [(CROSSTAB_RANGE, ["range"])])
    return on_open(p, "range", CROSSTAB_RANGE_SHOW, ["range"])


def crosstab_headings_page():
    """Krysstabell, overskriftsvalg (738): the field whose values head the
    rows and the one whose values head the columns."""
    p = Page(738, field("rows", 115, LIST) + field("columns", 118, LIST) + [("preview", STATIC, 121, 0)]
             + buttons(("back", 122)))
    finish(p, ["rows", "columns", "ok", "back", "cancel"],
           [("back", [(CROSSTAB_BACK, [])]), ("cancel", [(CROSSTAB_CANCEL, [])])],
           [("r", "rows"), ("k", "columns"), ("t", "back")])
    step(p, "ok", [(CROSSTAB_HEADINGS, ["rows", "columns"])])
    return on_open(p, "rows", CROSSTAB_HEADINGS_SHOW, ["rows", "columns"])


def crosstab_data_page():
    """Krysstabell, datavalg (739): the field summarised at each crossing
    and how."""
    p = Page(739, field("data", 135, LIST) + [(k, CHECK_BUTTON, 140 + i, FOCUSABLE) for i, k in enumerate(KINDS)]
             + buttons(("back", 145)))
    radio_group(p, KINDS, "sum")
    finish(p, ["data"] + KINDS + ["ok", "back", "cancel"],
           [("ok", [(CROSSTAB_FINISH, ["data"] + KINDS)]),
            ("back", [(CROSSTAB_BACK, [])]), ("cancel", [(CROSSTAB_CANCEL, [])])],
           [("u", "data"), ("s", "sum"), ("g", "average"), ("a", "count"), ("m", "minimum"), ("k", "maximum"),
            ("t", "back")])
    return on_open(p, "data", CROSSTAB_DATA_SHOW, ["data"])


PAGES += [(crosstab_range_page, "Krysstabell-assistent"), (crosstab_headings_page, "Krysstabell, overskriftsvalg"),
          (crosstab_data_page, "Krysstabell, datavalg")]
PAGE_COMMANDS.update({622: 622, 738: 738, 739: 739})

TEMPLATES += ['''
// The crosstab assistant, first step: the database range.
622 DIALOG 40, 30, 236, 84
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Krysstabell-assistent"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "Velg databaseområdet med kolonneoverskriftene. Trinn 1 av 3.", 103, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 160, 18
    CONTROL "&Databaseområde:", 104, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 32, 160, 8
    CONTROL "", 105, "Davirid", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 42, 160, 12
    CONTROL "Fortsett", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 178, 8, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 26, 50, 14
END''', '''
// The crosstab assistant, second step: the row and column headings.
738 DIALOG 40, 30, 236, 118
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Krysstabell, overskriftsvalg"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "Radoverskrifter", 115, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 76, 8
    CONTROL "", 116, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 18, 76, 60
    CONTROL "Kolonneoverskrifter", 118, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 92, 8, 76, 8
    CONTROL "", 119, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 92, 18, 76, 60
    CONTROL "Trinn 2 av 3.", 121, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 86, 160, 8
    CONTROL "Fortsett", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 178, 8, 50, 14
    CONTROL "&Tilbake", 122, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 26, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 44, 50, 14
END''', '''
// The crosstab assistant, last step: the summarised field and how.
739 DIALOG 40, 30, 236, 118
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Krysstabell, datavalg"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "S&ummeringsfelt:", 135, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 90, 8
    CONTROL "", 136, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 18, 90, 80
    CONTROL "Sum", 140, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE | WS_GROUP, 108, 18, 64, 10
    CONTROL "Gjennomsnitt", 141, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 108, 32, 64, 10
    CONTROL "Antall", 142, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 108, 46, 64, 10
    CONTROL "Minimum", 143, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 108, 60, 64, 10
    CONTROL "Maksimum", 144, "Gimbutton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 108, 74, 64, 10
    CONTROL "Fullfør", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 178, 8, 50, 14
    CONTROL "&Tilbake", 145, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 26, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 178, 44, 50, 14
END''']
