/*
 * Keeps pending error codes and one current error, and turns the top stack entry into a message
 * and a box. Reporting functions push a code, or the marker with details in g_errCurrent;
 * ErrShowBox then builds the text, offers it to the macro hooks, shows a dialog or plain box, and
 * clears the state. Messages stay in the internal character set until just before display. For the
 * dialogs, LayOut measures and places the controls while ErrBoxProc answers buttons and help
 * queries through g_box. The stack must survive until the box closes, because the help answer is
 * read from it.
 */
#include "core/app/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

// The top entry is codes[count - 1], so readers test count for zero before they index.
ErrStack g_errStack = {};
ErrCurrent g_errCurrent;
uint16_t ErrHasHelp = 1;
bool ErrMacroHandled = false;

namespace {

// Any hook may be null, so each call through this table tests its pointer first.
ErrHooks g_hooks;

// Help topics of the error codes, by run (0 = no topic); the table holds the
// codes that have a topic.
struct HelpRun {
    uint16_t first;
    uint16_t last;
};
// Both ends are inclusive. A code inside a run is answered from ErrHelpTable alone, even when the
// answer is 0; codes outside the runs go to the add-in hook.
constexpr HelpRun kHelpRuns[3] = {{9216, 9469}, {9472, 9643}, {11264, 11370}};

struct HelpPair {
    uint16_t code;
    uint16_t topic;
};
constexpr HelpPair ErrHelpTable[] = {
    {9217, 8227}, {9218, 8581}, {9222, 8241}, {9343, 8472}, {9469, 8584}, {11265, 8770},
};

struct NegativeHelp {
    int16_t code;
    uint16_t topic;
};
// Negative codes are stored on the stack as unsigned words, so ErrHelpId converts the word back to
// signed before searching here. For example, -2 is pushed as 65534 and read back as -2, which
// gives topic 8740.
constexpr NegativeHelp ErrNegativeHelp[21] = {
    {-2, 8740},  {-3, 8740},  {-4, 8740},  {-5, 8740},  {-6, 8740},  {-7, 8740},  {-8, 8740},
    {-9, 8740},  {-10, 8740}, {-11, 8740}, {-12, 8740}, {-13, 8740}, {-14, 8740}, {-15, 8740},
    {-16, 8740}, {-17, 8740}, {-20, 8740}, {-21, 8740}, {-22, 8740}, {-28, 8730}, {-29, 8731},
};

// On a full stack the earlier top entry stays, and it continues to decide the message and the help
// topic.
void Push(uint16_t code) {
    if (g_errStack.count < kErrStackDepth) {
        g_errStack.codes[g_errStack.count++] = code;
    }
}

// The null assignment matters: the pointer is freed again on later reports, and freeing null does
// nothing.
void FreeCurrentText() {
    std::free(g_errCurrent.text);
    g_errCurrent.text = nullptr;
}

// A zero-terminated copy of at most length bytes of text (null when out of
// memory or when there is no text).
char* CopyText(const char* text, uint16_t length, bool* failed) {
    *failed = false;
    // A null result here is not a failure. The message then comes from the code, because
    // ErrMessageText sees no text of its own.
    if (text == nullptr || length == 0) {
        return nullptr;
    }
    // The unsigned addition gives room for the final zero even at length 65535.
    char* block = static_cast<char*>(std::malloc(length + 1u));
    if (block == nullptr) {
        *failed = true;
        return nullptr;
    }
    // The source need not be zero-terminated, and a zero inside it ends the copy early. With
    // length 5 and the bytes "ab", 0, "cd", n is 2 and the block holds "ab".
    size_t n = strnlen(text, length);
    std::memcpy(block, text, n);
    block[n] = 0;
    return block;
}

// Fetches a string through the hook and converts it to the internal set. An empty result tells
// ErrMessageText to show the number instead; the invalid-operation string has a built-in text
// because it is itself the last resort.
std::string LibraryString(uint16_t id) {
    char host[512] = {};
    int n = g_hooks.loadString ? g_hooks.loadString(id, host, sizeof host) : 0;
    if (n <= 0) {
        if (id == kErrStrInvalidOp) {
            return "Ugyldig operasjon";
        }
        return {};
    }
    char internal[512] = {};
    TmbcsFromHost(host, internal, sizeof internal);
    return internal;
}

std::string CodeText(uint16_t code) {
    char buf[513] = {};
    ResTextCopy(code, buf, sizeof buf);
    if (buf[0] == 0) {
        // A code without a text is still reported, by its number.
        std::snprintf(buf, sizeof buf, "%u", code);
    }
    return buf;
}

HWND BoxOwner() { return g_hooks.owner ? g_hooks.owner() : 0; }

// Recognises a dialog by the standard class name, or by the class procedure for dialogs registered
// under a class of their own. ErrShowBox uses the answer to decide whether it may move the focus.
bool OwnerIsDialog(HWND owner) {
    if (owner == 0 || IsWindow(owner) == 0) {
        return false;
    }
    char cls[16] = {};
    GetClassName(owner, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0 || GetClassProc(owner) == DefDlgProc;
}

// Takes text in the internal set and converts it here, cut to the 1024-byte buffer. The caption is
// passed on unconverted, so callers must supply it in the Windows set.
int PlainBox(HWND owner, const char* text, const char* caption, UINT style) {
    char host[1024] = {};
    TmbcsToHost(text, host, sizeof host);
    if (g_hooks.messageBox) {
        return g_hooks.messageBox(owner, host, caption, style);
    }
    return MessageBox(owner, host, caption, style);
}

}  // namespace

void ErrSetHooks(const ErrHooks& hooks) { g_hooks = hooks; }
const ErrHooks& ErrGetHooks() { return g_hooks; }

// Four negative codes are translated into a current error with a message code of its own, and the
// marker is pushed. Other codes go on the stack as a 16-bit word and leave g_errCurrent untouched,
// which ErrReportPush relies on to keep its text.
void ErrReport(int code) {
    uint16_t current = 0;
    switch (code) {
    case -1:
        current = kErrMemFull;
        break;
    case -18:
        current = 9546;
        break;
    case -27:
        current = 9236;
        break;
    case -30:
        current = 9323;
        break;
    default:
        Push(static_cast<uint16_t>(code));
        return;
    }
    // An earlier text must go, or ErrMessageText would prefer it to the text of the new code.
    FreeCurrentText();
    g_errCurrent.code = current;
    Push(kErrMarker);
}

int ErrReportSvc(int code) {
    ErrReport(code);
    return 1;
}

// Takes ownership of text, which must come from malloc or be null because FreeCurrentText later
// releases it with free.
const char* ErrSetCurrent(int code, char* text) {
    // Passing the current block back in is allowed; without this test it would be freed and then
    // stored again.
    if (text != g_errCurrent.text) {
        FreeCurrentText();
    }
    g_errCurrent.code = static_cast<uint16_t>(code);
    g_errCurrent.text = text;
    Push(kErrMarker);
    return text;
}

void ErrClear() {
    g_errStack.count = 0;
    FreeCurrentText();
    g_errCurrent.code = 0;
    // The help id is reset too, so a topic given for one error does not carry over to the next.
    g_errCurrent.helpId = kErrDefaultHelp;
    ErrMacroHandled = false;
}

int ErrReportText(int code, const char* text, uint16_t length) {
    bool failed = false;
    char* block = CopyText(text, length, &failed);
    // When the text cannot be copied the error is still reported, with the
    // code's own text.
    if (code == 2 && g_errCurrent.code != 0) {
        FreeCurrentText();
        g_errCurrent.text = block;
        Push(kErrMarker);
    } else {
        FreeCurrentText();
        ErrSetCurrent(code, block);
    }
    ErrShowBox();
    return 1;
}

// Like ErrReportText but without the special case for code 2, and with a help id for codes that
// have no topic in the tables. The id is set before the box opens, since the box asks for it while
// it is shown.
int ErrReportWithHelp(int code, const char* text, uint16_t length, uint16_t helpId) {
    bool failed = false;
    char* block = CopyText(text, length, &failed);
    FreeCurrentText();
    ErrSetCurrent(code, block);
    g_errCurrent.helpId = helpId ? helpId : kErrDefaultHelp;
    ErrShowBox();
    return 1;
}

int ErrReportPush(int code, const char* text, uint16_t length) {
    bool failed = false;
    char* block = CopyText(text, length, &failed);
    FreeCurrentText();
    // Code 0 together with a text is the state in which ErrMessageText shows that text for a
    // dialog message number. With code 5000 the caller's text appears rather than the active
    // dialog's own.
    g_errCurrent.code = 0;
    g_errCurrent.text = block;
    // For -1, -18, -27 and -30 this call frees the text just stored, and the message comes from
    // the translated code instead.
    ErrReport(code);
    ErrShowBox();
    return 1;
}

// Only the top entry is turned into text; lower entries stay unread. The marker leads to the
// current error, 4500 to 7000 to the active dialog, and other codes to the resource library.
std::string ErrMessageText() {
    if (g_errStack.count == 0) {
        return {};
    }
    uint16_t top = g_errStack.codes[g_errStack.count - 1];
    if (top == kErrMarker) {
        if (g_errCurrent.text != nullptr) {
            return g_errCurrent.text;
        }
        if (g_errCurrent.code >= 1) {
            return CodeText(g_errCurrent.code);
        }
        return LibraryString(kErrStrInvalidOp);
    }
    if (top < 4500 || top > 7000) {
        std::string s = LibraryString(top);
        // The number stands in for a missing string, so the box is not left blank.
        if (s.empty()) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%u", top);
            s = buf;
        }
        return s;
    }
    // The stored text is used only when it came without a code, as ErrReportPush leaves it.
    // Otherwise the dialog hook is asked, then the bare number is shown.
    if (g_errCurrent.code != 0 || g_errCurrent.text == nullptr) {
        char buf[513] = {};
        if (g_hooks.dialogText && g_hooks.dialogText(top, buf, sizeof buf)) {
            return buf;
        }
        std::snprintf(buf, sizeof buf, "%u", top);
        return buf;
    }
    return g_errCurrent.text;
}

bool ErrTopHasHelp() {
    if (g_errStack.count == 0) {
        return true;
    }
    uint16_t top = g_errStack.codes[g_errStack.count - 1];
    if (top == 0xFFFF) {
        return false;
    }
    if (top == kErrMarker && (g_errCurrent.code == kErrMemFull || g_errCurrent.code == 9469)) {
        return false;
    }
    return true;
}

// Builds the text first, then lets the macro hooks see it, shows the box unless a macro takes the
// error, and finally clears the stack. Returns 1 when a quit is pending, so callers can tell that
// the program is ending.
int ErrShowBox() {
    std::string text = ErrMessageText();
    // Logging does not suppress the box. Only macroTakesError does that, and it is asked whether
    // or not the text was logged.
    bool toLog = g_hooks.macroLogText && g_hooks.macroLogText(text.c_str());
    if (toLog) {
        ErrMacroHandled = true;
    }
    bool skipped = g_hooks.macroTakesError && g_hooks.macroTakesError(text.c_str());
    if (!skipped) {
        if (g_hooks.beforeBox) {
            g_hooks.beforeBox();
        }
        HWND owner = BoxOwner();
        // The focus is noted before the box takes it, so it can be restored afterwards.
        HWND focus = GetFocus();
        ErrHasHelp = ErrTopHasHelp() ? 1 : 0;
        uint16_t top = g_errStack.count ? g_errStack.codes[g_errStack.count - 1] : 0;
        // Code 9469 goes straight to the plain box and does not try the dialog.
        bool plain = top == kErrMarker && g_errCurrent.code == 9469;
        int shown = -1;
        if (!plain && g_hooks.showDialog) {
            shown = g_hooks.showDialog(kErrBoxDialog, owner, text.c_str(), ErrHasHelp != 0);
        }
        // Shown stays -1 when there is no hook, and the hook also answers -1 when it cannot create
        // the dialog. Both cases end in the plain box.
        if (shown < 0) {
            PlainBox(owner, text.c_str(), nullptr, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
        }
        // The focus goes back where it was, unless a dialog owns the box
        // (a dialog puts its focus back itself).
        if (focus != 0 && IsWindow(focus) != 0 && !OwnerIsDialog(owner) && GetFocus() != focus) {
            SetFocus(focus);
        }
        if (g_hooks.afterBox) {
            g_hooks.afterBox();
        }
    }
    if ((skipped || toLog) && g_hooks.notifyDialog) {
        g_hooks.notifyDialog();
    }
    // Clearing comes after the box because its help query and ErrTopHasHelp read the stack and the
    // current error.
    ErrClear();
    return g_hooks.quitPending && g_hooks.quitPending() ? 1 : 0;
}

// Asks for OK or Cancel without pushing a code. The help id goes into g_errCurrent, where
// ErrBoxProc looks for the confirmation dialog's topic.
int ErrShowMessage(ResTextId id) {
    char text[201] = {};
    ResTextCopy(id, text, sizeof text);
    uint16_t help = ErrHelpOfCode(id);
    g_errCurrent.helpId = help ? help : kErrDefaultHelp;
    HWND owner = BoxOwner();
    int button = -1;
    if (g_hooks.showDialog) {
        button = g_hooks.showDialog(kErrConfirmDialog, owner, text, true);
    }
    if (button < 0) {
        button = PlainBox(owner, text, nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION);
    }
    return button;
}

void ErrFatalBoxText(const char* caption, const char* text) {
    PlainBox(0, text ? text : "", caption, MB_OK | MB_ICONSTOP);
}

void ErrFatalBox(ErrCode code, const char* caption) {
    char text[81] = {};
    ResTextCopy(code, text, sizeof text);
    // A code without a text shows its number, so a fatal stop can still be identified.
    if (text[0] == 0) {
        std::snprintf(text, sizeof text, "%u", code);
    }
    ErrFatalBoxText(caption, text);
}

uint16_t ErrHelpOfCode(int code) {
    if (code >= 0 && code <= 0xFFFF) {
        for (const HelpRun& run : kHelpRuns) {
            if (code >= run.first && code <= run.last) {
                for (const HelpPair& p : ErrHelpTable) {
                    if (p.code == code) {
                        return p.topic;
                    }
                }
                // Ends the search: a code within a known run has no add-in owner, so the hook is
                // not asked. For example, 9300 gives 0.
                return 0;
            }
        }
    }
    return g_hooks.addinHelp ? g_hooks.addinHelp(static_cast<uint16_t>(code)) : 0;
}

// Finds the topic for the top entry. For the marker, a topic from the tables wins over the id
// stored in g_errCurrent; dialog numbers ask the active dialog; the rest are looked up among the
// negative codes. The default help id covers whatever has no topic.
uint16_t ErrHelpId() {
    if (g_errStack.count == 0) {
        return kErrDefaultHelp;
    }
    uint16_t top = g_errStack.codes[g_errStack.count - 1];
    if (top == kErrMarker) {
        uint16_t topic = ErrHelpOfCode(g_errCurrent.code);
        if (topic != 0) {
            return topic;
        }
        return g_errCurrent.helpId ? g_errCurrent.helpId : kErrDefaultHelp;
    }
    if (top >= 4500 && top <= 7000) {
        uint16_t topic = g_hooks.dialogHelp ? g_hooks.dialogHelp(top) : 0;
        return topic ? topic : kErrDefaultHelp;
    }
    int16_t signedTop = static_cast<int16_t>(top);
    for (const NegativeHelp& n : ErrNegativeHelp) {
        if (n.code == signedTop) {
            return n.topic;
        }
    }
    return kErrDefaultHelp;
}

// ---- The error and confirmation boxes ----------------------------------------------

std::vector<std::string> ErrWrapLines(HDC hdc, const std::string& text, int maxWidth) {
    auto width = [hdc](const std::string& s) {
        // GetTextExtent packs the width into the low word and the height into the high word.
        return s.empty() ? 0 : static_cast<int>(LOWORD(GetTextExtent(hdc, s.data(), static_cast<int>(s.size()))));
    };
    std::vector<std::string> lines;
    size_t start = 0;
    // One pass per paragraph. A text ending in a line feed makes one more pass with an empty
    // paragraph, so "a" followed by a line feed gives the lines "a" and "".
    do {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!para.empty() && para.back() == '\r') {
            para.pop_back();
        }
        start = end == std::string::npos ? std::string::npos : end + 1;
        std::string cur;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            size_t w0 = i;
            while (w0 < para.size() && para[w0] == ' ') {
                ++w0;
            }
            if (w0 == para.size()) {
                break;
            }
            size_t w1 = w0;
            while (w1 < para.size() && para[w1] != ' ') {
                ++w1;
            }
            std::string word = para.substr(w0, w1 - w0);
            // The blanks between two words are kept when both fit on a line, but dropped at the
            // start of a line. If 5 characters fit, "ab cd efgh" first grows to "ab cd"; adding
            // "efgh" is too wide, so that line is stored and the next begins at "efgh".
            std::string trial = cur.empty() ? word : cur + para.substr(i, w0 - i) + word;
            if (width(trial) <= maxWidth) {
                cur = trial;
                i = w1;
                continue;
            }
            if (!cur.empty()) {
                lines.push_back(cur);
                any = true;
                cur.clear();
                // Moves past the blanks but not the word, which is tried again alone on the next
                // pass.
                i = w0;
                continue;
            }
            // A word too wide on its own: split after the last character that fits.
            size_t fit = 1;
            while (fit < word.size() && width(word.substr(0, fit + 1)) <= maxWidth) {
                ++fit;
            }
            lines.push_back(word.substr(0, fit));
            any = true;
            i = w0 + fit;
        }
        // An empty or all-blank paragraph still yields one empty line, while a paragraph that
        // ended exactly on a split piece does not gain an extra one.
        if (!cur.empty() || !any) {
            lines.push_back(cur);
        }
    } while (start != std::string::npos);
    return lines;
}

namespace {

constexpr int kIdIcon = 100;
constexpr int kIdText = 101;
constexpr int kIdHelpLine = 102;

// Lives on the stack of ErrDialogShow for the length of the modal call and reaches the dialog
// through the creation parameter.
struct ErrBox {
    uint16_t dialog = 0;
    std::string text;  // Windows set
    bool hasHelp = true;
    HFONT helpFont = 0;  // the dialog font at normal weight
};

// Controls that the template lacks are skipped, and repainting is left to the final move of the
// window.
void MoveItem(HWND dlg, int id, const RECT& r) {
    HWND c = GetDlgItem(dlg, id);
    if (c != 0) {
        MoveWindow(c, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

void LayOut(HWND dlg, ErrBox* box) {
    // Measuring 64 units at once keeps the fractions that a single unit would lose. With a dialog
    // font base of 8 by 16 pixels, bx and by are both 128, giving margins of 14 and 12, a gap of
    // 20 and a wrap width of 300 pixels.
    RECT base{0, 0, 64, 64};
    MapDialogRect(dlg, &base);
    const int bx = base.right;
    const int by = base.bottom;
    const int mx = bx * 7 / 64;
    const int my = by * 6 / 64;
    const int gap = bx * 10 / 64;

    // The text, wrapped in the system font.
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    std::vector<std::string> lines = ErrWrapLines(dc, box->text, bx * 150 / 64);
    int textW = 0;
    std::string joined;
    for (const std::string& l : lines) {
        textW = std::max<int>(textW, LOWORD(GetTextExtent(dc, l.data(), static_cast<int>(l.size()))));
        // The measured breaks are written into the text, so the control shows the same lines that
        // textW and textH were computed from.
        if (&l != &lines.front()) {
            joined += "\r\n";
        }
        joined += l;
    }
    int textH = static_cast<int>(lines.size()) * (tm.tmHeight + tm.tmExternalLeading);
    // The earlier font goes back before the context is used for the help line and released.
    SelectObject(dc, old);

    RECT iconRect{mx, my, mx + GetSystemMetrics(SM_CXICON), my + GetSystemMetrics(SM_CYICON)};
    // The control's own size replaces the system icon metrics when the template has an icon.
    if (HWND icon = GetDlgItem(dlg, kIdIcon)) {
        RECT r;
        GetClientRect(icon, &r);
        iconRect.right = mx + r.right;
        iconRect.bottom = my + r.bottom;
    }
    int iconH = iconRect.bottom - iconRect.top;
    // The text starts a quarter of the icon's height below its top: 8 pixels for a 32-pixel icon.
    RECT textRect{iconRect.right + gap, my + iconH / 4, iconRect.right + gap + textW, my + iconH / 4 + textH};
    HWND textCtl = GetDlgItem(dlg, kIdText);
    if (textCtl != 0) {
        SendMessage(textCtl, WM_SETFONT, GetStockObject(SYSTEM_FONT), 0);
        SetWindowText(textCtl, joined.c_str());
    }

    // Buttons: 14 dialog units high, as the template has them.
    RECT okTemplate{0, 0, 50, 14};
    MapDialogRect(dlg, &okTemplate);
    int bw = okTemplate.right;
    int bh = by * 14 / 64;
    bool two = box->dialog == kErrConfirmDialog;
    int buttonsW = two ? 2 * bw + gap : bw;
    // The buttons go below the taller of icon and text, so a one-line message does not run them
    // into the icon.
    int top = std::max(textRect.bottom, iconRect.bottom) + gap;

    int clientW = std::max<int>(textRect.right + mx, buttonsW + 2 * mx);
    RECT help{};
    int helpH = 0;
    std::string helpText;
    if (!two) {
        HWND helpCtl = GetDlgItem(dlg, kIdHelpLine);
        if (helpCtl != 0) {
            if (!box->hasHelp) {
                SetWindowText(helpCtl, "");
            } else {
                char buf[128] = {};
                GetWindowText(helpCtl, buf, sizeof buf);
                helpText = buf;
            }
            HFONT dlgFont = static_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
            LOGFONT lf;
            if (dlgFont != 0 && GetObject(dlgFont, sizeof lf, &lf) != 0) {
                // The dialog may use a bold font; this makes a normal-weight copy that the box
                // must delete itself.
                lf.lfWeight = FW_NORMAL;
                box->helpFont = CreateFontIndirect(&lf);
            }
            HGDIOBJ o = SelectObject(dc, box->helpFont != 0 ? box->helpFont : GetStockObject(SYSTEM_FONT));
            TEXTMETRIC htm;
            GetTextMetrics(dc, &htm);
            helpH = htm.tmHeight;
            int helpW = helpText.empty() ? 0 : LOWORD(GetTextExtent(dc, helpText.data(), static_cast<int>(helpText.size())));
            SelectObject(dc, o);
            if (box->helpFont != 0) {
                SendMessage(helpCtl, WM_SETFONT, box->helpFont, 0);
            }
            int helpTop = top + by * 5 / 64 + by * 14 / 64;
            help = RECT{textRect.left, helpTop, textRect.left + std::max(helpW, 1), helpTop + helpH};
            clientW = std::max<int>(clientW, help.right + mx);
        }
    }
    ReleaseDC(dlg, dc);

    int left = (clientW - buttonsW) / 2;
    MoveItem(dlg, kIdIcon, iconRect);
    MoveItem(dlg, kIdText, textRect);
    MoveItem(dlg, IDOK, RECT{left, top, left + bw, top + bh});
    if (two) {
        MoveItem(dlg, IDCANCEL, RECT{left + bw + gap, top, left + 2 * bw + gap, top + bh});
    }
    int clientH = top + bh + my;
    if (!two && GetDlgItem(dlg, kIdHelpLine) != 0) {
        MoveItem(dlg, kIdHelpLine, help);
        // An emptied help line adds no height; the window then ends one margin below the buttons.
        if (box->hasHelp) {
            clientH = help.bottom + my;
        }
    }
    // The window around that client area, centred on the desktop.
    RECT wr{0, 0, clientW, clientH};
    // Adds the frame and title for the window's actual styles, so the client area comes out at the
    // computed size.
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLong(dlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(dlg, GWL_EXSTYLE)));
    int ww = wr.right - wr.left;
    int wh = wr.bottom - wr.top;
    // The lower bound of 0 keeps the top left corner on the screen when the box is larger than the
    // desktop.
    MoveWindow(dlg, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - ww) / 2),
               std::max(0, (GetSystemMetrics(SM_CYSCREEN) - wh) / 2), ww, wh, TRUE);
}

// The box whose dialog is being served. It is null before the first WM_INITDIALOG, so the message
// cases test it.
ErrBox* g_box = nullptr;

BOOL ErrBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_box = reinterpret_cast<ErrBox*>(lParam);
            LayOut(dlg, g_box);
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                bool confirm = g_box != nullptr && g_box->dialog == kErrConfirmDialog;
                // The confirmation box answers with the button pressed; the error box gives 1 for
                // Escape as well as OK.
                EndDialog(dlg, confirm ? static_cast<int>(wParam) : 1);
                return TRUE;
            }
            return FALSE;
        case kErrHelpQuery: {
            bool confirm = g_box != nullptr && g_box->dialog == kErrConfirmDialog;
            // ErrShowMessage puts nothing on the stack, so the confirmation box must use the
            // stored id instead of ErrHelpId.
            uint16_t id = confirm ? (g_errCurrent.helpId ? g_errCurrent.helpId : kErrDefaultHelp) : ErrHelpId();
            // A dialog procedure returns only handled or not handled; the value itself travels in
            // DWL_MSGRESULT.
            SetWindowLong(dlg, DWL_MSGRESULT, id);
            return TRUE;
        }
        case WM_DESTROY:
            if (g_box != nullptr && g_box->helpFont != 0) {
                DeleteObject(g_box->helpFont);
                // Zeroing the handle stops ErrDialogShow from deleting the same font again.
                g_box->helpFont = 0;
            }
            return FALSE;
        default:
            (void)lParam;
            return FALSE;
    }
}

}  // namespace

int ErrDialogShow(HINSTANCE resLib, uint16_t dialog, HWND owner, const char* text, bool hasHelp) {
    if (resLib == 0) {
        return -1;
    }
    ErrBox box;
    box.dialog = dialog;
    box.hasHelp = hasHelp;
    char host[1024] = {};
    TmbcsToHost(text != nullptr ? text : "", host, sizeof host);
    box.text = host;
    // A box can open while another is shown, so the outer pointer is saved here and put back after
    // the modal call.
    ErrBox* outer = g_box;
    int r = DialogBoxParam(resLib, MAKEINTRESOURCE(dialog), owner, ErrBoxProc, reinterpret_cast<LPARAM>(&box));
    if (box.helpFont != 0) {
        DeleteObject(box.helpFont);
    }
    g_box = outer;
    return r;
}
