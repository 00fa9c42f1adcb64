#!/usr/bin/env python3
"""Writes definitions.rc: the toolkit's own definition resources.

- 409, the context (kind 8), with the five definitions it embeds: the command
  page 256 (kind 2), the frame menu definition 406 (kind 0) that also holds
  the actions bound to menu commands, the worksheet window kind 401 (kind 3)
  with its key map, the status bar 4001 (kind 7) and the base menu bindings
  420 (kind 9, the same table as bindings.py writes standalone);
- 408, the command bindings (kind 1): menu command -> action in 406;
- 410, 412, 414 and 1600, the other window kinds;
- 563, the Go To page (kind 2), whose dialog template stands in
  resources/toolkit.rc;
- the pages of the pages*.py groups, then the dialog templates a group
  keeps beside its pages (its TEMPLATES), as pages_names.py does.

Every definition starts with the 24-byte header {next, previous, use count,
kind, entry offset, id, handle, owner, module}; only kind, entry and id are
stored, the rest is written when the definition is loaded. Offsets inside a
definition count from its own start, embedded ones included.

Run after a change and keep the output beside it:
python3 resources/toolkit/definitions.py > resources/toolkit/definitions.rc
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bindings  # noqa: E402

OBJECT_SIZE = 56          # a control object
PAGE_RECORD = 24          # the page record of a kind-2 definition
PAGE_ENTRY = 92           # its open-page action
PAGE_CONTROLS = 98        # its control array

# Internal key codes.
KEY_BREAK, KEY_ESCAPE = 6160, 6161
# Key-map targets.
HAND_ON, BEEP, IGNORE = 0xFFFF, 0xFFFE, 0xFFFD

# Class slots.
OPEN_PAGE, CLOSE_PAGE, KEY_MAP, CALL = 4, 5, 9, 37
RETURN_CANCEL, RETURN_OK, RETURN_OTHER = 38, 39, 40
STATIC, EDIT, PUSH_BUTTON, LIST, NAME_EDIT = 11, 12, 13, 16, 27
PANEL_EDIT = 46

# Trigger event of a pressed push button.
PRESSED = 6


class Def:
    """A definition as bytes; `at` places words, `add` appends."""

    def __init__(self, kind, ident, size=24):
        self.b = bytearray(size)
        self.w(10, kind)
        self.w(14, ident)

    def grow(self, end):
        if len(self.b) < end:
            self.b.extend(bytes(end - len(self.b)))

    def w(self, at, value):
        self.grow(at + 2)
        self.b[at] = value & 0xFF
        self.b[at + 1] = (value >> 8) & 0xFF

    def byte(self, at, value):
        self.grow(at + 1)
        self.b[at] = value & 0xFF

    def here(self):
        if len(self.b) % 2:
            self.b.append(0)
        return len(self.b)

    def add_words(self, words):
        at = self.here()
        for i, v in enumerate(words):
            self.w(at + 2 * i, v)
        return at

    def add_text(self, text):
        return self.add_text_bytes(text.encode("cp1252"))

    def add_text_bytes(self, data):
        at = self.here()
        self.b.extend(data + b"\0")
        return at

    def add_object(self, cls, size, fields=()):
        """An object of `size` bytes: flags 0, the class, then (offset, word)."""
        at = self.here()
        self.grow(at + size)
        self.byte(at + 1, cls)
        for offset, value in fields:
            self.w(at + offset, value)
        return at

    def entry(self, offset):
        self.w(12, offset)


# ---- Window kinds -----------------------------------------------------------

def window_kind(ident, name, second, accel, extra, page, value3, keys, targets, default):
    d = Def(3, ident, 66)
    d.w(28, 1)
    d.w(30, 406)                   # every kind shows the frame menu
    d.w(32, 4001)
    d.w(34, page)
    d.w(36, 408)
    d.w(38, accel)
    d.w(40, extra)
    d.byte(48, 3)
    d.byte(49, 9)
    d.w(50, 509)
    d.w(52, 535)
    d.w(54, value3)
    # The key map is the kind's entry: at rest the window sits on it.
    d.entry(58)
    d.byte(58, 0x02)
    d.byte(59, KEY_MAP)
    d.w(64, default)
    d.w(24, d.add_text(name))
    if second:
        d.w(26, d.add_text(second))
    d.w(56, d.add_text("qzrw.hlp"))
    d.w(60, d.add_words(keys + [0]))
    d.w(62, d.add_words(targets))
    return d


def worksheet_kind():
    # The worksheet hands every key on: the edit line and the command page
    # decide what a key starts. Its accelerators are 407, the table the frame
    # installs with the menu: coming back from a tool or the transcript puts
    # the sheet's keys back.
    return window_kind(401, "qzrworksheet", None, 407, 421, 256, 522, [], [], HAND_ON)


def tool_kind(ident, name, accel, extra, page=256):
    # The tools bind Escape and Enter to the frame and end their targets
    # with "ignore" and "beep"; keys not listed are handed on.
    return window_kind(ident, name, "dummy" if ident != 410 else None, accel, extra, page, 524,
                       [KEY_ESCAPE, 6162], [HAND_ON, HAND_ON, IGNORE, BEEP], HAND_ON)


# ---- Pages ------------------------------------------------------------------

class Page(Def):
    """A dialog page: record at 24, open action at 92, controls from 98."""

    def __init__(self, ident, controls):
        super().__init__(2, ident, PAGE_CONTROLS + OBJECT_SIZE * len(controls))
        self.entry(PAGE_ENTRY)
        self.w(PAGE_RECORD + 2, ident)
        self.byte(PAGE_RECORD + 23, len(controls))
        self.w(PAGE_RECORD + 24, PAGE_CONTROLS)
        self.byte(PAGE_ENTRY + 1, OPEN_PAGE)
        self.w(PAGE_ENTRY + 2, PAGE_RECORD)
        self.controls = {}
        # Radio groups in the order of their buttons, each with the button
        # that starts set first in `radio_chosen`.
        self.radio_groups = []
        self.radio_chosen = {}
        for i, (name, cls, ident_, flags) in enumerate(controls):
            at = PAGE_CONTROLS + OBJECT_SIZE * i
            self.byte(at, flags)
            self.byte(at + 1, cls)
            self.w(at + 2, PAGE_RECORD)
            self.w(at + 4, ident_)
            self.controls[name] = at
        classes = sorted({c[1] for c in controls})
        self.byte(PAGE_RECORD + 27, len(classes))
        self.w(PAGE_RECORD + 28, self.here())
        self.b.extend(bytes(classes))
        self.w(PAGE_RECORD + 66, len(controls))

    def focus_groups(self, names):
        """Tab (byte 24 of an object) and Shift+Tab (byte 25) step through
        the groups in this order, round; other objects belong to none. The
        buttons of a radio group are one stop: the table names the group's
        first button, and the step lands on whichever of them is set."""
        for at in self.controls.values():
            self.byte(at + 24, 0xFF)
            self.byte(at + 25, 0xFF)
        stops = []
        for name in names:
            group = self.radio_group_of(name)
            members = group if group is not None else [name]
            if members[0] not in [s[0] for s in stops]:
                stops.append(members)
        n = len(stops)
        for i, members in enumerate(stops):
            for name in members:
                at = self.controls[name]
                self.byte(at + 24, (i + 1) % n)
                self.byte(at + 25, (i - 1) % n)
        self.byte(PAGE_RECORD + 22, n)
        self.w(PAGE_RECORD + 30, self.add_words([self.controls[s[0]] for s in stops]))

    def radio_group_of(self, name):
        for group in self.radio_groups:
            if name in group:
                return group
        return None

    def initial(self, name):
        self.w(PAGE_ENTRY + 4, self.controls[name])
        self.w(PAGE_RECORD + 42, self.controls[name])

    def default_button(self, name):
        """Enter in any control presses the default button."""
        self.w(PAGE_RECORD + 16, self.controls[name])
        self.w(PAGE_RECORD + 18, self.controls[name])
        for at in self.controls.values():
            self.w(at + 22, self.controls[name] | 0x8000)

    def end_chain(self, exit_class):
        """Close the page, then return through the exit of that class."""
        close = self.add_object(CLOSE_PAGE, 6, [(2, PAGE_RECORD)])
        ret = self.add_object(exit_class, 4)
        self.w(close + 4, ret)
        return close

    def triggers(self, name, pairs):
        at = self.controls[name]
        self.w(at + 8, self.add_words([w for pair in pairs for w in pair]))
        self.byte(at + 10, len(pairs))

    def keys(self, pairs):
        self.w(PAGE_RECORD + 32, self.add_words([k for k, _ in pairs] + [0]))
        self.w(PAGE_RECORD + 34, self.add_words([t for _, t in pairs]))

    def bind(self, entries):
        """The controls the program fills as the page opens: 14-byte
        entries {object, option byte, type byte, selector, property, 0, 0}
        from (name, option, type, selector, property)."""
        at = self.here()
        for name, option, type_, selector, prop in entries:
            self.b.extend(bytes(14))
            e = len(self.b) - 14
            self.w(e, self.controls[name])
            self.byte(e + 2, option)
            self.byte(e + 3, type_)
            self.w(e + 4, selector)
            self.w(e + 6, prop)
        self.w(PAGE_RECORD + 10, len(entries))
        self.w(PAGE_RECORD + 12, at)


FOCUSABLE = 0x01


def goto_page():
    """Go To (563): a reference typed or a range name picked, OK or Cancel."""
    p = Page(563, [
        ("reference label", STATIC, 100, 0),
        ("reference", NAME_EDIT, 101, FOCUSABLE),
        ("names label", STATIC, 102, 0),
        ("names", LIST, 103, FOCUSABLE),
        ("ok", PUSH_BUTTON, 1, FOCUSABLE),
        ("cancel", PUSH_BUTTON, 2, FOCUSABLE),
    ])
    # Letters typed into the reference are text, and in the list they pick a
    # name, not the page's shortcuts.
    p.w(p.controls["reference"] + 6, 0x0080)
    p.w(p.controls["names"] + 6, 0x0080)
    p.focus_groups(["reference", "names", "ok", "cancel"])
    p.initial("reference")
    p.default_button("ok")
    ok = p.end_chain(RETURN_OK)
    cancel = p.end_chain(RETURN_CANCEL)
    p.triggers("ok", [(PRESSED, ok)])
    p.triggers("cancel", [(PRESSED, cancel)])
    p.keys([(ord("r"), p.controls["reference"]), (ord("o"), p.controls["names"]),
            (KEY_ESCAPE, cancel), (KEY_BREAK, cancel)])
    # The names list holds the file's range names as the page opens.
    import pages_format
    return pages_format.on_open(p, "reference", pages_format.NAMES_FILL, ["names"])


def command_page():
    """The command page (256): its one object is the control panel's edit
    line, which receives the menu commands and starts entries."""
    p = Page(256, [("edit line", PANEL_EDIT, 0, 0)])
    p.initial("edit line")
    return p


# ---- The frame menu definition and the command bindings --------------------

# Menu commands that open a page, and the page each opens.
PAGE_COMMANDS = {563: 563}

MENU_COMMAND_ACTION, MENU_RECORD_ACTION = 2, 3
ESC = 0x1B


def keyword(k):
    """A macro keyword token: ESC, high byte with bit 0x80 (and 0x40 with a
    filler when the low byte would be 0), low byte."""
    high, low = k >> 8, k & 0xFF
    if low == 0:
        return bytes((ESC, 0x80 | 0x40 | high, 1))
    return bytes((ESC, 0x80 | high, low))


def text(t):
    """A resource text by id, written as it stands (the template quotes it)."""
    return b'%Z(' + bytes((ESC, 0x80 | (t >> 8), t & 0xFF)) + b')'


def command(k, *texts, empty_first=False):
    """{keyword "text";"text"} with an optional empty first argument."""
    args = [b'"' + text(t) + b'"' for t in texts]
    if empty_first:
        args.insert(0, b'')
    body = keyword(k) + (b' ' + b';'.join(args) if args else b'')
    return b'{' + body + b'}'


def keys(*codes):
    """The character / and keystroke codes of the classic text menus."""
    return b'/' + bytes((0xFF,) + codes + (0xFF,))


# Menu commands bound to a dialog command of the frame's method.
PLAIN_COMMANDS = {
    521: 1693, 524: 1629, 527: 1694, 528: 1718, 537: 1505,
    567: 1672, 568: 1673, 569: 1674, 570: 1675, 571: 1676, 572: 1677, 573: 1682, 574: 1678, 575: 1683,
    601: 1660, 602: 1641, 603: 1642, 604: 1637,
    628: 1701, 629: 1702, 630: 1606, 631: 1606, 632: 1605, 633: 1605, 635: 1697,
    643: 1608, 644: 1609,
    677: 1768, 678: 1768, 679: 1503, 680: 1504, 687: 1612,
    689: 1751, 690: 1752, 691: 1753, 692: 1756,
    752: 1808, 764: 1808, 765: 1808, 766: 1808, 767: 1808, 768: 1808,
    756: 1804, 757: 1804, 758: 1804, 759: 1804,
    761: 1775, 762: 1801,
}
PLAIN_COMMANDS.update({607 + i: 1661 + i for i in range(11)})

# Menu commands that record a macro line and run it: the same template
# recorded (keywords spelt out) and run (keyword tokens).
RECORDED_AND_RUN = {
    538: command(137), 540: command(134), 543: command(135), 546: command(136), 553: command(139),
    565: command(144),
    541: command(134) + command(135),
    548: command(136, 7472, empty_first=True),
    # The copy-fill direction is the keyword's place in its run: down, up,
    # right, left, forward, back.
    554: command(141, 7262), 555: command(141, 7264), 556: command(141, 7263), 557: command(141, 7265),
    558: command(141, 7267), 559: command(141, 7266),
    657: command(255), 658: command(256),
    693: command(189, 7211), 694: command(189, 7212), 695: command(189, 7213),
}

# Menu commands that record a macro line but run a dialog command or the
# keys of the classic menus: (recorded template, dialog command, run template).
RECORDED_THEN = {
    577: (command(413, 7516), 1698, None),
    578: (command(413, 7517), 1699, None),
    579: (command(413, 7518), 1700, None),
    637: (command(289), 1705, None),
    673: (command(274), 1640, None),
    674: (command(272), 1640, None),
    581: (command(401, 7276), 0, keys(1, 6, 4)),
    583: (command(316, 7041, 7315), 0, keys(1, 7, 5)),
}
RECORDED_THEN.update({m: (command(21), 1501, None) for m in range(681, 687)})


def frame_menu():
    """406: the frame menu's table of popups (count at 52, 8-byte entries
    {label, menu handle, owner} from 54, in the menu's pre-order), then the
    actions of the menu commands: a call of the page, or a command action
    (a record action in front of it when the command is recorded), ending
    in a return."""
    d = Def(0, 406, 54 + 8 * len(bindings.FRAME_TREE))
    d.byte(52, len(bindings.FRAME_TREE))
    for i, label in enumerate(bindings.FRAME_TREE):
        d.w(54 + 8 * i, label)
    actions = {}
    for command_id, page in sorted(PAGE_COMMANDS.items()):
        call = d.add_object(CALL, 12, [(4, page)])
        # Each exit of the page returns by the same exit to where the
        # command came from.
        for exit_at, cls in ((6, RETURN_CANCEL), (8, RETURN_OK), (10, RETURN_OTHER)):
            d.w(call + exit_at, d.add_object(cls, 4))
        actions[command_id] = call

    def template(t):
        return d.add_text_bytes(t) if t else 0

    def command_action(menu_id, dialog_command, run):
        act = d.add_object(MENU_COMMAND_ACTION, 10, [(4, menu_id), (8, dialog_command)])
        d.w(act + 6, template(run))
        d.w(act + 2, d.add_object(RETURN_OK, 4))
        return act

    def recorded(menu_id, record, dialog_command, run):
        rec = d.add_object(MENU_RECORD_ACTION, 6)
        d.w(rec + 4, template(record))
        d.w(rec + 2, command_action(menu_id, dialog_command, run))
        return rec

    for menu_id, dialog_command in sorted(PLAIN_COMMANDS.items()):
        actions[menu_id] = command_action(menu_id, dialog_command, None)
    for menu_id, t in sorted(RECORDED_AND_RUN.items()):
        actions[menu_id] = recorded(menu_id, t, 0, t)
    for menu_id, (record, dialog_command, run) in sorted(RECORDED_THEN.items()):
        actions[menu_id] = recorded(menu_id, record, dialog_command, run)
    return d, actions


def command_bindings(actions):
    """408: blocks of 256 command ids; each bound block packs the actions
    from its first to its last bound id."""
    blocks = {}
    for command, action in actions.items():
        blocks.setdefault(command // 256, {})[command] = action
    count = max(blocks) + 1
    d = Def(1, 408, 28 + 4 * count)
    d.w(24, count)
    d.w(26, 406)
    for b in range(count):
        d.w(28 + 4 * b, 256 * b)
        if b in blocks:
            first, last = min(blocks[b]), max(blocks[b])
            table = d.add_words([blocks[b].get(c, 0) for c in range(first, last + 1)])
            d.w(28 + 4 * b, first)
            d.w(30 + 4 * b, table)
    return d


def base_bindings():
    d = Def(9, 420)
    words = bindings.table_words(420, bindings.FRAME_TREE, bindings.T420)
    d.b = bytearray()
    for v in words:
        d.b += bytes((v & 0xFF, v >> 8))
    return d


def context(embedded):
    """409: zero up to 306 (the run-time fields), the five offsets, then the
    embedded definitions one after the other."""
    d = Def(8, 409, 324)
    for i, e in enumerate(embedded):
        at = d.here()
        d.w(306 + 2 * i, at)
        d.b.extend(e.b)
    return d


def status_bar():
    return Def(7, 4001)


def emit(d, what):
    print()
    print(f"// {what}")
    print(f"{d.b[14] | (d.b[15] << 8)} RCDATA")
    print("BEGIN")
    b = d.b + (b"\0" if len(d.b) % 2 else b"")
    words = [b[i] | (b[i + 1] << 8) for i in range(0, len(b), 2)]
    for i in range(0, len(words), 12):
        chunk = words[i:i + 12]
        print("    " + ", ".join(f"0x{w:04X}" for w in chunk) + ("," if i + 12 < len(words) else ""))
    print("END")


def main():
    # The program's other dialog pages stand in pages.py, which builds on
    # the classes above.
    import pages
    import pages_format
    import pages_data
    import pages_prefs
    import pages_addin
    import pages_file
    import pages_names
    import pages_print
    import pages_chart
    import pages_query
    groups = [pages, pages_format, pages_data, pages_prefs, pages_addin, pages_file, pages_names, pages_print,
              pages_chart, pages_query]
    for group in groups:
        PAGE_COMMANDS.update(group.PAGE_COMMANDS)
    menu, actions = frame_menu()
    print("// The toolkit's definitions. Written by definitions.py; change them there.")
    emit(context([command_page(), menu, worksheet_kind(), status_bar(), base_bindings()]),
         "the context with the command page, the frame menu, the worksheet kind, the status bar and the base bindings")
    emit(command_bindings(actions), "menu commands bound to the actions of the frame menu definition")
    emit(tool_kind(410, "qzrquerytool", 411, 424), "the query tool")
    emit(tool_kind(412, "qzrdrawtool", 413, 423), "the drawing tool")
    emit(tool_kind(414, "qzrcharttool", 415, 422), "the chart tool")
    emit(tool_kind(1600, "qzrkeyedittool", 1601, 425, 1604), "the key editor")
    emit(goto_page(), "Go To")
    for page, what in [p for group in groups for p in group.pages()] + pages.transcript_pages():
        emit(page, what)
    # Dialog templates that a group keeps beside its pages.
    for group in groups:
        for template in getattr(group, "TEMPLATES", []):
            print(template)


if __name__ == "__main__":
    main()
