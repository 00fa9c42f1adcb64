// Help requests of the program. Every request goes to the help engine with
// the main window and the current help file; the help file of the last
// request that named one stays the current help file. While the help-off
// word is nonzero no request reaches the engine.
#pragma once

#include <cstdint>

// A help request, as its callers fill it: the help file (null: the current
// one), the engine's command and its data.
struct HelpRequest {
    const char* file = nullptr;
    uint16_t command = 0;
    uint32_t data = 0;
};

// The room of the help file name buffer, with its NUL.
constexpr int kHelpFileSize = 144;

// The engine's answer, 0 when help is off, and 0 without a call when the
// named file does not fit the help file name buffer (a cut name would name
// another file; the current one stays).
intptr_t HelpCall(const HelpRequest* request);

// The current help file: until a request names one, QZRW.HLP in the program
// directory (a DOS path).
const char* HelpFileName();
// The help-off word.
uint16_t* HelpOffWord();
// Back to the state of a new start.
void HelpReset();
