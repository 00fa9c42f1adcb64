#include "display/state/panelerr.h"

#include <cstring>

#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "display/state/updates.h"
#include "platform/user/user.h"

namespace {

constexpr ErrCode kPendingText = 1;
// The code a prepared text is reported under.
constexpr ErrCode kPreparedText = 2;

struct PanelErrors {
    ErrCode pending = 0;
    char text[256] = {};
    bool showing = false;
    bool beepOn = true;
    uint32_t beeps = 0;
};
PanelErrors g;

}  // namespace

ErrCode PanelErrorPost(ErrCode code) {
    g.pending = code;
    if (code == 0) IndicatorsResend();
    return code;
}

void PanelErrorPostText(const char* text) {
    std::strncpy(g.text, text ? text : "", sizeof g.text - 1);
    g.text[sizeof g.text - 1] = 0;
    PanelErrorPost(kPendingText);
}

ErrCode PanelErrorPending() { return g.pending; }

// The error waits in a box for the user, who takes it away with a key, and
// the prompt task then carries on where it was.
ErrCode PanelErrorShow() {
    if (g.showing || g.pending == 0) return 0;
    g.showing = true;
    ErrCode shown = g.pending;
    char text[sizeof g.text] = {};
    ErrCode code = shown;
    if (shown == kPendingText) {
        std::memcpy(text, g.text, sizeof text);
        code = kPreparedText;
    } else {
        ResTextCopy(shown, text, sizeof text);
    }
    PanelErrorPost(0);
    ErrReportText(code, text[0] != 0 ? text : nullptr, static_cast<uint16_t>(std::strlen(text)));
    TaskRequestPrompt();
    g.showing = false;
    return shown;
}

int BeepKind(int) {
    // The tones of the kinds differ on a speaker of old; the desktop has
    // one beep for them all.
    if (!g.beepOn) return 0;
    MessageBeep(0);
    ++g.beeps;
    return 1;
}

int BeepDefault() { return BeepKind(2); }
void BeepOff() { g.beepOn = false; }
void BeepOn() { g.beepOn = true; }
bool BeepEnabled() { return g.beepOn; }
uint32_t BeepCount() { return g.beeps; }

void PanelErrorsReset() { g = PanelErrors{}; }
