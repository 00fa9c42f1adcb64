// The control panel's line stack: records, layout and the caret's moves
// between wrapped rows. The panel window paints from the records; every
// change here only asks it to repaint, and the layout is made once before
// it paints.
#include "frame/panel/lines.h"

#include <algorithm>
#include <cstring>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/modes/services.h"
#include "frame/panel/panel.h"

namespace {

// Records 0 to current are the live lines, and current -1 means an empty stack. Caret, selection
// and wrap table exist once for the whole stack, not once per record, and caret -1 means that none
// is shown. Only the first wrapCount entries of wrap are valid.
struct LineStack {
    PanelLineRecord lines[kPanelLineRecords];
    int current = -1;
    int16_t caret = -1;
    uint16_t selStart = 0;
    uint16_t selLength = 0;
    uint16_t wrap[kPanelWrapMax] = {};
    int wrapCount = 0;
    bool expanded = false;
    uint16_t rows = kPanelRows;
    PanelTextReplacement replacement = nullptr;
    PanelLineMetrics metrics{};
};
LineStack g_ls;

// Never 0, because PanelChars divides by it and the fallback in Measure multiplies by it.
uint16_t Unit() { return std::max<uint16_t>(1, g_ls.metrics.unit); }

uint16_t Measure(const char* s, uint16_t n) {
    if (s == nullptr || n == 0) return 0;
    if (g_ls.metrics.measure != nullptr) return g_ls.metrics.measure(s, n);
    uint32_t chars = 0;
    const char* p = s;
    while (p < s + n && *p != '\0') {
        TmbcsSkipChar(p);
        ++chars;
    }
    // Without a measure routine each character counts as one unit wide, however many bytes it has;
    // the result is held at 0xFFFF rather than wrapping round.
    return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, chars * Unit()));
}

// The bytes of whole characters of s (n bytes) that fit in `width`.
uint16_t Fit(const char* s, uint16_t n, uint32_t width) {
    const char* p = s;
    uint16_t fit = 0;
    while (p < s + n && *p != '\0') {
        const char* next = p;
        TmbcsSkipChar(next);
        uint16_t upTo = static_cast<uint16_t>(std::min<ptrdiff_t>(n, next - s));
        // The whole prefix is measured again for each character, so the result does not depend on
        // single widths adding up. With a unit of 8 and no measure routine, "abc" in a width of 20
        // gives 8, 16, then 24, so 2 bytes fit.
        if (Measure(s, upTo) > width) break;
        fit = upTo;
        p = next;
    }
    return fit;
}

// The start of the character before byte `at`.
uint16_t CharBefore(const char* s, uint16_t at) {
    if (at == 0) return 0;
    const char* p = s + at;
    TmbcsPrevChar(p, s);
    return static_cast<uint16_t>(p - s);
}
// Returns n at the end of the text or at a terminator, so a loop that steps with it always reaches
// its limit.
uint16_t CharAfter(const char* s, uint16_t at, uint16_t n) {
    const char* p = s + at;
    if (at >= n || *p == '\0') return n;
    TmbcsSkipChar(p);
    return static_cast<uint16_t>(std::min<ptrdiff_t>(n, p - s));
}

// At least 1, so a panel narrower than one unit still has a column and PanelExpand can divide by
// the result.
uint16_t PanelChars() { return static_cast<uint16_t>(std::max(1, g_ls.metrics.width / Unit())); }

// A line changed: the panel repaints.
void Changed() { PanelStatusChanged(); }

ErrCode Push(uint8_t kind, uint16_t id, const char* prompt, uint16_t column, uint16_t row, uint16_t width,
             bool editable) {
    // A full stack is refused before anything is changed, so the current line stays as it was.
    if (g_ls.current + 1 >= kPanelLineRecords) return kErrMemFull;
    PanelLineRecord& r = g_ls.lines[++g_ls.current];
    r = PanelLineRecord{};
    r.promptKind = kind;
    r.promptId = id;
    if (kind == kPanelPromptText) {
        std::strncpy(r.prompt, prompt, sizeof r.prompt - 1);
        // A cut through a double-byte character leaves half of it.
        const char* end = TmbcsCharStart(r.prompt, r.prompt + std::strlen(r.prompt));
        if (*end != '\0' && TmbcsCharLenAt(end) > static_cast<int>(std::strlen(end))) r.prompt[end - r.prompt] = '\0';
    }
    r.column = column;
    r.row = row;
    // Measured from the column to the panel's right edge. With a panel width of 640 and a unit of
    // 8, column 10 leaves 70 characters or 560; a requested width of 100 characters, 800, is cut
    // to that. A column past the edge leaves 0.
    uint32_t edge = static_cast<uint32_t>(std::max(0, PanelChars() - column)) * Unit();
    uint32_t asked = width == kPanelLineToEdge ? edge : static_cast<uint32_t>(width) * Unit();
    r.available = static_cast<uint16_t>(std::min<uint32_t>({asked, edge, 0xFFFF}));
    r.flags = kLinePromptToDraw | (editable ? kLineEditable : 0);
    g_ls.caret = -1;
    if (editable) g_ls.selStart = 0;
    Changed();
    return kErrOk;
}

// The wrap table of an editable line: the first row has the width left
// after the prompt, every other row the panel's whole width.
int WrapRows(const char* text, uint16_t length, uint32_t first, uint32_t width, uint16_t* starts, int max) {
    int rows = 0;
    uint16_t at = 0;
    do {
        starts[rows++] = at;
        uint16_t take = Fit(text + at, static_cast<uint16_t>(length - at), rows == 1 ? first : width);
        // A row too narrow for one character still takes one.
        if (take == 0 && at < length) take = static_cast<uint16_t>(CharAfter(text, at, length) - at);
        at = static_cast<uint16_t>(at + take);
    } while (at < length && rows < max);
    return rows;
}

void Wrap(PanelLineRecord& r) {
    g_ls.wrapCount = 0;
    if (r.text == nullptr) return;
    // The prompt width is settled only by PanelLinesDraw and is 0 in a fresh record, so a table
    // made before the first layout is provisional.
    uint32_t first = r.available > r.promptWidth ? r.available - r.promptWidth : 0;
    g_ls.wrapCount = WrapRows(r.text, r.length, first, g_ls.metrics.width, g_ls.wrap, kPanelWrapMax);
}

// The wrapped row that holds the caret.
int CaretRow() {
    int row = 0;
    for (int i = 1; i < g_ls.wrapCount; ++i)
        if (g_ls.caret >= 0 && g_ls.wrap[i] <= static_cast<uint16_t>(g_ls.caret)) row = i;
    return row;
}

uint16_t RowEnd(const PanelLineRecord& r, int row) {
    return row + 1 < g_ls.wrapCount ? g_ls.wrap[row + 1] : r.length;
}

// The first shown byte of a line that scrolls: the caret stays in sight
// with room for one more character after it.
void Scroll(PanelLineRecord& r) {
    uint32_t w = r.available > r.promptWidth ? r.available - r.promptWidth : 0;
    uint32_t room = w > Unit() ? w - Unit() : 0;
    const char* t = r.text != nullptr ? r.text : "";
    uint16_t n = r.length;
    if (g_ls.caret < 0 || !(r.flags & kLineEditable)) {
        // No caret: the tail shows when the whole does not fit.
        r.firstShown = 0;
        while (r.firstShown < n && Measure(t + r.firstShown, static_cast<uint16_t>(n - r.firstShown)) > w)
            r.firstShown = CharAfter(t, r.firstShown, n);
        return;
    }
    uint16_t caret = static_cast<uint16_t>(std::min<int>(g_ls.caret, n));
    if (caret < r.firstShown) r.firstShown = caret;
    if (r.firstShown > n) r.firstShown = 0;
    uint32_t upTo = Measure(t + r.firstShown, static_cast<uint16_t>(caret - r.firstShown));
    bool atScrolledEnd = caret == n && r.firstShown > 0;
    // At the end of a text that is already scrolled, the start is worked out afresh even if the
    // caret fits, so that deleting characters there pulls hidden text back into view.
    if (upTo + Unit() < w && !atScrolledEnd) return;
    // The smallest start from which the text up to the caret fits.
    uint16_t start = 0;
    // With one-unit characters and w 10, room is 9: a caret at the end of 15 characters gives
    // start 6. If the text then shrinks to 12, the start goes back to 3.
    while (start < caret && Measure(t + start, static_cast<uint16_t>(caret - start)) > room)
        start = CharAfter(t, start, n);
    r.firstShown = start;
}

}  // namespace

// A width of 0 is raised to 1. Lines already pushed keep the available width worked out when they
// were pushed, and no repaint is asked for here.
void PanelLineMetricsSet(const PanelLineMetrics& metrics) {
    g_ls.metrics = metrics;
    if (g_ls.metrics.width == 0) g_ls.metrics.width = 1;
}
const PanelLineMetrics& PanelLineMetricsGet() { return g_ls.metrics; }

ErrCode PanelLinePushId(uint16_t id, uint16_t column, uint16_t row, uint16_t width, bool editable) {
    return Push(id != 0 ? kPanelPromptTextId : kPanelPromptNone, id, nullptr, column, row, width, editable);
}

ErrCode PanelLinePushText(const char* prompt, uint16_t column, uint16_t row, uint16_t width, bool editable) {
    if (prompt == nullptr) return PanelLinePushId(0, column, row, width, editable);
    return Push(kPanelPromptText, 0, prompt, column, row, width, editable);
}

void PanelLinePop() {
    if (g_ls.current < 0) {
        // Popping an empty stack is allowed; it only ends an expansion that is still in force.
        if (g_ls.expanded) {
            g_ls.selLength = 0;
            PanelCollapse();
        }
        return;
    }
    // The record stays in the array above the new top with its erase flag set, until
    // PanelLinesDraw clears the flag or a push reuses the slot.
    PanelLineRecord& r = g_ls.lines[g_ls.current--];
    r.flags |= kLineToErase;
    // A line that started at the left edge was drawn over the lines under
    // it: they show again in full.
    if (r.column == 0) {
        for (int i = 0; i <= g_ls.current; ++i) {
            g_ls.lines[i].flags |= kLinePromptToDraw | kLineTextToDraw;
            g_ls.lines[i].firstChanged = 0;
        }
    }
    // There is a single wrap table, so it has to be made again for the line now on top, or emptied
    // if that line is not editable.
    if (g_ls.current >= 0 && (g_ls.lines[g_ls.current].flags & kLineEditable)) {
        Wrap(g_ls.lines[g_ls.current]);
    } else {
        g_ls.wrapCount = 0;
    }
    if (g_ls.current < 0 && g_ls.expanded) PanelCollapse();
    Changed();
}

// The index is the number of lines that remain: 2 keeps records 0 and 1, and 0 empties the stack.
void PanelLinesCutTo(int index) {
    // A negative index would loop for ever, because popping an empty stack leaves current at -1.
    if (index < 0) return;
    while (g_ls.current >= index) PanelLinePop();
}

ErrCode PanelLineSetText(const char* text, int16_t changed, int16_t caret) {
    // The replacement takes the call before the stack is looked at, so it is reached even with no
    // line pushed. It must not call this function while it is installed, or it would call itself.
    if (g_ls.replacement != nullptr) return g_ls.replacement(text, changed, caret);
    if (g_ls.current < 0) return kErrMemFull;
    PanelLineRecord& r = g_ls.lines[g_ls.current];
    g_ls.caret = caret;
    // Several changes before one drawing keep the lowest offset.
    bool waiting = (r.flags & kLineTextToDraw) != 0;
    // Changes at 8 and then 3 before a drawing leave 3. After a drawing the flag is clear and the
    // next offset is taken as it comes.
    if (!waiting || changed < r.firstChanged) r.firstChanged = changed;
    // Only the pointer is stored, so the caller must keep the bytes alive and set the text again
    // after changing them, as the length is taken here.
    r.text = text;
    r.length = text != nullptr ? static_cast<uint16_t>(strnlen(text, 0xFFFF)) : 0;
    if (g_ls.caret > static_cast<int16_t>(r.length)) g_ls.caret = static_cast<int16_t>(r.length);
    if (r.flags & kLineEditable) {
        Wrap(r);
        // The selection comes from the edit line's own record and not from the caller, so that
        // record must be up to date before this call.
        const EditRecord& e = EditLineRecord();
        g_ls.selStart = e.cursor;
        g_ls.selLength = e.selected;
        r.firstChanged = 0;
    } else {
        g_ls.selStart = 0;
        g_ls.selLength = 0;
    }
    r.flags |= kLineTextToDraw;
    Changed();
    return kErrOk;
}

// Unlike PanelLineSetText this passes by the replacement, leaves caret and selection alone, and
// shows the text from its first byte again.
ErrCode PanelLineSetTextPtr(const char* text) {
    if (g_ls.current < 0) return kErrMemFull;
    PanelLineRecord& r = g_ls.lines[g_ls.current];
    r.text = text;
    r.length = text != nullptr ? static_cast<uint16_t>(strnlen(text, 0xFFFF)) : 0;
    r.firstChanged = 0;
    r.firstShown = 0;
    r.flags |= kLineTextToDraw;
    if (r.flags & kLineEditable) Wrap(r);
    Changed();
    return kErrOk;
}

// Returns the routine that was installed, so that a caller can put it back afterwards; null
// restores normal setting of the text.
PanelTextReplacement PanelTextReplacementSet(PanelTextReplacement routine) {
    PanelTextReplacement before = g_ls.replacement;
    g_ls.replacement = routine;
    return before;
}

const char* PanelLinePromptText(const PanelLineRecord& line) {
    switch (line.promptKind) {
        case kPanelPromptTextId: {
            const char* t = ResTextById(static_cast<ResTextId>(line.promptId));
            return t != nullptr ? t : "";
        }
        case kPanelPromptText:
            // Points into the record itself, so the text lasts only until the slot is pushed over.
            return line.prompt;
        default:
            return "";
    }
}

// Settles the layout and paints nothing. For each line the prompt comes first, because its width
// decides how much room the text has; a new prompt width therefore also marks the text for layout.
ErrCode PanelLinesDraw() {
    if (g_ls.current < 0) return kErrOk;
    for (int i = g_ls.current + 1; i < kPanelLineRecords; ++i) g_ls.lines[i].flags &= static_cast<uint8_t>(~kLineToErase);
    for (int i = 0; i <= g_ls.current; ++i) {
        PanelLineRecord& r = g_ls.lines[i];
        if (r.flags & kLinePromptToDraw) {
            const char* p = PanelLinePromptText(r);
            // Three units are kept back from the prompt for what follows it: an available width of
            // 560 with a unit of 8 leaves 536.
            uint32_t room = r.available > 3 * Unit() ? r.available - 3 * Unit() : 0;
            uint16_t n = Fit(p, static_cast<uint16_t>(strnlen(p, kPanelPromptMax - 1)), room);
            uint32_t width = Measure(p, n);
            // A message prompt leaves a space before the text.
            if (r.promptKind == kPanelPromptTextId) width += Unit();
            r.promptWidth = static_cast<uint16_t>(std::min<uint32_t>(width, r.available));
            r.flags &= static_cast<uint8_t>(~kLinePromptToDraw);
            r.flags |= kLineTextToDraw;
        }
        if (r.flags & kLineTextToDraw) {
            uint32_t w = r.available > r.promptWidth ? r.available - r.promptWidth : 0;
            bool top = i == g_ls.current;
            // The prompt width may have just changed, so a table made when the text was set can be
            // out of date.
            if (top && (r.flags & kLineEditable)) Wrap(r);
            if (top && (r.flags & kLineEditable) && g_ls.metrics.canExpand && !g_ls.expanded &&
                Measure(r.text, r.length) + Unit() > w) {
                PanelExpand();
            }
            // An expanded editable line on top is shown through its wrapped rows, so its first
            // shown byte is left alone.
            if (!(top && g_ls.expanded && (r.flags & kLineEditable))) Scroll(r);
            r.flags &= static_cast<uint8_t>(~kLineTextToDraw);
            r.firstChanged = -1;
        }
    }
    return kErrOk;
}

// Returns the caret's new byte offset, -1 when line moves do not apply (not expanded, no line or
// caret, or a macro running), and -2 when there is no row that way. Any direction other than -1
// means down. No repaint is asked for here.
int PanelCaretLineMove(int direction) {
    if (!g_ls.expanded || g_ls.current < 0 || g_ls.caret < 0) return -1;
    const ModeServices& s = ModeServicesGet();
    if (s.macroRunning != nullptr && s.macroRunning()) return -1;
    const PanelLineRecord& r = g_ls.lines[g_ls.current];
    int row = CaretRow();
    int to = direction == -1 ? row - 1 : row + 1;
    if (to < 0 || to >= g_ls.wrapCount) return -2;
    // A last row that ends exactly at the panel's edge has no row below to
    // go to, unless the caret stands at its start.
    uint16_t caret = static_cast<uint16_t>(g_ls.caret);
    uint16_t x = Measure(r.text + g_ls.wrap[row], static_cast<uint16_t>(caret - g_ls.wrap[row]));
    // Row 0 begins after the prompt, so its width is added when leaving that row and taken off
    // when entering it. With starts 0, 4 and 10, a prompt of 2 and one-unit characters, caret 1
    // stands at 3 and moves down to 7; moving up from 7 gives 1 again.
    if (row == 0) x = static_cast<uint16_t>(x + r.promptWidth);
    if (to == 0) x = static_cast<uint16_t>(x > r.promptWidth ? x - r.promptWidth : 0);
    uint16_t start = g_ls.wrap[to];
    uint16_t end = RowEnd(r, to);
    uint16_t take = Fit(r.text + start, static_cast<uint16_t>(end - start), x);
    // The last character of a row that is not the last one belongs to the
    // next row's start.
    uint16_t at = static_cast<uint16_t>(start + take);
    // An offset equal to the next row's start would be counted as that next row by CaretRow. With
    // starts 0, 4 and 10 and 16 characters, moving up from 16 reaches 10 and is set back to 9.
    if (at == end && to + 1 < g_ls.wrapCount && at > start) at = CharBefore(r.text, at);
    g_ls.caret = static_cast<int16_t>(at);
    return at;
}

ErrCode PanelExpand() {
    if (g_ls.expanded) return kErrOk;
    g_ls.expanded = true;
    // The row count is fixed at the moment of expanding: 80 characters across add 513 / 80 = 6
    // rows. Later metrics do not change it until the panel is collapsed and expanded again.
    g_ls.rows = static_cast<uint16_t>(513 / PanelChars() + kPanelRows);
    Changed();
    return kErrOk;
}

ErrCode PanelCollapse() {
    if (!g_ls.expanded) return kErrOk;
    g_ls.expanded = false;
    g_ls.rows = kPanelRows;
    Changed();
    return kErrOk;
}

bool PanelExpanded() { return g_ls.expanded; }
uint16_t PanelRowCount() { return g_ls.rows; }

int PanelLineCurrent() { return g_ls.current; }
const PanelLineRecord* PanelLineAt(int index) {
    // Popped records are not handed out, and an empty stack gives null for PanelLineTop too.
    return index >= 0 && index <= g_ls.current ? &g_ls.lines[index] : nullptr;
}
const PanelLineRecord* PanelLineTop() { return PanelLineAt(g_ls.current); }
int16_t PanelCaret() { return g_ls.caret; }
uint16_t PanelSelectionStart() { return g_ls.selStart; }
uint16_t PanelSelectionLength() { return g_ls.selLength; }
int PanelWrapCount() { return g_ls.wrapCount; }
// A row out of range also gives 0, the same as row 0, so check against PanelWrapCount first.
uint16_t PanelWrapStart(int row) { return row >= 0 && row < g_ls.wrapCount ? g_ls.wrap[row] : 0; }

// Wraps a text with the current metrics into the caller's table and leaves the stack's own table
// alone. When max rows are filled, the rest of the text gets no starts of its own.
int PanelTextWrap(const char* text, uint16_t length, uint32_t first, uint32_t width, uint16_t* starts, int max) {
    if (max <= 0) return 0;
    if (text == nullptr) {
        starts[0] = 0;
        return 1;
    }
    return WrapRows(text, length, first, width, starts, max);
}

void PanelLinesReset() {
    // The metrics describe the panel and not its lines, so they survive; the lines, the expansion
    // and the installed replacement are dropped.
    PanelLineMetrics keep = g_ls.metrics;
    g_ls = LineStack{};
    g_ls.metrics = keep;
}
