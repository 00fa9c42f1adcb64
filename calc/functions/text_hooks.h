// What the text @functions need of the number parser and the number
// formats, which live in the worksheet model above the engine: app/ fills
// the table at start-up. An empty slot makes its @function answer ERR.
#pragma once

struct FnTextHooks {
    // Reads a number at the start of text (length bytes): pushes it and
    // answers the bytes read, or 0 (nothing pushed) when none fits.
    int (*textToNumber)(const char* text, int length) = nullptr;
    // Each pops the top number and writes its text into buffer (at least
    // 513 bytes); answers the length, 0 when nothing was produced.
    int (*formatFixed)(int decimals, char* buffer) = nullptr;
    int (*formatCurrency)(int decimals, char* buffer) = nullptr;
    int (*formatScientific)(int decimals, char* buffer) = nullptr;
    int (*formatGeneral)(int width, char* buffer) = nullptr;
};
extern FnTextHooks g_fnTextHooks;
