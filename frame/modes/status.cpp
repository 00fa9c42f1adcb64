// The status message slots and the prompt line.
#include "frame/modes/status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/restext.h"
#include "frame/modes/engine.h"
#include "frame/panel/lines.h"
#include "frame/panel/panel.h"

namespace {

// The line a message carries with it: a message id or a list of texts.
struct CarriedLine {
    uint8_t kind = 0;   // 0 none, 1 id, 2 texts
    uint16_t id = 0;
    std::vector<std::string> texts;
};

// A code slot keeps no text pointer, so only a text slot can hold something to free.
struct Slot {
    uint8_t kind = 0;   // 0 free, 1 code, 2 text
    ErrCode code = 0;
    const char* text = nullptr;
    // True when text came from malloc and this slot must free it.
    bool owned = false;
    CarriedLine line;
};

struct StatusState {
    Slot slots[kStatusSlots];
    uint8_t promptKind = 0;   // 0 none, 1 id, 2 text
    uint16_t promptId = 0;
    const char* promptText = nullptr;
    // Same rule as a slot's owned flag: promptText is released by PromptLineFree when this is set.
    bool promptOwned = false;
    uint16_t savedIndicator = 0;
    bool indicatorSaved = false;
    // The line the next message carries.
    CarriedLine pendingLine;
};
StatusState g_st;

// The free has to come before the assignment, which wipes the pointer. The carried line goes too,
// so a reused slot starts without the last message's line.
void SlotClear(Slot& s) {
    if (s.owned) std::free(const_cast<char*>(s.text));
    s = Slot{};
}

// Leaves promptKind and promptId as they were; PromptLineSet writes the kind right after, and
// StatusReset replaces the whole state.
void PromptLineFree() {
    if (g_st.promptOwned) std::free(const_cast<char*>(g_st.promptText));
    g_st.promptText = nullptr;
    g_st.promptOwned = false;
}

// The indicator is saved on the first error only. A second error before StatusMessageRestore would
// otherwise save kModeIndError as the one to go back to.
void ErrorIndicatorOn() {
    if (!g_st.indicatorSaved) {
        g_st.savedIndicator = ModeIndicatorGet();
        g_st.indicatorSaved = true;
    }
    ModeIndicatorSet(kModeIndError);
}

}  // namespace

// A nonzero code wins over a text, and an owned text passed along with it is freed at once. Code 0
// with a null text just empties the slot and leaves the pending line for a later message. The slot
// is cleared first, so text must not be the pointer that slot already owns.
void StatusMessageSet(int n, ErrCode code, bool owned, const char* text) {
    if (n < 0 || n >= kStatusSlots) return;
    Slot& s = g_st.slots[n];
    SlotClear(s);
    if (code != 0) {
        s.kind = 1;
        s.code = code;
        if (owned) std::free(const_cast<char*>(text));
    } else if (text != nullptr) {
        s.kind = 2;
        s.text = text;
        s.owned = owned;
    }
    // A pending line goes with this message only.
    if (s.kind != 0 && g_st.pendingLine.kind != 0) {
        s.line = std::move(g_st.pendingLine);
        // Moving empties the texts but leaves kind as it was, so this reset is what keeps the
        // following message from carrying the line too.
        g_st.pendingLine = CarriedLine{};
    }
    StatusMessageRefresh();
}

void StatusMessageShowCode(ErrCode code) {
    ErrorIndicatorOn();
    StatusMessageSet(0, code, false, nullptr);
}

void StatusMessageBusy(const char* text, bool owned) {
    ErrorIndicatorOn();
    StatusMessageSet(0, 0, owned, text);
}

// Slot 0 is cleared even when no indicator was saved, as after a StatusErrorShow into slot 0.
void StatusMessageRestore() {
    if (g_st.indicatorSaved) {
        g_st.indicatorSaved = false;
        ModeIndicatorSet(g_st.savedIndicator);
    }
    StatusMessageClear(0);
}

void StatusMessageClear(int n) {
    if (n < 0 || n >= kStatusSlots || g_st.slots[n].kind == 0) return;
    SlotClear(g_st.slots[n]);
    StatusMessageRefresh();
}

void StatusMessageRefresh() { StatusChanged(); }

void StatusErrorShow(ErrCode code, int n) { StatusMessageSet(n, code, false, nullptr); }

void StatusTextShow(int n, const char* text, bool owned) { StatusMessageSet(n, 0, owned, text); }

void StatusPanelLineSet(uint16_t id) {
    g_st.pendingLine = CarriedLine{};
    if (id != kStatusPanelLineNone && id != 0) {
        g_st.pendingLine.kind = 1;
        g_st.pendingLine.id = id;
    }
}

// Both the texts and the array are released with free, so an owned list must be built with malloc.
// A list that starts with null leaves kind at 0, the same as no line.
void StatusPanelLineList(const char* const* texts, bool owned) {
    g_st.pendingLine = CarriedLine{};
    if (texts == nullptr) return;
    for (const char* const* t = texts; *t != nullptr; ++t) {
        g_st.pendingLine.texts.emplace_back(*t);
        if (owned) std::free(const_cast<char*>(*t));
    }
    if (owned) std::free(const_cast<char**>(texts));
    if (!g_st.pendingLine.texts.empty()) g_st.pendingLine.kind = 2;
}

// The first used slot decides: if it carries no line the answer is false, even when a later slot
// has one.
bool StatusPanelLineText(char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    for (const Slot& s : g_st.slots) {
        if (s.kind == 0) continue;
        if (s.line.kind == 1) {
            const char* t = ResTextById(static_cast<ResTextId>(s.line.id));
            std::snprintf(out, size, "%s", t != nullptr ? t : "");
        } else if (s.line.kind == 2) {
            std::string joined;
            for (const std::string& t : s.line.texts) {
                if (!joined.empty()) joined += "  ";
                joined += t;
            }
            std::snprintf(out, size, "%s", joined.c_str());
        }
        return out[0] != '\0';
    }
    return false;
}

// The id flag is tested first, so it wins when both are given.
void PromptLineSet(uint16_t id, const char* text, uint16_t flags) {
    if (flags & kPromptLineId) {
        PromptLineFree();
        g_st.promptKind = id != 0 ? 1 : 0;
        g_st.promptId = id;
    } else if (flags & kPromptLineText) {
        PromptLineFree();
        g_st.promptKind = text != nullptr ? 2 : 0;
        g_st.promptText = text;
        g_st.promptOwned = (flags & kPromptLineOwned) != 0;
    } else {
        return;
    }
    StatusChanged();
}

// Looks in a fixed order: the first used slot, then a pushed panel line, then the prompt line.
bool StatusLineText(char* out, size_t size, bool* isMessage) {
    if (size == 0) return false;
    out[0] = '\0';
    *isMessage = false;
    for (const Slot& s : g_st.slots) {
        if (s.kind == 0) continue;
        *isMessage = true;
        const char* t = s.kind == 1 ? ResTextById(static_cast<ResTextId>(s.code)) : s.text;
        // A code without a resource text is shown as its number, so 9331 appears as "9331".
        if (s.kind == 1 && (t == nullptr || *t == '\0')) {
            std::snprintf(out, size, "%u", static_cast<unsigned>(s.code));
        } else {
            std::snprintf(out, size, "%s", t != nullptr ? t : "");
        }
        return true;
    }
    // A line pushed over the prompt line shows until it is popped: its
    // prompt, and its text unless the edit line shows that.
    if (const PanelLineRecord* top = PanelLineTop()) {
        bool editText = (top->flags & kLineEditable) != 0;
        int n = std::snprintf(out, size, "%s", PanelLinePromptText(*top));
        // snprintf answers the length it wanted, so n >= size means the prompt was cut and nothing
        // fits behind it. The test also keeps size - n from wrapping around.
        if (!editText && top->text != nullptr && n >= 0 && static_cast<size_t>(n) < size) {
            std::snprintf(out + n, size - static_cast<size_t>(n), "%.*s", static_cast<int>(top->length), top->text);
        }
        return true;
    }
    if (g_st.promptKind == 1) {
        std::snprintf(out, size, "%s", ResTextById(static_cast<ResTextId>(g_st.promptId)));
        return out[0] != '\0';
    }
    if (g_st.promptKind == 2 && g_st.promptText != nullptr) {
        std::snprintf(out, size, "%s", g_st.promptText);
        return true;
    }
    return false;
}

// A text in an earlier slot hides a code in a later one: slot 0 with a text and slot 1 with a code
// answers 0.
ErrCode StatusShownCode() {
    for (const Slot& s : g_st.slots) {
        if (s.kind == 1) return s.code;
        if (s.kind == 2) return 0;
    }
    return 0;
}

void StatusChanged() { PanelStatusChanged(); }

void StatusReset() {
    // Owned texts must be freed here, before the fresh state overwrites their pointers.
    for (Slot& s : g_st.slots) SlotClear(s);
    PromptLineFree();
    g_st = StatusState{};
}
