// The custom mode indicator: a text a macro puts where the mode indicator
// (KLAR, VERDI, MENY ...) stands, in the status bar's mode panel and the
// control panel's indicator box, until it is cleared or replaced. The text
// is kept here, below the layers that show it; setting it with its undo
// record and its title-bar message is the macro command's work.
#pragma once

#include <cstdint>

// The kind byte of the indicator: a custom text is in force, or none.
constexpr uint8_t kModeCustomKindText = 16;
constexpr uint8_t kModeCustomKindNone = 255;
// The longest text kept (bytes of the internal character set).
constexpr int kModeCustomTextMax = 256;

// Keeps a copy of text (cut at kModeCustomTextMax bytes); null forgets it.
void ModeCustomTextKeep(const char* text);
// The text in force, null when the standard indicator shows.
const char* ModeCustomText();
uint8_t ModeCustomKind();
