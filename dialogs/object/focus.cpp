// Focus walks: the current object of a window, the page's focus, and the
// steps between controls by links, groups and mnemonic keys.
#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

// Finds where a key takes the focus and carries out the move. DlgSiblingStep turns a key code into
// a target by links, groups or the page's key list; DlgMoveFocus then tells the old object,
// changes the current one and tells the new. The current object is kept in the window record's
// kind and the focus in the page, so a change made only through DlgSetCurrent leaves the page's
// focus behind. Targets may carry a flag in the link, which must be stripped before the address is
// used.
void DlgSetCurrent(DlgWindowRecord* record, DlgFar object) {
    if (record == nullptr || record->kind == nullptr) {
        return;
    }
    record->kind->counter = object;
    DlgSend(object, record->window, kDlgMsgMadeCurrent, 0, 0, object);
}

int16_t DlgMoveFocus(DlgWindowRecord* record, DlgFar current, DlgFar target) {
    // Compared with the flag still on, so a flagged link to the current object goes on and sends
    // kDlgMsgFocusNotify, though no focus moves.
    if (target == current) {
        return 0;
    }
    HWND window = record != nullptr ? record->window : 0;
    DlgFar bare = DlgLinkStrip(target);
    bool notify = DlgLinkHasFlag(target);
    DlgFar oldFocus = 0;
    if (bare == current) {
        notify = true;
    } else {
        bool focusChanges = false;
        DlgFar page = 0;
        // A target that cannot take the focus still becomes current, but the page's focus stays
        // where it was.
        if (DlgIsFocusable(bare)) {
            page = DlgPageOf(bare);
            uint16_t focus = DlgRd16(page, kPageFocus);
            if (focus != FarOffset(bare)) {
                focusChanges = true;
                oldFocus = DlgAt(page, focus);
                if (oldFocus != 0) {
                    int16_t r = DlgSend(oldFocus, window, kDlgMsgFocusLost, 0, 0, oldFocus);
                    // The old object can refuse: a nonzero answer ends the move before the current
                    // object or the page's focus field has changed.
                    if (r != 0) {
                        DlgReport(r);
                        return r;
                    }
                }
            }
        }
        DlgSetCurrent(record, bare);
        if (focusChanges) {
            // Current object and page focus are both stored before the message goes out. The
            // default answer calls DlgMoveFocus again, which then finds the move already made and
            // does not send a second gained message.
            DlgWr16(page, kPageFocus, FarOffset(bare));
            int16_t r = DlgSend(bare, window, kDlgMsgFocusGained, 0, 0, bare);
            if (r != 0) {
                DlgReport(r);
                return r;
            }
        }
    }
    if (notify) {
        DlgSend(bare, window, kDlgMsgFocusNotify, 0, 0, bare);
    }
    if (oldFocus != 0) {
        int16_t r = DlgSend(oldFocus, window, kDlgMsgNotify, 0, kDlgNotifyFocusAway, bare);
        if (r != 0) {
            DlgReport(r);
            return r;
        }
    }
    DlgRequestContinue();
    return 0;
}

namespace {

// The 0x10 flag counts only in link walks; groups and the key list test the state bits alone.
bool PassedOver(DlgFar object) {
    uint16_t state = DlgStateOf(object);
    return (state & (kStateExcluded | kStateHidden | kStateDisabled)) != 0 ||
           (DlgRd32(object, kObjFlagWord) & 0x10) != 0;
}

// Follows next or previous links past objects that cannot be used: from A to B to C with B hidden,
// it gives C. A chain that ends gives the start object back, and the guard does the same for a
// ring of unusable objects that never returns to the start.
DlgFar LinkWalk(DlgFar object, uint16_t field) {
    DlgFar at = object;
    for (int guard = 0; guard < 0x8000; ++guard) {
        uint16_t link = DlgRd16(at, field);
        if ((link & 0x7FFF) == 0) {
            return object;
        }
        DlgFar next = MakeFar(FarSelector(object), link);
        DlgFar bare = DlgLinkStrip(next);
        if (bare == object || !PassedOver(bare)) {
            return next;
        }
        at = bare;
    }
    return object;
}

bool IsDigitOrUpper(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The two lists run in parallel as 16-bit words: the key at index 3 belongs to the target at index
// 3, both at byte 6. A zero key ends the list and the first match wins. Codes below 256 are
// case-folded first, so the list must hold the folded form.
DlgFar DlgKeyLookup(DlgFar keyList, DlgFar targetList, uint32_t key) {
    if (key == 0 || keyList == 0 || targetList == 0 || (key >> 16) != 0) {
        return 0;
    }
    if (key < 256) {
        key = TmbcsFoldCase(key, kTmbcsLowerMode);
    }
    for (uint16_t i = 0; i < 0x4000; ++i) {
        uint16_t k = DlgRd16(keyList, static_cast<uint16_t>(2 * i));
        if (k == 0) {
            return 0;
        }
        if (k == key) {
            uint16_t t = DlgRd16(targetList, static_cast<uint16_t>(2 * i));
            return t == 0 ? 0 : MakeFar(FarSelector(targetList), t);
        }
    }
    return 0;
}

// Steps to the head of the neighbouring group. The table holds 16-bit offsets, so group 2 is read
// at byte 4. A group number beyond the count, or an empty entry, gives the start back.
DlgFar DlgGroupStep(DlgFar page, DlgFar start, uint16_t backwards) {
    DlgFar current = start;
    for (int guard = 0; guard < 256; ++guard) {
        uint8_t group = DlgRd8(current, backwards ? kObjGroupBack : kObjGroupFwd);
        if (group >= DlgRd8(page, kPageGroupCount)) {
            return start;
        }
        DlgFar table = DlgAt(page, DlgRd16(page, kPageGroupTable));
        DlgFar head = DlgAt(page, DlgRd16(table, static_cast<uint16_t>(2 * group)));
        if (head == 0) {
            return start;
        }
        DlgFar cell = DlgScratchCell(0);
        // The cell is shared and may hold an old address, so it is cleared before the group is
        // asked which member wants the focus.
        DlgWr32(cell, 0, 0);
        DlgFar first = DlgAt(head, DlgRd16(head, kObjSiblings));
        if (DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgInitialFocus, 0, 0, cell) ==
            kDlgNotHandled) {
            DlgFar willing = DlgRd32(cell, 0);
            if (willing != 0 && DlgRd8(willing, kObjGroupBack) == DlgRd8(head, kObjGroupBack)) {
                head = willing;
            }
        }
        if ((DlgStateOf(head) & (kStateExcluded | kStateHidden | kStateDisabled)) == 0 || head == start) {
            return head;
        }
        // An unusable head is not returned, but its own group number leads on to the next group.
        current = head;
    }
    return start;
}

// Returns a target that may be flagged, the object itself when a walk finds nothing better, or 0
// for no target.
DlgFar DlgSiblingStep(DlgFar object, uint32_t code) {
    DlgFar page = DlgPageOf(object);
    switch (code) {
        case 6148: case 6150:
            return LinkWalk(object, kObjNext);
        case 6149: case 6151:
            return LinkWalk(object, kObjPrev);
        case 6154: case 6273:
            return DlgGroupStep(page, object, 0);
        case 6155: case 6156:
            return DlgGroupStep(page, object, 1);
        case kKeyEnter: {
            uint16_t link = DlgRd16(object, kObjDefaultLink);
            return (link & 0x7FFF) == 0 ? 0 : MakeFar(FarSelector(object), link);
        }
        case 7200:
            SendMessage(static_cast<HWND>(DlgRd16(page, kPageWindow)), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        case 7283:
            code = kKeyEscape;
            break;
        default:
            break;
    }
    uint8_t high = static_cast<uint8_t>(code >> 8);
    // For an object with kStateNoMnemonic, plain characters find no target here, so typing does
    // not jump to another control.
    if (high != 0x18 && high != 0x1B && high != 0x1C && (DlgStateOf(object) & kStateNoMnemonic) != 0) {
        return 0;
    }
    if (high == 0x1B || high == 0x1C) {
        uint8_t low = static_cast<uint8_t>(code);
        if (IsDigitOrUpper(low)) {
            // Reduces the code to its character: 0x1C41 becomes 0x41, the letter A, which the
            // lookup then folds. Other low bytes keep the full code.
            code = low;
        }
    }
    DlgFar target = DlgKeyLookup(DlgAt(page, DlgRd16(page, kPageKeyList)), DlgAt(page, DlgRd16(page, kPageTargetList)),
                                 code);
    if (target != 0 && (DlgStateOf(DlgLinkStrip(target)) & (kStateExcluded | kStateHidden | kStateDisabled)) != 0) {
        return 0;
    }
    return target;
}

// Makes the move for a key without offering it to the object first. The result is 0 both when the
// focus moved and when there was nowhere to go.
int16_t DlgFocusStep(DlgFar object, uint32_t code) {
    if ((code >> 16) != 0) {
        return 0;
    }
    DlgFar target = DlgSiblingStep(object, code);
    if (target == 0 || target == object) {
        return 0;
    }
    DlgWindowRecord* record = DlgRecordFromTag(DlgRd32(DlgPageOf(object), kPageRecord));
    DlgFar current = record != nullptr && record->kind != nullptr ? record->kind->counter : 0;
    return DlgMoveFocus(record, current, target);
}
