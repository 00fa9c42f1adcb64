"""The Database popup's pages over sheet tables (find, delete and add
records), for definitions.py to write, with their dialog templates.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.

Each page names the table (its first row the field names) and, pointed in
the sheet or typed, the criteria range or the records to add. OK runs the
page's dialog command with the two fields; find and delete keep them as
the file's query settings.
"""

from definitions import Page
from pages import RANGE_EDIT, buttons, field, finish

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
