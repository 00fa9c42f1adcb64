// Frame controls entry points used by start-up and the scheduler.
#include "frame/frame.h"

#include "frame/modes/engine.h"

#include <cstdio>

#include "frame/keys/translate.h"
#include "frame/panel/panel.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

bool g_charDisplay = false;
bool g_keys = false;
KeyWakeRoutine g_wake = nullptr;
uint32_t g_prompts = 0;
bool g_panelShown = true;
char g_panelTexts[kControlPanelTexts][kControlPanelTextMax] = {};
UINT g_atItemHeight = 0;

}  // namespace

int CharDisplayStart() {
    g_charDisplay = true;
    return 0;
}

void CharDisplayStop() { g_charDisplay = false; }
bool CharDisplayRunning() { return g_charDisplay; }

// The keyboard's character table is built from the attached country
// driver, so the caller's keyboard data is not needed.
ErrCode KeyTranslateStart(const void*, uint16_t, KeyWakeRoutine wake) {
    g_keys = true;
    g_wake = wake;
    KeyboardInit(KeyCountryCharTable(), 0, wake);
    return kErrOk;
}

void KeyTranslateEnd() {
    g_keys = false;
    g_wake = nullptr;
}

bool KeyTranslateRunning() { return g_keys; }

ErrCode EditLineStart() { return ModeEngineReset(); }

// Before the interaction's first run it is at rest too.
int EditLevelIsBase() { return ModeCurrent() == 0 || ModeAtReady() ? 1 : 0; }

void PromptContinue() { ++g_prompts; }

uint32_t PromptContinueCount() { return g_prompts; }

ErrCode StatusBarPrepare() { return kErrOk; }

void AtFunctionListMeasure(MEASUREITEMSTRUCT* item) {
    if (item == nullptr) {
        return;
    }
    if (g_atItemHeight == 0) {
        HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        TEXTMETRIC tm{};
        if (dc != 0) {
            HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
            GetTextMetrics(dc, &tm);
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        int h = tm.tmHeight + tm.tmExternalLeading;
        g_atItemHeight = static_cast<UINT>(h > 0 ? h : 16);
    }
    item->itemHeight = g_atItemHeight;
}

// Hiding the panel floats it out of the frame, which gives its room back
// to the sheets; the change is one undo step and is kept for the next run.
// Without a panel window (no frame yet) only the flag is kept.
int ControlPanelShow(int how) {
    if (ControlPanelWindow() != 0) return ControlPanelSetVisible(how != 0, true) ? 1 : 0;
    int previous = g_panelShown ? 1 : 0;
    g_panelShown = how != 0;
    return previous;
}

int ControlPanelShown() {
    if (ControlPanelWindow() != 0) return (ControlPanelState() & kPanelUndocked) == 0 ? 1 : 0;
    return g_panelShown ? 1 : 0;
}

int ControlPanelText(int n, const char* text) {
    if (n < 0 || n >= kControlPanelTexts) {
        return 0;
    }
    std::snprintf(g_panelTexts[n], sizeof g_panelTexts[n], "%s", text != nullptr ? text : "");
    return 1;
}

const char* ControlPanelTextGet(int n) { return n >= 0 && n < kControlPanelTexts ? g_panelTexts[n] : ""; }

void FrameControlsReset() {
    g_panelShown = true;
    for (auto& t : g_panelTexts) {
        t[0] = '\0';
    }
    g_atItemHeight = 0;
    g_charDisplay = false;
    g_keys = false;
    g_wake = nullptr;
    g_prompts = 0;
}
