/*
 * Brings the display up to date by running three replaceable routines in turn, and works out which
 * status indicators the status bar must be told about. Changes mark request bits, the live
 * window's view flags or the wanted indicator word; ViewUpdateRun then lets the routines act on
 * those marks. Pushing a routine saves the slot's old one, and popping puts it back and asks again
 * for what may have gone stale meanwhile. All slots start out null in one shared record, so until
 * ViewUpdateHandlersInit has run an update does nothing.
 */
#include "display/state/updates.h"

#include "base/addr.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "display/classic/menuline.h"
#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/services/paneview.h"
#include "display/state/cellline.h"
#include "display/state/panelerr.h"
#include "display/state/hooks.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "model/recalc/recalc.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kEventWindowUpdate = 304;

// Successor of each interaction mode.
constexpr uint16_t kModeSuccessor[13] = {0, 1, 1, 3, 3, 1, 0, 7, 7, 7, 3, 7, 7};

// A null routine means the slot is switched off, and null can be saved like any other value, so
// depth alone tells how many stack entries are in use.
struct Slot {
    ViewUpdateHandler routine = nullptr;
    ViewUpdateHandler stack[kHandlerStackDepth] = {};
    uint16_t depth = 0;
};

struct Globals {
    Slot slots[3];   // pointer, window, panel
    // Bits 1, 2 and 4 are set by a save and by a restore alike, and a pop does not clear them: a
    // set bit means touched since ViewUpdateHandlersInit, not replaced now.
    uint8_t replaced = 0;
    UpdateRequests requests;
    uint16_t mode = 0;
    uint16_t wanted = 0;
    uint16_t shown = 0;
    // Indicator bits to send again even where wanted and shown agree; the refresh that sends them
    // empties it.
    uint16_t force = 0;
    uint16_t textVariant[2] = {};
    bool endShown = false;
};
Globals g;

int SlotIndex(int kind) { return kind == kHandlerPointer ? 0 : kind == kHandlerWindow ? 1 : kind == kHandlerPanel ? 2 : -1; }

bool Frozen() { return g.requests.bytes[1] & kReq1Frozen; }
bool WindowsHeld() { return DisplayStateLive().viewFlags & kVfUpdatesHeld; }

bool Save(int index) {
    Slot& s = g.slots[index];
    if (s.depth >= kHandlerStackDepth) return false;
    s.stack[s.depth++] = s.routine;
    g.replaced |= static_cast<uint8_t>(index == 0 ? 1 : index == 1 ? 2 : 4);
    return true;
}

// On an empty stack the current routine stays, so an unmatched pop cannot switch a slot off.
void Restore(int index) {
    Slot& s = g.slots[index];
    if (s.depth > 0) s.routine = s.stack[--s.depth];
    g.replaced |= static_cast<uint8_t>(index == 0 ? 1 : index == 1 ? 2 : 4);
}

void StatusTell(int id, bool on, int o1, int o2) {
    if (DisplayHooksGet().statusIndicatorSet) DisplayHooksGet().statusIndicatorSet(id, on, o1, o2);
}

struct IndicatorRow {
    uint16_t bit;
    int id;
    int option1;
    int option2;
};
// Row order matters, because bits 0x01 and 0x02 both drive indicator 604. Going from 0x01 to 0x02
// sends 604 off from the first row, then on from the second; the reverse order would leave it off.
constexpr IndicatorRow kIndicators[] = {
    {0x01, 604, 1, 0}, {0x02, 604, 0, 0}, {0x04, 605, 0, 0},  {0x08, 610, 1, 4},
    {0x10, 618, 0, 16}, {0x20, 613, 0, 32}, {0x100, 617, 0, 8},
};

void LineChangedIfDiffers() {
    if (g.wanted != g.shown || g.force) g.requests.bytes[1] |= kReq1IndicatorLine;
}

}  // namespace

UpdateRequests& ViewRequests() { return g.requests; }

void ViewUpdateHandlersInit() {
    for (Slot& s : g.slots) s = Slot{};
    g.slots[0].routine = ViewPointerUpdate;
    g.slots[1].routine = ViewWindowUpdate;
    g.slots[2].routine = ViewPanelUpdate;
    g.replaced = 0;
}

ViewUpdateHandler ViewUpdateHandlerGet(int kind) {
    int i = SlotIndex(kind);
    return i < 0 ? nullptr : g.slots[i].routine;
}

int ViewUpdateStackDepth(int kind) {
    int i = SlotIndex(kind);
    return i < 0 ? 0 : g.slots[i].depth;
}

uint8_t ViewHandlersReplaced() { return g.replaced; }

// A freeze refuses pointer and panel pushes, a hold refuses window pushes, and kHandlerAll is
// subject to both, with the freeze answered first. kHandlerPanelOnly is tested against neither.
// Depths are checked before saving, which is why Save's answer is ignored.
ErrCode ViewUpdateHandlerPush(int kind, ViewUpdateHandler routine) {
    if ((kind == kHandlerPointer || kind == kHandlerPanel || kind == kHandlerAll) && Frozen()) {
        return kErrPanelUpdatesFrozen;
    }
    if ((kind == kHandlerWindow || kind == kHandlerAll) && WindowsHeld()) return kErrWindowUpdatesHeld;
    int single = SlotIndex(kind);
    if (single >= 0) {
        if (g.slots[single].depth >= kHandlerStackDepth) return kErrMemFull;
        Save(single);
        g.slots[single].routine = routine;
        return kErrOk;
    }
    // Kinds that are neither one slot nor a known group, such as 3, change nothing and still
    // answer kErrOk.
    if (kind != kHandlerAll && kind != kHandlerPanelOnly) return kErrOk;
    // All three are saved or none.
    for (const Slot& s : g.slots)
        if (s.depth >= kHandlerStackDepth) return kErrMemFull;
    Save(1);
    Save(0);
    Save(2);
    if (kind == kHandlerAll) {
        // The routine in the window slot stands in for the whole update, since ViewUpdateRun skips
        // the two null slots.
        g.slots[1].routine = routine;
        g.slots[0].routine = nullptr;
        g.slots[2].routine = nullptr;
    } else {
        g.slots[1].routine = nullptr;
        g.slots[0].routine = nullptr;
        g.slots[2].routine = ViewPanelErrorOnly;
    }
    return kErrOk;
}

void ViewUpdateHandlersPop(int bits) {
    // kPopAll equals kHandlerPanelOnly, so popping with the kind that was pushed undoes all three
    // of its saves.
    if (bits & kPopAll) bits |= kHandlerAll;
    uint8_t* r = g.requests.bytes;
    if (bits & kHandlerPointer) {
        Restore(0);
        if (g.slots[0].routine == ViewPointerUpdate) {
            // The kReq1PanelAsked bit is read here but not cleared, because the panel branch below
            // still depends on it.
            bool frozenPlain = Frozen() && !(r[1] & (kReq1FrozenCleared | kReq1PanelAsked));
            if (frozenPlain) {
                DisplayStateLive().viewFlags &= ~kVfCaretDrawn;
            } else {
                ViewModeAdvance();
            }
        } else if (g.slots[0].routine == nullptr && Frozen() && (r[1] & kReq1PanelAsked)) {
            ViewModeAdvance();
        }
    }
    if (bits & kHandlerWindow) {
        Restore(1);
        // Several advances in one pop end where a single one does: the successors 0, 1, 3 and 7
        // lead to themselves, as in 10 to 3 to 3.
        if (r[0] & 0x02) ViewModeAdvance();
        if (g.slots[1].routine == ViewWindowUpdate) {
            if (!WindowsHeld() || (r[1] & kReq1WindowAsked)) {
                ViewRedrawRequest();
                r[1] &= static_cast<uint8_t>(~kReq1WindowAsked);
            }
        } else if (g.slots[1].routine == nullptr && WindowsHeld() && (r[1] & kReq1WindowAsked)) {
            ViewRedrawRequest();
            // With a null window slot no routine would act on the redraw marks at the next run, so
            // the area is invalidated here.
            SheetAreaInvalidateActive();
            r[1] &= static_cast<uint8_t>(~kReq1WindowAsked);
        }
    }
    if (bits & kHandlerPanel) {
        Restore(2);
        if (g.slots[2].routine == ViewPanelUpdate) {
            if (!(Frozen() && !(r[1] & (kReq1FrozenCleared | kReq1PanelAsked)))) IndicatorsResend();
        } else if (g.slots[2].routine == nullptr && Frozen() && (r[1] & kReq1PanelAsked)) {
            IndicatorsResend();
            r[1] &= static_cast<uint8_t>(~kReq1PanelAsked);
        }
    }
    if (bits & kPopAdvanceMode) ViewModeAdvance();
}

void ViewUpdateRun() {
    // Each slot read when its turn comes: a handler may replace another.
    if (g.slots[0].routine) g.slots[0].routine();
    if (g.slots[1].routine) g.slots[1].routine();
    if (g.slots[2].routine) g.slots[2].routine();
}

// Marks both the live window's state and the shared request byte. ViewWindowUpdate acts on either,
// so the request survives another window's state becoming live first.
void ViewRedrawRequest() {
    DisplayStateLive().viewFlags |= kVfLayoutChanged;
    g.requests.bytes[1] |= kReq1Redraw;
}

void ViewPointerUpdate() {
    uint8_t* r = g.requests.bytes;
    // A kind changed since the last update shows now, unless the panel and
    // the pointer are frozen with the panel cleared.
    if (!(r[1] & kReq1FrozenCleared)) {
        CursorRefresh(MouseCursorKind());
        PanelCellLineWrite();
    }
    if (r[2] & kReq2ModeAdvanced) r[2] &= static_cast<uint8_t>(~kReq2ModeAdvanced);
    // An open classic menu line draws what its mode asks for.
    ClassicMenuAfterUpdate();
    // The mode's after-update step: modes with a settled successor stay.
    if (g.mode < 13) {
        // Pairs with kModeSuccessor: mode 0 settles to 6 here and ViewModeAdvance takes 6 back to
        // 0; likewise 3 and 4, or 7 and 8. Modes of 13 and above are left alone by both.
        static constexpr uint16_t kAfter[13] = {6, 5, 5, 4, 4, 5, 6, 8, 8, 8, 4, 11, 8};
        g.mode = kAfter[g.mode];
    }
}

// When a listener answers nonzero, the redraw marks are not cleared and stay pending for a later
// update.
void ViewWindowUpdate() {
    // A listener that answers has done the update itself.
    if (EventBeforeBit(kEventWindowUpdate) && EventNotify(kEventWindowUpdate) != 0) return;
    ScrollBarsUpdate();
    WindowDisplayState& s = DisplayStateLive();
    if ((s.viewFlags & (kVfLayoutChanged | kVfRedrawWhole)) || (g.requests.bytes[1] & kReq1Redraw)) {
        s.viewFlags &= ~(kVfLayoutChanged | kVfRedrawWhole);
        g.requests.bytes[1] &= static_cast<uint8_t>(~kReq1Redraw);
        SheetAreaInvalidateActive();
    }
    // A move that no one showed on its way shows now.
    PaneShownFollow();
}

// The two indicator updates must come before IndicatorLineRefresh: they change the wanted word and
// set its request bit, and in the other order the change would wait for the next update.
void ViewPanelUpdate() {
    PanelErrorShow();
    RecalcIndicatorsUpdate();
    FileIndicatorsUpdate(DisplayStateLive().file);
    IndicatorLineRefresh();
    // A refused navigation key asked for its beep; it sounds now.
    if (DeferredBeepTake()) BeepDefault();
}

void ViewPanelErrorOnly() {}

uint16_t ViewMode() { return g.mode; }
void ViewModeSet(uint16_t mode) { g.mode = mode; }

void ViewModeAdvance() {
    g.requests.bytes[2] |= kReq2ModeAdvanced;
    if (g.mode < 13) g.mode = kModeSuccessor[g.mode];
    DisplayStateLive().viewFlags &= ~kVfCellLineShown;
}

// Mode 6 is what mode 0 settles to after an update, so it is kept rather than started over.
void ViewModeReset() {
    if (g.mode != 6) g.mode = 0;
    DisplayStateLive().viewFlags &= ~kVfCaretDrawn;
}

void IndicatorSet(uint16_t bits) {
    // Drops kIndTellNow and other high bits, which must not enter the wanted word.
    bits &= 0x1FF;
    // Bits 0x01 and 0x02 replace each other: with 0x02 wanted, setting 0x01 leaves just 0x01.
    if (bits & 0x01) {
        g.wanted &= static_cast<uint16_t>(~0x02);
        g.textVariant[0] = 22;
    }
    if (bits & 0x02) {
        g.wanted &= static_cast<uint16_t>(~0x01);
        g.textVariant[1] = 22;
    }
    g.wanted |= bits;
    LineChangedIfDiffers();
}

void IndicatorClear(uint16_t bits) {
    bool now = bits & kIndTellNow;
    bits &= 0x1FF;
    // Clearing either of the pair clears both, as they share one indicator.
    if (bits & 0x03) bits |= 0x03;
    // Example: wanted 0x108 less 0x08 leaves 0x100, and the forced bits make the refresh send 610
    // off and then 617 on, although 617's own bit never changed.
    if ((bits & 0x08) && (g.wanted & 0x108) == 0x108 && !(bits & 0x100)) {
        // Circ stays: the combined state is sent again by itself.
        g.force |= 0x108;
        g.textVariant[0] = 24;
    }
    if ((bits & 0x01) && (g.shown & 0x01)) {
        g.textVariant[0] = 22;
        // The off message goes out below at once, so the bit leaves the shown word to keep the
        // refresh from repeating it.
        if (now) g.shown &= static_cast<uint16_t>(~0x01);
    }
    g.wanted &= static_cast<uint16_t>(~bits);
    LineChangedIfDiffers();
    if (now) {
        // Row 0x02 is skipped because row 0x01 already sends the off for 604.
        for (const IndicatorRow& row : kIndicators)
            if ((bits & row.bit) && row.bit != 0x02) StatusTell(row.id, false, 1, 0);
    }
}

void IndicatorSetOrClear(bool on, uint16_t bits) {
    if (on) {
        IndicatorSet(bits);
    } else {
        IndicatorClear(bits);
    }
}

uint16_t IndicatorsWanted() { return g.wanted; }
uint16_t IndicatorsShown() { return g.shown; }

void RecalcIndicatorsUpdate() {
    CellAddr where = kAddrNone;
    // Pending changes count only in manual mode; automatic recalculation turns the indicator off.
    bool calc = !RecalcIsAutomatic() && RecalcPending();
    bool circ = RecalcCircular(&where);
    if (calc != ((g.wanted & kIndCalc) != 0)) IndicatorSetOrClear(calc, kIndCalc);
    if (circ != ((g.wanted & kIndCirc) != 0)) IndicatorSetOrClear(circ, kIndCirc);
}

// Zoom comes from the live state, not from the file, so pass the live window's file. A negative
// file counts as not in group mode.
void FileIndicatorsUpdate(int file) {
    bool group = file >= 0 && FileGetWord8(static_cast<FileId>(file)) != 0;
    if (group != ((g.wanted & kIndGroup) != 0)) IndicatorSetOrClear(group, kIndGroup);
    bool zoomed = (DisplayStateLive().viewFlags & kVfZoomed) != 0;
    if (zoomed != ((g.wanted & kIndZoom) != 0)) IndicatorSetOrClear(zoomed, kIndZoom);
}

void EndIndicatorUpdate() {
    bool end = g.requests.bytes[0] & kReq0EndMode;
    if (end != g.endShown) {
        StatusTell(611, end, 0, 64);
        g.endShown = end;
    }
}

// Does nothing without kReq1IndicatorLine, even for a changed End mode, so whoever changes that
// state must set the bit too.
void IndicatorLineRefresh() {
    if (!(g.requests.bytes[1] & kReq1IndicatorLine)) return;
    g.requests.bytes[0] &= static_cast<uint8_t>(~kReq0ResendAll);
    EndIndicatorUpdate();
    if (g.wanted != g.shown || g.force) {
        for (const IndicatorRow& row : kIndicators) {
            // While 0x01 is wanted, an off from this row would switch off the 604 just turned on.
            if (row.bit == 0x02 && (g.wanted & 0x01)) continue;
            bool want = g.wanted & row.bit;
            bool was = g.shown & row.bit;
            // Calc is not shown by itself while Circ shares its panel.
            if (row.bit == 0x08 && (g.wanted & 0x108) == 0x108) want = false;
            // Example: shown 0x08 and wanted 0x108 sends 610 off, then 617 on.
            if (want != was || (g.force & row.bit)) StatusTell(row.id, want, row.option1, row.option2);
        }
        g.shown = g.wanted;
        g.force = 0;
    }
    g.requests.bytes[1] &= static_cast<uint8_t>(~kReq1IndicatorLine);
}

// Sends nothing itself: it forces the wanted bits and leaves the telling to the next refresh.
// Indicators that are off are not forced.
void IndicatorsResend() {
    g.requests.bytes[0] |= kReq0ResendAll;
    // Makes an End mode that is on differ from what was shown, so it is told again.
    g.endShown = false;
    if ((g.shown & 0x108) == 0x108 && (g.wanted & 0x08)) g.force |= 0x08;
    g.force |= g.wanted;
    g.requests.bytes[1] |= kReq1IndicatorLine;
}

void IndicatorsResendAll() {
    // A panel error waiting for the panel shows at the same update, and a
    // prepared text's box is never left half shown: the pending code is
    // cleared before its box comes up, so nothing of it needs handing back
    // here.
    IndicatorsResend();
}

void ViewUpdatesReset() {
    // This also nulls the slots, so the default routines must be installed afterwards.
    g = Globals{};
    ViewUpdateHandlersInit();
    PanelErrorsReset();
}
