#!/usr/bin/env python3
"""Writes bindings.rc: the menu binding tables of the frame menu (406) and of
the quick menus (430) as definition resources of kind 9.

The tables are kept here in the form people read them (item lists and their
conditions); run this script after changing them and keep its output beside
it: python3 resources/toolkit/bindings.py > resources/toolkit/bindings.rc
"""

# The menus' popups in pre-order; a table has one entry per popup.
FRAME_TREE = [406, 500, 501, 512, 502, 503, 504, 763, 513, 514, 515, 505, 516, 506, 517, 507, 508, 509, 510, 511]
QUICK_TREE = [430, 432, 433, 434, 435, 436]

ACTIONS = {"gray": 1, "remove": 2, "enable": 30, "restore": 31, "restore disabled": 32, "check": 34, "uncheck": 35}
SOURCES = {"S": 0, "O": 1, "T": 3}

# popup label: [(items, conditions)]; an item is a command id, pN a popup of
# label N, sK the K-th separator; * marks an item that may be absent.
T420 = {
    406: [("p505 p506 p507 p508 p511", "else: remove")],
    500: [("522* 523* 524* 525* 526* 465* 527* 528* 535* 536*", "else: restore"),
          ("519 529 530 531 532 533", "else: enable")],
    501: [("537 p512 562 563 566", "else: enable"),
          ("538 539 540 542 543 544 545 546 547 549 550 551 552 565", "else: remove"),
          ("554* 555* 556* 557* 558* 559*", "else: restore"),
          ("560 561", "else: gray")],
    512: [("572*", "T 0x8000: swap with 573"), ("574*", "T 0x4000: swap with 575")],
    502: [("577 578 579 584", "else: enable"), ("580*", "T 0x0002: swap with 581"),
          ("582*", "T 0x0004: swap with 583")],
    503: [("585 596 597 598 599 600 761", "else: enable"), ("586 593 594", "else: gray"),
          ("587 588 589 590 591 592 595", "else: remove")],
    504: [("601 p763 p513", "O 0x0001: enable; else: gray"), ("p514 602 603 604", "else: enable")],
    763: [("752", "else: enable"), ("764 765 766 767 768", "else: gray")],
    514: [("618 622", "O 0x0200: gray; else: enable"), ("619 620 621", "else: enable"),
          ("756 757 758 759", "O 0x0001: enable; else: gray")],
    515: [("627", "else: enable"), ("628", "T 0x0008: check; else: uncheck"),
          ("629", "T 0x0010: check; else: uncheck"), ("630*", "T 0x0040: swap with 631"),
          ("632*", "T 0x0020: swap with 633"), ("634", "else: gray")],
    505: [("p516", "else: enable")],
    516: [("642 643 644 645 646 647 648", "else: enable")],
    506: [("653 654", "else: remove")],
    508: [("675 676", "S 0x0001: gray; else: enable"), ("677*", "T 0x0100: swap with 678"),
          ("760", "T 0x0080: check; else: uncheck")],
    509: [("s1* 762*", "T 0x0200: restore; else: remove")],
}

T421 = {
    406: [("p505*", "else: restore")],
    500: [("530", "S 0x0080: gray; else: enable")],
    501: [("538* 540* 543* 545*", "else: restore"), ("p512", "else: gray"),
          ("560 561", "O 0x0200: gray; else: enable")],
    502: [("580 581", "O 0x0200: gray; S 0x0004: gray; else: enable"),
          ("582 583", "S 0x0004: gray; else: enable")],
    503: [("585 586", "S 0x0200: enable; O 0x0200: gray; else: enable"),
          # The worksheet's own fill page stands beside its lines and colours.
          ("587* 589* 591*", "S 0x0200: restore; O 0x0200: restore disabled; else: restore"),
          ("593 594 596 597 598 761", "O 0x0200: gray; else: enable"),
          ("595*", "O 0x0200: restore disabled; else: restore"),
          ("599", "O 0x0200: gray; S 0x0080: gray; S 0x0004: gray; else: enable"),
          ("600", "O 0x0200: gray; S 0x0004: gray; else: enable")],
    763: [("752", "S 0x0080: gray; S 0x0004: gray; else: enable")],
    505: [("635 636 638 639 640", "else: enable"),
          ("637", "S 0x0100: gray; S 0x0002: enable; S 0x0001: enable; S 0x0004: enable; else: gray"),
          ("641", "O 0x0200: gray; else: enable")],
}

_ARRANGE = [("567 568", "O 0x0020: enable; else: gray"), ("569 570", "O 0x0040: enable; else: gray"),
            ("571", "O 0x0080: enable; else: gray"), ("572 573", "O 0x0004: enable; else: gray"),
            ("574 575", "O 0x0002: enable; else: gray"), ("576", "O 0x0100: enable; else: gray")]

T422 = {
    406: [("p506*", "else: restore")],
    500: [("530", "O 0x8000: enable; O 0x0004: gray; else: enable")],
    501: [("538* 540* 543* 546*", "else: restore"), ("562", "else: gray")],
    512: _ARRANGE,
    502: [("580 581 582 583", "else: gray")],
    503: [("585", "S 0x0020: enable; else: gray"), ("586", "S 0x0010: enable"), ("588*", "S 0x0008: restore"),
          ("589*", "S 0x0008: remove; S 0x0004: restore"), ("590*", "S 0x0004: remove; else: restore"),
          ("592* 595*", "else: restore disabled"), ("596 597 598 599 761", "else: gray")],
    504: [("601 602 603", "else: gray")],
    763: [("752", "else: gray")],
    514: [("618 619 620 621 622 756 757 758 759", "else: gray")],
    506: [("649 651 652 656 657 658 659", "S 0x0800: enable; else: gray"),
          ("653*", "S 0x8000: remove; S 0x0800: restore; else: restore disabled"),
          ("654*", "S 0x8000: restore; else: remove"),
          ("655", "S 0x8000: gray; S 0x0280: gray; S 0x0800: enable; else: gray"),
          ("p517", "S 0x8000: gray; S 0x0800: enable; else: gray")],
    517: [("662", "S 0x0280: gray; else: enable")],
}

T423 = {
    406: [("p505*", "else: restore")],
    500: [("530", "O 0x8000: enable; O 0x0004: gray; else: enable")],
    501: [("538* 540* 543* 546*", "else: restore"), ("562", "else: gray")],
    512: _ARRANGE,
    502: [("580 581 582 583", "else: gray")],
    503: [("585 596 597 598 599 761", "else: gray"), ("586", "S 0x0010: enable"), ("588*", "S 0x0008: restore"),
          ("589*", "S 0x0008: remove; S 0x0004: restore"), ("590*", "S 0x0004: remove; else: restore"),
          ("592*", "S 0x0080: restore disabled; S 0x0010: restore; else: restore disabled"),
          ("595*", "else: restore disabled")],
    504: [("601 602 603", "else: gray")],
    763: [("752", "else: gray")],
    514: [("618 619 620 621 622 756 757 758 759", "else: gray")],
    515: [("634", "S 0x0200: enable")],
    505: [("635 636 637 638 639 640 641 p516", "else: gray")],
    516: [("642 643 644 645 646 647 648", "else: gray")],
}

T424 = {
    406: [("p507*", "else: restore")],
    501: [("538* 540* 543* 546*", "else: restore"), ("p512", "else: gray")],
    503: [("585 586", "else: enable"), ("587* 591* 595*", "else: restore"), ("598 761", "else: gray")],
    504: [("602 603", "else: gray")],
    514: [("618 619 620 756 757 758 759", "else: gray")],
    507: [("666 667", "S 0x0001: enable; S 0x0008: enable; else: gray")],
}

T425 = {
    406: [("p508*", "else: restore")],
    500: [("525 527 519 529 530 531 532 533", "else: gray")],
    501: [("537 553 p512 554 555 562 563 564 566", "else: gray"),
          ("539* 542* 547*", "S 0x0001: restore disabled; else: restore"),
          ("544*", "S 0x0002: restore; else: restore disabled"),
          ("549*", "S 0x0004: restore disabled; else: restore"), ("550*", "else: restore disabled"),
          ("556 557 558 559", "else: remove")],
    502: [("577 578 579 580 581 582 583 584", "else: gray")],
    503: [("585 586 595 596 597 598 599 600 761", "else: gray"), ("587* 591*", "else: restore disabled")],
    504: [("601 p763 p513 p514 602 603", "else: gray")],
    515: [("627", "else: gray")],
}

T440 = {
    432: [("554* 555* 556* 557* 558* 559* 637* 641*", "S 0x0010: remove; S 0x0020: remove; S 0x0040: remove; else: restore"),
          ("560* 561*", "S 0x0010: restore; S 0x0020: restore; S 0x0040: restore; else: remove"),
          ("585* 586* 587* 591*", "S 0x0040: remove; else: restore"),
          # The third separator only stands between the formats and a size
          # item, so that a plain cell's menu does not end with a separator
          # and a whole sheet's shows no two in a row.
          ("s3*", "S 0x0010: restore; S 0x0020: restore; else: remove"),
          ("595*", "S 0x0020: restore; else: remove"), ("596*", "S 0x0010: restore; else: remove"),
          ("600*", "S 0x0040: restore; else: remove")],
    433: [("538 540 543 546 649 650 651 652 653 654 660 661 662 655 585 586 588 589 590", "else: remove")],
    434: [("586 588 589 590 592 634 569 570 s3 565", "else: remove"), ("572*", "T 0x8000: swap with 573")],
    435: [("538 543 546 664 665 667 674 585 591 595", "else: remove")],
    436: [("539 542 547 675 676", "S 0x0001: gray; else: enable"), ("544", "S 0x0002: enable; else: gray"),
          ("549", "S 0x0004: gray; else: enable"), ("630*", "T 0x0040: swap with 631")],
}

T441 = {
    432: [("554", "S 0x0100: gray; S 0x0001: enable; else: gray"),
          ("555", "S 0x0100: gray; S 0x0002: enable; else: gray"),
          ("637", "S 0x0100: gray; S 0x0001: enable; S 0x0002: enable; S 0x0004: enable; else: gray"),
          ("560 561 641 595 596", "O 0x0200: gray; else: enable"),
          ("585 586 587 591", "S 0x0200: enable; O 0x0200: gray; else: enable"),
          ("600", "O 0x0200: gray; S 0x0004: gray; else: enable")],
}

T442 = {
    433: [("538*", "O 0x4000: restore disabled; O 0x0400: restore"), ("540*", "O 0x0800: restore"),
          ("543*", "O 0x1000: restore"), ("546*", "O 0x4000: restore disabled; O 0x2000: restore"),
          ("s1*", "O 0x0400: restore; O 0x0800: restore; O 0x1000: restore; else: remove"),
          ("649* 650*", "S 0x0100: remove; S 0x0200: restore; S 0x0800: restore; S any 0xFF80: remove; else: restore"),
          ("651*", "S 0x0080: restore"), ("652*", "S 0x0100: restore"),
          ("653*", "S 0x8000: remove; S 0x1000: restore"), ("654*", "S 0x9000: restore; else: remove"),
          ("660*", "S 0x6000: remove; S 0x2000: restore"), ("661*", "S 0x6000: remove; S 0x4000: restore"),
          ("662*", "S 0x6000: restore"), ("655*", "S 0x0200: restore; S 0x0400: restore"),
          ("585*", "S 0x0020: restore"), ("586*", "S 0x0010: restore"),
          ("588*", "O 0x4000: restore disabled; S 0x0008: restore"),
          ("589*", "S 0x0008: remove; S 0x0004: restore"), ("590*", "S 0x0004: remove; O 0x0010: restore")],
}

T443 = {
    434: [("586*", "S 0x0010: restore"), ("588*", "S 0x0008: restore"),
          ("589*", "S 0x0008: remove; S 0x0004: restore"),
          ("590*", "S 0x0004: remove; S 0x0001: restore; else: restore disabled"),
          ("592*", "S 0x0080: remove; S 0x0010: restore"),
          ("634*", "S 0x0200: restore; S 0x0080: restore disabled"),
          ("567 568", "O 0x0020: enable; else: gray"), ("569* 570*", "O 0x0040: restore"),
          ("572 573", "O 0x0004: enable; else: gray"), ("s3* 565*", "S 0x0400: restore")],
}

T444 = {
    435: [("538* 546* 664* 674*", "S 0x0004: restore; S 0x0008: restore"),
          ("665*", "S 0x0004: restore; S 0x0001: restore; S 0x0008: restore"),
          ("667* 595*", "S 0x0001: restore; S 0x0008: restore"),
          ("585* 591*", "S 0x0001: restore; S 0x0002: restore; S 0x0008: restore"),
          ("s3*", "S 0x0001: restore; S 0x0008: restore; else: remove")],
}

TABLES = [
    (420, FRAME_TREE, T420, "base table of the frame menu"),
    (421, FRAME_TREE, T421, "worksheet"),
    (422, FRAME_TREE, T422, "chart"),
    (423, FRAME_TREE, T423, "drawing"),
    (424, FRAME_TREE, T424, "query table"),
    (425, FRAME_TREE, T425, "transcript"),
    (440, QUICK_TREE, T440, "all quick menus"),
    (441, QUICK_TREE, T441, "worksheet quick menu"),
    (442, QUICK_TREE, T442, "chart quick menu"),
    (443, QUICK_TREE, T443, "drawing quick menu"),
    (444, QUICK_TREE, T444, "query-table quick menu"),
]


def conditions(text):
    out = []
    for part in text.split(";"):
        cond, action = (s.strip() for s in part.split(":"))
        if action.startswith("swap with "):
            out.append((int(cond.split()[1], 16), 33, int(action.split()[2])))
            continue
        if cond == "else":
            out.append((0, ACTIONS[action], 0))
            continue
        words = cond.split()
        if words[1] == "any":
            out.append((int(words[2], 16), ACTIONS[action], 0))
        else:
            out.append((int(words[1], 16), ACTIONS[action], SOURCES[words[0]]))
    return out


def table_words(table_id, tree, rows):
    entry_at = {label: 26 + 8 * i for i, label in enumerate(tree)}
    offset = 26 + 8 * len(tree)
    # Items of each popup, then the condition arrays after all items.
    items = {label: [] for label in tree}
    for label, groups in rows.items():
        for names, conds in groups:
            for name in names.split():
                flags = 0x100 if name.endswith("*") else 0
                name = name.rstrip("*")
                popup = 0
                if name.startswith("p"):
                    ident = int(name[1:])
                    popup = entry_at[ident]
                elif name.startswith("s"):
                    ident = int(name[1:])
                else:
                    ident = int(name)
                items[label].append([ident, popup, flags, conditions(conds)])
    item_at = {}
    for label in tree:
        if items[label]:
            item_at[label] = offset
            offset += 10 * len(items[label])
    words = [0] * 5 + [9, 0, table_id] + [0] * 4 + [len(tree)]
    tail = []
    cond_offset = offset
    for label in tree:
        words += [label, 0, len(items[label]), item_at.get(label, 0)]
    for label in tree:
        for ident, popup, flags, conds in items[label]:
            words += [ident, popup, flags, len(conds), cond_offset]
            for mask, action, source in conds:
                tail += [mask, action, source]
            cond_offset += 6 * len(conds)
    return words + tail


def main():
    print("// The menu binding tables. Written by bindings.py; change them there.")
    for table_id, tree, rows, what in TABLES:
        words = table_words(table_id, tree, rows)
        print()
        print(f"// {what}")
        print(f"{table_id} RCDATA")
        print("BEGIN")
        for i in range(0, len(words), 12):
            chunk = words[i:i + 12]
            print("    " + ", ".join(f"0x{w:04X}" for w in chunk) + ("," if i + 12 < len(words) else ""))
        print("END")


if __name__ == "__main__":
    main()
