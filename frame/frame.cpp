// Frame controls entry points used by start-up and the scheduler.
#include "frame/frame.h"

namespace {

bool g_charDisplay = false;
bool g_keys = false;
KeyWakeRoutine g_wake = nullptr;
uint32_t g_prompts = 0;

}  // namespace

int CharDisplayStart() {
    g_charDisplay = true;
    return 0;
}

void CharDisplayStop() { g_charDisplay = false; }
bool CharDisplayRunning() { return g_charDisplay; }

ErrCode KeyTranslateStart(const void*, uint16_t, KeyWakeRoutine wake) {
    g_keys = true;
    g_wake = wake;
    return kErrOk;
}

void KeyTranslateEnd() {
    g_keys = false;
    g_wake = nullptr;
}

bool KeyTranslateRunning() { return g_keys; }

ErrCode EditLineStart() { return kErrOk; }

int EditLevelIsBase() { return 1; }

void PromptContinue() { ++g_prompts; }

uint32_t PromptContinueCount() { return g_prompts; }

ErrCode StatusBarPrepare() { return kErrOk; }

void FrameControlsReset() {
    g_charDisplay = false;
    g_keys = false;
    g_wake = nullptr;
    g_prompts = 0;
}
