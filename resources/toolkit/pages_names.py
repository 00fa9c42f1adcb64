"""The page of the file's range names that a range field's name key (F3)
brings up over its own page, for definitions.py to write, with its dialog
template.

OK hands the name picked to the field that asked: the page's hidden range
field stands for that field, and the name given to it goes there in place
of the range under the field's caret. Cancel, or Escape, leaves the field
as it was.
"""

from definitions import Page, FOCUSABLE, STATIC, LIST
from pages import finish, buttons, CHECK_BOX, RANGE_EDIT, HIDDEN
import pages_format

# An object's value word: a check box's state.
OBJECT_VALUE = 26

# The dialog command that hands a name to the field that asked: its
# controls are the no-text flag, the typed name, the list mode (on: the
# item picked), the list and the field.
NAME_PICK = 1607


def range_names_page():
    """Områdenavn (741): the current file's range names to pick from."""
    p = Page(741, [("names label", STATIC, 100, 0), ("names", LIST, 101, FOCUSABLE)] + buttons()
             + [("no text", CHECK_BOX, 110, 0), ("list mode", CHECK_BOX, 111, 0), ("asking", RANGE_EDIT, 112, 0)])
    finish(p, ["names", "ok", "cancel"],
           [("ok", [(NAME_PICK, ["no text", "names", "list mode", "names", "asking"])]), ("cancel", None)],
           [("o", "names")])
    for name in ("no text", "list mode", "asking"):
        p.w(p.controls[name] + 6, HIDDEN)
    p.w(p.controls["list mode"] + OBJECT_VALUE, 1)
    return pages_format.on_open(p, "names", pages_format.NAMES_FILL, ["names"])


PAGES = [(range_names_page, "Områdenavn")]

# No menu command opens it.
PAGE_COMMANDS = {}


def pages():
    return [(make(), what) for make, what in PAGES]


TEMPLATES = ['''
// Range names: the one picked goes into the range field that asked.
741 DIALOG 52, 44, 196, 96
STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Områdenavn"
CLASS "ZADirivar"
FONT 8, "Helv"
BEGIN
    CONTROL "&Områdenavn:", 100, "Viroduvir", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 120, 8
    CONTROL "", 101, "Gimlistbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 8, 18, 120, 70
    CONTROL "OK", IDOK, "Gimbutton", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_CHILD | WS_VISIBLE, 138, 18, 50, 14
    CONTROL "Avbryt", IDCANCEL, "Gimbutton", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 138, 36, 50, 14
END''']
