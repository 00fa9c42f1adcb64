// Key messages into key codes, and the 64-slot ring between the window
// procedures (which may run nested inside any message pumping) and the
// one reader at the top level of the interaction task.
#include "frame/keys/translate.h"

#include "core/app/mainloop.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "frame/keys/compose.h"
#include "frame/keys/hooks.h"
#include "platform/user/user.h"

namespace {

// ---- Named keys by Ctrl/Shift column --------------------------------------

constexpr KeyCode kNo = kKeyNoCode;

// One row gives a named key its code in each Ctrl/Shift column. kNo in a column means the key-down
// yields nothing there, so a WM_CHAR that follows may still supply a code.
struct KeyMapRow {
    uint16_t vk;
    KeyCode plain, ctrl, shift, ctrlShift;
};

// Searched from the top by VkToKeyCode, first match wins. The letter rows fill just the Ctrl
// column: a plain C finds kNo here and is queued from its WM_CHAR, while Ctrl+C becomes 0x1899 and
// its WM_CHAR is then suppressed through downGaveCode.
constexpr KeyMapRow kKeyMap[] = {
    {VK_CANCEL, 0x1810, 0x1810, kNo, kNo},
    {VK_BACK, 0x1815, 0x188F, 0x1815, kNo},
    {VK_TAB, 0x180C, kNo, 0x1881, kNo},
    {VK_RETURN, 0x1812, 0x1882, 0x1898, 0x1897},
    {VK_ESCAPE, 0x1811, kNo, kNo, kNo},
    {VK_PRIOR, 0x1808, 0x180E, 0x186B, 0x1879},
    {VK_NEXT, 0x1809, 0x180F, 0x186C, 0x187A},
    {VK_END, 0x1803, 0x1822, 0x186A, 0x1878},
    {VK_HOME, 0x1801, 0x1802, 0x1869, 0x1877},
    {VK_LEFT, 0x1806, 0x1891, 0x186F, 0x1893},
    {VK_UP, 0x1804, 0x1875, 0x1871, 0x187F},
    {VK_RIGHT, 0x1807, 0x1890, 0x1870, 0x1892},
    {VK_DOWN, 0x1805, 0x1876, 0x1872, 0x1880},
    {VK_INSERT, 0x1813, 0x1873, 0x186D, 0x187B},
    {VK_DELETE, 0x1814, 0x1874, 0x186E, 0x187C},
    {VK_HELP, 0x1816, kNo, kNo, kNo},
    {VK_F1, 0x1816, kNo, 0x1851, kNo},
    {VK_F2, 0x181A, kNo, 0x1852, kNo},
    {VK_F3, 0x181B, kNo, 0x1853, kNo},
    {VK_F4, 0x1817, kNo, 0x1854, kNo},
    {VK_F5, 0x1818, kNo, 0x1855, kNo},
    {VK_F6, 0x180D, kNo, 0x1856, kNo},
    {VK_F7, 0x181F, kNo, 0x1857, kNo},
    {VK_F8, 0x181E, kNo, 0x1858, kNo},
    {VK_F9, 0x1819, 0x1865, 0x1859, kNo},
    {VK_F10, 0x1884, 0x1866, 0x185A, kNo},
    {VK_F11, kNo, 0x1867, kNo, kNo},
    {VK_F12, kNo, 0x1868, kNo, kNo},
    {'C', kNo, 0x1899, kNo, kNo},
    {'V', kNo, 0x189A, kNo, kNo},
    {'X', kNo, 0x189B, kNo, kNo},
};

// ---- State ------------------------------------------------------------------

struct RingSlot {
    KeyEvent event;
    uint16_t source;   // the code as queued; 0 for a composed one
    uint16_t repeat;   // deliveries still due
};

// The waiting keys are the slots from read up to, not including, write. Equal indexes mean empty,
// so one slot must stay unused for a full ring to look different from an empty one.
struct KeyState {
    uint16_t modifiers = 0;
    uint16_t locks = 0;
    uint16_t downCount = 0;
    // A copy that readers may zero without disturbing downCount, which KeyUp needs to recognise a
    // repeating key.
    uint16_t downCountShared = 0;
    // Set when the last key-down produced a code, so that the WM_CHAR Windows makes from the same
    // press is not queued as a second key.
    bool downGaveCode = false;
    const uint16_t* charTable = nullptr;
    KeyArrivedCallback arrived = nullptr;
    RingSlot ring[kKeyRingSlots] = {};
    uint16_t read = 0;
    uint16_t write = 0;
};
KeyState g_keys;

uint16_t Next(uint16_t i) { return static_cast<uint16_t>((i + 1) % kKeyRingSlots); }
// The slot count is added before subtracting so that index 0 gives (0 + 64 - 1) % 64 = 63 and not
// a negative remainder.
uint16_t Prev(uint16_t i) { return static_cast<uint16_t>((i + kKeyRingSlots - 1) % kKeyRingSlots); }
bool RingEmpty() { return g_keys.read == g_keys.write; }
// With read at 0 and write at 63, Next(63) is 0 and the ring counts as full, slot 63 being the
// unused one.
bool RingFull() { return Next(g_keys.write) == g_keys.read; }

// Reads the keyboard; answers whether Alt has just been released.
bool RefreshModifiers() {
    BYTE state[256];
    GetKeyboardState(state);
    bool altBefore = (g_keys.modifiers & kKeyModAlt) != 0;
    // Alt-used is history and not a keyboard state, so it is carried over; the other modifier bits
    // are rebuilt from nothing each time.
    uint16_t m = g_keys.modifiers & kKeyModAltUsed;
    // The high bit of a key's state byte says it is down; the low bit, tested for the lock keys
    // below, says it is toggled on.
    if (state[VK_CONTROL] & 0x80) m |= kKeyModCtrl;
    if (state[VK_SHIFT] & 0x80) m |= kKeyModShift;
    if (state[VK_MENU] & 0x80) m |= kKeyModAlt;
    g_keys.modifiers = m;
    uint16_t l = 0;
    if (state[VK_SCROLL] & 1) l |= kKeyLockScroll;
    if (state[VK_CAPITAL] & 1) l |= kKeyLockCaps;
    if (state[VK_NUMLOCK] & 1) l |= kKeyLockNum;
    g_keys.locks = l;
    // True just on the refresh that first finds Alt up, because the stored word has already been
    // replaced for the next call.
    return altBefore && (m & kKeyModAlt) == 0;
}

bool Has(uint16_t bit) { return (g_keys.modifiers & bit) != 0; }

// Alt outranks the table: with Alt down the code is kKeyAltBase plus the key, whatever Shift says.
// Ctrl with Alt gives no code, and neither does Alt+Tab.
KeyCode VkToKeyCode(uint16_t vk) {
    if (Has(kKeyModAlt)) {
        if (Has(kKeyModCtrl)) {
            return kNo;
        }
        auto code = static_cast<KeyCode>(kKeyAltBase + (vk & 0xFF));
        return code == kKeyAltBase + VK_TAB ? kNo : code;
    }
    for (const KeyMapRow& row : kKeyMap) {
        if (row.vk == vk) {
            if (Has(kKeyModCtrl)) {
                return Has(kKeyModShift) ? row.ctrlShift : row.ctrl;
            }
            return Has(kKeyModShift) ? row.shift : row.plain;
        }
    }
    return kNo;
}

bool IsLetterOrDigitKey(uint16_t vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'); }

void PublishDownCount() { g_keys.downCountShared = g_keys.downCount; }

// Turns a key-down into a code and counts it. The modifiers must be fresh, since both the column
// and the Alt handling are taken from them.
KeyCode KeyDown(uint16_t message, uint16_t vk) {
    KeyCode code = kNo;
    if (vk == VK_MENU) {
        // A new press of Alt starts a new sequence, so the next letter or digit counts as the
        // first again.
        g_keys.modifiers &= static_cast<uint16_t>(~kKeyModAltUsed);
    } else if (message == WM_KEYDOWN) {
        code = VkToKeyCode(vk);
    } else if (!Has(kKeyModCtrl)) {
        if (IsLetterOrDigitKey(vk)) {
            // The first letter or digit after Alt goes down gets kKeyAltFirstBase, later ones
            // kKeyAltBase. Alt held for F and then S gives kKeyAltFirstBase + 'F', then
            // kKeyAltBase + 'S'.
            code = static_cast<KeyCode>((Has(kKeyModAltUsed) ? kKeyAltBase : kKeyAltFirstBase) + vk);
        } else {
            code = VkToKeyCode(vk);
        }
        g_keys.modifiers |= kKeyModAltUsed;
    }
    g_keys.downGaveCode = code != kNo;
    ++g_keys.downCount;
    PublishDownCount();
    return code;
}

void KeyUp(uint16_t message) {
    if (message == WM_SYSKEYUP) {
        g_keys.modifiers |= kKeyModAltUsed;
    }
    // A repeating key's repeats not yet read go with its release; a key
    // pressed once keeps its entry.
    if (!RingEmpty() && g_keys.downCount > 1) {
        // Stepping write back removes the whole newest slot. A held arrow that merged five
        // key-downs, two of them read, has 3 left and loses them all; with just 1 left it would
        // stay.
        uint16_t newest = Prev(g_keys.write);
        if (g_keys.ring[newest].repeat > 1) {
            g_keys.write = newest;
        }
    }
    if (g_keys.downCount > 1 && KeyHooksGet().repeatEnded != nullptr) {
        KeyHooksGet().repeatEnded();
    }
    // Cleared after the tests above, which need the count of the press now ending.
    g_keys.downCount = 0;
    PublishDownCount();
}

void Beep() {
    if (KeyHooksGet().beep != nullptr) {
        KeyHooksGet().beep();
    } else {
        MessageBeep(0);
    }
}

// Filled in place on each call of KeyCountryCharTable, so a pointer already given to KeyboardInit
// sees the new contents as well.
uint16_t g_countryTable[256];

}  // namespace

uint16_t KeyboardInit(const uint16_t* charTable, uint16_t, KeyArrivedCallback arrived) {
    g_keys.arrived = arrived;
    g_keys.charTable = charTable;
    // Must precede the refresh, which would otherwise carry an old Alt-used bit into the new
    // start.
    g_keys.modifiers = 0;
    g_keys.locks = 0;
    RefreshModifiers();
    g_keys.read = 0;
    g_keys.write = 0;
    return 0;
}

const uint16_t* KeyCountryCharTable() {
    if (!CtyLoaded()) {
        return nullptr;
    }
    for (uint32_t c = 0; c < 256; ++c) {
        g_countryTable[c] = static_cast<uint16_t>(TmbcsCodeFromSet(c, kTmbcsSetWindows));
    }
    return g_countryTable;
}

uint16_t KeyMsgTranslate(uint16_t message, uint16_t wParam, uint32_t lParam, uint16_t notify) {
    // Runs before the switch because the key-down mapping and the WM_CHAR case both read the
    // modifier word it stores.
    bool altReleased = RefreshModifiers();
    KeyCode code = kNo;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        code = KeyDown(static_cast<uint16_t>(message), wParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (altReleased) {
            // Releasing Alt ends the sequence. KeyUp is bypassed here, since it would set Alt-used
            // again on a WM_SYSKEYUP.
            g_keys.modifiers &= static_cast<uint16_t>(~(kKeyModAlt | kKeyModAltUsed));
        } else {
            KeyUp(static_cast<uint16_t>(message));
        }
        g_keys.downGaveCode = false;
        return 0;
    case WM_CHAR:
        if (!g_keys.downGaveCode) {
            // With Ctrl down, Windows delivers letters as control characters 1 to 26: Ctrl+A
            // arrives as 1 and is queued as kKeyCtrlBase + 1. Other values pass unchanged.
            code = Has(kKeyModCtrl) && wParam >= 1 && wParam <= 26 ? static_cast<KeyCode>(kKeyCtrlBase + wParam)
                                                                   : wParam;
        }
        g_keys.downGaveCode = false;
        break;
    default:
        return 0;
    }
    if (code == kNo) {
        return 0;
    }
    return KeyQueuePut(code, static_cast<uint16_t>(lParam & 0xFFFF), notify);
}

// Nothing is queued here; the text goes straight to the caller. Modifier state, key-down count and
// compose state are still shared with KeyMsgTranslate, so a sequence advances whichever of the two
// gets the key.
uint16_t KeyMsgToText(uint16_t message, uint16_t wParam, uint32_t, char* buffer, uint16_t size) {
    RefreshModifiers();
    KeyCode code = kNo;
    if (message == WM_CHAR) {
        code = wParam;
    } else if (message == WM_SYSKEYDOWN) {
        if (wParam == VK_MENU) {
            g_keys.modifiers &= static_cast<uint16_t>(~kKeyModAltUsed);
        } else {
            code = Has(kKeyModAlt) ? VkToKeyCode(wParam) : wParam;
            g_keys.modifiers |= kKeyModAltUsed;
        }
        ++g_keys.downCount;
        PublishDownCount();
    } else if (message == WM_SYSKEYUP) {
        g_keys.modifiers |= kKeyModAltUsed;
        g_keys.downCount = 0;
        PublishDownCount();
    }
    // Tested before ComposeStep, so a call without room for any text does not advance a compose
    // sequence.
    if (code == kNo || buffer == nullptr || size == 0) {
        return 0;
    }
    KeyEvent r = ComposeStep(code);
    // The character came back unchanged and is already in the Windows set, so it is stored without
    // conversion; it needs two bytes with its terminator.
    if ((r & 0xFFFF) == wParam) {
        if (size < 2) {
            buffer[0] = 0;
            return 0;
        }
        buffer[0] = static_cast<char>(wParam & 0xFF);
        buffer[1] = 0;
        return 1;
    }
    if (r == 0) {
        return 0;
    }
    if (r == kKeyRefused) {
        Beep();
        return 0;
    }
    char bytes[4] = {};
    int n = 0;
    // Unpacks the composed code from the highest of its three bytes, skipping zeros: 0x018A
    // becomes the bytes 01 and 8A. The fourth array byte stays zero as terminator.
    for (int shift = 16; shift >= 0; shift -= 8) {
        if (auto b = static_cast<char>((r >> shift) & 0xFF)) {
            bytes[n++] = b;
        }
    }
    int converted = TmbcsToHost(bytes, buffer, size);
    if (converted == 0) {
        buffer[0] = 0;
    }
    return static_cast<uint16_t>(converted);
}

// Each accepted code passes the compose step first, then joins the newest slot or takes a new one.
// A swallowed key returns 0 like a refused one.
uint16_t KeyQueuePut(uint16_t code, uint16_t repeat, uint16_t notify) {
    if (repeat == 0) {
        return 0;
    }
    KeyEvent r = ComposeStep(code);
    KeyEvent event;
    uint16_t source;
    if (r == code) {
        // Just single-byte characters go through the table; named and Alt codes lie above 0xFF and
        // would index past its 256 entries.
        event = code <= 0xFF && g_keys.charTable != nullptr ? g_keys.charTable[code] : code;
        source = code;
    } else if (r == 0) {
        return 0;
    } else {
        event = r;
        source = 0;
    }
    // An equal event raises the newest slot's count, so a held key works even with a full ring. It
    // returns without the callback, which ran, if asked for, when the slot was first written.
    if (!RingEmpty()) {
        RingSlot& newest = g_keys.ring[Prev(g_keys.write)];
        if (newest.event == event) {
            ++newest.repeat;
            return 1;
        }
    }
    if (event == kKeyBreak) {
        // The Break never needs a free slot: everything before it is dropped.
        g_keys.read = 0;
        g_keys.write = 0;
    } else if (RingFull()) {
        return 0;
    }
    g_keys.ring[g_keys.write] = {event, source, 1};
    g_keys.write = Next(g_keys.write);
    // Called last, so that a callback which reads the ring finds the new key complete.
    if (notify != 0 && g_keys.arrived != nullptr) {
        g_keys.arrived();
    }
    return 1;
}

KeyEvent KeyQueuePeek() { return RingEmpty() ? 0 : g_keys.ring[g_keys.read].event; }

// A flag and not a count: one key in slot 0 gives 0 - 1, which is 0xFFFF in 16 bits.
uint16_t KeyPendingTest() { return static_cast<uint16_t>(g_keys.read - g_keys.write); }

uint16_t KeyBreakTest() {
    // Yielding before the test lets a Break queued during the yield be seen by this same call.
    AppYield(1, 0);
    // The Break always sits in slot 0 and is read first; once it has been
    // taken, the operation that polls next is not stopped by it again.
    return !RingEmpty() && g_keys.read == 0 && g_keys.ring[0].event == kKeyBreak ? 1 : 0;
}

KeyEvent KeyQueueRead(KeySourceRecord* record) {
    if (record != nullptr) {
        record->entryModeBits = static_cast<uint16_t>(g_keys.locks * 16);
        record->indicatorRequest = 0;
        record->hookB = 0;
    }
    if (RingEmpty()) {
        g_keys.ring[0].event = 0;
        g_keys.ring[0].source = 0;
        return 0;
    }
    RingSlot& slot = g_keys.ring[g_keys.read];
    if (record != nullptr) {
        record->hookB = slot.source;
    }
    KeyEvent event = slot.event;
    // One call takes one delivery; the slot is released when its count reaches 0, so a slot with
    // repeat 3 answers three reads.
    if (--slot.repeat == 0) {
        g_keys.read = Next(g_keys.read);
    }
    return event;
}

const uint16_t* KeyIndicatorRecord() {
    static const uint16_t kRecord[8] = {0, 0, 0, 0, 18, 19, 20, 21};
    return kRecord;
}

// Lasts until the next key message, whose refresh rebuilds both words from the keyboard; just the
// Alt-used bit stays lost.
void KeyResetModifiers() {
    g_keys.modifiers = 0;
    g_keys.locks = 0;
}

// The modifier bits fill the low four bits, so the shifted lock bits cannot overlap them: Num Lock
// with Ctrl is 4 * 16 + 1 = 65.
uint16_t KeyShiftState() { return static_cast<uint16_t>(g_keys.locks * 16 + g_keys.modifiers); }

uint16_t KeySpareEntry(uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }

const KeyboardDriverRecord* KeyboardDriver() {
    static const KeyboardDriverRecord kDriver = {
        8, KeyboardInit, KeyPendingTest, KeyBreakTest, KeyQueueRead, KeyIndicatorRecord, KeyResetModifiers,
        KeyShiftState, KeySpareEntry,
    };
    return &kDriver;
}

uint16_t KeyModifierWord() { return g_keys.modifiers; }
uint16_t KeyLockWord() { return g_keys.locks; }
uint16_t KeyDownCountShared() { return g_keys.downCountShared; }
// The private count runs on: after three key-downs and this reset, the next repeat publishes 4,
// not 1.
void KeyDownCountSharedReset() { g_keys.downCountShared = 0; }

// The compose state lives outside g_keys and has to be reset separately.
void KeyTranslateReset() {
    g_keys = KeyState{};
    ComposeReset();
}
