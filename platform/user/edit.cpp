// The edit control ("EDIT"), single-line and multi-line.
//
// The control keeps its text itself (not in the window's title): code page
// 1252 bytes, lines ending in "\r\n". Multi-line text without horizontal
// scrolling wraps at spaces to the formatting rectangle; those soft breaks
// are not in the text unless EM_FMTLINES asks for them to be shown as
// "\r\r\n". The selection is an anchor and the caret; undo keeps one
// earlier state of text and selection, and undoing twice redoes.
//
// Input that does not fit (over the limit, or past the edge of a control
// that does not scroll) is cut to what fits, and the user hears of it:
// a beep and EN_MAXTEXT to the parent.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/controlkit.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// The starting value of an edit's limit. Replace enforces it, while text given at creation or by
// WM_SETTEXT is taken whole, however long.
constexpr int kDefaultLimit = 30000;
// What EM_LIMITTEXT stores for 0. It is still a ceiling, 65535 characters, the largest position
// that fits the 16-bit halves EM_GETSEL packs its answer into.
constexpr int kNoLimit = 0xFFFF;

// One displayed line as offsets into the text. The gap between start + len and next is 2 at a
// "\r\n" and 0 at a soft break or at the end of the text: "ab\r\ncd" gives {0, 2, 4} and {4, 2,
// 6}.
struct Line {
    int start = 0;
    int len = 0;    // characters shown
    int next = 0;   // where the next line starts
    bool soft = false;
};

// Everything one control remembers. The lines are derived from the text, the password character,
// the font, the style and the formatting rectangle, so Layout has to run after a change to one of
// these and before LineOf, PosPoint or painting reads them. The anchor and the caret stay within 0
// and the text's length.
struct Edit {
    std::string text;
    int anchor = 0;
    int caret = 0;
    int limit = kDefaultLimit;
    bool modified = false;
    // Stays true after an undo, because the undo state then holds what was undone and a second
    // undo brings it back.
    bool canUndo = false;
    std::string undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
    bool typing = false;  // the undo state holds the start of a run of typing
    // Zero means the text is shown as it is.
    char pw = 0;
    bool fmtLines = false;
    // The formatting rectangle in client coordinates; its width decides the wrapping, its height
    // the number of lines shown.
    RECT fmt{};
    // The program set the rectangle itself, so Metrics must not replace it with the default.
    // WM_SIZE drops this again.
    bool fmtSet = false;
    int top = 0;   // first line shown
    // Counts only for left-aligned text; LineX ignores it for centred and right-aligned lines.
    int xoff = 0;  // pixels scrolled to the left
    HFONT font = 0;
    bool focus = false;
    // A drag with the left button is under way, from WM_LBUTTONDOWN until the button goes up or
    // the focus is lost.
    bool tracking = false;
    // Never empty once Layout has run: even an empty text has one line of length 0.
    std::vector<Line> lines;
    int lineH = 16;
    int aveW = 8;
};

// State is kept by window handle, made at WM_NCCREATE and erased at WM_NCDESTROY. References to an
// entry survive the adding of other windows, as the map does not move its elements, but not the
// erasing of the entry itself.
std::unordered_map<HWND, Edit>& Edits() {
    static std::unordered_map<HWND, Edit> m;
    return m;
}

// Null before WM_NCCREATE and after WM_NCDESTROY, so callers that may run then have to test the
// result.
Edit* E(HWND hwnd) {
    auto it = Edits().find(hwnd);
    return it != Edits().end() ? &it->second : nullptr;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
// Multi-line text wraps only when nothing lets it scroll sideways; either of the two horizontal
// styles turns wrapping off.
bool Wraps(HWND hwnd) {
    DWORD s = StyleOf(hwnd);
    return (s & ES_MULTILINE) != 0 && (s & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0;
}
int SelMin(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelMax(const Edit& e) { return std::max(e.anchor, e.caret); }

// A memory DC with the control's font, for measuring.
class Measure {
public:
    // The font must be selected before anything is measured, since a new memory DC starts with the
    // system's default font.
    explicit Measure(const Edit& e) {
        dc_ = CreateCompatibleDC(0);
        old_ = SelectObject(dc_, e.font != 0 ? e.font : GetStockObject(SYSTEM_FONT));
    }
    // The old object goes back first, so that the control's font is not still selected in a DC
    // when that DC is deleted.
    ~Measure() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    // A copy would restore and delete the same DC a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// What the control shows for its text: the password character in place of
// each character.
std::string Shown(const Edit& e) { return e.pw != 0 ? std::string(e.text.size(), e.pw) : e.text; }

int TabWidth(const Edit& e) { return 8 * e.aveW; }

// Width of s[from, to) drawn from the start of its line (tabs expand to
// stops every eight average characters).
int Width(HDC dc, const Edit& e, const std::string& s, int lineStart, int to) {
    int x = 0;
    int run = lineStart;
    // The loop goes one step past the last character so that the final run is measured too; i ==
    // to is tested first, so s[to] is not read.
    for (int i = lineStart; i <= to; ++i) {
        if (i == to || s[static_cast<size_t>(i)] == '\t') {
            if (i > run) {
                // GetTextExtent packs the width in the low word and the height in the high word.
                x += LOWORD(GetTextExtent(dc, s.data() + run, i - run));
            }
            if (i < to) {
                int t = TabWidth(e);
                // Moves to the next stop strictly to the right. With stops every 64 pixels, a tab
                // at x = 20 ends at 64 and a tab at x = 64 ends at 128.
                x = (x / t + 1) * t;
            }
            run = i + 1;
        }
    }
    return x;
}

// The rectangle used when the program has set none. It relies on e.lineH, so the font has to be
// measured first.
RECT DefaultFormat(HWND hwnd, const Edit& e) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    RECT f{rc.left + 2, rc.top + 1, rc.right - 2, rc.bottom - 1};
    if (!Multi(hwnd)) {
        int spare = (rc.bottom - rc.top) - e.lineH;
        f.top = rc.top + std::max(0, std::min(spare / 2, 2));
        f.bottom = f.top + e.lineH;
    }
    // A control narrower than its margins gets a width of zero instead of a negative one.
    if (f.right < f.left) {
        f.right = f.left;
    }
    return f;
}

// Measures the font and then, unless the program set a rectangle, derives the default one. Call it
// before Layout, which takes the wrapping width from that rectangle.
void Metrics(HWND hwnd, Edit& e) {
    Measure m(e);
    TEXTMETRIC tm;
    GetTextMetrics(m.dc(), &tm);
    // Both sizes are kept at 1 or more because they are divisors elsewhere, in VisibleLines, the
    // tab stops and the horizontal scroll position.
    e.lineH = std::max<int>(tm.tmHeight, 1);
    e.aveW = std::max<int>(tm.tmAveCharWidth, 1);
    if (!e.fmtSet) {
        e.fmt = DefaultFormat(hwnd, e);
    }
}

// Rebuilds all lines from the start. It measures the shown text, which is as long as the real one
// even with a password character, so the offsets are good for both.
void Layout(HWND hwnd, Edit& e) {
    e.lines.clear();
    const std::string s = Shown(e);
    int n = static_cast<int>(s.size());
    if (!Multi(hwnd)) {
        e.lines.push_back(Line{0, n, n, false});
        return;
    }
    bool wrap = Wraps(hwnd);
    int width = e.fmt.right - e.fmt.left;
    Measure m(e);
    int at = 0;
    for (;;) {
        int end = at;
        // Only the pair "\r\n" ends a line; a lone '\r' or '\n' stays in the line as an ordinary
        // character.
        while (end < n && !(s[static_cast<size_t>(end)] == '\r' && end + 1 < n && s[static_cast<size_t>(end) + 1] == '\n')) {
            ++end;
        }
        int hardNext = end < n ? end + 2 : n;
        int start = at;
        // Cuts soft lines off the front until the rest fits. Each piece takes at least one
        // character even if that is wider than the rectangle, otherwise the loop would not end.
        while (wrap && start < end && Width(m.dc(), e, s, start, end) > width) {
            // The longest piece that fits, broken after a space when there is one.
            int fit = start + 1;
            while (fit < end && Width(m.dc(), e, s, start, fit + 1) <= width) {
                ++fit;
            }
            int brk = fit;
            // Looks back from the longest fit for a space and leaves it on the upper line. If five
            // characters of "aaa bbb" fit, fit is 5 and brk becomes 4, giving "aaa " and "bbb".
            // Without a space the word itself is split at fit.
            for (int k = fit; k > start; --k) {
                if (s[static_cast<size_t>(k) - 1] == ' ') {
                    brk = k;
                    break;
                }
            }
            e.lines.push_back(Line{start, brk - start, brk, true});
            start = brk;
        }
        // The rest of the paragraph. When the text ends in "\r\n", at becomes n and one more pass
        // adds an empty line, where the caret can stand after the break.
        e.lines.push_back(Line{start, end - start, hardNext, false});
        if (end >= n) {
            break;
        }
        at = hardNext;
    }
}

// Finds the last line that starts at or before pos, the starts being in ascending order. A
// position at a soft break therefore belongs to the lower line, and one inside a "\r\n" to the
// line that the pair ends.
int LineOf(const Edit& e, int pos) {
    int line = 0;
    for (size_t i = 0; i < e.lines.size(); ++i) {
        if (e.lines[i].start <= pos) {
            line = static_cast<int>(i);
        }
    }
    return line;
}

// Counts whole lines only, but at least one, so that paging always moves and a very low control
// still shows its caret line.
int VisibleLines(const Edit& e) { return std::max(1, (e.fmt.bottom - e.fmt.top) / e.lineH); }

// Left edge of a line's text in client coordinates (alignment and scroll).
int LineX(HWND hwnd, const Edit& e, HDC dc, const Line& l) {
    // The low two bits of the style hold the alignment: left, centre or right.
    DWORD align = StyleOf(hwnd) & 3;
    int x = e.fmt.left - e.xoff;
    if (align == ES_CENTER || align == ES_RIGHT) {
        std::string s = Shown(e);
        int w = Width(dc, e, s, l.start, l.start + l.len);
        int room = e.fmt.right - e.fmt.left;
        // A line wider than the rectangle makes room - w negative, so it sticks out on the left,
        // or on both sides when centred.
        x = e.fmt.left + (align == ES_RIGHT ? room - w : (room - w) / 2);
    }
    return x;
}

// Gives the top left corner of the character at pos in client coordinates. The point may lie
// outside the rectangle when that place is scrolled away; ShowCaretPlace depends on this to see
// how far to scroll.
POINT PosPoint(HWND hwnd, const Edit& e, int pos) {
    Measure m(e);
    int li = LineOf(e, pos);
    const Line& l = e.lines[static_cast<size_t>(li)];
    // A position within the line break is drawn at the end of the line's characters.
    int p = std::min(pos, l.start + l.len);
    std::string s = Shown(e);
    int x = LineX(hwnd, e, m.dc(), l) + Width(m.dc(), e, s, l.start, p);
    int y = e.fmt.top + (li - e.top) * e.lineH;
    return POINT{x, y};
}

// The reverse of PosPoint, for the mouse and for moving between lines. Points outside the text go
// to the nearest line and to one of its ends.
int PosFromPoint(HWND hwnd, const Edit& e, int x, int y) {
    int li = e.top + (y - e.fmt.top) / e.lineH;
    // Integer division rounds toward zero, so a point slightly above the rectangle would still
    // count as the first shown line. Choosing the line above instead lets an upward drag scroll.
    if (y < e.fmt.top) {
        li = e.top - 1;
    }
    li = std::max(0, std::min<int>(li, static_cast<int>(e.lines.size()) - 1));
    const Line& l = e.lines[static_cast<size_t>(li)];
    Measure m(e);
    std::string s = Shown(e);
    int x0 = LineX(hwnd, e, m.dc(), l);
    int best = l.start;
    for (int p = l.start; p <= l.start + l.len; ++p) {
        int px = x0 + Width(m.dc(), e, s, l.start, p);
        if (p > l.start) {
            int prev = x0 + Width(m.dc(), e, s, l.start, p - 1);
            // The middle of a character decides. For one reaching from 10 to 18, x = 13 gives the
            // position before it and x = 14 the one after it.
            if (x < (prev + px) / 2) {
                break;
            }
        }
        best = p;
    }
    return best;
}

void UpdateScrollBars(HWND hwnd, Edit& e) {
    DWORD s = StyleOf(hwnd);
    if ((s & WS_VSCROLL) != 0) {
        // The last line may be scrolled up to the top, so the range ends at its index and not a
        // page earlier.
        int maxTop = std::max(0, static_cast<int>(e.lines.size()) - 1);
        SetScrollRange(hwnd, SB_VERT, 0, maxTop, FALSE);
        SetScrollPos(hwnd, SB_VERT, e.top, TRUE);
    }
    if ((s & WS_HSCROLL) != 0) {
        // The horizontal range is a fixed 0 to 100, and the position counts average character
        // widths, stopping at 100.
        SetScrollRange(hwnd, SB_HORZ, 0, 100, FALSE);
        SetScrollPos(hwnd, SB_HORZ, std::min(100, e.xoff / e.aveW), TRUE);
    }
}

void PlaceCaret(HWND hwnd, const Edit& e) {
    // There is one caret for all windows, so it is moved only while this control has the focus and
    // owns it.
    if (e.focus && UserCaretOwner() == hwnd) {
        POINT p = PosPoint(hwnd, e, e.caret);
        SetCaretPos(p.x, p.y);
    }
}

// Scrolls so that the caret is shown.
void ShowCaretPlace(HWND hwnd, Edit& e) {
    int li = LineOf(e, e.caret);
    int vis = VisibleLines(e);
    if (li < e.top) {
        e.top = li;
    } else if (li >= e.top + vis) {
        e.top = li - vis + 1;
    }
    DWORD align = StyleOf(hwnd) & 3;
    if (align == ES_LEFT) {
        POINT p = PosPoint(hwnd, e, e.caret);
        int room = e.fmt.right - e.fmt.left;
        if (p.x < e.fmt.left) {
            // Going a third of the width further than needed keeps the next few characters from
            // scrolling again. With a room of 90 and a right edge at 92, a caret at 95 adds 95 -
            // 92 + 1 + 30 = 34.
            e.xoff = std::max(0, e.xoff - (e.fmt.left - p.x) - room / 3);
        } else if (p.x >= e.fmt.right) {
            e.xoff += p.x - e.fmt.right + 1 + room / 3;
        }
    }
    UpdateScrollBars(hwnd, e);
    PlaceCaret(hwnd, e);
}

// No erasing is asked for, because Paint fills the whole client area itself.
void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// For changes in how the text looks. Unlike Changed, it neither marks the text modified nor
// notifies the parent.
void Refresh(HWND hwnd, Edit& e) {
    Layout(hwnd, e);
    ShowCaretPlace(hwnd, e);
    Repaint(hwnd);
}

// Accepts positions outside the text and clamps them. The caret need not lie after the anchor;
// SelMin and SelMax put the two in order.
void SetSel(HWND hwnd, Edit& e, int anchor, int caret) {
    int n = static_cast<int>(e.text.size());
    e.anchor = std::max(0, std::min(anchor, n));
    e.caret = std::max(0, std::min(caret, n));
    ShowCaretPlace(hwnd, e);
    Repaint(hwnd);
}

// Changes byte for byte, so the length stays the same. With both styles set, upper case wins.
std::string Converted(HWND hwnd, std::string s) {
    DWORD style = StyleOf(hwnd);
    for (char& c : s) {
        uint8_t u = static_cast<uint8_t>(c);
        if ((style & ES_UPPERCASE) != 0) {
            c = static_cast<char>(Upper1252(u));
        } else if ((style & ES_LOWERCASE) != 0) {
            c = static_cast<char>(Lower1252(u));
        }
    }
    return s;
}

// Whether the text fits a control that does not scroll.
bool Fits(HWND hwnd, Edit& e) {
    DWORD s = StyleOf(hwnd);
    if (!Multi(hwnd)) {
        if ((s & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0) {
            return true;
        }
        Measure m(e);
        std::string shown = Shown(e);
        // Even without horizontal scrolling a single line does not wrap, so its full width has to
        // fit.
        return Width(m.dc(), e, shown, 0, static_cast<int>(shown.size())) <= e.fmt.right - e.fmt.left;
    }
    if ((s & (ES_AUTOVSCROLL | WS_VSCROLL)) != 0) {
        return true;
    }
    // Reads e.lines, so Layout must have run on the text being tested.
    return static_cast<int>(e.lines.size()) <= VisibleLines(e);
}

// Keeps the state as it is now and so has to be called before the text is changed. There is only
// one such state; the earlier one is lost.
void SaveUndo(Edit& e, bool typing) {
    // The first typed character saves the state and the following ones leave it alone. Whatever
    // sets e.typing to false, such as a caret move, makes the next character start a new run.
    if (typing && e.typing && e.canUndo) {
        return;  // a run of typing undoes as one
    }
    e.undoText = e.text;
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.canUndo = true;
    e.typing = typing;
}

// The common end of every change to the text. The lines are rebuilt before the caret is placed, as
// its place is looked up in them; EN_UPDATE goes out before the window is invalidated and
// EN_CHANGE after.
void Changed(HWND hwnd, Edit& e) {
    e.modified = true;
    Layout(hwnd, e);
    ShowCaretPlace(hwnd, e);
    NotifyParent(hwnd, EN_UPDATE);
    Repaint(hwnd);
    NotifyParent(hwnd, EN_CHANGE);
}

// Puts ins in place of the selection. user: typed or pasted (a refusal
// beeps). Answers whether anything changed.
bool Replace(HWND hwnd, Edit& e, std::string ins, bool user, bool typing) {
    // A single line takes only what stands before the first line break.
    if (!Multi(hwnd)) {
        size_t cut = ins.find_first_of("\r\n");
        if (cut != std::string::npos) {
            ins.resize(cut);
        }
    }
    ins = Converted(hwnd, ins);
    int lo = SelMin(e);
    int hi = SelMax(e);
    // The selection is about to go, so it does not count against the limit: with a limit of 10 and
    // 8 characters, 3 of them selected, kept is 5 and room is 5.
    int kept = static_cast<int>(e.text.size()) - (hi - lo);
    bool over = false;
    // The program may have set a limit below the present length; room is then 0, not negative.
    int room = std::max(0, e.limit - kept);
    if (static_cast<int>(ins.size()) > room) {
        ins.resize(static_cast<size_t>(room));
        if (!ins.empty() && ins.back() == '\r') {
            ins.pop_back();  // never half a line break
        }
        over = true;
    }
    // Nothing goes in and nothing comes out. If that is because the control is full, the parent
    // still hears of it.
    if (ins.empty() && lo == hi) {
        if (over) {
            if (user) {
                MessageBeep(0);
            }
            NotifyParent(hwnd, EN_MAXTEXT);
        }
        return false;
    }
    // The new text is tried out in e itself, because Layout and Fits read it there; these copies
    // allow the old state to be brought back for SaveUndo.
    std::string before = e.text;
    int beforeAnchor = e.anchor;
    int beforeCaret = e.caret;
    std::string after = before.substr(0, static_cast<size_t>(lo)) + ins + before.substr(static_cast<size_t>(hi));
    e.text = after;
    Layout(hwnd, e);
    // Shorten what goes in until it fits a control that does not scroll.
    while (!ins.empty() && !Fits(hwnd, e)) {
        ins.pop_back();
        over = true;
        e.text = before.substr(0, static_cast<size_t>(lo)) + ins + before.substr(static_cast<size_t>(hi));
        Layout(hwnd, e);
    }
    if (over) {
        if (user) {
            MessageBeep(0);
        }
        NotifyParent(hwnd, EN_MAXTEXT);
    }
    // All of the insertion was cut and nothing was selected, so the undo state stays as it was and
    // no change is announced.
    if (e.text == before && lo == hi) {
        return false;
    }
    std::string now = e.text;
    // SaveUndo copies what is in e, so the old text and selection go back for a moment before the
    // new text is put in.
    e.text = before;
    e.anchor = beforeAnchor;
    e.caret = beforeCaret;
    SaveUndo(e, typing);
    e.text = now;
    // The selection is gone and the caret stands after what went in.
    e.anchor = e.caret = lo + static_cast<int>(ins.size());
    Changed(hwnd, e);
    return true;
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

// Swaps the present state with the saved one, which is why a second call redoes. Ending the typing
// run makes the next typed character save a fresh state.
void Undo(HWND hwnd, Edit& e) {
    if (!e.canUndo) {
        return;
    }
    std::swap(e.text, e.undoText);
    std::swap(e.anchor, e.undoAnchor);
    std::swap(e.caret, e.undoCaret);
    e.typing = false;
    Changed(hwnd, e);
}

std::string Selected(const Edit& e) {
    return e.text.substr(static_cast<size_t>(SelMin(e)), static_cast<size_t>(SelMax(e) - SelMin(e)));
}

// A password does not reach the clipboard, and an empty selection leaves the clipboard's contents
// alone.
void Copy(HWND hwnd, Edit& e) {
    if (e.pw != 0 || SelMin(e) == SelMax(e)) {
        return;
    }
    ClipboardPutText(hwnd, Selected(e));
}

// Removes the selection by replacing it with nothing. It is not part of a typing run, so it gets
// an undo state of its own.
void Clear(HWND hwnd, Edit& e, bool user) {
    if (ReadOnly(hwnd) || SelMin(e) == SelMax(e)) {
        return;
    }
    Replace(hwnd, e, std::string(), user, false);
}

void Paste(HWND hwnd, Edit& e) {
    if (ReadOnly(hwnd)) {
        return;
    }
    std::string t;
    if (ClipboardGetText(hwnd, &t)) {
        Replace(hwnd, e, t, true, false);
    }
}

// The text as WM_GETTEXT gives it: soft breaks shown when asked for.
std::string Outward(const Edit& e) {
    if (!e.fmtLines) {
        return e.text;
    }
    std::string out;
    for (const Line& l : e.lines) {
        // From start to next includes a "\r\n", so the pieces add up to the whole text. Only soft
        // breaks add something: "aaa bbb" wrapped after the space becomes "aaa \r\r\nbbb".
        out += e.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.next - l.start));
        if (l.soft) {
            out += "\r\r\n";
        }
    }
    return out;
}

// Words are whatever stands between blanks and line breaks, so punctuation belongs to the word it
// touches.
bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips blanks first and then the word, ending at the start of a word: in "ab  cd", 5 goes to 4,
// and 4 goes to 0.
int WordLeft(const Edit& e, int p) {
    while (p > 0 && !IsWordChar(e.text[static_cast<size_t>(p) - 1])) {
        --p;
    }
    while (p > 0 && IsWordChar(e.text[static_cast<size_t>(p) - 1])) {
        --p;
    }
    return p;
}

// Skips the rest of the word and then the blanks, so that it also ends at the start of a word: in
// "ab  cd", 0 goes to 4.
int WordRight(const Edit& e, int p) {
    int n = static_cast<int>(e.text.size());
    while (p < n && IsWordChar(e.text[static_cast<size_t>(p)])) {
        ++p;
    }
    while (p < n && !IsWordChar(e.text[static_cast<size_t>(p)])) {
        ++p;
    }
    return p;
}

int LineEnd(const Edit& e, int li) {
    const Line& l = e.lines[static_cast<size_t>(li)];
    return l.start + l.len;
}

// The position on another line nearest the caret's x.
int PosOnLine(HWND hwnd, const Edit& e, int li) {
    // The column is taken from the caret's present x each time; no wider column is remembered when
    // the caret passes through a short line.
    POINT p = PosPoint(hwnd, e, e.caret);
    li = std::max(0, std::min<int>(li, static_cast<int>(e.lines.size()) - 1));
    return PosFromPoint(hwnd, e, p.x, e.fmt.top + (li - e.top) * e.lineH);
}

// The high bit of the key state means the key is down.
bool KeyDown(WORD vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Every caret key ends here. With extend the anchor stays and the selection grows or shrinks;
// without it the selection collapses at the new place.
void Move(HWND hwnd, Edit& e, int to, bool extend) {
    e.typing = false;
    SetSel(hwnd, e, extend ? e.anchor : to, to);
}

// Handles the keys that give no usable character. Moving and copying also work in a read-only
// control; the deleting and pasting keys check for that.
LRESULT OnKey(HWND hwnd, Edit& e, WPARAM vk) {
    bool shift = KeyDown(VK_SHIFT);
    bool ctrl = KeyDown(VK_CONTROL);
    int n = static_cast<int>(e.text.size());
    int li = LineOf(e, e.caret);
    switch (vk) {
        case VK_LEFT: {
            int to = ctrl ? WordLeft(e, e.caret) : e.caret - 1;
            // A line break is stepped over as a whole: in "ab\r\ncd" with the caret at 4, to is 3,
            // the pair is found at 2, and the caret lands on 2 instead of between the two bytes.
            if (!ctrl && to > 0 && e.text.compare(static_cast<size_t>(to) - 1, 2, "\r\n") == 0) {
                --to;
            }
            Move(hwnd, e, std::max(0, to), shift);
            return 0;
        }
        case VK_RIGHT: {
            int to = ctrl ? WordRight(e, e.caret) : e.caret + 1;
            // The same to the right: from 2 in "ab\r\ncd" the caret goes to 4. The test against n
            // keeps compare within the text.
            if (!ctrl && e.caret < n && e.text.compare(static_cast<size_t>(e.caret), 2, "\r\n") == 0) {
                ++to;
            }
            Move(hwnd, e, std::min(n, to), shift);
            return 0;
        }
        case VK_UP:
            if (Multi(hwnd)) {
                // On the first line the caret stays, but without Shift the selection still
                // collapses.
                Move(hwnd, e, li > 0 ? PosOnLine(hwnd, e, li - 1) : e.caret, shift);
            } else {
                // In a single line the up and down keys move by one character like left and right.
                Move(hwnd, e, std::max(0, e.caret - 1), shift);
            }
            return 0;
        case VK_DOWN:
            if (Multi(hwnd)) {
                Move(hwnd, e, li + 1 < static_cast<int>(e.lines.size()) ? PosOnLine(hwnd, e, li + 1) : e.caret, shift);
            } else {
                Move(hwnd, e, std::min(n, e.caret + 1), shift);
            }
            return 0;
        case VK_HOME:
            // Means the displayed line, so in wrapped text it goes to the last soft break and not
            // to the start of the paragraph.
            Move(hwnd, e, ctrl ? 0 : e.lines[static_cast<size_t>(li)].start, shift);
            return 0;
        case VK_END:
            Move(hwnd, e, ctrl ? n : LineEnd(e, li), shift);
            return 0;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multi(hwnd)) {
                int page = VisibleLines(e);
                int target = vk == VK_PRIOR ? li - page : li + page;
                int to = PosOnLine(hwnd, e, target);
                // The view moves by the same page as the caret, after the target was worked out
                // with the old top. Move then scrolls further if the caret is still not shown.
                e.top = std::max(0, std::min<int>(e.top + (vk == VK_PRIOR ? -page : page),
                                                  static_cast<int>(e.lines.size()) - 1));
                Move(hwnd, e, to, shift);
            }
            return 0;
        case VK_DELETE:
            if (ReadOnly(hwnd)) {
                return 0;
            }
            if (shift) {
                Copy(hwnd, e);
                Clear(hwnd, e, true);
            } else if (SelMin(e) != SelMax(e)) {
                Clear(hwnd, e, true);
            } else if (e.caret < n) {
                int len = e.text.compare(static_cast<size_t>(e.caret), 2, "\r\n") == 0 ? 2 : 1;
                // Selects the character, or the whole line break, so that Replace removes it. The
                // undo state is saved with this selection, so undoing shows the character selected
                // again.
                e.anchor = e.caret + len;
                Replace(hwnd, e, std::string(), true, false);
            }
            return 0;
        case VK_INSERT:
            if (shift) {
                Paste(hwnd, e);
            } else if (ctrl) {
                Copy(hwnd, e);
            }
            return 0;
        default:
            return 0;
    }
}

// The clipboard and undo characters come before the read-only test, as copying must work in a
// read-only control. Anything else typed there only beeps.
LRESULT OnChar(HWND hwnd, Edit& e, uint8_t ch) {
    switch (ch) {
        // Ctrl with a letter arrives as the letter's number in the alphabet: 0x03 is Ctrl+C, 0x16
        // Ctrl+V, 0x18 Ctrl+X and 0x1A Ctrl+Z.
        case 0x03: Copy(hwnd, e); return 0;
        case 0x16: Paste(hwnd, e); return 0;
        case 0x18:
            if (!ReadOnly(hwnd)) {
                Copy(hwnd, e);
                Clear(hwnd, e, true);
            }
            return 0;
        case 0x1A: Undo(hwnd, e); return 0;
        default: break;
    }
    if (ReadOnly(hwnd)) {
        MessageBeep(0);
        return 0;
    }
    if (ch == 0x08) {
        if (SelMin(e) != SelMax(e)) {
            Clear(hwnd, e, true);
        } else if (e.caret > 0) {
            // Backspace after a line break removes both bytes. The test for a caret of 2 or more
            // keeps the offset from going below zero.
            int len = e.caret >= 2 && e.text.compare(static_cast<size_t>(e.caret) - 2, 2, "\r\n") == 0 ? 2 : 1;
            e.anchor = e.caret - len;
            Replace(hwnd, e, std::string(), true, false);
        }
        return 0;
    }
    // Either character goes in as a full "\r\n", the only form Layout treats as a break. A single
    // line ignores it without a beep.
    if (ch == '\r' || ch == '\n') {
        if (Multi(hwnd)) {
            Replace(hwnd, e, "\r\n", true, true);
        }
        return 0;
    }
    if (ch == '\t') {
        if (Multi(hwnd)) {
            Replace(hwnd, e, "\t", true, true);
        }
        return 0;
    }
    if (ch < 0x20) {
        return 0;
    }
    Replace(hwnd, e, std::string(1, static_cast<char>(ch)), true, true);
    return 0;
}

// Draws the characters from "from" up to "to", but measures from the start of the line, so that
// tab stops fall in the same places whether or not a selection splits the line.
void DrawPiece(HDC dc, const Edit& e, const std::string& s, int lineStart, int from, int to, int x0, int y) {
    int x = x0 + Width(dc, e, s, lineStart, from);
    int run = from;
    for (int i = from; i <= to; ++i) {
        if (i == to || s[static_cast<size_t>(i)] == '\t') {
            if (i > run) {
                TextOut(dc, x, y, s.data() + run, i - run);
            }
            // Past a tab the next run starts at the tab stop. On the final step i + 1 would lie
            // beyond the piece, hence the min.
            x = x0 + Width(dc, e, s, lineStart, std::min(i + 1, to));
            run = i + 1;
        }
    }
}

void Paint(HWND hwnd, HDC dc) {
    Edit* pe = E(hwnd);
    if (pe == nullptr) {
        return;
    }
    Edit& e = *pe;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = SelectObject(dc, e.font != 0 ? e.font : GetStockObject(SYSTEM_FONT));
    HBRUSH bg = ControlBrush(hwnd, dc, CTLCOLOR_EDIT);
    FillRect(dc, &rc, bg);
    // Read from the DC after ControlBrush was given it, so that a text colour set during that call
    // is used. A disabled control is grey regardless.
    COLORREF textColor = IsWindowEnabled(hwnd) != 0 ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    // Keeps scrolled and partly shown lines out of the margins, but leaves at least one line's
    // height in a very low control.
    HRGN clip = CreateRectRgn(e.fmt.left, e.fmt.top, e.fmt.right, std::max(e.fmt.bottom, e.fmt.top + e.lineH));
    SelectClipRgn(dc, clip);
    std::string s = Shown(e);
    bool showSel = e.focus || (StyleOf(hwnd) & ES_NOHIDESEL) != 0;
    int lo = SelMin(e);
    int hi = SelMax(e);
    // One line more than the whole ones, for a last line that shows only in part.
    int vis = VisibleLines(e) + 1;
    for (int li = e.top; li < static_cast<int>(e.lines.size()) && li < e.top + vis; ++li) {
        const Line& l = e.lines[static_cast<size_t>(li)];
        int y = e.fmt.top + (li - e.top) * e.lineH;
        int x0 = LineX(hwnd, e, dc, l);
        int end = l.start + l.len;
        // Cuts the selection to this line, giving three pieces split at a and b. For a line from 4
        // to 10 and a selection from 2 to 7, a is 4 and b is 7. When the selection is hidden both
        // equal end, and the first piece is the whole line.
        int a = showSel ? std::max(l.start, std::min(lo, end)) : end;
        int b = showSel ? std::max(l.start, std::min(hi, end)) : end;
        SetTextColor(dc, textColor);
        DrawPiece(dc, e, s, l.start, l.start, a, x0, y);
        if (b > a) {
            RECT hr{x0 + Width(dc, e, s, l.start, a), y, x0 + Width(dc, e, s, l.start, b), y + e.lineH};
            HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &hr, hb);
            DeleteObject(hb);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            DrawPiece(dc, e, s, l.start, a, b, x0, y);
            SetTextColor(dc, textColor);
        }
        DrawPiece(dc, e, s, l.start, b, end, x0, y);
    }
    // SelectClipRgn works on a copy of the region, so the region is still ours to delete.
    SelectClipRgn(dc, 0);
    DeleteObject(clip);
    // The caret is drawn last, by inverting a bar one pixel wide, so that it lies over the text
    // and the selection.
    if (UserCaretOwner() == hwnd && UserCaretVisible() != 0) {
        POINT p;
        GetCaretPos(&p);
        RECT cr{p.x, p.y, p.x + 1, p.y + e.lineH};
        InvertRect(dc, &cr);
    }
    SelectObject(dc, oldFont);
}

// Moves the view and not the caret's position in the text; the caret may end up out of view until
// a key or an edit brings it back.
void Scroll(HWND hwnd, Edit& e, int lines, int columns) {
    int maxTop = std::max(0, static_cast<int>(e.lines.size()) - 1);
    e.top = std::max(0, std::min(e.top + lines, maxTop));
    e.xoff = std::max(0, e.xoff + columns * e.aveW);
    UpdateScrollBars(hwnd, e);
    PlaceCaret(hwnd, e);
    Repaint(hwnd);
}

// Answers how many lines the view really moved, which is less than asked for near either end.
int ScrollRequest(HWND hwnd, Edit& e, UINT code, int thumb) {
    int before = e.top;
    int page = VisibleLines(e);
    switch (code) {
        case SB_LINEUP: Scroll(hwnd, e, -1, 0); break;
        case SB_LINEDOWN: Scroll(hwnd, e, 1, 0); break;
        case SB_PAGEUP: Scroll(hwnd, e, -page, 0); break;
        case SB_PAGEDOWN: Scroll(hwnd, e, page, 0); break;
        case SB_TOP: Scroll(hwnd, e, -e.top, 0); break;
        // Deliberately too far; Scroll stops at the last line.
        case SB_BOTTOM: Scroll(hwnd, e, static_cast<int>(e.lines.size()), 0); break;
        case SB_THUMBPOSITION:
        // The thumb gives an absolute line, while Scroll wants a distance.
        case SB_THUMBTRACK: Scroll(hwnd, e, thumb - e.top, 0); break;
        default: break;
    }
    return e.top - before;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        Edit& e = Edits()[hwnd];
        // Starts from a clean state even if an entry for this handle value is already there.
        e = Edit{};
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs != nullptr && cs->lpszName != nullptr) {
            e.text = Converted(hwnd, cs->lpszName);
        }
        if ((StyleOf(hwnd) & ES_PASSWORD) != 0) {
            e.pw = '*';
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    Edit* pe = E(hwnd);
    // Messages that arrive while there is no state get the default handling.
    if (pe == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    Edit& e = *pe;
    // The length when the message came in; it does not follow changes made while handling it.
    const int n = static_cast<int>(e.text.size());
    switch (msg) {
        case WM_CREATE:
            Metrics(hwnd, e);
            Layout(hwnd, e);
            UpdateScrollBars(hwnd, e);
            return 0;
        case WM_NCDESTROY:
            // From here on e refers to nothing, so only the message's own arguments may be used.
            Edits().erase(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_SIZE:
            // A new size drops a rectangle set by EM_SETRECT and goes back to the default one.
            e.fmtSet = false;
            Metrics(hwnd, e);
            Refresh(hwnd, e);
            return 0;
        case WM_GETDLGCODE: {
            UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (Multi(hwnd)) {
                code |= DLGC_WANTALLKEYS;
                auto* m = reinterpret_cast<const MSG*>(lParam);
                // For these keys the claim on all keys is withdrawn, so that in a dialog Tab still
                // changes the field, Escape cancels, and Enter presses the default button unless
                // ES_WANTRETURN is set.
                if (m != nullptr && m->message == WM_KEYDOWN &&
                    (m->wParam == VK_TAB || m->wParam == VK_ESCAPE ||
                     (m->wParam == VK_RETURN && (StyleOf(hwnd) & ES_WANTRETURN) == 0))) {
                    code &= ~DLGC_WANTALLKEYS;
                }
            }
            return code;
        }
        case WM_ERASEBKGND:
            // Claims the erasing as done; Paint covers the whole client area, and erasing first
            // would flicker.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, Paint);
        case WM_SETFONT:
            e.font = static_cast<HFONT>(wParam);
            Metrics(hwnd, e);
            Layout(hwnd, e);
            if (e.focus && UserCaretOwner() == hwnd) {
                // The caret is as high as a line, so a new font needs a new caret. A new caret is
                // hidden, hence ShowCaret; ShowCaretPlace below puts it in its place.
                CreateCaret(hwnd, 0, 1, e.lineH);
                ShowCaret(hwnd);
            }
            ShowCaretPlace(hwnd, e);
            if (LOWORD(lParam) != 0) {
                Repaint(hwnd);
            }
            return 0;
        case WM_GETFONT:
            return e.font;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
                return TRUE;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
        case WM_SETTEXT: {
            const char* t = reinterpret_cast<const char*>(lParam);
            e.text = Converted(hwnd, t != nullptr ? t : "");
            if (!Multi(hwnd)) {
                size_t cut = e.text.find_first_of("\r\n");
                if (cut != std::string::npos) {
                    e.text.resize(cut);
                }
            }
            e.anchor = e.caret = 0;
            e.top = 0;
            e.xoff = 0;
            // An undo must not bring back text from before the program replaced it.
            e.canUndo = false;
            e.typing = false;
            Changed(hwnd, e);
            // Changed has just set the flag. Text set by the program does not count as modified,
            // so this has to come after it.
            e.modified = false;
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buf = reinterpret_cast<char*>(lParam);
            if (buf == nullptr || wParam == 0) {
                return 0;
            }
            std::string out = Outward(e);
            // The buffer size in wParam includes the ending zero: with 5 and "abcdef", "abcd" is
            // copied and 4 returned. A size of 0 was turned away above, since subtracting 1 would
            // wrap around.
            size_t k = std::min<size_t>(out.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buf, out.data(), k);
            buf[k] = 0;
            return static_cast<LRESULT>(k);
        }
        case WM_GETTEXTLENGTH:
            // Goes through Outward so that the length matches what WM_GETTEXT gives, shown soft
            // breaks included.
            return static_cast<LRESULT>(Outward(e).size());
        case WM_SETFOCUS:
            // Has to be set before PlaceCaret, which does nothing without the focus. The caret is
            // placed before it is shown so that it does not flash elsewhere.
            e.focus = true;
            CreateCaret(hwnd, 0, 1, e.lineH);
            PlaceCaret(hwnd, e);
            ShowCaret(hwnd);
            Repaint(hwnd);
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e.focus = false;
            e.tracking = false;
            if (UserCaretOwner() == hwnd) {
                DestroyCaret();
            }
            // Without ES_NOHIDESEL the selection is shown only with the focus, so it has to be
            // drawn anew.
            Repaint(hwnd);
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) {
                SetFocus(hwnd);
            }
            // SetFocus sends messages to this window and others, and a handler may destroy this
            // control. The state is therefore looked up again and e is not used after this.
            Edit* again = E(hwnd);
            if (again == nullptr) {
                return 0;
            }
            // The coordinates are signed 16-bit values; without the cast a point left of or above
            // the window would look far to the right or below.
            int p = PosFromPoint(hwnd, *again, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            again->typing = false;
            SetSel(hwnd, *again, (wParam & MK_SHIFT) != 0 ? again->anchor : p, p);
            again->tracking = true;
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (e.tracking && GetCapture() == hwnd) {
                int p = PosFromPoint(hwnd, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
                // With the mouse captured, points outside the control arrive too; they give the
                // nearest position, and SetSel scrolls it into view.
                SetSel(hwnd, e, e.anchor, p);
            }
            return 0;
        case WM_LBUTTONUP:
            if (e.tracking) {
                e.tracking = false;
                if (GetCapture() == hwnd) {
                    ReleaseCapture();
                }
            }
            return 0;
        case WM_LBUTTONDBLCLK: {
            // Grows the selection both ways from the click to the ends of the word: in "one two" a
            // click at 5 selects from 4 to 7.
            int p = PosFromPoint(hwnd, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            int a = p;
            while (a > 0 && IsWordChar(e.text[static_cast<size_t>(a) - 1])) {
                --a;
            }
            int b = p;
            while (b < n && IsWordChar(e.text[static_cast<size_t>(b)])) {
                ++b;
            }
            SetSel(hwnd, e, a, b);
            return 0;
        }
        case WM_KEYDOWN:
            return OnKey(hwnd, e, wParam);
        case WM_CHAR:
            return OnChar(hwnd, e, static_cast<uint8_t>(wParam));
        case WM_SYSKEYDOWN:
            if (wParam == VK_BACK) {
                SetAltAlone(false);
                Undo(hwnd, e);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_VSCROLL:
            NotifyParent(hwnd, EN_VSCROLL);
            ScrollRequest(hwnd, e, wParam, static_cast<int16_t>(LOWORD(lParam)));
            return 0;
        case WM_HSCROLL: {
            NotifyParent(hwnd, EN_HSCROLL);
            int cols = 0;
            switch (wParam) {
                case SB_LINEUP: cols = -1; break;
                case SB_LINEDOWN: cols = 1; break;
                case SB_PAGEUP: cols = -8; break;
                case SB_PAGEDOWN: cols = 8; break;
                case SB_THUMBPOSITION:
                // The thumb position counts average characters, as UpdateScrollBars reports it, so
                // the difference from the present position is the number of columns to move.
                case SB_THUMBTRACK: cols = static_cast<int16_t>(LOWORD(lParam)) - e.xoff / e.aveW; break;
                default: break;
            }
            Scroll(hwnd, e, 0, cols);
            return 0;
        }
        case WM_CUT:
            // Copy refuses a password, so cutting one would delete it without leaving a copy; both
            // steps are skipped.
            if (e.pw == 0 && !ReadOnly(hwnd)) {
                Copy(hwnd, e);
                Clear(hwnd, e, false);
            }
            return 0;
        case WM_COPY:
            Copy(hwnd, e);
            return 0;
        case WM_PASTE:
            Paste(hwnd, e);
            return 0;
        case WM_CLEAR:
            Clear(hwnd, e, false);
            return 0;
        case WM_UNDO:
        case EM_UNDO: {
            // Read first, because the answer is whether there was something to undo.
            bool could = e.canUndo;
            Undo(hwnd, e);
            return could ? TRUE : FALSE;
        }
        case EM_GETSEL:
            // The low word is the start, the high word the position after the last selected
            // character, whichever end the caret is at.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(SelMin(e)), static_cast<WORD>(SelMax(e))));
        case EM_SETSEL: {
            int a = LOWORD(lParam);
            int b = HIWORD(lParam);
            if (a == 0xFFFF) {
                a = b = e.caret;  // no selection, the caret stays
            }
            e.typing = false;
            // An end past the text is cut to its length, so 0 and 0xFFFF select everything in a
            // text of up to 65535 characters.
            int na = std::min(a, n);
            int nb = std::min(b, n);
            e.anchor = na;
            e.caret = nb;
            // A nonzero wParam asks for no scrolling, which is why SetSel is not used here.
            if (wParam == 0) {
                ShowCaretPlace(hwnd, e);
            } else {
                PlaceCaret(hwnd, e);
            }
            Repaint(hwnd);
            return TRUE;
        }
        case EM_GETRECT:
            if (lParam != 0) {
                *reinterpret_cast<RECT*>(lParam) = e.fmt;
            }
            return 0;
        case EM_SETRECT:
        case EM_SETRECTNP:
            if (lParam == 0) {
                e.fmtSet = false;
                Metrics(hwnd, e);
            } else {
                e.fmt = *reinterpret_cast<const RECT*>(lParam);
                e.fmtSet = true;
            }
            // A new width changes the wrapping, so the lines come before the caret. The two
            // messages differ only in the repaint.
            Layout(hwnd, e);
            ShowCaretPlace(hwnd, e);
            if (msg == EM_SETRECT) {
                Repaint(hwnd);
            }
            return 0;
        case EM_SCROLL:
            if (!Multi(hwnd)) {
                return FALSE;
            }
            // Passing the present top as the thumb makes a thumb code move nothing, as this
            // message carries no thumb position.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(ScrollRequest(hwnd, e, wParam, e.top)), TRUE));
        case EM_LINESCROLL:
            if (!Multi(hwnd)) {
                return FALSE;
            }
            Scroll(hwnd, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            return TRUE;
        case EM_GETMODIFY:
            return e.modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            e.modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(e.lines.size());
        case EM_GETFIRSTVISIBLELINE:
            return e.top;
        case EM_LINEINDEX: {
            // 0xFFFF asks for the line with the caret; a line past the last one gives -1.
            int li = wParam == 0xFFFF ? LineOf(e, e.caret) : static_cast<int>(wParam);
            if (li >= static_cast<int>(e.lines.size())) {
                return -1;
            }
            return e.lines[static_cast<size_t>(li)].start;
        }
        case EM_LINEFROMCHAR: {
            int p = wParam == 0xFFFF ? SelMin(e) : std::min<int>(wParam, n);
            return LineOf(e, p);
        }
        case EM_LINELENGTH: {
            if (wParam == 0xFFFF) {
                if (SelMin(e) == SelMax(e)) {
                    return 0;
                }
                const Line& a = e.lines[static_cast<size_t>(LineOf(e, SelMin(e)))];
                const Line& b = e.lines[static_cast<size_t>(LineOf(e, SelMax(e)))];
                // Counts the unselected characters on the lines the selection touches. With 2 to 5
                // selected in "hello world", that is 2 before and 11 - 5 = 6 after, so 8.
                return (SelMin(e) - a.start) + (b.start + b.len - SelMax(e));
            }
            // wParam is a character position here, not a line number, and the line break is not
            // counted.
            return e.lines[static_cast<size_t>(LineOf(e, std::min<int>(wParam, n)))].len;
        }
        case EM_GETLINE: {
            BYTE* buf = reinterpret_cast<BYTE*>(lParam);
            if (buf == nullptr) {
                return 0;
            }
            // The buffer's first two bytes hold its size, low byte first. They must be read before
            // the copy overwrites them. No ending zero is added; the caller goes by the returned
            // count.
            int size = buf[0] | (buf[1] << 8);
            int li = Multi(hwnd) ? static_cast<int>(wParam) : 0;
            if (li >= static_cast<int>(e.lines.size())) {
                return 0;
            }
            const Line& l = e.lines[static_cast<size_t>(li)];
            int k = std::min(size, l.len);
            std::memcpy(buf, e.text.data() + l.start, static_cast<size_t>(k));
            return k;
        }
        case EM_REPLACESEL: {
            const char* t = reinterpret_cast<const char*>(lParam);
            e.typing = false;
            // The program's own change: no beep when it is cut, though EN_MAXTEXT is still sent,
            // and no read-only test. It can be undone like any other.
            Replace(hwnd, e, t != nullptr ? t : "", false, false);
            return 0;
        }
        case EM_LIMITTEXT:
            // Text already longer than the new limit is kept; it only leaves no room for more.
            e.limit = wParam == 0 ? kNoLimit : static_cast<int>(wParam);
            return 0;
        case EM_CANUNDO:
            return e.canUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            e.canUndo = false;
            e.typing = false;
            e.undoText.clear();
            return 0;
        case EM_FMTLINES:
            // Changes only what Outward hands out; the text and the lines on screen stay the same.
            e.fmtLines = wParam != 0;
            return e.fmtLines ? TRUE : FALSE;
        case EM_SETPASSWORDCHAR:
            e.pw = static_cast<char>(wParam);
            // The replacement character has its own width, so the lines and the caret's place have
            // to be worked out again.
            Refresh(hwnd, e);
            return 0;
        case EM_GETPASSWORDCHAR:
            return static_cast<uint8_t>(e.pw);
        case EM_SETREADONLY: {
            DWORD s = StyleOf(hwnd);
            // The style bit is the only record of this state; ReadOnly looks it up each time.
            SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam != 0 ? (s | ES_READONLY) : (s & ~ES_READONLY)));
            Repaint(hwnd);
            return TRUE;
        }
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterEditClass() {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which selects a word; without it the second click
    // would arrive as another WM_LBUTTONDOWN.
    RegisterControlClass("EDIT", EditProc, CS_DBLCLKS | CS_GLOBALCLASS, 6);
}

}  // namespace user
