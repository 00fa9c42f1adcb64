"""The criteria control of the record-criteria pages ("Finn poster" 619,
"Slett poster" 620, "Angi kriterier" 663), for the query pages to place.

The control (class slot 74) is a list of the conditions of a criteria, one
line each, whose link words 0-2 name its companions: the field, operator
and value combo boxes that show and edit the current condition. Its flag
word carries the control's options: 2 the page opens a working query on
the selected table, 8 (with 2) the selection is written with option 16, 4
the control only binds its list window.

criteria_controls(first) gives the three companions and the list with ids
as the pages number them (619 and 620: 104, 106, 108 and the list 110; 663:
102, 104, 106 and 108), for Page() to take; link_companions(p) writes the
list's link words and options once the page is made.
"""

from definitions import STATIC
from pages import FOCUSABLE

CRITERIA = 74
COMBO = 17
OPENS_QUERY, BIND_ONLY, SELECTION_OPTION = 2, 4, 8


def criteria_controls(first_id, labels=True):
    """Field, operator and value combos at first_id, +2, +4 (each after its
    label at one less), then the criteria list at +6."""
    controls = []
    for i, name in enumerate(["field", "operator", "value"]):
        if labels:
            controls.append((name + " label", STATIC, first_id + 2 * i - 1, 0))
        controls.append((name, COMBO, first_id + 2 * i, FOCUSABLE))
    controls.append(("criteria", CRITERIA, first_id + 6, FOCUSABLE))
    return controls


def link_companions(p, options=0):
    """The list's companions as its link words (offset 52) and its options
    as its flag word (offset 42)."""
    grid = p.controls["criteria"]
    p.w(grid + 42, options & 0xFFFF)
    p.w(grid + 52, p.add_words([p.controls[n] for n in ("field", "operator", "value")] + [0, 0]))
