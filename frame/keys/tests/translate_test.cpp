// Key messages into key codes: the named keys by modifier, Alt and Ctrl
// codes, typed characters, repeats, composing and the country's characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/tests/text_driver.h"
#include "core/text/tmbcs.h"
#include "frame/keys/tests/key_fixture.h"

namespace {

using namespace keytest;
using Events = std::vector<KeyEvent>;

class KeyTranslate : public KeyTest {
protected:
    // Alt+F1 pressed and let go; its release clears the key-down's claim on
    // the next character.
    static void AltF1() {
        // Alt goes down first and up last, as on a real keyboard. The last release is sent without
        // modifiers because Alt is no longer held by then.
        Down(VK_MENU, kAlt);
        Down(VK_F1, kAlt);
        Up(VK_F1, kAlt);
        Up(VK_MENU, 0);
    }
};

struct VkCase {
    const char* name;
    uint16_t mods;
    uint16_t vk;
    // An empty list means that the key-down queues nothing.
    Events expected;
};

TEST_F(KeyTranslate, NamedKeysTakeTheCodeOfTheirModifierColumn) {
    // The Alt codes are a base plus the virtual key: F is 0x46 and gives 0x1B46, while F4 is 0x73
    // and gives 0x1C73. Alt+Enter takes the second base even as the first combination, since 0x0D
    // is neither letter nor digit.
    const VkCase cases[] = {
        {"Enter", 0, VK_RETURN, {0x1812}},
        {"Ctrl+Enter", kCtrl, VK_RETURN, {0x1882}},
        {"Shift+Enter", kShift, VK_RETURN, {0x1898}},
        {"Ctrl+Shift+Enter", kCtrl | kShift, VK_RETURN, {0x1897}},
        {"Escape", 0, VK_ESCAPE, {0x1811}},
        {"Shift+Backspace", kShift, VK_BACK, {0x1815}},
        {"Ctrl+Backspace", kCtrl, VK_BACK, {0x188F}},
        {"Ctrl+Tab", kCtrl, VK_TAB, {}},
        {"Shift+Tab", kShift, VK_TAB, {0x1881}},
        {"Home", 0, VK_HOME, {0x1801}},
        {"Ctrl+Home", kCtrl, VK_HOME, {0x1802}},
        {"Ctrl+Shift+Down", kCtrl | kShift, VK_DOWN, {0x1880}},
        {"Ctrl+Right", kCtrl, VK_RIGHT, {0x1890}},
        {"Shift+PgDn", kShift, VK_NEXT, {0x186C}},
        {"Ctrl+Delete", kCtrl, VK_DELETE, {0x1874}},
        {"Break", 0, VK_CANCEL, {0x1810}},
        {"Ctrl+Break", kCtrl, VK_CANCEL, {0x1810}},
        {"F1", 0, VK_F1, {0x1816}},
        {"F2", 0, VK_F2, {0x181A}},
        {"F3", 0, VK_F3, {0x181B}},
        {"F4", 0, VK_F4, {0x1817}},
        {"F5", 0, VK_F5, {0x1818}},
        {"F6", 0, VK_F6, {0x180D}},
        {"F7", 0, VK_F7, {0x181F}},
        {"F8", 0, VK_F8, {0x181E}},
        {"F9", 0, VK_F9, {0x1819}},
        {"F10 comes as a system key", 0, VK_F10, {0x1884}},
        {"F11", 0, VK_F11, {}},
        {"Shift+F1", kShift, VK_F1, {0x1851}},
        {"Shift+F10", kShift, VK_F10, {0x185A}},
        {"Ctrl+F9", kCtrl, VK_F9, {0x1865}},
        {"Ctrl+F12", kCtrl, VK_F12, {0x1868}},
        {"Ctrl+Shift+F9", kCtrl | kShift, VK_F9, {}},
        {"Ctrl+C", kCtrl, 'C', {0x1899}},
        {"Ctrl+V", kCtrl, 'V', {0x189A}},
        {"Ctrl+X", kCtrl, 'X', {0x189B}},
        {"Alt+F4", kAlt, VK_F4, {0x1C73}},
        {"Alt+Tab", kAlt, VK_TAB, {}},
        {"Alt+Enter", kAlt, VK_RETURN, {0x1C0D}},
        {"Alt+F", kAlt, 'F', {0x1B46}},
        {"Alt+7", kAlt, '7', {0x1B37}},
        {"Ctrl+Alt+F", kAlt | kCtrl, 'F', {}},
        {"Ctrl+Alt+F2", kAlt | kCtrl, VK_F2, {}},
    };
    for (const VkCase& c : cases) {
        // Clears the ring and the state of the Alt combination, so each row counts as the first
        // since Alt went down.
        SetUp();
        // Only the key-down is sent, without its character, so the code found in the ring is the
        // one the key-down gave by itself.
        Down(c.vk, c.mods);
        EXPECT_EQ(Drain(), c.expected) << c.name;
    }
}

TEST_F(KeyTranslate, CharacterMessagesGiveCodesOnlyWhenTheKeyDownGaveNone) {
    struct Case {
        const char* name;
        uint16_t vk, ch, mods;
        Events expected;
    } cases[] = {
        {"Enter and its character 13", VK_RETURN, 13, 0, {0x1812}},
        {"Ctrl+M", 'M', 13, kCtrl, {0x1834}},
        {"Ctrl+A", 'A', 1, kCtrl, {0x1828}},
        {"Ctrl+Z", 'Z', 26, kCtrl, {0x1841}},
        {"Ctrl+C copies, its character 3 is ignored", 'C', 3, kCtrl, {0x1899}},
        {"a", 'A', 'a', 0, {'a'}},
        {"Shift+a", 'A', 'A', kShift, {'A'}},
        {"Shift+Escape gives the character", VK_ESCAPE, 27, kShift, {27}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Character 13 shows the rule: after Return it is dropped, because the key-down already
        // gave 0x1812, but after Ctrl+M, whose key-down gave nothing, it becomes 0x1827 + 13 =
        // 0x1834. Shift+Escape's 27 lies past Ctrl+Z and stays a plain character.
        Type(c.vk, c.ch, c.mods);
        EXPECT_EQ(Drain(), c.expected) << c.name;
    }
}

TEST_F(KeyTranslate, AfterTheFirstAltCombinationFurtherKeysTakeTheSecondAltRange) {
    Down(VK_MENU, kAlt);
    Down('F', kAlt);
    Up('F', kAlt);
    // X is 0x58. Alt has not been let go since F, so the code is 0x1C00 + 0x58 = 0x1C58 and not
    // 0x1B58.
    Down('X', kAlt);
    Up('X', kAlt);
    Up(VK_MENU, 0);
    // Alt pressed anew starts over.
    Down(VK_MENU, kAlt);
    Down('F', kAlt);
    EXPECT_EQ(Drain(), (Events{0x1B46, 0x1C58, 0x1B46}));
}

TEST_F(KeyTranslate, MessagesOtherThanKeysAndCharactersQueueNothing) {
    // The modifiers are read from the keyboard state when a message is translated, so they are set
    // before the messages and checked after them.
    Hold(kAlt);
    EXPECT_EQ(KeyMsgTranslate(WM_SYSCHAR, 'f', kOnce, 1), 0);
    EXPECT_EQ(KeyMsgTranslate(WM_DEADCHAR, '^', kOnce, 1), 0);
    EXPECT_EQ(KeyMsgTranslate(WM_SYSDEADCHAR, '^', kOnce, 1), 0);
    EXPECT_TRUE(Drain().empty());
    // They still refresh the modifiers.
    EXPECT_EQ(KeyModifierWord() & kKeyModAlt, kKeyModAlt);
}

TEST_F(KeyTranslate, AZeroRepeatCountQueuesNothing) {
    EXPECT_EQ(KeyMsgTranslate(WM_KEYDOWN, VK_DOWN, 0, 1), 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(KeyTranslate, AHeldKeyTakesOneSlotAndItsReleaseDropsTheRepeatsNotRead) {
    for (int i = 0; i < 5; ++i) {
        // The answer is 1 for repeats as well, although they add to the count of the existing slot
        // and take no new one.
        EXPECT_EQ(Down(VK_DOWN), 1);
    }
    EXPECT_EQ(KeyDownCountShared(), 5);
    KeySourceRecord r;
    EXPECT_EQ(KeyQueueRead(&r), kKeyDown);
    EXPECT_EQ(KeyQueueRead(&r), kKeyDown);
    // Two of the five presses were read; the release drops the other three, so that a movement
    // stops when the key is let go.
    Up(VK_DOWN);
    EXPECT_EQ(KeyDownCountShared(), 0);
    EXPECT_TRUE(Drain().empty());

    // Read in full before the release, five keys arrive.
    for (int i = 0; i < 5; ++i) Down(VK_RIGHT);
    EXPECT_EQ(Drain(), Events(5, kKeyRight));
}

TEST_F(KeyTranslate, AKeyPressedOnceKeepsItsEntryAfterItsRelease) {
    // Typed twice, not held: the second press counts as a repeat of the
    // first entry, and neither release drops it.
    Type(VK_DOWN, 0);
    Type(VK_DOWN, 0);
    Type(VK_LEFT, 0);
    // The releases come before the reading here too, but each press was let go before the next, so
    // none counts as held and nothing is dropped.
    EXPECT_EQ(Drain(), (Events{kKeyDown, kKeyDown, kKeyLeft}));
}

TEST_F(KeyTranslate, TheDisplayHearsWhenARepeatingKeyIsReleased) {
    static int ended = 0;
    ended = 0;
    KeyHooks hooks;
    hooks.repeatEnded = [] { ++ended; };
    KeyHooksSet(hooks);
    Type(VK_DOWN, 0);
    EXPECT_EQ(ended, 0);
    Down(VK_DOWN);
    Down(VK_DOWN);
    Up(VK_DOWN);
    // One call for the release, not one for each repeat; the single press before it gave none.
    EXPECT_EQ(ended, 1);
}

TEST_F(KeyTranslate, TheArrivalCallbackRunsForEachNewSlotWithNotify) {
    static int woken = 0;
    // Static so that the captureless callback can reach it, and set back in case the test runs
    // more than once in a process.
    woken = 0;
    KeyboardInit(nullptr, 0, [] { ++woken; });
    Type('A', 'a');
    Down(VK_DOWN);
    Down(VK_DOWN);   // a repeat: no new slot
    KeyQueuePut('b', 1, 0);
    // One for 'a' and one for the first Down. The repeated Down shares its slot, and 'b' was put
    // with 0 as the notify argument.
    EXPECT_EQ(woken, 2);
}

TEST_F(KeyTranslate, LockAndModifierStatesMakeTheShiftState) {
    BYTE state[256] = {};
    // The keyboard state has a lock's toggle in the low bit and a key held down in the high bit,
    // hence 1 for the locks and 0x80 for Shift.
    state[VK_CAPITAL] = 1;
    state[VK_NUMLOCK] = 1;
    state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    KeyMsgTranslate(WM_KEYDOWN, VK_SHIFT, kOnce, 1);
    EXPECT_EQ(KeyLockWord(), kKeyLockCaps | kKeyLockNum);
    // The modifiers keep the low four bits and the locks sit above them, which is what the factor
    // 16 does.
    EXPECT_EQ(KeyShiftState(), (kKeyLockCaps | kKeyLockNum) * 16 + kKeyModShift);
    KeyResetModifiers();
    // The reset clears the locks along with the modifiers, not just the Shift bit.
    EXPECT_EQ(KeyShiftState(), 0);
}

TEST_F(KeyTranslate, TheReaderLeavesLocksAndTheSourceValueInItsRecord) {
    BYTE state[256] = {};
    state[VK_SCROLL] = 1;
    SetKeyboardState(state);
    KeyMsgTranslate(WM_CHAR, 'q', kOnce, 1);
    KeySourceRecord r;
    // A value other than 0, so that the check below shows that the reader writes the field and
    // does not leave it as it was.
    r.indicatorRequest = 7;
    EXPECT_EQ(KeyQueueRead(&r), KeyEvent{'q'});
    EXPECT_EQ(r.entryModeBits, kKeyLockScroll * 16);
    EXPECT_EQ(r.indicatorRequest, 0);
    EXPECT_EQ(r.hookB, 'q');
}

// ---- The country's characters ----------------------------------------------

TEST_F(KeyTranslate, NorwegianLettersTypedInCodePage1252BecomeInternalCharacters) {
    TestCountryDriver driver(47);
    ASSERT_TRUE(driver.attached());
    // The table can be asked for only after the driver is attached; without a driver it is null,
    // as the next test shows.
    KeyboardInit(KeyCountryCharTable(), 1, nullptr);
    const struct {
        uint8_t windows;
        KeyEvent internal;
    } cases[] = {{0xE6, 0x0191}, {0xF8, 0x019B}, {0xE5, 0x0186}, {0xC6, 0x0192}, {0xD8, 0x019D}, {0xC5, 0x018F},
                 {'a', 'a'}};
    // Each character is read before the next is sent, so the record's source value belongs to the
    // code just compared.
    for (const auto& c : cases) {
        Char(c.windows);
        KeySourceRecord r;
        EXPECT_EQ(KeyQueueRead(&r), c.internal) << int(c.windows);
        EXPECT_EQ(r.hookB, c.windows) << "the source value is the Windows character";
        // The internal code is what the text layer makes of the character.
        char host[2] = {static_cast<char>(c.windows), 0};
        // Room for the longest internal character, three bytes, and the closing zero.
        char internal[4] = {};
        TmbcsFromHost(host, internal, sizeof internal);
        EXPECT_EQ(c.internal, TmbcsPeekChar(internal));
    }
}

TEST_F(KeyTranslate, WithoutACharacterTableCharactersKeepTheirWindowsValues) {
    EXPECT_EQ(KeyCountryCharTable(), nullptr);   // no country driver
    Char(0xE6);
    // With no table the value passes unchanged, where the Norwegian table above turns the same
    // 0xE6 into 0x0191.
    EXPECT_EQ(Drain(), Events{0xE6});
}

// ---- Composing --------------------------------------------------------------

struct ComposeCase {
    const char* name;
    bool numeric;        // Alt+F1 twice
    // Sent as bare character messages without key-downs, after the Alt+F1 that starts the
    // sequence.
    const char* typed;
    Events expected;
};

TEST_F(KeyTranslate, ComposeSequencesBuildInternalCharacters) {
    // Some rows worked out: 130 is 0x82 and stands alone as 0x0082; 15 is 0x0F, below 0x20, so
    // group 0 gives way to group 1 and the result is 0x010F; group 20 is 0x14, so 4142 gives
    // 0x144142, and with 0041 the zero high byte is replaced by the group, giving 0x141441.
    const ComposeCase cases[] = {
        {"B A", false, "BA", {0x011E}},
        {"A B is refused in this order", false, "AB", {kKeyRefused}},
        {"e apostrophe", false, "e'", {0x0082}},
        {"apostrophe e, the reversed order", false, "'e", {0x0082}},
        {"a e", false, "ae", {0x0091}},
        {"o slash", false, "o/", {0x009B}},
        {"a star", false, "a*", {0x0086}},
        {"no row for the pair", false, "zq", {kKeyRefused}},
        {"group 1 decimal at or above 0x80 is one byte", true, "1-130", {0x0082}},
        {"group 0 below 0x20 goes to group 1", true, "0-015", {0x010F}},
        {"group 20 hexadecimal is three bytes", true, "20-4142", {0x144142}},
        {"hexadecimal with a zero high byte takes the group", true, "20-0041", {0x141441}},
        {"group above 23", true, "24", {kKeyRefused}},
        {"decimal value above 255", true, "1-256", {kKeyRefused}},
        {"decimal value 0", true, "1-000", {kKeyRefused}},
        {"hexadecimal low byte 0", true, "20-4100", {kKeyRefused}},
        {"a letter in a decimal value", true, "1-1a", {kKeyRefused}},
        {"no digit after Alt+F1 twice", true, "x", {kKeyRefused}},
    };
    for (const ComposeCase& c : cases) {
        // Drops the compose state and the ring of the row before, so a refused sequence cannot
        // reach into the next one.
        SetUp();
        AltF1();
        // The second Alt+F1 switches the sequence from a pair of characters to a group and value.
        if (c.numeric) AltF1();
        for (const char* p = c.typed; *p != 0; ++p) {
            KeyMsgTranslate(WM_CHAR, static_cast<uint8_t>(*p), kOnce, 1);
        }
        KeySourceRecord r;
        r.hookB = 99;
        Events got;
        while (KeyEvent e = KeyQueueRead(&r)) got.push_back(e);
        EXPECT_EQ(got, c.expected) << c.name;
        // Keys typed after the sequence are plain again.
        KeyMsgTranslate(WM_CHAR, 'x', kOnce, 1);
        EXPECT_EQ(Drain(), Events{'x'}) << c.name;
    }
}

TEST_F(KeyTranslate, NothingIsQueuedAndNobodyWokenWhileComposing) {
    static int woken = 0;
    woken = 0;
    KeyboardInit(nullptr, 0, [] { ++woken; });
    AltF1();
    Char('e');
    // The 'e' is kept back until its partner arrives, so a reader finds nothing and is not woken
    // for half a character.
    EXPECT_EQ(KeyPendingTest(), 0);
    EXPECT_EQ(woken, 0);
    Char('\'');
    // Two characters were typed, but they make one key, so there is one call.
    EXPECT_EQ(woken, 1);
    KeySourceRecord r;
    EXPECT_EQ(KeyQueueRead(&r), KeyEvent{0x0082});
    EXPECT_EQ(r.hookB, 0) << "a composed key has no source value";
}

// ---- Text for plain edit controls ------------------------------------------

class KeyText : public KeyTest {
protected:
    static std::string Text(uint16_t message, uint16_t wParam, uint16_t* result = nullptr) {
        char buffer[8];
        // When KeyMsgToText gives no text the buffer has to read as an empty string, which the
        // zeroing ensures.
        std::memset(buffer, 0, sizeof buffer);
        uint16_t r = KeyMsgToText(message, wParam, kOnce, buffer, sizeof buffer);
        if (result != nullptr) *result = r;
        return buffer;
    }
};

TEST_F(KeyText, ACharacterIsItsOwnText) {
    uint16_t r = 0;
    EXPECT_EQ(Text(WM_CHAR, 'k', &r), "k");
    EXPECT_EQ(r, 1);
    // A key-down gives no text of its own; the character message does, so a letter is not entered
    // twice.
    EXPECT_EQ(Text(WM_KEYDOWN, 'K', &r), "");
    EXPECT_EQ(r, 0);
}

TEST_F(KeyText, AComposedCharacterIsConvertedToTheWindowsSet) {
    // Text sends only the message and leaves the modifiers alone, so the tests hold and release
    // Alt around it themselves.
    Hold(kAlt);
    EXPECT_EQ(Text(WM_SYSKEYDOWN, VK_F1), "");
    Hold(0);
    EXPECT_EQ(Text(WM_CHAR, 'B'), "");
    uint16_t r = 0;
    // Without a country driver the conversion copies the bytes.
    EXPECT_EQ(Text(WM_CHAR, 'A', &r), "\x01\x1E");
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(Drain().empty()) << "text for edit controls is not queued";
}

TEST_F(KeyText, AFailedSequenceBeepsAndGivesNoText) {
    static int beeps = 0;
    beeps = 0;
    KeyHooks hooks;
    hooks.beep = [] { ++beeps; };
    KeyHooksSet(hooks);
    Hold(kAlt);
    Text(WM_SYSKEYDOWN, VK_F1);
    Hold(0);
    // 'A' is accepted as a first character; the sequence fails only with 'B', since the pair
    // exists in the order B A alone.
    Text(WM_CHAR, 'A');
    uint16_t r = 1;
    EXPECT_EQ(Text(WM_CHAR, 'B', &r), "");
    EXPECT_EQ(r, 0);
    // There is no queue here to carry kKeyRefused to a reader, so the refusal is told by a beep.
    EXPECT_EQ(beeps, 1);
}

TEST_F(KeyText, TheComposeStateIsSharedWithTheQueue) {
    Hold(kAlt);
    Text(WM_SYSKEYDOWN, VK_F1);
    Hold(0);
    // This goes through KeyMsgTranslate while the start and the end go through KeyMsgToText. The
    // pair is still completed, so both must work on one compose state.
    Char('e');
    EXPECT_EQ(Text(WM_CHAR, '\''), "\x82");
}

}  // namespace
