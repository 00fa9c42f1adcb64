/*
 * Keeps one program-wide copy of a custom indicator text with a flag beside it, so that an empty
 * custom text still counts as set, and answers the text and kind queries from both.
 */
#include "frame/modes/modetext.h"

#include <string>

namespace {

struct CustomIndicator {
    std::string text;
    bool set = false;
};
CustomIndicator g_custom;

}  // namespace

void ModeCustomTextKeep(const char* text) {
    if (text == nullptr) {
        g_custom = CustomIndicator{};
        return;
    }
    g_custom.text.assign(text);
    if (g_custom.text.size() > static_cast<size_t>(kModeCustomTextMax)) g_custom.text.resize(kModeCustomTextMax);
    g_custom.set = true;
}

const char* ModeCustomText() { return g_custom.set ? g_custom.text.c_str() : nullptr; }

uint8_t ModeCustomKind() { return g_custom.set ? kModeCustomKindText : kModeCustomKindNone; }
