// Moving a window's program to a page, and the mode layouts of pages.
#include "core/app/errors.h"
#include "dialogs/defs/defs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

namespace {
// Moves a window's program to another definition and applies the layout records a page carries.
// DlgPageGoto just resets the kind's counter, while DlgPageSwitchPage first pushes a return
// position and then moves the focus to the new entry. DlgShowPageById remembers the current object
// here, takes the focus from it and goes through DlgPageSwitch. The two layout functions walk
// lists of records made of an operation byte, a count byte and that many words.
DlgFar g_remembered = 0;
}

DlgFar DlgShowPageRemembered() { return g_remembered; }

int16_t DlgPageGoto(DlgWindowRecord* record, HINSTANCE module, uint16_t id, int16_t offset, uint32_t owner) {
    if (record == nullptr || record->kind == nullptr) {
        return kDlgErrMissing;
    }
    DlgWindowKind* k = record->kind;
    // A jump within the current definition needs no lookup; otherwise the context's embedded
    // definitions are tried before the cache.
    DlgFar def = DlgDefinitionOf(k->counter);
    if (def == 0 || DlgRd16(def, kDefId) != id) {
        def = DlgEmbeddedFind(id);
        if (def == 0) {
            int16_t r = DlgResourceLoad(module, id, &def, owner);
            if (r != 0) {
                return r;
            }
        }
    }
    // An offset of -1 selects the definition's own entry; other values are taken as unsigned
    // 16-bit offsets, so 120 means the object at byte 120.
    k->counter = offset == -1 ? DlgDefinitionEntry(def) : DlgAt(def, static_cast<uint16_t>(offset));
    k->currentModule = module;
    return 0;
}

int16_t DlgPageSwitchPage(DlgWindowRecord* record, HINSTANCE module, uint16_t id, DlgFar* page) {
    if (page != nullptr) {
        *page = 0;
    }
    if (record == nullptr || record->kind == nullptr) {
        return kDlgErrMissing;
    }
    DlgWindowKind* k = record->kind;
    // The return pair is pushed while counter and currentModule still describe the place to come
    // back to; currentModule is replaced further down.
    int16_t r = TriggerPush(k->counter, k->currentModule);
    if (r == 0) {
        r = TriggerPush(DlgResumeMarker(), k->currentModule);
    }
    DlgFar def = 0;
    if (r == 0) {
        r = DlgResourceLoad(module, id, &def, 0);
        if (r != 0) {
            // No page runs as a subroutine: take back the pair pushed for
            // its return.
            TriggerPopPairs(1);
        }
    }
    if (r != 0) {
        DlgReport(r);
        return r;
    }
    k->currentModule = module;
    // An error from the focus move is returned, but the page address, the ready state and the
    // continue request are still set.
    r = DlgMoveFocus(record, k->counter, DlgDefinitionEntry(def));
    if (page != nullptr) {
        *page = DlgAt(def, kPageRecordOffset);
    }
    ReadyStateSet(1);
    DlgRequestContinue();
    return r;
}

int16_t DlgPageSwitch(DlgWindowRecord* record, HINSTANCE module, uint16_t id) {
    return DlgPageSwitchPage(record, module, id, nullptr);
}

int16_t DlgShowPageById(uint16_t id) {
    DlgWindowRecord* w = DlgTopWindow();
    if (w == nullptr || w->kind == nullptr) {
        return kDlgErrMissing;
    }
    DlgFar current = w->kind->counter;
    g_remembered = current;
    // The old object hears of the loss before the switch, while its page is still the current one.
    if (DlgIsFocusable(current)) {
        DlgSend(current, w->window, kDlgMsgFocusLost, 0, 0, current);
        DlgWr16(DlgPageOf(current), kPageFocus, 0);
    }
    return DlgPageSwitch(w, DlgPageModule(w, id), id);
}

void DlgPageModeApply(DlgFar page, uint16_t selectionWord) {
    uint16_t tableOffset = DlgRd16(page, kPageLayoutTable);
    if (tableOffset == 0) {
        return;
    }
    int16_t mode = DlgCtx().mode;
    // Entries are 8 bytes: mode, selection mask, object list and record list. The upper limit
    // keeps an entry from running past the 64K segment.
    for (uint16_t e = tableOffset; e != 0 && e < 0xFFF0; e = static_cast<uint16_t>(e + 8)) {
        DlgFar entry = DlgAt(page, e);
        uint16_t objects = DlgRd16(entry, 4);
        uint16_t records = DlgRd16(entry, 6);
        // An entry without objects and with no or an empty record list ends the table.
        if (objects == 0 && (records == 0 || DlgRd16(DlgAt(page, records), 0) == 0)) {
            return;
        }
        uint16_t mask = DlgRd16(entry, 2);
        // A zero mask accepts any selection; otherwise one common bit is enough. Mask 6 matches
        // selection word 4 but not 1.
        if (static_cast<int16_t>(DlgRd16(entry, 0)) != mode || (mask != 0 && (mask & selectionWord) == 0)) {
            continue;
        }
        DlgWr16(page, kPageLayoutChosen, e);
        for (uint16_t at = records; at != 0;) {
            DlgFar rec = DlgAt(page, at);
            uint8_t op = DlgRd8(rec, 0);
            uint8_t n = DlgRd8(rec, 1);
            if (op == 0 && n == 0) {
                break;
            }
            // Operations 1 and 2 disable and enable, 3 and 4 hide and show. Others change nothing,
            // yet their length is still stepped over below.
            for (uint8_t i = 0; i < n && op >= 1 && op <= 4; ++i) {
                DlgFar obj = DlgAt(page, DlgRd16(rec, static_cast<uint16_t>(2 + 2 * i)));
                HWND item = static_cast<HWND>(DlgRd16(obj, kObjWindow));
                if (op <= 2) {
                    DlgStateSet(obj, kStateEnablePending);
                    DlgSend(obj, item, kDlgMsgEnable, 0, op == 2 ? 1 : 0, 0);
                } else {
                    DlgStateSet(obj, kStateShowPending);
                    DlgSend(obj, item, kDlgMsgShow, 0, op == 4 ? 1 : 0, 0);
                }
            }
            // Two bytes of head plus n words: a record naming three objects is 8 bytes long.
            at = static_cast<uint16_t>(at + 2 + 2 * n);
        }
        for (uint16_t at = objects; at != 0; at = static_cast<uint16_t>(at + 2)) {
            uint16_t off = DlgRd16(DlgAt(page, at), 0);
            if (off == 0) {
                break;
            }
            DlgStateSet(DlgAt(page, off), kStateExcluded);
        }
        // Only the first matching entry is applied, so the order of the table decides between
        // overlapping ones.
        return;
    }
}

void DlgPageLayoutApply(DlgFar page, DlgFar records) {
    HWND dialog = static_cast<HWND>(DlgRd16(page, kPageWindow));
    if (records == 0 || dialog == 0) {
        return;
    }
    // Only the offset of records is used; the list is read from the page's own segment.
    uint16_t at = FarOffset(records);
    // The bound ends the walk after 1000 records if no zero record turns up.
    for (int guard = 0; guard < 1000; ++guard) {
        DlgFar rec = DlgAt(page, at);
        uint8_t op = DlgRd8(rec, 0);
        uint8_t n = DlgRd8(rec, 1);
        if (op == 0 && n == 0) {
            break;
        }
        if (op == 5 && n == 4) {
            RECT r{static_cast<int16_t>(DlgRd16(rec, 2)), static_cast<int16_t>(DlgRd16(rec, 4)),
                   static_cast<int16_t>(DlgRd16(rec, 6)), static_cast<int16_t>(DlgRd16(rec, 8))};
            MapDialogRect(dialog, &r);
            // Only the converted size matters, since the dialog is centred; the stored position
            // drops out.
            RECT screen{0, 0, r.right - r.left, r.bottom - r.top};
            DlgWindowCenter(dialog, &screen);
        } else if (op == 6 && n == 5) {
            DlgFar obj = DlgAt(page, DlgRd16(rec, 2));
            RECT r{static_cast<int16_t>(DlgRd16(rec, 4)), static_cast<int16_t>(DlgRd16(rec, 6)), 0, 0};
            // The record holds width and height, but MapDialogRect converts corners: left 10 and
            // width 50 give right 60 before conversion.
            r.right = r.left + static_cast<int16_t>(DlgRd16(rec, 8));
            r.bottom = r.top + static_cast<int16_t>(DlgRd16(rec, 10));
            MapDialogRect(dialog, &r);
            HWND item = static_cast<HWND>(DlgRd16(obj, kObjWindow));
            if (item != 0) {
                MoveWindow(item, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            }
        }
        at = static_cast<uint16_t>(at + 2 + 2 * n);
    }
}
