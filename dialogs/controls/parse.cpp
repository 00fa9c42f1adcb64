// The data-parse page's format line, its sample list and the scroll bar
// that moves both sideways. The format line is an edit in a fixed-pitch
// font whose window shows its text from a horizontal position on; the
// sample list shows four lines of the input column cut at the same
// position. The three keep one another in step through the scroll
// messages (position, range, page step), which each of them takes.
//
// What the format line and the sample list keep beyond their base class
// lives in a table of this file keyed by the object, made on creation and
// freed on close. The input column is read whole: its text may be as long
// as any range text.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/fartext.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/hooks.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The ids by which the format line looks up its partners in kDlgMsgCreated2. kIdInput is a
// fallback, used when link word 0 of the format line is zero.
constexpr uint16_t kIdSamples = 111, kIdScrollBar = 112, kIdInput = 104;
constexpr uint16_t kSampleLines = 4;
constexpr uint16_t kFormatLimit = 513;
constexpr uint16_t kMsgSetText = 12;
constexpr uint16_t kNoticeSelectionRead = 2, kNoticeSelectionMoved = 4;

// One format line's state. Position is the first column shown, range the highest position allowed,
// longest the length of the longest sample loaded, and visible one column fewer than the window
// holds. The three partner addresses stay 0 until kDlgMsgCreated2 finds them, so code that may run
// earlier tests them first.
struct ParseLine {
    DlgFar samples = 0;
    DlgFar scrollBar = 0;
    DlgFar input = 0;
    uint16_t longest = 0;
    uint16_t range = 0;
    uint16_t position = 0;
    uint16_t visible = 0;
};
// The sample lines are kept whole here, while the list box holds only the cut pieces; each scroll
// cuts them anew from these.
struct Samples {
    std::string lines[kSampleLines];
    // The position the list was last filled for. It is wider than the position so that -1, which
    // means the list must be refilled, can never equal a real one.
    int32_t shown = -1;
    uint16_t position = 0;
    uint16_t visible = 0;
};
// The bar's values live here and reach the window only on a refresh, so they can be set before the
// window exists. A page step of 1 holds until kScrollPage brings the real one.
struct ScrollValue {
    int16_t position = 0, minimum = 0, maximum = 0, page = 1;
    HWND bar = 0;
};

// Class procedures hold references to entries of these maps while they send messages. std::map
// keeps such references valid when other entries come or go, but not when the entry itself is
// erased on close.
std::map<DlgFar, ParseLine> g_lines;
std::map<DlgFar, Samples> g_samples;
std::map<DlgFar, ScrollValue> g_bars;
ParseServices g_services;

bool SettingUp(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    return page != 0 && (DlgRd8(page, kPageRunFlags) & 0x01) != 0;
}
// Outside set-up, and no macro runs unless its state lets the page show.
bool MayRefresh(DlgFar o) {
    if (SettingUp(o)) return false;
    const DlgHooks& h = DlgHooksGet();
    if (h.macroActive == nullptr || h.macroActive() == 0) return true;
    return h.macroState != nullptr && (h.macroState() & 0x1) != 0;
}

// Asks every control of the page for the id; the one that has it answers through the scratch cell.
// The cell is zeroed first, so 0 comes back when no control answers.
DlgFar FindById(DlgFar o, uint16_t id) {
    DlgFar page = DlgPageOf(o);
    DlgFar cell = DlgScratchCell(2);
    DlgWr32(cell, 0, 0);
    DlgFar controls = DlgAt(page, DlgRd16(page, kPageControls));
    DlgBroadcast(controls, DlgRd8(page, kPageControlCount), 0, kDlgMsgFindId, 0, id, cell);
    return DlgRd32(cell, 0);
}

HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }

// The average character width of a stock font, measured on a display
// information context; 0 when none can be made.
int FixedFontCharWidth(int stock) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic == 0) return 0;
    HGDIOBJ old = SelectObject(ic, GetStockObject(stock));
    TEXTMETRIC tm{};
    GetTextMetrics(ic, &tm);
    SelectObject(ic, old);
    DeleteDC(ic);
    return tm.tmAveCharWidth;
}

// How many fixed-pitch columns fit in the client width. With 200 pixels and a width of 8 that is
// 25, or 24 with lessOne. The result is at least 1, also when there is no window or the font can't
// be measured.
uint16_t VisibleColumns(HWND w, bool lessOne) {
    const int cw = FixedFontCharWidth(SYSTEM_FIXED_FONT);
    if (w == 0 || cw <= 0) return 1;
    RECT rc{};
    GetClientRect(w, &rc);
    int n = rc.right / cw - (lessOne ? 1 : 0);
    return static_cast<uint16_t>(std::max(n, 1));
}


// The whole internal-set text of an edit object (its 2041 answer).
std::string TextOf(DlgFar o) {
    if (o == 0) return std::string();
    char* b = static_cast<char*>(MemAllocBlock(1538));
    if (b == nullptr) return std::string();
    b[0] = 0;
    // An answer of zero or less counts as no text, so a failed read looks like an empty edit to
    // the callers.
    int16_t n = DlgSend(o, 0, kDlgMsgErrorText, 0, 0, MemFarOf(b));
    b[1537] = 0;
    std::string s = n > 0 ? std::string(b) : std::string();
    MemFreeBlock(b);
    // Cut so that the text and its terminator fit a block of kParseTextBytes.
    if (s.size() > kParseTextBytes - 1) s.resize(kParseTextBytes - 1);
    return s;
}

// The window of the format line shows its text from the position on, the
// selection relative to it.
void ShowLine(DlgFar o, const ParseLine& p) {
    HWND w = ItemOf(o);
    const DlgEditRecord* r = EditRecordOf(o);
    if (w == 0 || r == nullptr) return;
    std::string text(r->host != nullptr ? r->host : "", r->hostLength);
    std::string view = p.position < text.size() ? text.substr(p.position) : std::string();
    SetWindowText(w, view.c_str());
    if ((DlgStateOf(o) & kStateFocus) != 0 && !text.empty()) {
        // Turns a position in the whole text into one in the window. With the view at 6, a caret
        // at 9 becomes 3, and an anchor at 2, left of the view, becomes 0.
        auto rel = [&](uint16_t v) {
            int x = static_cast<int>(v) - p.position;
            return std::clamp(x, 0, static_cast<int>(view.size()));
        };
        SendMessage(w, EM_SETSEL, 0, MAKELONG(rel(r->anchor), rel(r->caret)));
    }
}

void Scroll(DlgFar o, int32_t position, int32_t range);

// For the format line kStateCreated means that the window is out of date. Whoever changes the text
// or the position sets it; it is cleared here once the window is written, so a second refresh
// costs nothing.
void LineRefresh(DlgFar o) {
    auto it = g_lines.find(o);
    if (it == g_lines.end()) return;
    if ((DlgStateOf(o) & kStateCreated) == 0) return;
    ShowLine(o, it->second);
    DlgStateClear(o, kStateCreated);
}

void RefreshAll(DlgFar o) {
    auto it = g_lines.find(o);
    if (it == g_lines.end()) return;
    LineRefresh(o);
    if (it->second.samples != 0) DlgSend(it->second.samples, 0, kDlgMsgRefresh, 0, 0, 0);
    if (it->second.scrollBar != 0) DlgSend(it->second.scrollBar, 0, kDlgMsgRefresh, 0, 0, 0);
}

// Scrolls the format line, the samples and the bar together (range -1:
// unchanged).
void Scroll(DlgFar o, int32_t position, int32_t range) {
    auto it = g_lines.find(o);
    if (it == g_lines.end()) return;
    ParseLine& p = it->second;
    const DlgFar bar = p.scrollBar;
    const DlgFar all[3] = {o, p.samples, p.scrollBar};
    // The range goes out as w1 the maximum and w2 the minimum. The last argument names the bar
    // concerned, since a bar ignores messages that name another.
    if (range >= 0 && range != p.range) {
        for (DlgFar x : all) {
            if (x != 0) DlgSend(x, 0, kScrollRange, static_cast<uint16_t>(range), 0, bar);
        }
    }
    // The clamp has to follow the range messages: the format line's own answer to kScrollRange
    // updates p.range. When the range grows from 0 to 7, position 5 survives here, while the old
    // range would have cut it to 0.
    position = std::clamp<int32_t>(position, 0, p.range);
    if (position != p.position) {
        for (DlgFar x : all) {
            if (x != 0) DlgSend(x, 0, kScrollPosition, 0, static_cast<uint16_t>(position), bar);
        }
    }
    if (MayRefresh(o)) RefreshAll(o);
}

// The highest scroll position for a text. A length of 30 with 24 columns visible gives 7, which
// leaves one free column after the last character. A text of 23 or fewer gives 0, so nothing
// scrolls.
int32_t RangeFor(uint16_t length, uint16_t visible) {
    return std::max<int32_t>(0, static_cast<int32_t>(length) - visible + 1);
}

bool LabelPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

// Without a service to decide, the first character does: a digit, a sign, a point, an opening
// bracket or one of @, # and $ starts a value. An empty text does not.
bool StartsValue(const char* text) {
    if (g_services.startsValue != nullptr) return g_services.startsValue(text);
    const char c = text[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '(' || c == '@' || c == '#' || c == '$';
}

std::string SampleText(uint32_t cell) {
    char* b = static_cast<char*>(MemAllocBlock(kParseTextBytes));
    if (b == nullptr) return std::string();
    b[0] = 0;
    if (g_services.entryText != nullptr) g_services.entryText(cell, b, kParseTextBytes);
    b[kParseTextBytes - 1] = 0;
    std::string s = b;
    MemFreeBlock(b);
    // The label prefix is dropped only where the rest can't be taken for a value: 'Smith becomes
    // Smith, but '123 keeps its apostrophe and still shows as a label.
    if (!s.empty() && LabelPrefix(s[0]) && !StartsValue(s.c_str() + 1)) s.erase(0, 1);
    return s;
}

// Fills the four sample lines from the input column and returns their greatest length through
// longest, which is 0 on the early returns. A format line found in the first cell goes to the edit
// and is not shown as a sample.
int16_t SamplesFill(DlgFar o, ParseLine& p, const std::string& input, uint16_t* longest) {
    *longest = 0;
    uint32_t first = 0;
    uint16_t lastRow = 0;
    if (g_services.column == nullptr) return 0;
    const int16_t e = g_services.column(input.c_str(), &first, &lastRow);
    if (e == kParseListColumn) return 0;   // left unchanged
    if (e != 0) {
        ErrSetCurrent(kParseBadColumn, nullptr);
        return kDlgErrAlreadySet;
    }
    uint32_t cell = first;
    // A cell address carries its row in the low 16 bits; the high half is passed on unchanged.
    auto row = [](uint32_t a) { return static_cast<uint16_t>(a & 0xFFFF); };
    std::string firstText;
    // The first cell is read raw and not through SampleText, which may strip a leading | as a
    // label prefix, and that is the character ParseIsFormatLine looks for.
    if (g_services.entryText != nullptr) {
        char* b = static_cast<char*>(MemAllocBlock(kParseTextBytes));
        if (b != nullptr) {
            b[0] = 0;
            g_services.entryText(cell, b, kParseTextBytes);
            b[kParseTextBytes - 1] = 0;
            firstText = b;
            MemFreeBlock(b);
        }
    }
    if (ParseIsFormatLine(firstText.c_str())) {
        DlgFarText t(firstText);
        // Sent straight to the edit class, past the scroll handling of ParseLineClassProc;
        // SamplesLoad sets position and range for all three once the samples are in.
        EditClassProc(o, 0, kMsgSetText, 0, 0, t.far());
        cell = (cell & 0xFFFF0000u) | static_cast<uint16_t>(row(cell) + 1);
    }
    ListClassProc(p.samples, 0, LB_RESETCONTENT, 0, 0, 0);
    for (uint16_t i = 0; i < kSampleLines; ++i) {
        const uint16_t r = static_cast<uint16_t>(row(cell) + i);
        // Rows past the end of the column give empty lines, so there are always four. With a
        // format line in row 10 and the column ending at row 12, the samples are rows 11 and 12
        // and two blanks. The second test catches a row number that wrapped round past 65535.
        std::string text = r <= lastRow && r >= row(cell) ? SampleText((cell & 0xFFFF0000u) | r) : std::string();
        *longest = std::max<uint16_t>(*longest, static_cast<uint16_t>(text.size()));
        DlgFarText t(text);
        // Sent through the sample list's own procedure, which keeps the whole line before the list
        // box takes it.
        if (ParseSampleClassProc(p.samples, 0, LB_INSERTSTRING, 0, i, t.far()) < 0) return kDlgErrMemory;
    }
    return 0;
}

// Reloads the samples from the input column, clears the format line or takes it from the column,
// and scrolls everything back to the start. An error from the column is returned only after the
// scroll, so the three controls still agree.
int16_t SamplesLoad(DlgFar o) {
    auto it = g_lines.find(o);
    if (it == g_lines.end()) return 0;
    ParseLine& p = it->second;
    // Not while the input column is being typed.
    DlgFar page = DlgPageOf(o);
    const uint16_t typing = CtlLinkWord(o, 0);
    const uint16_t focus = DlgRd16(page, kPageFocus);
    if (typing != 0 && focus == typing) return 0;
    const DlgHooks& h = DlgHooksGet();
    // A macro paused on an object keeps the format line's text; otherwise it is emptied before the
    // column is read. A missing hook counts as not paused.
    if (h.macroPausedOnObject == nullptr || h.macroPausedOnObject() == 0) {
        DlgFarText empty("");
        EditClassProc(o, 0, kMsgSetText, 0, 0, empty.far());
    }
    const std::string input = TextOf(p.input);
    uint16_t longest = 0;
    int16_t e = 0;
    if (!input.empty() && p.samples != 0) {
        e = SamplesFill(o, p, input, &longest);
    } else if (p.samples != 0) {
        ListClassProc(p.samples, 0, LB_RESETCONTENT, 0, 0, 0);
        auto s = g_samples.find(p.samples);
        if (s != g_samples.end()) {
            // The kept lines must go as well as the list's items, or the next refresh would put
            // the old samples back.
            for (std::string& line : s->second.lines) line.clear();
            s->second.shown = -1;
        }
    }
    p.longest = longest;
    // Set before the scroll, because the new range and position may equal the old ones and the
    // line must be redrawn even so.
    DlgStateSet(o, kStateCreated);
    Scroll(o, 0, RangeFor(longest, p.visible));
    return e;
}

// Makes a format line from the first data cell of the input column and puts it in the edit. An
// empty input or a missing column service counts as a bad column, and unlike in SamplesFill a
// kParseListColumn answer is reported as an error.
int16_t LineCreate(DlgFar o) {
    auto it = g_lines.find(o);
    if (it == g_lines.end()) return 0;
    const std::string input = TextOf(it->second.input);
    uint32_t first = 0;
    uint16_t lastRow = 0;
    const int16_t e = input.empty() || g_services.column == nullptr ? kParseBadColumn
                                                                      : g_services.column(input.c_str(), &first, &lastRow);
    if (e != 0) {
        ErrSetCurrent(e == kParseListColumn ? kParseListColumn : kParseBadColumn, nullptr);
        return kDlgErrAlreadySet;
    }
    std::string firstText = SampleText(first);
    if (g_services.entryText != nullptr) {
        char b[kParseTextBytes] = {};
        g_services.entryText(first, b, sizeof b);
        b[sizeof b - 1] = 0;
        // When the column already begins with a format line, the new one is made from the cell
        // below it.
        if (ParseIsFormatLine(b) && (first & 0xFFFF) < 8191) first += 1;
    }
    char line[kParseTextBytes] = {};
    const int16_t made = g_services.lineForCell != nullptr ? g_services.lineForCell(first, line, sizeof line) : 0;
    if (made != 0) {
        ErrSetCurrent(made, nullptr);
        return kDlgErrAlreadySet;
    }
    line[sizeof line - 1] = 0;
    DlgFarText t(line);
    // Goes through the format line's own procedure, so that a long line also widens the scroll
    // range.
    ParseLineClassProc(o, 0, kMsgSetText, 0, 0, t.far());
    if (MayRefresh(o)) RefreshAll(o);
    return 0;
}

// Lets the edit handle the key on the whole text, then moves the view after the caret and rewrites
// the window.
int16_t LineKey(DlgFar o, HWND window, uint16_t w1, uint16_t w2, uint32_t l) {
    ParseLine& p = g_lines[o];
    // The edit must not hand its selection to the window: the window's
    // positions are relative to the scroll position.
    const bool focused = (DlgStateOf(o) & kStateFocus) != 0;
    DlgStateClear(o, kStateFocus);
    const int16_t r = EditClassProc(o, window, kDlgMsgKeyUnhandled, w1, w2, l);
    // Focus must be back before ShowLine, which sets the window's selection only for a focused
    // line.
    if (focused) DlgStateSet(o, kStateFocus);
    DlgStateSet(o, kStateCreated);
    const DlgEditRecord* e = EditRecordOf(o);
    if (e == nullptr) return r;
    int32_t range = p.range;
    // Typing past the longest sample widens the range; a shorter line keeps the range the samples
    // gave.
    if (e->hostLength > p.longest) range = RangeFor(e->hostLength, p.visible);
    int32_t position = p.position;
    // The caret stays in view: left of the view it scrolls there, right of
    // it the view moves so that the caret is one column inside.
    if (e->caret < position) {
        position = e->caret;
    } else if (e->caret > position + p.visible) {
        // With 20 columns visible from 0, a caret at 20 stays put, but one at 25 moves the view to
        // 6 and so stands at column 19 of it.
        position = e->caret - p.visible + 1;
    }
    if (range != p.range || position != p.position) {
        Scroll(o, position, range);
    }
    ShowLine(o, g_lines[o]);
    if (MayRefresh(o)) RefreshAll(o);
    return r;
}

}  // namespace

void ParseServicesSet(const ParseServices& services) { g_services = services; }
const ParseServices& ParseServicesGet() { return g_services; }

// A format line starts with a single |. Both || and |:: are refused, while a lone | is accepted.
// The third character is read only after a colon in the second, so a short text is not read past
// its end.
bool ParseIsFormatLine(const char* text) {
    if (text == nullptr || text[0] != '|') return false;
    if (text[1] == '|') return false;
    return !(text[1] == ':' && text[2] == ':');
}

// Adds horizontal scrolling to the edit class. Creation and closing are handled before the table
// entry is needed; an object without an entry behaves as a plain edit.
int16_t ParseLineClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    auto it = g_lines.find(o);
    switch (message) {
        case kDlgMsgCreated: {
            const int16_t e = EditClassProc(o, window, message, w1, w2, l);
            if (e != 0) return e;
            // The edit record exists only after the base class has handled creation. The byte
            // limit comes to 3 * 513 + 1 = 1540.
            if (DlgEditRecord* r = EditRecordOf(o)) {
                r->limit = kFormatLimit;
                r->limitBytes = static_cast<uint16_t>(3 * kFormatLimit + 1);
            }
            g_lines[o] = ParseLine{};
            DlgStateSet(o, kStateCreated);
            return 0;
        }
        case kDlgMsgClosed:
            g_lines.erase(o);
            DlgStateClear(o, 0x0003);
            return EditClassProc(o, window, message, w1, w2, l);
        default:
            break;
    }
    if (it == g_lines.end()) return EditClassProc(o, window, message, w1, w2, l);
    ParseLine& p = it->second;
    switch (message) {
        case kMsgSetText: {
            const char* t = l != 0 ? static_cast<const char*>(FarPtr(l)) : "";
            const size_t n = t != nullptr ? std::strlen(t) : 0;
            // The range is worked out anew for a text longer than the longest sample, or where the
            // present range exceeds that length. With 10 columns visible, a text of 40 gives a
            // range of 31.
            if (n > p.longest || p.longest < p.range) {
                p.position = 0;
                const int32_t range = RangeFor(static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF)), p.visible);
                Scroll(o, 0, range);
            }
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            // Set again because the scroll above may already have refreshed the window with the
            // old text and cleared the flag.
            DlgStateSet(o, kStateCreated);
            LineRefresh(o);
            return r;
        }
        case kDlgMsgRefresh:
            LineRefresh(o);
            return 0;
        case kDlgMsgBind: {
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            HWND w = ItemOf(o);
            // The window has to be bound by the base class first, as its width decides how many
            // columns show. The bar's page step is set to the same number.
            p.visible = VisibleColumns(w, true);
            if (p.scrollBar != 0) DlgSend(p.scrollBar, 0, kScrollPage, 0, p.visible, p.scrollBar);
            if (w != 0) SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
            DlgStateSet(o, kStateCreated);
            LineRefresh(o);
            return r;
        }
        case kDlgMsgNotify: {
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            // After these notices the record holds positions counted from the left edge of the
            // window. Adding the scroll position makes them positions in the whole text: with the
            // view at 6, a caret at 3 becomes 9. The text's length is the upper limit.
            if (w2 == kNoticeSelectionRead || w2 == kNoticeSelectionMoved) {
                if (DlgEditRecord* e = EditRecordOf(o)) {
                    e->anchor = static_cast<uint16_t>(std::min<int>(e->anchor + p.position, e->hostLength));
                    e->caret = static_cast<uint16_t>(std::min<int>(e->caret + p.position, e->hostLength));
                }
            }
            return r;
        }
        case kDlgMsgKeyUnhandled:
            return LineKey(o, window, w1, w2, l);
        case kDlgMsgCreated2: {
            p.samples = FindById(o, kIdSamples);
            p.scrollBar = FindById(o, kIdScrollBar);
            // The input column: the one link word 0 names, else by its id.
            p.input = CtlLinkWord(o, 0) != 0 ? DlgAt(o, CtlLinkWord(o, 0)) : FindById(o, kIdInput);
            // All three partners are required; without one the error is reported and the edit
            // class doesn't get the message.
            if (p.samples == 0 || p.scrollBar == 0 || p.input == 0) {
                ErrReport(kCtlNoObject);
                return kCtlNoObject;
            }
            EditClassProc(o, window, message, w1, w2, l);
            return SamplesLoad(o);
        }
        case kScrollPosition:
            p.position = w2;
            DlgStateSet(o, kStateCreated);
            return 0;
        case kScrollRange:
            // Positions count from 0 here, so only the distance from minimum to maximum is kept.
            p.range = static_cast<uint16_t>(w1 - w2);
            DlgStateSet(o, kStateCreated);
            return 0;
        case kParseSamplesLoad:
            return SamplesLoad(o);
        case kParseLineCreate:
            return LineCreate(o);
        default:
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}

// Adds to the list class the kept lines and the cutting. Most messages still go on to the list;
// the scroll messages end here.
int16_t ParseSampleClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgCreated: {
            const int16_t e = ListClassProc(o, window, message, w1, w2, l);
            if (e != 0) return e;
            g_samples[o] = Samples{};
            return 0;
        }
        case kDlgMsgClosed:
            g_samples.erase(o);
            DlgStateClear(o, 0x0003);
            return ListClassProc(o, window, message, w1, w2, l);
        default:
            break;
    }
    auto it = g_samples.find(o);
    if (it == g_samples.end()) return ListClassProc(o, window, message, w1, w2, l);
    Samples& s = it->second;
    switch (message) {
        case LB_INSERTSTRING:
            if (w2 < kSampleLines) {
                const char* t = l != 0 ? static_cast<const char*>(FarPtr(l)) : "";
                s.lines[w2].assign(t != nullptr ? t : "");
                if (s.lines[w2].size() > kParseTextBytes - 1) s.lines[w2].resize(kParseTextBytes - 1);
                s.shown = -1;
            }
            break;
        case kDlgMsgRefresh:
            if ((DlgStateOf(o) & kStateCreated) != 0 && s.shown != s.position) {
                // Refilled through the list class directly. Sent to this procedure, each cut line
                // would overwrite the whole one kept in s.lines.
                ListClassProc(o, 0, LB_RESETCONTENT, 0, 0, 0);
                for (uint16_t i = 0; i < kSampleLines; ++i) {
                    const std::string& line = s.lines[i];
                    // With position 2 and 4 columns visible, ABCDEFGH shows as CDEF. A line that
                    // ends before the position shows empty.
                    std::string cut = s.position < line.size() ? line.substr(s.position, s.visible) : std::string();
                    DlgFarText t(cut);
                    ListClassProc(o, 0, LB_INSERTSTRING, 0, i, t.far());
                }
                s.shown = s.position;
                DlgStateSet(o, kStateCreated);
            }
            break;
        case kDlgMsgBind: {
            const int16_t r = ListClassProc(o, window, message, w1, w2, l);
            HWND w = ItemOf(o);
            s.visible = VisibleColumns(w, false);
            if (w != 0) {
                SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
                EnableWindow(w, FALSE);
            }
            // The number of visible columns has just changed, so the lines are cut again even if
            // the position has not.
            s.shown = -1;
            DlgStateSet(o, kStateCreated);
            ParseSampleClassProc(o, window, kDlgMsgRefresh, 0, 0, 0);
            return r;
        }
        case kScrollPosition:
            s.position = w2;
            DlgStateSet(o, kStateCreated);
            return 0;
        case kScrollRange:
            return 0;
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

// Turns the window's scroll messages into position messages for the page's controls, and takes
// such messages back to set its own window.
int16_t ScrollValueClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgCreated) {
        g_bars[o] = ScrollValue{};
        DlgStateSet(o, kStateCreated);
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    if (message == kDlgMsgClosed) {
        g_bars.erase(o);
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    auto it = g_bars.find(o);
    if (it == g_bars.end()) return DlgObjectDefault(o, window, message, w1, w2, l);
    ScrollValue& v = it->second;
    switch (message) {
        case WM_HSCROLL: case WM_VSCROLL: {
            // The high word of l is the window of the bar that was moved; messages of other bars
            // on the page are ignored.
            if (v.bar == 0 || static_cast<HWND>(HIWORD(l)) != v.bar) return 0;
            int32_t step = 0;
            switch (w2) {
                case SB_LINEUP: step = -1; break;
                case SB_LINEDOWN: step = 1; break;
                case SB_PAGEUP: step = -v.page; break;
                case SB_PAGEDOWN: step = v.page; break;
                // The thumb gives an absolute position in the low word of l, turned here into a
                // step like the others.
                case SB_THUMBPOSITION: case SB_THUMBTRACK: step = static_cast<int16_t>(LOWORD(l)) - v.position; break;
                case SB_TOP: step = v.minimum - v.position; break;
                case SB_BOTTOM: step = v.maximum - v.position; break;
                default: break;
            }
            // Keeps the result within the range: from position 5 with a maximum of 7, a page of 24
            // becomes a step of 2. A step of 0 at either end sends nothing.
            step = std::clamp<int32_t>(step, v.minimum - v.position, v.maximum - v.position);
            if (step == 0) return 0;
            const auto position = static_cast<uint16_t>(v.position + step);
            DlgFar page = DlgPageOf(o);
            // The bar doesn't store the new position here. It is among the controls addressed and
            // takes the value in its own kScrollPosition case, before the refresh that follows.
            DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), 0,
                         message == WM_HSCROLL ? kScrollPosition : kScrollPositionV, 0, position, o);
            // The partners show the new position at once.
            DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), 0,
                         kDlgMsgRefresh, 0, 0, 0);
            return 0;
        }
        case kDlgMsgRefresh:
            if ((DlgStateOf(o) & kStateCreated) != 0 && v.bar != 0) {
                // The range is set first and without redrawing, since Windows holds the position
                // within the range; the second call then draws the bar once.
                SetScrollRange(v.bar, SB_CTL, v.minimum, v.maximum, FALSE);
                SetScrollPos(v.bar, SB_CTL, v.position, TRUE);
                // Cleared only when there is a window, so values that came before binding are
                // still shown by the refresh at the end of kDlgMsgBind.
                DlgStateClear(o, kStateCreated);
            }
            return 0;
        case kDlgMsgBind: {
            DlgFar page = DlgPageOf(o);
            HWND dialog = static_cast<HWND>(DlgRd16(page, kPageWindow));
            v.bar = dialog != 0 ? GetDlgItem(dialog, DlgRd16(o, kObjId)) : 0;
            if (v.bar != 0) DlgWr16(o, kObjWindow, static_cast<uint16_t>(v.bar));
            DlgStateSet(o, kStateCreated);
            const int16_t r = DlgObjectDefault(o, window, message, w1, w2, l);
            ScrollValueClassProc(o, window, kDlgMsgRefresh, 0, 0, 0);
            return r;
        }
        case kScrollPosition: case kScrollPositionV:
            // The position is broadcast to the whole page, so a bar takes only what names it as
            // the source.
            if (l == o && static_cast<int16_t>(w2) != v.position) {
                v.position = static_cast<int16_t>(w2);
                DlgStateSet(o, kStateCreated);
            }
            return 0;
        case kScrollRange: case kScrollRangeV:
            if (l == o) {
                v.minimum = static_cast<int16_t>(w2);
                v.maximum = static_cast<int16_t>(w1);
                DlgStateSet(o, kStateCreated);
            }
            return 0;
        case kScrollPage: case kScrollPageV:
            if (l == o) v.page = static_cast<int16_t>(w2);
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}

// Runs the parse with the texts of the three edits. Unlike the class procedures it returns 1 for
// success and 0 for failure, with the error left as the current one. Without a run service it
// returns 1.
int16_t ParseDialogRun(DlgFar formatLine, DlgFar input, DlgFar output) {
    const std::string format = TextOf(formatLine);
    const std::string in = TextOf(input);
    const std::string out = TextOf(output);
    const int16_t e = g_services.run != nullptr ? g_services.run(format.c_str(), in.c_str(), out.c_str()) : 0;
    if (e != 0) {
        ErrSetCurrent(e, nullptr);
        return 0;
    }
    return 1;
}
