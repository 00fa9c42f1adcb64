#include "charts/drawlayer/edit/textedit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/edit/editobj.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "core/text/tmbcs.h"
#include "platform/win.h"

namespace {

// The object being edited is the layer's own record of it
// (Layer().editingText), so that a layer made anew, or an editing that just
// stops because its window went away, leaves no object behind here.
struct EditState {
    LayerEditWindows windows;
    bool selectAllOnEdit = false;
    HWND prevFocus = 0;
    bool pressOnly = false;
    LayerEditWindows (*source)() = nullptr;
    void (*focusWatch)(HWND previousFocus) = nullptr;
};

EditState& E() {
    static EditState s;
    return s;
}

bool IsSoftBreak(const char* p) { return p[0] == '\r' && p[1] == '\r' && p[2] == '\n'; }

}  // namespace

void LayerEditWindowsSet(const LayerEditWindows& windows) { E().windows = windows; }
void LayerEditWindowsSourceSet(LayerEditWindows (*source)()) { E().source = source; }
LayerEditWindows LayerEditWindowsGet() {
    const EditState& s = E();
    if (s.windows.edit == 0 && s.windows.button == 0 && s.source != nullptr) return s.source();
    return s.windows;
}
void LayerEditFocusWatchSet(void (*watch)(HWND previousFocus)) { E().focusWatch = watch; }
DrawObject* EditingTextObject() { return Layer().editingText; }
void LayerSelectAllOnEditSet(bool on) { E().selectAllOnEdit = on; }

std::string TextEditWriteBackConvert(const char* controlText, size_t length) {
    if (controlText == nullptr) return std::string();
    // The block is sized from what the control really gave: soft breaks
    // make the text longer than the limit the user typed against.
    size_t capacity = 3 * (length + 1) + 1;
    std::string source(controlText, length);
    std::vector<char> out(capacity, 0);
    // The conversion takes at most 65,535 bytes at once; longer texts go in
    // pieces cut at line ends, which convert alone.
    size_t at = 0, used = 0;
    while (at < source.size()) {
        size_t piece = source.size() - at;
        if (piece > 16000) {
            size_t cut = source.rfind('\n', at + 16000);
            piece = cut != std::string::npos && cut > at ? cut + 1 - at : 16000;
        }
        std::string part = source.substr(at, piece);
        uint16_t limit = static_cast<uint16_t>(3 * (piece + 1) + 1);
        TmbcsFromHost(part.c_str(), out.data() + used, limit);
        used += std::strlen(out.data() + used);
        at += piece;
    }
    std::string result(out.data(), used);
    for (size_t i = 0; i + 1 < result.size(); ++i) {
        if (result[i] == 0x01 && result[i + 1] == 0x09) {
            result[i] = ' ';
            result[i + 1] = ' ';
            ++i;
        }
    }
    return result;
}

std::string TextEditControlText(const char* stored) {
    if (stored == nullptr) return std::string();
    std::string host(3 * std::strlen(stored) + 4, '\0');
    TmbcsToHost(stored, host.data(), static_cast<uint16_t>(host.size() > 65535 ? 65535 : host.size()));
    host.resize(std::strlen(host.c_str()));
    std::string plain;
    plain.reserve(host.size());
    for (size_t i = 0; i < host.size(); ++i) {
        if (i + 2 < host.size() + 0 && IsSoftBreak(host.c_str() + i)) {
            i += 2;
            continue;
        }
        plain.push_back(host[i]);
    }
    if (plain.size() > static_cast<size_t>(kTextEditLimit)) plain.resize(kTextEditLimit);
    return plain;
}

namespace {

// Waits while the left button stays down, passing on what comes meanwhile;
// true once it is up.
bool WaitButtonUp() {
    for (int rounds = 0; rounds < 100000; ++rounds) {
        MSG m;
        if (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (m.message == WM_LBUTTONUP) return true;
            continue;
        }
        if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) return true;
        WaitMessage();
    }
    return false;
}

// The object's box in the sheet area's client pixels.
RECT ClientBox(const DrawObject* obj) {
    int16_t box[4];
    EditObjLayerBox(obj, box);
    const LayerContext& c = LayerCurrent();
    return RECT{static_cast<int16_t>(box[0] + c.originX), static_cast<int16_t>(box[1] + c.originY),
                static_cast<int16_t>(box[2] + c.originX), static_cast<int16_t>(box[3] + c.originY)};
}

void FrameButton(HWND area, const RECT& r) {
    HDC dc = GetDC(area);
    if (dc == 0) return;
    // Four lines, each starting a pixel after its corner: the corners stay.
    MoveToEx(dc, r.left + 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.top);
    MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
    LineTo(dc, r.right - 1, r.bottom - 1);
    MoveToEx(dc, r.right - 2, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.bottom - 1);
    MoveToEx(dc, r.left, r.bottom - 2, nullptr);
    LineTo(dc, r.left, r.top);
    ReleaseDC(area, dc);
}

}  // namespace

void LayerButtonPress(DrawObject* button) {
    if (button == nullptr || EditObjSubtype(button) != kTextSubtypeButton) return;
    E().pressOnly = true;
    LayerTextObjectActivate(button, 1);
    E().pressOnly = false;
}

void LayerButtonRelease(DrawObject* button, bool released) {
    if (button == nullptr || Layer().editingText != button) return;
    LayerEditEnd(nullptr);
    // The macro runs on the release, never on a press that stays.
    if (released) ButtonRunMacro(button);
}

int LayerTextObjectActivate(DrawObject* obj, int action) {
    if (action != 1 && action != 2) return action - 2;
    if (obj != nullptr && EditObjSubtype(obj) == kTextSubtypeWindow) return kTextSubtypeWindow;
    EditState& s = E();
    const LayerEditWindows w = LayerEditWindowsGet();
    if (obj == nullptr) return 0;
    bool button = EditObjSubtype(obj) == kTextSubtypeButton;
    HWND base = button ? w.buttonBase : w.editBase;
    HWND child = button ? w.button : w.edit;
    if (base == 0 || child == 0) return 0;
    if (action == 1) {
        DrawObject* active = Layer().editingText;
        if (active != nullptr && active != obj) LayerTextObjectActivate(active, 2);
        Layer().editingText = obj;
        RECT r = ClientBox(obj);
        if (!button) {
            r.left = static_cast<int16_t>(r.left + 1);
            r.top = static_cast<int16_t>(r.top + 1);
            r.right = static_cast<int16_t>(r.right - 1);
            r.bottom = static_cast<int16_t>(r.bottom - 1);
        }
        // The base shows the part of the box inside the pane; the child
        // keeps the object's whole size, shifted by what is cut off.
        RECT clip = Layer().clip;
        RECT shown = r;
        if (clip.right > clip.left && clip.bottom > clip.top) {
            shown.left = std::max(r.left, clip.left);
            shown.top = std::max(r.top, clip.top);
            shown.right = std::min(r.right, clip.right);
            shown.bottom = std::min(r.bottom, clip.bottom);
        }
        int childX = r.left - shown.left, childY = r.top - shown.top;
        int width = r.right - r.left, height = r.bottom - r.top;
        if (!button) {
            --childX;
            --childY;
            width += 2;
            height += 2;
        }
        if (w.sheetArea != 0) SetParent(base, w.sheetArea);
        SetWindowPos(base, 0, shown.left, shown.top, std::max(0, shown.right - shown.left),
                     std::max(0, shown.bottom - shown.top), SWP_NOACTIVATE | SWP_NOZORDER);
        SetWindowPos(child, 0, childX, childY, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
        if (button && w.sheetArea != 0) FrameButton(w.sheetArea, ClientBox(obj));
        ShowWindow(base, SW_SHOWNOACTIVATE);
        UpdateWindow(base);
        if (button) {
            std::string label = TextEditControlText(EditObjText(obj));
            SendMessage(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(label.c_str()));
            SendMessage(child, BM_SETSTATE, 1, 0);
            UpdateWindow(child);
        } else {
            // The text starts inside the object's frame line and a third of
            // a line in from the edges, where the printed block has it.
            RECT fr{0, 0, 0, 0};
            SendMessage(child, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
            int fontHeight = 16;
            if (HDC dc = GetDC(child)) {
                TEXTMETRIC tm{};
                if (GetTextMetrics(dc, &tm)) fontHeight = tm.tmHeight;
                ReleaseDC(child, dc);
            }
            int m = (EditAttr(obj, 2) * 100 / 7 + 50) / 100 / 2 + fontHeight / 3;
            fr.left = static_cast<int16_t>(fr.left + m);
            fr.top = static_cast<int16_t>(fr.top + m);
            fr.right = static_cast<int16_t>(fr.right - m);
            SendMessage(child, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fr));
            SendMessage(child, EM_LIMITTEXT, kTextEditLimit, 0);
            std::string text = TextEditControlText(EditObjText(obj));
            SendMessage(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (s.selectAllOnEdit) {
                int end = static_cast<int>(text.size());
                SendMessage(child, EM_SETSEL, 0, MAKELPARAM(end, end));
                s.selectAllOnEdit = false;
            }
            // A press anywhere else gives the keyboard back, whether or not
            // the press reaches the layer.
            HWND previous = GetFocus();
            if (previous != child) s.prevFocus = previous;
            if (s.focusWatch != nullptr) s.focusWatch(s.prevFocus);
            SetFocus(child);
        }
        if (button && !s.pressOnly) LayerButtonRelease(obj, WaitButtonUp());
        return 0;
    }
    // Deactivation.
    if (Layer().editingText == obj) Layer().editingText = nullptr;
    EditObjStateSet(obj, static_cast<uint8_t>(EditObjState(obj) & ~kEditStateSelected));
    if (button) {
        ShowWindow(base, SW_HIDE);
        SendMessage(child, BM_SETSTATE, 0, 0);
    } else {
        SendMessage(child, EM_FMTLINES, 1, 0);
        LRESULT n = SendMessage(child, WM_GETTEXTLENGTH, 0, 0);
        size_t length = n > 0 ? static_cast<size_t>(n) : 0;
        std::vector<char> read(length + 2, 0);
        SendMessage(child, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(read.data()));
        SendMessage(child, EM_FMTLINES, 0, 0);
        std::string result = TextEditWriteBackConvert(read.data(), std::strlen(read.data()));
        const char* old = EditObjText(obj);
        bool differs = old == nullptr ? !result.empty() : result != old;
        if (differs && EditObjTextSet(obj, result.c_str()) == kErrOk) {
            EditTextObjRelayout(obj);
            EditMarkSheetChanged();
        }
        ShowWindow(base, SW_HIDE);
        if (s.prevFocus != 0 && IsWindow(s.prevFocus) && GetFocus() == child) SetFocus(s.prevFocus);
        s.prevFocus = 0;
    }
    if (w.frame != 0) SetParent(base, w.frame);
    EditRefresh(obj, 15);
    return 0;
}

void LayerEditEnd(const DrawObject* keep) {
    DrawObject* a = Layer().editingText;
    if (a != nullptr && a != keep) LayerTextObjectActivate(a, 2);
}

ErrCode ButtonRunMacro(DrawObject* button) {
    if (button == nullptr) return kErrOk;
    uint16_t length = 0;
    const char* macro = EditButtonMacro(button, &length);
    if (macro == nullptr || length == 0) return kErrOk;
    // A run owns its text: lines separated by zeros, ended by an empty one.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 2));
    if (text == nullptr) return 9605;
    std::memcpy(text, macro, length);
    text[length] = 0;
    text[length + 1] = 0;
    MacroRunText(text, 0, nullptr, nullptr);
    // The release is being handled: the macro plays once the message loop
    // runs again.
    MacroPlaySoon();
    return kErrOk;
}
