// The credits show: a borderless popup over a window's client area that
// plays a small animation of scripted threads (sprites that move and
// animate, panes of text that scroll or page) until every script has ended
// or the user presses a key or clicks. Everything shown is read from custom
// resources of a module: the start list (type "TLIST", id 1: thread ids,
// 0-terminated), the scripts ("THREAD"), the sprite pictures ("SPM": a
// vertical strip of equal frames) and the texts ("KORBIX": lines, possibly
// scrambled with a one-byte key). Each thread runs one script instruction
// stream on the show's 100 ms timer; the popup keeps one state record
// behind its window data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

// Runs the whole show modally over the window's client area and returns
// when it has ended. Nothing happens before Windows 3.10, or when the
// module has no start list or a listed script cannot be loaded.
void CreditsShow(HINSTANCE module, HWND window);

// The parts of the show, for a caller that drives the ticks itself (the
// show's own loop, tests). CreditsOpen answers the popup (0 when it could
// not be made); CreditsTick runs one tick of every thread and answers true
// once the show is over; CreditsClose destroys the popup and what it holds.
// A source other than a module reads the resources through `find`.
struct CreditsSource {
    HINSTANCE module = 0;
    // The bytes of resource (type, id), or null; for tests.
    const uint8_t* (*find)(const char* type, uint16_t id, uint32_t* size) = nullptr;
};
// The whole show from a source, as CreditsShow plays it.
void CreditsPlay(const CreditsSource& source, HWND window);
HWND CreditsOpen(const CreditsSource& source, HWND window);
bool CreditsTick(HWND popup);
void CreditsClose(HWND popup);

// What a test reads of a running show.
struct CreditsThreadView {
    uint16_t id = 0;
    int x = 0;
    int y = 0;
    uint8_t flags = 0;
    int frame = 0;
    HWND pane = 0;
};
constexpr uint8_t kCreditsError = 0x01;
constexpr uint8_t kCreditsHidden = 0x08;
constexpr uint8_t kCreditsFinished = 0x10;
std::vector<CreditsThreadView> CreditsThreads(HWND popup);
// Threads started and finished so far.
int CreditsStarted(HWND popup);
int CreditsFinished(HWND popup);

// The scrambling key of the text resources, and the routine that turns a
// scrambled text back in place: every byte from the marker up to and
// including the first two consecutive key bytes is XORed with the key
// (those two become the empty line that ends the text).
constexpr uint8_t kCreditsTextKey = 0xA7;
void CreditsTextUnscramble(uint8_t* text, size_t size);
