"""The new-file page (new worksheets from templates), for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.
"""

from definitions import Page, LIST, EDIT, PAGE_RECORD, PRESSED
from pages import (CHECK_BOX, PAGE_OPENED, TRIGGER_RETURN, buttons, command_action, field, finish)

# A list's choice changed (by key or mouse).
CHOSEN = 1
# Object state: the control is hidden from the moment the page opens.
INITIALLY_HIDDEN = 0x4000

# The new-file actions: a new file from the chosen template (or a plain
# one), the template's comments and name, the path of the list's choice,
# the last template used into the list, a browsed one into it, and the
# file dialog that browses for one.
CREATE, SHOW_INFO, PATH_OF_CHOICE = 1777, 1778, 1779
LIST_LAST, LIST_BROWSED, BROWSE = 1793, 1794, 1776


def new_file_page():
    """Ny fil (520): the templates listed by their titles; the chosen one's
    comments and file name; Bla gjennom finds another; OK makes a new file
    from the chosen template, or a plain worksheet when the box is set."""
    p = Page(520, field("templates", 100, LIST) + field("comments", 102) + field("name", 104)
             + [("path", EDIT, 106, 0), ("browsed", EDIT, 107, 0), ("plain", CHECK_BOX, 110, 1)]
             + buttons(("browse", 108)))
    finish(p, ["templates", "plain", "ok", "browse", "cancel"],
           [("ok", [(PATH_OF_CHOICE, ["path", "templates"]), (CREATE, ["path", "plain"])]), ("cancel", None)],
           [("m", "templates"), ("v", "plain"), ("b", "browse")])
    # The two path fields only carry a path between the page's commands:
    # the user never sees them.
    for name in ("path", "browsed"):
        at = p.controls[name] + 6
        p.w(at, p.b[at] | p.b[at + 1] << 8 | INITIALLY_HIDDEN)
    # Each step below goes back to where the page stood.
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    shown = command_action(p, [(PATH_OF_CHOICE, ["path", "templates"]), (SHOW_INFO, ["path", "comments", "name"])],
                           back)
    listed = command_action(p, [(LIST_LAST, ["templates", "plain"])], back)
    p.triggers("templates", [(PAGE_OPENED, listed), (CHOSEN, shown)])
    browsed = command_action(p, [(BROWSE, ["browsed"]), (LIST_BROWSED, ["templates", "browsed"])], back)
    p.triggers("browse", [(PRESSED, browsed)])
    return p


PAGE_COMMANDS = {520: 520}


def pages():
    return [(new_file_page(), "Ny fil")]
