/*
 * Fills a window's view record from the configuration, releases it again, and keeps two shared
 * pieces of state: the current view and the style defaults. WindowViewInit reads the view keys
 * itself and makes the view current; WindowViewFree gives back the selection chain and the
 * regions, and clears the current pointer only if it names that view. ViewDefaultsLoad and
 * ViewDefaultsSave carry the same keys to and from a plain record without touching a view, so a
 * saved change reaches an existing view only when WindowViewInit runs on it again. The style
 * functions work on one record in memory.
 */
#include "display/views/windowview.h"

#include <cstdlib>
#include <cstring>

#include "core/app/config.h"
#include "display/select/selection.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr const char* kViewSection = "VIEW DEFAULTS";
constexpr const char* kStyleSection = "STYLE DEFAULTS";

WindowView* g_current = nullptr;
StyleDefaults g_style;
int g_fontMapMode = 0;

// Scroll-bar and tab switches of the active window, set by the window code.
void (*g_switches)(bool scrollBars, bool tabs) = nullptr;

}  // namespace

// Without a hook, WindowViewInit on an existing view passes over the scroll-bar and tab switches.
void WindowViewSwitchesHook(void (*apply)(bool scrollBars, bool tabs)) { g_switches = apply; }

void FrameKindSteps(int kind, uint16_t* across, uint16_t* down) {
    static constexpr uint16_t kSteps[5][2] = {{800, 720}, {315, 283}, {800, 720}, {80, 120}, {133, 120}};
    if (kind < 0 || kind > 4) kind = 0;
    *across = kSteps[kind][0];
    *down = kSteps[kind][1];
}

int WindowViewInit(WindowView* view, bool create) {
    if (create) {
        // Only a new view starts with an empty selection; the preferences
        // applied again keep what the user has selected.
        view->head = SelChunk{};
        view->lastUsed = view->current = nullptr;
        view->selectionFlags = 0;
        view->extending = 0;
        // The old handles are overwritten, not deleted, so create is meant for a view that holds
        // no regions yet. A failure returns before the options are read and before the view
        // becomes current.
        for (HRGN& r : view->highlight) {
            r = CreateRectRgn(0, 0, 0, 0);
            if (r == 0) return 1;
        }
        for (HRGN& r : view->work) {
            r = CreateRectRgn(0, 0, 0, 0);
            if (r == 0) return 1;
        }
        view->scrollBars = IniGetInt(kViewSection, "scroll_bars", 1) != 0;
        view->sheetTabs = IniGetInt(kViewSection, "worksheet_tabs", 1) != 0;
    } else if (g_switches) {
        g_switches(IniGetInt(kViewSection, "scroll_bars", 1) != 0, IniGetInt(kViewSection, "worksheet_tabs", 1) != 0);
    }
    view->viewBits = IniGetInt(kViewSection, "pagebreaks", 1) != 0 ? kViewPageBreaks : 0;
    if (IniGetInt(kViewSection, "grid_on", 1) != 0) view->viewBits |= kViewGrid;
    view->gridColour = static_cast<uint8_t>(IniGetInt(kViewSection, "grid_color", 95));
    view->frameStyle = static_cast<uint8_t>(IniGetInt(kViewSection, "worksheet_frame", 4));
    int frameType = IniGetInt(kViewSection, "frame_type", 0);
    if (view->frameStyle != kFrameNone) {
        // The stored type numbers the kinds in another order than FrameKindSteps: type 1 becomes
        // kind 3 with steps 80 and 120, type 3 becomes kind 1 with 315 and 283. Type 0, or one
        // outside 1 to 4, gives kind 0 and turns any nonzero frame style into kFrameStandard.
        static constexpr int kKindOfType[5] = {0, 3, 2, 1, 4};
        int kind = frameType >= 1 && frameType <= 4 ? kKindOfType[frameType] : 0;
        if (kind == 0) view->frameStyle = kFrameStandard;
        view->frameKind = static_cast<uint16_t>(kind);
        FrameKindSteps(kind, &view->rulerAcross, &view->rulerDown);
        if (kind != 0) view->frameStyle = kFrameRuler;
    } else {
        // With no frame the stored type is kept as it is, not translated to a kind.
        view->frameKind = static_cast<uint16_t>(frameType);
        view->rulerAcross = 800;
        view->rulerDown = 720;
    }
    int ratio = IniGetInt(kViewSection, "screen_ratio", 87);
    view->zoom = view->requestedZoom = static_cast<uint16_t>(ratio);
    if (create) std::memset(view->tabRecords[0], 0, kTabRecordSize);
    for (auto& tab : view->tabRecords) {
        // Bytes 4 to 11 are cleared in both records, but the first gets its word at 8 back, so
        // applying the preferences again keeps it. For a new view that word is already zero.
        uint16_t keep = static_cast<uint16_t>(tab[8] | tab[9] << 8);
        std::memset(tab + 4, 0, 8);
        if (&tab == &view->tabRecords[0]) {
            tab[8] = static_cast<uint8_t>(keep);
            tab[9] = static_cast<uint8_t>(keep >> 8);
        }
        tab[0] = 33;
        tab[1] = 0;
    }
    view->drawings = IniGetInt(kViewSection, "drawings", 1) != 0;
    g_current = view;
    return 0;
}

void WindowViewFree(WindowView* view) {
    SelChainFree(view);
    for (HRGN& r : view->highlight) {
        if (r) DeleteObject(r);
        r = 0;
    }
    for (HRGN& r : view->work) {
        if (r) DeleteObject(r);
        r = 0;
    }
    if (g_current == view) g_current = nullptr;
}

WindowView* WindowViewCurrent() { return g_current; }
void WindowViewCurrentSet(WindowView* view) { g_current = view; }

// Stops at the first key that fails, so the keys before it may already hold their new values.
ErrCode ViewDefaultsSave(const ViewDefaultsRecord& r) {
    const struct {
        const char* key;
        int value;
    } keys[] = {{"grid_on", r.gridOn},         {"worksheet_frame", r.worksheetFrame}, {"scroll_bars", r.scrollBars},
                {"worksheet_tabs", r.worksheetTabs}, {"drawings", r.drawings},   {"pagebreaks", r.pageBreaks},
                {"grid_color", r.gridColour}, {"screen_ratio", r.screenRatio},     {"frame_type", r.frameType}};
    for (const auto& k : keys)
        if (!IniPutInt(kViewSection, k.key, k.value)) return kErrContainerWrite;
    return kErrOk;
}

ViewDefaultsRecord ViewDefaultsLoad() {
    ViewDefaultsRecord r;
    // The initial value of each record field is its fallback. The cast keeps the low bits only: a
    // stored 256 comes back as 0 from byte.
    auto byte = [](const char* key, uint8_t def) { return static_cast<uint8_t>(IniGetInt(kViewSection, key, def)); };
    auto word = [](const char* key, uint16_t def) { return static_cast<uint16_t>(IniGetInt(kViewSection, key, def)); };
    r.gridOn = byte("grid_on", r.gridOn);
    r.worksheetFrame = byte("worksheet_frame", r.worksheetFrame);
    r.scrollBars = byte("scroll_bars", r.scrollBars);
    r.worksheetTabs = byte("worksheet_tabs", r.worksheetTabs);
    r.drawings = byte("drawings", r.drawings);
    r.pageBreaks = byte("pagebreaks", r.pageBreaks);
    r.gridColour = word("grid_color", r.gridColour);
    r.screenRatio = word("screen_ratio", r.screenRatio);
    r.frameType = word("frame_type", r.frameType);
    return r;
}

ErrCode StyleDefaultsLoad() {
    g_style = StyleDefaults{};
    char name[33] = {};
    IniGetString(kStyleSection, "DefaultFont", "", name, sizeof name);
    // A name of 32 characters fills the field and leaves no terminator in it; readers must bound
    // it by the field's size.
    std::memcpy(g_style.fontName, name, sizeof g_style.fontName);
    g_style.size = IniGetInt(kStyleSection, "DefaultSize", 0);
    g_style.textColour = IniGetInt(kStyleSection, "text_color", 255);
    g_style.backgroundColour = IniGetInt(kStyleSection, "background_color", 15);
    g_style.useWindowsColours = IniGetInt(kStyleSection, "use_windows_colors", 1);
    return kErrOk;
}

ErrCode StyleDefaultsSave(const uint8_t record[35]) {
    std::memset(g_style.fontName, 0, sizeof g_style.fontName);
    std::memcpy(g_style.fontName, record, 32);
    const uint8_t* d = record + 32;
    // The low four bits of an ASCII digit are its value, and a zero byte ends the number: '1',
    // '4', 0 gives 1, then 14. With no digit at all the size is 12.
    int size = 12;
    if (d[0] != 0) {
        size = d[0] & 15;
        if (d[1] != 0) {
            size = 10 * size + (d[1] & 15);
            if (d[2] != 0) size = 10 * size + (d[2] & 15);
        }
    }
    // The record in memory changes before anything is written, so it holds the new font even when
    // the write fails.
    g_style.size = size;
    g_style.fontSaved = true;
    char name[33] = {};
    std::memcpy(name, g_style.fontName, 32);
    if (!IniPutString(kStyleSection, "DefaultFont", name) || !IniPutInt(kStyleSection, "DefaultSize", size)) {
        return kErrContainerWrite;
    }
    return kErrOk;
}

const StyleDefaults& StyleDefaultsGet() { return g_style; }

int FontMapMode() { return g_fontMapMode; }
void FontMapModeSet(int mode) { g_fontMapMode = mode; }

