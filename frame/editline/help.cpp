/*
 * Works out a help topic from a function name or from the text at the edit line's cursor, records
 * it, and answers a request with the same help-unavailable error box.
 */
#include "frame/editline/help.h"

#include <string>

#include "core/app/errors.h"
#include "core/errcode.h"
#include "core/text/scanner.h"
#include "frame/editline/editline.h"

namespace {

uint16_t g_lastTopic = 0;
bool g_showing = false;

}  // namespace

uint16_t HelpTopicOfFunction(const char* name) {
    std::string token = std::string("@") + name;
    uint16_t t = HelpIdForToken(token.c_str(), static_cast<int>(token.size()), 0);
    return t != 0 && t != kHelpUnknownFunction ? t : kHelpTopicFunctionList;
}

void HelpOpen(uint16_t topic) {
    // Stored before the guard, so HelpLastTopic reports even a request that arrives while the box
    // is up.
    g_lastTopic = topic;
    // A second request while the box is up would stack boxes.
    if (g_showing) return;
    g_showing = true;
    ErrSetCurrent(kErrHelpUnavailable, nullptr);
    ErrShowBox();
    g_showing = false;
}

void HelpForMode() {
    uint16_t topic = 0;
    if (EditLineActive()) {
        const EditRecord& r = EditLineRecord();
        topic = HelpIdForToken(r.text, r.cursor, 0);
    }
    HelpOpen(topic);
}

uint16_t HelpLastTopic() { return g_lastTopic; }
