"""The program's dialog pages beyond Go To, for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it. transcript_pages() gives the key
editor's own page, which no menu command opens.

The edit, style and range pages end in a command action (class 6): each of
its entries names the dialog command the frame runs and the controls it
reads, in the order the command reads them. A button that runs a command
closes the page after it, as OK does.
"""

from definitions import (Page, FOCUSABLE, STATIC, EDIT, PUSH_BUTTON, NAME_EDIT, LIST,
                         PAGE_RECORD, PRESSED, RETURN_OK, RETURN_CANCEL,
                         KEY_ESCAPE, KEY_BREAK)

CHECK_BUTTON, CHECK_BOX = 14, 15
# A focus link with this bit set tells the object it was reached.
LINK_NOTIFY = 0x8000
# A range field: typed, or pointed in the sheet from its select button
# (flag word bit 0x10), which stands at the field's right end.
RANGE_EDIT = 50
SELECT_BUTTON = 0x10
# Control bindings: a text control, and the property categories it reads
# (the program's texts, the named setting ranges, of which 388 is a
# command's own range, read empty until a macro gives it, and the file's
# numbers). The top four bits of a property word name the paused macro's
# argument that answers it.
TEXT_BINDING = 0x02
INFO_PROPS, RANGE_PROPS, FILE_NUMBERS = 0x2000, 0x3000, 0x4000
# A choice control showing the value itself (1 on, 0 off), from the state
# properties.
CHOICE_BINDING, CHECK_VALUE = 0x01, 0x01
STATE_PROPS = 0x6800
# A check box of a choice bound as one bit of the value: on when the bit
# is set. The search scope reads as those bits: labels 1, formulas 2.
MASK_OPTION = 0x40
SEARCH_SCOPE, SCOPE_LABELS, SCOPE_FORMULAS = 814, 0x01, 0x02
# The window's and the program's numbers, read as text.
WINDOW_PROPS = 0x5000
OWN_RANGE_PROP = 388
# The selection (or the cell pointer's cell), and the width the selected
# columns share.
SELECTION_PROP = 386
COMMON_WIDTH_PROP = 579
PAGE_COMMAND = 6
# Object state: letters typed into the control are text, not mnemonics.
NO_MNEMONIC = 0x0080

# Dialog commands of this program's own pages beside the numbered ones.
NAME_CREATE, NAME_DELETE, FILL, DOC_INFO_SHOW = 1811, 1812, 1813, 1814
# Trigger event of a page that has just opened, and the return that ends
# what a trigger ran (it counts the trigger as done).
PAGE_OPENED = 0x8009
TRIGGER_RETURN = 63


def command_action(p, commands, then):
    """A command action over (command, [control names]) entries; `then` is
    where the page goes once every entry has run."""
    entries = []
    for command, names in commands:
        entries.append((command, p.add_words([p.controls[n] for n in names]), len(names)))
    words = []
    for command, lst, n in entries:
        words += [command, n << 8, 0, lst, 0, 0]
    table = p.add_words(words)
    return p.add_object(PAGE_COMMAND, 10, [(2, PAGE_RECORD), (4, len(entries)), (6, table), (8, then)])


def radio_group(p, names, chosen):
    """Choosing one of the buttons clears the others: each names the first
    of the group, which holds the count. `chosen` starts set. The arrows
    walk the group round and choose the button they reach (the links carry
    the notify flag): Up and Left follow the next link (20) to the button
    before, Down and Right the previous link (18) to the one after. Tab
    stops at the group once (see Page.focus_groups)."""
    first = p.controls[names[0]]
    p.byte(first + 11, len(names))
    n = len(names)
    for i, name in enumerate(names):
        at = p.controls[name]
        p.w(at + 12, first)
        p.w(at + 20, p.controls[names[(i - 1) % n]] | LINK_NOTIFY)
        p.w(at + 18, p.controls[names[(i + 1) % n]] | LINK_NOTIFY)
    p.w(p.controls[chosen] + 26, 1)
    p.radio_groups.append(list(names))
    p.radio_chosen[names[0]] = chosen


def finish(p, focus, buttons, mnemonics, default="ok"):
    """Focus order, the default button, Cancel on Escape, mnemonic keys and
    what each button does: a list of (button, commands) where commands is
    None for Cancel. Fields take their letters as text and lists pick their
    entries by them; elsewhere a letter alone moves as Alt with it does."""
    for at in p.controls.values():
        # A letter typed in a list picks its entry, as in a field it is text.
        if p.b[at + 1] in (EDIT, NAME_EDIT, RANGE_EDIT, LIST):
            p.w(at + 6, NO_MNEMONIC)
        if p.b[at + 1] == RANGE_EDIT:
            p.w(at + 42, SELECT_BUTTON)
    p.focus_groups(focus)
    # A page that opens on a radio group opens on its button that is set.
    group = p.radio_group_of(focus[0])
    p.initial(p.radio_chosen[group[0]] if group is not None else focus[0])
    p.default_button(default)
    cancel = p.end_chain(RETURN_CANCEL)
    for button, commands in buttons:
        if commands is None:
            p.triggers(button, [(PRESSED, cancel)])
        else:
            p.triggers(button, [(PRESSED, command_action(p, commands, p.end_chain(RETURN_OK)))])
    p.keys([(ord(k), mnemonic_target(p, n)) for k, n in mnemonics] + [(KEY_ESCAPE, cancel), (KEY_BREAK, cancel)])
    return p


# A key map target with this bit set is also told it was chosen: the
# mnemonic of a radio button selects it, that of a check box toggles it
# and that of a push button presses it, as the letter does in any dialog.
CHOOSE = 0x8000


def mnemonic_target(p, name):
    at = p.controls[name]
    return at | CHOOSE if p.b[at + 1] in (CHECK_BUTTON, CHECK_BOX, PUSH_BUTTON) else at


def field(name, label_id, cls=EDIT):
    """A field and its label; the field's id follows the label's."""
    return [(name + " label", STATIC, label_id, 0), (name, cls, label_id + 1, FOCUSABLE)]


def buttons(*more):
    """OK, the page's other buttons ((name, id) pairs) and Cancel."""
    return ([("ok", PUSH_BUTTON, 1, FOCUSABLE)] + [(n, PUSH_BUTTON, i, FOCUSABLE) for n, i in more]
            + [("cancel", PUSH_BUTTON, 2, FOCUSABLE)])


KINDS = ["columns", "rows", "sheets"]


def kind_choice():
    """Columns, rows or sheets: one of the three, rows to start with."""
    return [("kind label", STATIC, 100, 0)] + [(k, CHECK_BUTTON, 110 + i, FOCUSABLE) for i, k in enumerate(KINDS)]


KIND_LETTERS = [("k", "columns"), ("r", "rows"), ("a", "sheets"), ("o", "range")]


def insert_page():
    """Sett inn (560): columns, rows or sheets at the range; new sheets
    counted, before or after the range's sheet."""
    p = Page(560, kind_choice() + field("range", 102, RANGE_EDIT) + field("count", 104)
             + [("after", CHECK_BOX, 113, FOCUSABLE)] + buttons())
    radio_group(p, KINDS, "rows")
    finish(p, ["range"] + KINDS + ["count", "after", "ok", "cancel"],
           [("ok", [(1737, KINDS + ["count", "range", "after"])]), ("cancel", None)],
           KIND_LETTERS + [("n", "count"), ("e", "after")])
    # A paused insert command gives sheets: before or after, how many, and
    # where; opened by the user the page starts on rows at the selection.
    p.bind([("range", 0, TEXT_BINDING, RANGE_PROPS, SELECTION_PROP | 3 << 12),
            ("count", 0, TEXT_BINDING, WINDOW_PROPS, 582),
            ("after", CHECK_VALUE, CHOICE_BINDING, STATE_PROPS, 807)]
           + [(kind, CHECK_VALUE, CHOICE_BINDING, STATE_PROPS, 804 + i) for i, kind in enumerate(KINDS)])
    return p


def delete_page():
    """Slett (561): columns, rows or sheets of the range."""
    p = Page(561, kind_choice() + field("range", 102, RANGE_EDIT) + buttons())
    radio_group(p, KINDS, "rows")
    # The command reads the range in fifth place; the count it skips.
    finish(p, ["range"] + KINDS + ["ok", "cancel"],
           [("ok", [(1738, KINDS + ["range", "range"])]), ("cancel", None)],
           KIND_LETTERS)
    # A paused delete command gives the range and, by which command it is,
    # the kind; opened by the user the page starts empty on rows.
    p.bind([("range", 0, TEXT_BINDING, RANGE_PROPS, OWN_RANGE_PROP | 1 << 12)]
           + [(kind, CHECK_VALUE, CHOICE_BINDING, STATE_PROPS, 808 + i) for i, kind in enumerate(KINDS)])
    return p


def find_page():
    """Finn og bytt ut (562): the text, its replacement, where to look and
    in what; Finn finds the next match, Bytt ut replaces it (or all)."""
    checks = ["all sheets", "formulas", "labels", "replace all"]
    p = Page(562, field("find", 100) + field("replacement", 102) + field("range", 104, RANGE_EDIT)
             + [(c, CHECK_BOX, 110 + i, FOCUSABLE) for i, c in enumerate(checks)] + buttons(("replace", 106)))
    search = ["all sheets", "range", "find", "formulas", "labels", "replacement", "replace all"]
    # OK finds; confirmed for a paused replace command it replaces.
    finish(p, ["find", "replacement", "range"] + checks + ["ok", "replace", "cancel"],
           [("ok", [(1618, search)]),
            ("replace", [(1619, search)]),
            ("cancel", None)],
           [("s", "find"), ("m", "replacement"), ("f", "ok"), ("o", "range"), ("k", "all sheets"),
            ("r", "formulas"), ("t", "labels"), ("l", "replace all"), ("b", "replace")])
    # A paused find or replace command gives the text, what to search (its
    # second argument: labels, formulas or both, one bit of the word for
    # each box), the replacement and where to look; opened by the user the
    # page starts as it did.
    p.bind([("find", 0, TEXT_BINDING, INFO_PROPS, 4 | 1 << 12),
            ("labels", MASK_OPTION | SCOPE_LABELS, CHOICE_BINDING, STATE_PROPS, SEARCH_SCOPE | 2 << 12),
            ("formulas", MASK_OPTION | SCOPE_FORMULAS, CHOICE_BINDING, STATE_PROPS, SEARCH_SCOPE | 2 << 12),
            ("replacement", 0, TEXT_BINDING, INFO_PROPS, 5),
            ("range", 0, TEXT_BINDING, RANGE_PROPS, 471)])
    return p


def column_width_page():
    """Kolonnebredde (595): a width for the columns of the range (the
    selection when left empty), back to the default, or fitted."""
    p = Page(595, field("width", 100) + field("range", 102, RANGE_EDIT) + buttons(("reset", 104), ("fit", 105)))
    finish(p, ["width", "range", "ok", "reset", "fit", "cancel"],
           [("ok", [(1735, ["width", "range"])]),
            ("reset", [(1736, ["width", "range"])]),
            ("fit", [(1695, ["range"])]),
            ("cancel", None)],
           [("b", "width"), ("o", "range"), ("s", "reset"), ("t", "fit")])
    # The width the selected columns share (empty where they differ).
    p.bind([("width", 0, TEXT_BINDING, WINDOW_PROPS, COMMON_WIDTH_PROP)])
    return p


def range_only_page(ident, commands, letter=None):
    """A page of one range field whose buttons run a command each on it: OK
    the first, a second button (by its letter) the second."""
    more = [("second", 102)] if len(commands) > 1 else []
    p = Page(ident, field("range", 100, RANGE_EDIT) + buttons(*more))
    pressed = [("ok", [(commands[0], ["range"])])] + [("second", [(commands[1], ["range"])]) for _ in more]
    return finish(p, ["range", "ok"] + [n for n, _ in more] + ["cancel"], pressed + [("cancel", None)],
                  [("o", "range")] + [(letter, "second") for _ in more])


def row_height_page():
    """Radhøyde (596): the rows of the range fitted to their fonts."""
    return range_only_page(596, [1696])


def protection_page():
    """Beskyttelse (597): the cells of the range (the selection when left
    empty) protected, or their protection taken off."""
    return range_only_page(597, [1733, 1734], "p")


# Page logic: a message sent to a control, its answer kept as the page's
# result, and a switch on that result.
SEND_MESSAGE, SWITCH = 57, 62
SEND_TO_TARGET, GET_VALUE, SET_LIMIT = 24, 1024, 1045
# What the file keeps of a document's title, subject, keywords and comments.
DOC_TEXT_KEPT = 256
# The recorder's form of a template (keywords spelt out) and the action
# that writes it to the transcript.
RECORD_FORM, PAGE_RECORD_ACTION = 0x10000 - 3, 7
# Object state: hidden from the start (a control the page keeps for its
# logic; it needs no window).
HIDDEN = 0x4000 | 0x0020


def when_checked(p, name, then, otherwise):
    """Goes on at `then` when the check box is on, else at `otherwise`."""
    switch = p.add_object(SWITCH, 12, [(2, PAGE_RECORD), (4, otherwise), (6, 1), (8, 1), (10, then)])
    return p.add_object(SEND_MESSAGE, 20, [(2, PAGE_RECORD), (4, p.controls[name]), (6, SEND_TO_TARGET),
                                           (8, GET_VALUE), (18, switch)])


def recorded(p, template, names, then):
    """Writes the macro line of the template over the named controls to the
    transcript while the user records, then goes on at `then` (the command
    that does the work, whose end tells the recorder the line is complete);
    a macro's own pass records nothing here."""
    entry = p.add_words([RECORD_FORM, len(names) << 8, p.add_text_bytes(template),
                         p.add_words([p.controls[n] for n in names]), 0, 0])
    return p.add_object(PAGE_RECORD_ACTION, 10, [(2, PAGE_RECORD), (4, 1), (6, entry), (8, then)])


# The name commands of macros (keyword ids).
NAME_CREATE_WORD, NAME_DELETE_WORD = 3966 - 3584, 3967 - 3584
# The page's hidden check boxes: which name command a paused macro opened
# it for (create, delete, from labels, reset).
NAME_VARIANTS = [("variant create", 798), ("variant delete", 792), ("variant labels", 793), ("variant reset", 794)]
# Naming from labels: the neighbour named is the one below, left, right or
# above each label, as the command's first argument says (its keyword's
# position, bound as one hidden choice of four).
LABEL_DIRECTIONS = ["labels down", "labels left", "labels right", "labels up"]
LABELS_DIRECTION = 791
# Dialog commands of the page's macro-only variants.
NAME_LABELS, NAME_RESET = 1837, 1836


def name_page():
    """Navn (641): a range name made for the range (the selection when left
    empty), or deleted; the file's names are listed. A macro's name
    commands open it too: the hidden check boxes say which one, and OK does
    what that one asks."""
    p = Page(641, field("name", 100) + field("range", 102, RANGE_EDIT) + field("names", 105, LIST)
             + buttons(("delete", 104))
             + [(name, CHECK_BOX, 120 + i, 0) for i, (name, _) in enumerate(NAME_VARIANTS)]
             + [(name, CHECK_BUTTON, 124 + i, 0) for i, name in enumerate(LABEL_DIRECTIONS)])
    radio_group(p, LABEL_DIRECTIONS, "labels right")
    finish(p, ["name", "range", "names", "ok", "delete", "cancel"], [("cancel", None)],
           [("n", "name"), ("o", "range"), ("e", "names"), ("s", "delete")])
    for name in [n for n, _ in NAME_VARIANTS] + LABEL_DIRECTIONS:
        p.w(p.controls[name] + 6, HIDDEN)
    # OK deletes for a paused delete command, else makes the name; Slett
    # deletes. The user's press is recorded as the line a macro does the
    # same with (a name picked from the list is not).
    from definitions import keyword
    create = recorded(p, b"{" + keyword(NAME_CREATE_WORD) + b" %E;%e}%n", ["name", "range", "name"],
                      command_action(p, [(NAME_CREATE, ["name", "range", "names"])], p.end_chain(RETURN_OK)))
    delete = recorded(p, b"{" + keyword(NAME_DELETE_WORD) + b" %E}%n", ["name", "name"],
                      command_action(p, [(NAME_DELETE, ["name", "names"])], p.end_chain(RETURN_OK)))
    # The macro-only variants: names from the labels of the range, or every
    # name of the file deleted.
    labels = command_action(p, [(NAME_LABELS, ["range"] + LABEL_DIRECTIONS)], p.end_chain(RETURN_OK))
    reset = command_action(p, [(NAME_RESET, [])], p.end_chain(RETURN_OK))
    p.triggers("ok", [(PRESSED, when_checked(p, "variant delete", delete,
                                             when_checked(p, "variant labels", labels,
                                                          when_checked(p, "variant reset", reset, create))))])
    p.triggers("delete", [(PRESSED, delete)])
    # A paused name command gives the name and the range (its first and
    # second arguments); opened by the user the page proposes the selection.
    p.bind([("name", 0, TEXT_BINDING, INFO_PROPS, 9),
            ("range", 0, TEXT_BINDING, RANGE_PROPS, 386)]
           + [(name, CHECK_VALUE, CHOICE_BINDING, STATE_PROPS, prop) for name, prop in NAME_VARIANTS]
           + [(name, 0x80 | i, CHOICE_BINDING, STATE_PROPS, LABELS_DIRECTION | 1 << 12)
              for i, name in enumerate(LABEL_DIRECTIONS)])
    # The file's range names are listed as the page opens; one picked there
    # is the name made or deleted when the name field is left empty.
    import pages_format
    return pages_format.on_open(p, "name", pages_format.NAMES_FILL, ["names"])


def fill_page():
    """Fyll ut (636): the range filled from a start by a step (a number, or
    a number and a unit) up to a stop."""
    fields = ["range", "start", "step", "stop"]
    p = Page(636, field("range", 100, RANGE_EDIT) + field("start", 102) + field("step", 104) + field("stop", 106)
             + buttons())
    finish(p, fields + ["ok", "cancel"], [("ok", [(FILL, fields)]), ("cancel", None)],
           [("o", "range"), ("s", "start"), ("t", "step"), ("p", "stop")])
    # The file's fill values and the selection as the page opens; a paused
    # fill command gives all four as its range, start, step and stop.
    p.bind([(name, 0, TEXT_BINDING, selector, prop | arg << 12)
            for arg, (name, selector, prop) in enumerate([("range", RANGE_PROPS, SELECTION_PROP),
                                                          ("start", FILE_NUMBERS, 257),
                                                          ("step", FILE_NUMBERS, 258),
                                                          ("stop", FILE_NUMBERS, 259)], 1)])
    return p


def document_info_page():
    """Dokumentinformasjon (519): the current file's title, subject,
    keywords, comments and revisions."""
    fields = ["title", "subject", "keywords", "comments", "revisions"]
    p = Page(519, [c for i, f in enumerate(fields) for c in field(f, 100 + 2 * i)] + buttons())
    finish(p, fields + ["ok", "cancel"], [("ok", [(1795, fields)]), ("cancel", None)],
           [("t", "title"), ("e", "subject"), ("n", "keywords"), ("k", "comments"), ("r", "revisions")])
    # As it opens the page shows the file's texts, then goes back to where
    # it stood.
    back = p.add_object(TRIGGER_RETURN, 8, [(2, PAGE_RECORD), (6, 1)])
    shown = command_action(p, [(DOC_INFO_SHOW, fields)], back)
    # The file keeps no more of these four than DOC_TEXT_KEPT characters:
    # the fields take no more, so that nothing typed is lost unseen.
    for name in reversed(fields[:4]):
        shown = p.add_object(SEND_MESSAGE, 20, [(2, PAGE_RECORD), (4, p.controls[name]), (6, SEND_TO_TARGET),
                                                (8, SET_LIMIT), (10, DOC_TEXT_KEPT), (18, shown)])
    p.triggers("title", [(PAGE_OPENED, shown)])
    return p


def seal_page():
    """Beskytt (529): the current file sealed with a password, or its seal
    lifted with the same password; the check keeps the sheets protected
    when the seal is lifted."""
    p = Page(529, field("password", 100) + [("keep", CHECK_BOX, 110, FOCUSABLE)] + buttons(("unseal", 104)))
    controls = ["password", "keep"]
    return finish(p, controls + ["ok", "unseal", "cancel"],
                  [("ok", [(1754, controls)]), ("unseal", [(1755, controls)]), ("cancel", None)],
                  [("p", "password"), ("b", "keep"), ("o", "unseal")])


PAGES = [
    (insert_page, "Sett inn"),
    (delete_page, "Slett"),
    (find_page, "Finn og bytt ut"),
    (column_width_page, "Kolonnebredde"),
    (row_height_page, "Radhøyde"),
    (protection_page, "Beskyttelse"),
    (name_page, "Navn"),
    (fill_page, "Fyll ut"),
    (document_info_page, "Dokumentinformasjon"),
    (seal_page, "Beskytt"),
]

# Each page opens from the menu command of its own number.
PAGE_COMMANDS = {ident: ident for ident in (560, 561, 562, 595, 596, 597, 641, 636, 519, 529)}


def pages():
    return [(make(), what) for make, what in PAGES]


# The class of the transcript's control.
TRANSCRIPT = 22


def transcript_pages():
    """The key editor's command page (1604): its one object is the
    transcript's control, which makes the control over the window, takes
    the window's menu commands and names the transcript's help topic."""
    p = Page(1604, [("transcript", TRANSCRIPT, 0, 0)])
    p.initial("transcript")
    return [(p, "the key editor's page")]
