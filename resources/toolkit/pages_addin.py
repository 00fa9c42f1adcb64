"""The add-in pages (add-in manager, button assignment), for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.
"""

from definitions import Page, FOCUSABLE, EDIT, PUSH_BUTTON, LIST, PAGE_RECORD, PRESSED
from pages import command_action, field, finish, PAGE_OPENED, TRIGGER_RETURN

# The Part's dialog commands of the add-in page, and our own that lists the
# attached add-ins as it opens.
ATTACH, DETACH, DETACH_ALL, BROWSE = 1630, 1631, 1632, 1720
ADDINS_FILL = 1919


def addin_page():
    """Tilleggsprogram (606): an add-in named in the field (typed, or chosen
    with Bla gjennom) is attached and run, or detached; Fjern alle detaches
    every one. The list shows the attached add-ins."""
    p = Page(606, field("name", 100, EDIT) + field("attached", 102, LIST)
             + [("attach", PUSH_BUTTON, 1, FOCUSABLE), ("detach", PUSH_BUTTON, 104, FOCUSABLE),
                ("detach all", PUSH_BUTTON, 105, FOCUSABLE), ("browse", PUSH_BUTTON, 106, FOCUSABLE),
                ("close", PUSH_BUTTON, 2, FOCUSABLE)])
    finish(p, ["name", "attached", "attach", "detach", "detach all", "browse", "close"],
           [("attach", [(ATTACH, ["name"])]),
            ("detach", [(DETACH, ["name"])]),
            ("detach all", [(DETACH_ALL, [])]),
            ("close", None)],
           [("n", "name"), ("t", "attached"), ("k", "attach"), ("f", "detach"), ("a", "detach all"),
            ("b", "browse")],
           default="attach")
    # Browsing puts the chosen file into the field and leaves the page open.
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    p.triggers("browse", [(PRESSED, command_action(p, [(BROWSE, ["name"])], back))])
    # The attached add-ins are listed as the page opens.
    shown = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    p.triggers("name", [(PAGE_OPENED, command_action(p, [(ADDINS_FILL, ["attached"])], shown))])
    return p


PAGE_COMMANDS = {606: 606}


def pages():
    return [(addin_page(), "Tilleggsprogram")]
