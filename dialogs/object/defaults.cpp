// The default class procedures that give the generic messages their meaning.
#include "core/app/errors.h"
#include "dialogs/defs/defs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

namespace {

// Answers the messages a class leaves to its default procedure. DlgObjectDefault does the work for
// controls; the two reset procedures restart the window on a step, and what is left ends in
// DlgBaseDefault. On kDlgMsgStep a control takes one event through Step, which offers a key to the
// object, then tries it as a focus move, and last sends it back as unhandled. An object's state
// lives in its own far bytes, read and written by field offset, while the current object hangs on
// the window record. The only static data is the scratch block below, allocated on first use and
// kept for the life of the process.
uint8_t* g_cells = nullptr;
DlgFar g_cellsFar = 0;

DlgWindowRecord* RecordOf(DlgFar page) { return DlgRecordFromTag(DlgRd32(page, kPageRecord)); }

// The current object is kept in the kind's counter field, the one DlgSetCurrent writes. A page
// without a record, or a record without a kind, has current object 0.
DlgFar CurrentOf(DlgWindowRecord* w) { return w != nullptr && w->kind != nullptr ? w->kind->counter : 0; }

HWND ItemOf(DlgFar object) { return static_cast<HWND>(DlgRd16(object, kObjWindow)); }

bool HasTriggers(DlgFar object) { return DlgRd8(object, kObjTriggerCount) != 0; }

// One turn of the page with this object current. The result is 0 when the turn is done, the event
// class when the event was no key, or what the focus move or the key handler returned.
int16_t Step(DlgFar object) {
    uint32_t behaviour = DlgRd32(object, kObjBehaviour);
    uint16_t state = DlgStateOf(object);
    // The automatic trigger needs the behaviour bit and both state bits. Clearing kStateAutoA
    // alone is enough to stop it firing again, so the next step goes on to real events.
    if ((behaviour & 0x40) != 0 && (state & (kStateAutoA | kStateAutoB)) == (kStateAutoA | kStateAutoB)) {
        if (HasTriggers(object)) {
            TriggerFire(object, kTrigAutomatic);
        }
        DlgStateClear(object, kStateAutoA);
        return 0;
    }
    DlgFar page = DlgPageOf(object);
    DlgWindowRecord* w = RecordOf(page);
    uint32_t key = 0;
    uint16_t shown = 0;
    uint16_t cls = DlgNextEvent(&key, &shown);
    if (cls != kDlgEventKey) {
        if (cls == kDlgEventNone) {
            DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) & ~0x18));
        }
        return static_cast<int16_t>(cls);
    }
    HWND window = w != nullptr ? w->window : 0;
    // The object sees the key before any navigation does; a nonzero answer means it has used the
    // key, and the focus stays where it is.
    if (DlgSend(object, window, kDlgMsgNotify, 0, kDlgNotifyKeyOffered, key) != 0) {
        return 0;
    }
    if ((key >> 16) == 0) {
        DlgFar target = DlgSiblingStep(object, key);
        // A link walk that finds nowhere to go returns the object itself. That is no move, so the
        // key goes on to the unhandled message, as it does with target 0.
        if (target != 0 && target != object) {
            int16_t r = DlgMoveFocus(w, CurrentOf(w), target);
            // Break leaves every page: it goes on to the one below as well.
            // Escape leaves only this page; handed on, it would also reach
            // the page underneath, which would take it as its own.
            if (key == kKeyBreak) {
                DlgKeyToMenu(key);
                return kDlgEventLeave;
            }
            return r;
        }
    }
    return DlgSend(object, window, kDlgMsgKeyUnhandled, 0, shown, key);
}

// Moves the default-button look from the page's present default to the one this object names, then
// records the new one in the page. Equal windows, including two that are both 0, leave window and
// record alone.
void Restyle(DlgFar mine, DlgFar page) {
    DlgFar ours = DlgAt(page, DlgRd16(mine, kObjDefault));
    DlgFar theirs = DlgAt(page, DlgRd16(page, kPageCurrentDefault));
    HWND oursWnd = ItemOf(ours);
    HWND theirsWnd = ItemOf(theirs);
    if (ours == 0 || oursWnd == theirsWnd) {
        return;
    }
    if (oursWnd != 0) {
        SendMessage(oursWnd, kDlgMsgButtonStyle, 1, 1);
    }
    if (theirsWnd != 0) {
        SendMessage(theirsWnd, kDlgMsgButtonStyle, 0, 1);
    }
    DlgWr16(page, kPageCurrentDefault, FarOffset(ours));
}

}  // namespace

// Returns the far address of one of eight shared four-byte cells; n wraps, so 9 gives cell 1 at
// offset 4. The next user of the same number overwrites the value, so read a cell before anything
// else can use it. The result is 0 when there is no block.
DlgFar DlgScratchCell(uint16_t n) {
    if (g_cells == nullptr) {
        HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 64);
        g_cellsFar = GlobalLockFar(h);
        g_cells = static_cast<uint8_t*>(FarPtr(g_cellsFar));
    }
    return g_cellsFar == 0 ? 0 : MakeFar(FarSelector(g_cellsFar), static_cast<uint16_t>((n & 7) * 4));
}

int16_t DlgBaseDefault(DlgFar, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    return message == kDlgMsgBase3 ? 3 : 0;
}

int16_t DlgNullProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t) { return 0; }

int16_t DlgResetDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgStep) {
        DlgWindowRestart(nullptr);
    }
    return DlgBaseDefault(object, window, message, w1, w2, l);
}

// Unlike DlgResetDefault, this goes on to the control default, so after the restart the same step
// also takes an event.
int16_t DlgResetControlDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                               uint32_t l) {
    if (message == kDlgMsgStep) {
        DlgWindowRestart(nullptr);
    }
    return DlgObjectDefault(object, window, message, w1, w2, l);
}

// Page, record and window are looked up once for all cases. The record may be null and the window
// 0, so the cases test before use. In a walk over objects a nonzero result ends the walk, which is
// why most cases return 0.
int16_t DlgObjectDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    DlgFar page = DlgPageOf(object);
    DlgWindowRecord* w = RecordOf(page);
    HWND item = ItemOf(object);
    switch (message) {
        case kDlgMsgStep:
            return Step(object);
        case kDlgMsgIdleSame:
        case kDlgMsgIdleChanged: {
            int16_t r = DlgModelessCreateAll();
            if (r != 0) {
                DlgReport(r);
            }
            return r;
        }
        case kDlgMsgCreated: {
            // The initial flags count only while no show or enable request is waiting. With
            // kStateInitHidden set and kStateShowPending clear the object becomes hidden; with
            // kStateShowPending set, kStateHidden stays as the request left it.
            uint16_t state = DlgStateOf(object);
            if ((state & kStateShowPending) == 0) {
                state = static_cast<uint16_t>((state & ~kStateHidden) | ((state & kStateInitHidden) ? kStateHidden : 0));
            }
            if ((state & kStateEnablePending) == 0) {
                state = static_cast<uint16_t>((state & ~kStateDisabled) |
                                              ((state & kStateInitDisabled) ? kStateDisabled : 0));
            }
            DlgWr16(object, kObjState, state | kStateCreated);
            return 0;
        }
        case kDlgMsgClosed: {
            // The value is a memory block owned by the object, except in class 14, where it is not
            // freed here. Zeroing the field afterwards keeps a second close from freeing the block
            // twice.
            uint32_t value = DlgRd32(object, kObjValue);
            if (value != 0 && DlgClassOf(object) != 14) {
                MemFreeBlock(FarPtr(value));
            }
            DlgWr32(object, kObjValue, 0);
            DlgStateClear(object, kStateBit1 | kStateCreated | kStateExcluded);
            return 0;
        }
        case kDlgMsgFocusGained: {
            if ((DlgStateOf(object) & kStateFocus) == 0) {
                // The bit is set before SetFocus and DlgMoveFocus because both can lead back to
                // this message; the nested call then finds the bit set and skips the block, so the
                // trigger fires once.
                DlgStateSet(object, kStateFocus);
                if (item != 0) {
                    SetFocus(item);
                }
                DlgMoveFocus(w, CurrentOf(w), object);
                if ((DlgRd32(object, kObjBehaviour) & 0x01000000) != 0 && HasTriggers(object)) {
                    TriggerFire(object, kTrigFocusGained);
                }
            }
            // The object's own partner comes before the page's, and w2 tells them apart: 1 for the
            // object's partner, 0 for the page's.
            DlgFar partner = DlgAt(object, DlgRd16(object, kObjPartner));
            if (partner != 0) {
                return DlgSend(partner, window, kDlgMsgPartner, 0, 1, 0);
            }
            DlgFar pagePartner = DlgAt(page, DlgRd16(page, kPagePartner));
            if (pagePartner != 0) {
                return DlgSend(pagePartner, window, kDlgMsgPartner, 0, 0, 0);
            }
            return 0;
        }
        case kDlgMsgFocusLost:
            if ((DlgStateOf(object) & kStateFocus) != 0) {
                // The trigger fires while the focus bit is still set, and only if the object
                // really held it, so gained and lost triggers stay paired.
                if ((DlgRd32(object, kObjBehaviour) & 0x01000000) != 0 && HasTriggers(object)) {
                    TriggerFire(object, kTrigFocusLost);
                }
                DlgStateClear(object, kStateFocus);
            }
            return 0;
        case kDlgMsgBind: {
            // Brings a newly bound window into line with the state bits. Hidden and disabled win
            // over a pending show or enable, and the pending bits are cleared afterwards even when
            // there is no window.
            uint16_t state = DlgStateOf(object);
            if (item != 0) {
                if (state & kStateHidden) {
                    ShowWindow(item, SW_HIDE);
                } else if (state & kStateShowPending) {
                    ShowWindow(item, SW_SHOWNA);
                }
                if (state & kStateDisabled) {
                    EnableWindow(item, FALSE);
                } else if (state & kStateEnablePending) {
                    EnableWindow(item, TRUE);
                }
            }
            DlgStateClear(object, kStateShowPending | kStateEnablePending);
            if (HasTriggers(object)) {
                TriggerFire(object, kTrigBound);
            }
            return 0;
        }
        case kDlgMsgUnbind:
            DlgWr16(object, kObjWindow, 0);
            return 0;
        case kDlgMsgHelpContext:
            if (DlgRd16(page, kPageId) == 257) {
                return static_cast<int16_t>(ErrHelpId());
            }
            return static_cast<int16_t>(DlgRd16(page, kPageId));
        case kDlgMsgMadeCurrent:
            DlgStateSet(object, kStateCreated);
            return 0;
        case kDlgMsgSetBit1:
            DlgStateSet(object, kStateBit1);
            return 0;
        case kDlgMsgNotify:
            // A key offered by Step matches neither branch and gets 0, so by default a control
            // claims no key.
            if (w2 == kDlgNotifyActivated) {
                Restyle(object, page);
                if ((DlgStateOf(object) & kStateFocus) == 0 && l == 0) {
                    return DlgMoveFocus(w, CurrentOf(w), object);
                }
            } else if (w2 == kDlgNotifyPageOpened && HasTriggers(object)) {
                TriggerFire(object, kTrigPageOpened);
            }
            return 0;
        case kDlgMsgShow:
            if (w1 != 0 || w2 != 0) {
                DlgStateClear(object, kStateHidden);
            } else {
                DlgStateSet(object, kStateHidden);
            }
            if (item != 0) {
                // SW_SHOWNA shows the window without activating it, so showing a control does not
                // pull the focus to it.
                ShowWindow(item, (w1 != 0 || w2 != 0) ? SW_SHOWNA : SW_HIDE);
            }
            return 0;
        case kDlgMsgEnable:
            if (w1 != 0 || w2 != 0) {
                DlgStateClear(object, kStateDisabled);
            } else {
                DlgStateSet(object, kStateDisabled);
            }
            if (item != 0) {
                EnableWindow(item, w2 != 0);
            }
            return 0;
        case kDlgMsgQueryState:
            return static_cast<int16_t>(DlgStateOf(object) & (kStateHidden | kStateDisabled));
        case kDlgMsgPartner: {
            DlgFar partner = DlgAt(object, DlgRd16(object, kObjPartner));
            if (partner != 0) {
                return DlgSend(partner, window, kDlgMsgPartner, w1, w2, l);
            }
            DlgFar pagePartner = DlgAt(page, DlgRd16(page, kPagePartner));
            // Without the test against the object itself, a page partner using this default would
            // send the message to itself without end.
            if (pagePartner != 0 && pagePartner != object) {
                return DlgSend(pagePartner, window, kDlgMsgPartner, 0, 0, 0);
            }
            return 0;
        }
        case kDlgMsgInitialFocus:
            return 0;
        case kDlgMsgFindId:
            if (DlgRd16(object, kObjId) == w2) {
                // Here l is the far address of the caller's result cell. Returning kDlgNotHandled
                // ends the walk at the match, and Stop does not report it as an error.
                DlgWr32(l, 0, object);
                return kDlgNotHandled;
            }
            return 0;
        case kDlgMsgBreakToMenu:
            DlgKeyToMenu(kKeyBreak);
            return 0;
        case kDlgMsgFocusDefault: {
            uint16_t link = DlgRd16(object, kObjDefaultLink);
            // The top bit of a link is a flag, not part of the offset, so a link with nothing else
            // set means no default. The flag is passed on with the address, and DlgMoveFocus
            // strips it.
            if ((link & 0x7FFF) == 0) {
                return 0;
            }
            return DlgMoveFocus(w, CurrentOf(w), MakeFar(FarSelector(object), link));
        }
        case kDlgMsgNewDefault:
            DlgWr16(object, kObjDefault, w2);
            DlgWr16(object, kObjDefaultLink, static_cast<uint16_t>(w2 | kDlgLinkFlag));
            return 0;
        case kDlgMsgChangeClass:
            DlgWr8(object, kObjClass, static_cast<uint8_t>(w2));
            return 0;
        default:
            return DlgBaseDefault(object, window, message, w1, w2, l);
    }
}
