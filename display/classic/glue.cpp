/*
 * Answers small requests of the formatting and print code and keeps what must outlast a call in
 * the single struct g: key counters, refresh mark, cell size and display colours. Pushed keys pass
 * through KeyQueuePush; reading goes from ClassicPromptKey through KeyTranslatePanel, and a
 * type-ahead count set by a repeat is counted down as keys are read. The view functions store
 * nothing in g but change single bits of the display's shared flags, leaving the other bits alone.
 */
#include "display/classic/glue.h"

#include "display/host/fmtkeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/classic/hooks.h"
#include "display/host/fmtkeys.h"
#include "display/classic/keywait.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/services/paneview.h"
#include "model/attrs/attrs.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/host/prompts.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/paintctx.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/classic/commands.h"

namespace {

// The panel codes of the special keys 0x1800-0x1827, by low byte.
constexpr uint8_t kPanelKeys[40] = {
    0,  16, 0,  6,  1,  2,  3,  4,  21, 22, 20, 19, 19, 18, 0,  0,   // 00-0F
    7,  12, 11, 26, 15, 13, 10, 9,  8,  17, 23, 5,  0,  14, 24, 25,  // 10-1F
    0,  0,  0,  0,  31, 28, 29, 30,                                  // 20-27
};

// Apart from the reset, the functions here only raise programQueued and refreshMark; the
// references handed out let a caller lower them.
struct GlueState {
    uint16_t typeAhead = 0;
    uint16_t lastPushed = 0;
    uint8_t programQueued = 0;
    uint8_t refreshMark = 0;
    int cellWidth = 8;
    int cellHeight = 8;
    DisplayColourBytes colours;
};
GlueState g;

}  // namespace

// The code's range decides: 0x01E9 gives 0xE9 but 0x0141 stays whole, 0x1804 reads table entry 4
// and gives 1, and 0x1828 lies past the 40 entries and gives 0.
KeyEvent KeyTranslatePanel(KeyEvent key) {
    if ((key >> 16) != 0) return 0;
    uint16_t code = static_cast<uint16_t>(key);
    if (code >= 0x0100 && code <= 0x01FF) {
        uint8_t low = static_cast<uint8_t>(code);
        return low >= 0x80 ? low : code;
    }
    if (code >= 0x1800 && code <= 0x18FF) {
        // These four codes lie past the table, so without this test the lookup would turn them
        // into 0.
        if (code >= 0x188A && code <= 0x188D) return code;
        uint8_t low = static_cast<uint8_t>(code);
        return low < sizeof kPanelKeys ? kPanelKeys[low] : 0;
    }
    return code;
}

KeyEvent KeyReadTranslated() {
    for (;;) {
        KeyEvent key = ClassicPromptKey();
        // Counts every key taken, even one refused below; the test keeps the unsigned count from
        // wrapping under 0.
        if (g.typeAhead > 0) --g.typeAhead;
        if ((key >> 16) != 0) {
            BeepDefault();
            continue;
        }
        return KeyTranslatePanel(key);
    }
}

uint16_t& KeyTypeAheadCount() { return g.typeAhead; }
uint16_t KeyLastPushed() { return g.lastPushed; }
uint8_t& KeyProgramQueued() { return g.programQueued; }

void KeyQueuePush(uint16_t key) {
    g.lastPushed = key;
    FmtKeyQueueAppend(key);
}

void KeyQueuePushMarked(uint16_t key) {
    KeyQueuePush(key);
    g.programQueued = 1;
}

void KeyQueueRepeat(uint16_t key, uint16_t count) {
    // The count is replaced, not added to, so a second repeat forgets what was left of the first.
    g.typeAhead = count;
    for (uint16_t i = 0; i < count; ++i) KeyQueuePush(key);
    g.programQueued = 1;
}

char* IntToText(int32_t value, char* out) {
    // The longest text, -2147483648, fills 12 bytes with its terminator, so out needs that room.
    std::snprintf(out, 12, "%ld", static_cast<long>(value));
    return out;
}

char* ShortToText(int16_t value, char* out) {
    std::snprintf(out, 7, "%d", static_cast<int>(value));
    return out;
}

char* SheetLettersText(int sheet, char* out, int relative) {
    char* p = out;
    if (relative == 0) *p++ = '$';
    int first = FileFirstSheetOfSheet(sheet);
    int n = sheet - (first < 0 ? 0 : first);
    if (n < 0 || n > 255) n = 0;
    // Offsets 0 to 255 give A to IV: 26 gives AA, and 255 gives I (255 / 26 = 9) and V (remainder
    // 21). With the dollar sign and terminator out needs 4 bytes.
    if (n >= 26) *p++ = static_cast<char>('A' + n / 26 - 1);
    *p++ = static_cast<char>('A' + n % 26);
    *p = 0;
    return out;
}

uint8_t& PromptRefreshMarkByte() { return g.refreshMark; }

int16_t PromptRefreshMark() {
    g.refreshMark = 255;
    return 0;
}

// Sets the same mark as PromptRefreshMark but answers -2, as ZoomApply does for a cancelled
// prompt.
int16_t PromptRefreshRerun(uintptr_t) {
    g.refreshMark = 255;
    return -2;
}

int RangeRecordEmpty(const RangeRect& r) { return r.startRow == 0xFFFF || r.endRow == 0xFFFF ? 1 : 0; }

int RangeSheetsInFile(const RangeRect& r) {
    if (RangeRecordEmpty(r) != 0) return 0;
    FileId file = FileCurrent();
    int first = file >= 0 ? FileFirstSheet(file) : -1;
    if (first < 0 || r.endSheet < first) return 0;
    // For a file with first sheet 4 and a span of 3, a range on sheets 6 to 9 counts and one on 7
    // to 9 does not.
    return r.startSheet < first + FileSheetSpan(file) ? 1 : 0;
}

RangeRecord RangeFromRecord(const RangeRect& r) {
    return RangeMake(AddrMake(r.startColumn, r.startRow, r.startSheet), AddrMake(r.endColumn, r.endRow, r.endSheet));
}

int FmtUndoWanted() { return ClassicMenusEnabled() && UndoIsRecording() ? 1 : 0; }
void FmtUndoDiscard() { UndoStopRecording(1); }

int CharCellWidth() { return g.cellWidth; }
int CharCellHeight() { return g.cellHeight; }
void CharCellSet(int width, int height) {
    g.cellWidth = width;
    g.cellHeight = height;
}

int RangeRecordsOverlap(const RangeRect& a, const RangeRect& b) {
    // Both ends are inclusive, so two ranges sharing a single cell overlap.
    auto meets = [](int a0, int a1, int b0, int b1) { return a0 <= b1 && b0 <= a1; };
    return meets(a.startRow, a.endRow, b.startRow, b.endRow) &&
                   meets(a.startColumn, a.endColumn, b.startColumn, b.endColumn) &&
                   meets(a.startSheet, a.endSheet, b.startSheet, b.endSheet)
               ? 1
               : 0;
}

// 1 means the range takes in every row, 2 every column, and 3 the whole sheet.
int RangeOperandWholeKind(const RangeRecord& r) {
    int kind = 0;
    if (AddrRow(r.start) == 0 && AddrRow(r.end) == kMaxRow) kind |= 1;
    if (AddrColumn(r.start) == 0 && AddrColumn(r.end) == kMaxColumn) kind |= 2;
    return kind;
}

int16_t ClampShort(int16_t v, int16_t low, int16_t high) {
    if (v < low) return low;
    return v < high ? v : high;
}

// The halves are read as signed, so 0xFFFF is -1. Unlike PtInRect, the right and bottom edges
// count as inside.
int PointInRect(uint32_t point, const RECT& rect) {
    int x = static_cast<int16_t>(point >> 16);
    int y = static_cast<int16_t>(point & 0xFFFF);
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom ? 1 : 0;
}

ErrCode RangeProtectionCheck(const RangeRect& r) { return RangeCheckProtected(RangeFromRecord(r)); }

ErrCode ViewUpdateHandlerPushForced(int kind) {
    uint32_t& flags = DisplayStateLive().viewFlags;
    uint8_t& request = ViewRequests().bytes[1];
    const uint32_t held = flags & kVfUpdatesHeld;
    const uint8_t frozen = request & kReq1Frozen;
    flags &= ~kVfUpdatesHeld;
    request &= static_cast<uint8_t>(~kReq1Frozen);
    const ViewUpdateHandler idle = [] { IdleDisplayUpdate(); };
    ErrCode r = ViewUpdateHandlerPush(kind, kind == kHandlerAll ? nullptr : idle);
    // Only the two saved bits are put back, by OR, so other flags changed during the push survive.
    DisplayStateLive().viewFlags |= held;
    ViewRequests().bytes[1] |= frozen;
    return r;
}

void ViewUpdatesCatchUp() {
    ViewUpdateHandlerPushForced(kHandlerAll);
    ViewUpdateHandlersPop(kHandlerAll);
}

DisplayColourBytes& DisplayColours() { return g.colours; }

void DisplayColoursUpdate(bool hasColour, bool monochrome) {
    DisplayColourBytes& c = g.colours;
    // The order matters: two unset colours first give text 15, and the next test then finds them
    // different. Background and text both 15 end with text 255.
    if (c.defaultBackground == 255 && c.defaultText == 255) c.defaultText = 15;
    if (c.defaultBackground == c.defaultText) c.defaultText = 255;
    c.frameText = 15;
    if (!hasColour || monochrome) c.frameText = 255;
    // The flip swaps the two possible values: 15 becomes 255 and 255 becomes 15.
    if (c.frameBackground == c.frameText) c.frameText ^= 0xF0;
}

void DisplayColoursUpdate() { DisplayColoursUpdate(true, Paint().monochrome != 0); }

int ZoomApply(uint16_t request) {
    if (request == 1 || request == 2) return 0;
    int zoom = request;
    if (request == 3) {
        char answer[4] = {};
        // Three characters are enough for 400. An answer without leading digits becomes 0 and is
        // refused by the range test below.
        if (FmtPromptText(0, 3, FmtText(kFmtTextZoomPrompt), answer) == nullptr) return -2;
        zoom = std::atoi(answer);
    }
    if (zoom < kZoomLeast || zoom > kZoomMost) return -1;
    WindowView* view = WindowViewCurrent();
    if (view == nullptr || view->zoom == zoom) return 0;
    view->zoom = static_cast<uint16_t>(zoom);
    WindowRelayout();
    return 0;
}

// Unlike LayoutChangedSet, this also withdraws a pending window request.
void LayoutChangedMark() {
    DisplayStateLive().viewFlags |= kVfLayoutChanged;
    ViewRequests().bytes[1] &= static_cast<uint8_t>(~kReq1WindowAsked);
}

void LayoutChangedSet() { DisplayStateLive().viewFlags |= kVfLayoutChanged; }

void PanelCellLineReset() { DisplayStateLive().viewFlags &= ~kVfCellLineShown; }

void DisplayGlueReset() {
    g = GlueState{};
    FmtKeyQueueClear();
}
