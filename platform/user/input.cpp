// The keyboard state: which keys (and mouse buttons) are down or toggled,
// as the messages taken so far (GetKeyState) and as the input that has
// arrived (GetAsyncKeyState) show it, the character each key gave, and the
// mapping of keys to characters of code page 1252.
#include <cstring>

#include "platform/user/internal.h"

namespace user {

KeyboardState& Kbd() {
    static KeyboardState k;
    return k;
}

void ResetKeyboardState() {
    KeyboardState& q = Kbd();
    std::memset(q.keys, 0, sizeof q.keys);
    std::memset(q.asyncKeys, 0, sizeof q.asyncKeys);
    q.altTyped = false;
    q.pendingChars.clear();
}


// Bit 7 of a key's byte means down and bit 0 toggled. The async flag picks which of the two tables
// changes, so a key is entered once for arriving input and once for messages taken.
void SetKeyDown(uint16_t vk, bool down, bool async) {
    KeyboardState& q = Kbd();
    BYTE* keys = async ? q.asyncKeys : q.keys;
    vk &= 0xFF;
    if (down) {
        // Only a change from up to down toggles, so auto-repeat of a held key does not. From 0x00
        // a press gives 0x81, the release 0x01 and the next press 0x80.
        if ((keys[vk] & 0x80) == 0) {
            keys[vk] ^= 1;  // toggled on every press
        }
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= static_cast<BYTE>(~0x80);
    }
}

bool KeyIsDown(uint16_t vk) { return (Kbd().keys[vk & 0xFF] & 0x80) != 0; }

void RememberKeyChar(uint16_t vk, uint8_t ch) {
    auto& pending = Kbd().pendingChars;
    // Keeps the queue at 64 entries at most by dropping the oldest.
    if (pending.size() >= 64) {
        pending.pop_front();  // key-downs never taken (their window went)
    }
    pending.emplace_back(static_cast<uint16_t>(vk & 0xFF), ch);
}

void KeyDownTaken(uint16_t vk) {
    KeyboardState& q = Kbd();
    vk &= 0xFF;
    // Cleared first, so a key-down with no remembered character does not show the one from an
    // earlier press.
    q.keyChar[vk] = 0;
    // The search starts at the oldest entry, which pairs repeated presses of one key with their
    // characters in the order they were queued.
    for (auto it = q.pendingChars.begin(); it != q.pendingChars.end(); ++it) {
        if (it->first == vk) {
            q.keyChar[vk] = it->second;
            q.pendingChars.erase(it);
            return;
        }
    }
}

// Reads without clearing: the answer stays the same until the next KeyDownTaken for this key.
uint8_t TakeKeyChar(uint16_t vk) { return Kbd().keyChar[vk & 0xFF]; }

uint8_t Upper1252(uint8_t c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint8_t>(c - 32);
    }
    // Accented letters lie 32 above their capitals, as 0xE5 and 0xC5 do. 0xF7 is the division sign
    // and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<uint8_t>(c - 32);
    }
    if (c == 0x9A || c == 0x9C || c == 0x9E) {
        return static_cast<uint8_t>(c - 16);
    }
    if (c == 0xFF) {
        return 0x9F;
    }
    return c;
}

uint8_t MnemonicOf(const char* text) {
    // Stops before the last character, so a lone "&" at the end is no mnemonic. In "A&&B&c" the
    // pair is skipped and the answer is 'C'.
    for (const char* p = text; p[0] != 0 && p[1] != 0; ++p) {
        if (p[0] == '&') {
            if (p[1] == '&') {
                ++p;
                continue;
            }
            return Upper1252(static_cast<uint8_t>(p[1]));
        }
    }
    return 0;
}

// Maps keys as on a US keyboard; 0 means the key gives no character. Control is tested first and
// overrides shift and caps lock, so Ctrl+C gives 3 either way.
uint8_t CharOfKey(uint16_t vk, bool shift, bool ctrl, bool caps) {
    if (ctrl) {
        if (vk >= 'A' && vk <= 'Z') {
            return static_cast<uint8_t>(vk - 'A' + 1);
        }
        switch (vk) {
            case VK_RETURN: return 0x0A;
            case VK_BACK: return 0x7F;
            case VK_ESCAPE: return 0x1B;
            case VK_OEM_4: return 0x1B;
            case VK_OEM_5: return 0x1C;
            case VK_OEM_6: return 0x1D;
            default: return 0;
        }
    }
    if (vk >= 'A' && vk <= 'Z') {
        // Shift and caps lock cancel each other: with both on, the letter is lower case.
        return static_cast<uint8_t>((shift != caps) ? vk : vk + 32);
    }
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return static_cast<uint8_t>(shift ? shifted[vk - '0'] : vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return static_cast<uint8_t>('0' + (vk - VK_NUMPAD0));
    }
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return 0x0D;
        case VK_BACK: return 0x08;
        case VK_TAB: return 0x09;
        case VK_ESCAPE: return 0x1B;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return 0;
    }
}
}  // namespace user

using namespace user;

int GetKeyState(int vk) {
    BYTE b = Kbd().keys[vk & 0xFF];
    // Sign extension makes the answer negative while the key is down: -128, or -127 when it is
    // also toggled.
    int v = (b & 0x80) != 0 ? static_cast<int>(static_cast<int16_t>(0xFF80)) : 0;
    return v | (b & 1);
}

// Reports only whether the key is down (-32768) or not (0); the toggle bit is left out.
int GetAsyncKeyState(int vk) {
    BYTE b = Kbd().asyncKeys[vk & 0xFF];
    return (b & 0x80) != 0 ? static_cast<int>(static_cast<int16_t>(0x8000)) : 0;
}

void GetKeyboardState(BYTE* state) {
    if (state != nullptr) {
        std::memcpy(state, Kbd().keys, 256);
    }
}

void SetKeyboardState(const BYTE* state) {
    if (state != nullptr) {
        std::memcpy(Kbd().keys, state, 256);
    }
}

int ToAscii(UINT vk, UINT, const BYTE* keyState, DWORD* out, UINT) {
    const BYTE* k = keyState != nullptr ? keyState : Kbd().keys;
    // Control counts only while Alt is up, because the two together act as AltGr and must not give
    // a control character. Caps lock is read from the toggle bit, not from the key being held.
    uint8_t ch = CharOfKey(static_cast<uint16_t>(vk & 0xFF), (k[VK_SHIFT] & 0x80) != 0,
                           (k[VK_CONTROL] & 0x80) != 0 && (k[VK_MENU] & 0x80) == 0, (k[VK_CAPITAL] & 1) != 0);
    if (ch == 0) {
        return 0;
    }
    if (out != nullptr) {
        *out = ch;
    }
    return 1;
}

// Letters and digits have virtual keys equal to their upper-case character, so 'a' gives 0x41.
// Other characters answer all bits set.
DWORD OemKeyScan(WORD oemChar) {
    uint8_t c = Upper1252(static_cast<uint8_t>(oemChar));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return c;
    }
    return 0xFFFFFFFFu;
}

UINT MapVirtualKey(UINT code, UINT mapType) {
    // Type 2 asks for the key's unshifted character, given in upper case; other types return the
    // code unchanged.
    if (mapType == 2) {
        uint8_t ch = CharOfKey(static_cast<uint16_t>(code & 0xFF), false, false, false);
        return Upper1252(ch);
    }
    return code;
}
