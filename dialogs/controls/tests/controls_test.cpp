// The control classes driven through their toolkit messages on objects
// built in a definition-like block, without windows: the models alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "dialogs/controls/controls.h"
#include "dialogs/runtime/runtime.h"
#include "platform/kernel/memory.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Gives each test one zeroed block of 4096 bytes in which objects are placed at chosen offsets.
// Fields that Make does not write start as zero, so the objects have no window, no value and no
// partners.
struct Objects : ::testing::Test {
    HGLOBAL block = 0;
    DlgFar base = 0;

    void SetUp() override {
        // The pool has to be up before a class allocates from it, and the classes have to be
        // installed before Make sends the first message.
        ASSERT_EQ(MemInit(), kErrOk);
        DlgClassTableReset();
        DlgControlsInstall();
        block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 4096);
        base = GlobalLockFar(block);
        ASSERT_NE(base, 0u);
    }
    void TearDown() override {
        // Closing an object frees what its class keeps for it.
        for (DlgFar o : made_) DlgSend(o, 0, kDlgMsgClosed, 0, 0, 0);
        // The objects lie inside this block, so it may go only after the closing messages. Many
        // tests close their objects themselves as well, so the classes must accept being closed
        // twice.
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // A control object of `slot` at offset `at`, created.
    DlgFar Make(uint16_t at, uint8_t slot, uint16_t style = 0, uint32_t behaviour = 0) {
        DlgFar o = MakeFar(FarSelector(base), at);
        DlgWr8(o, kObjClass, slot);
        DlgWr16(o, kObjClassWord, style);
        DlgWr32(o, kObjBehaviour, behaviour);
        // Class, style and behaviour are written before this message, so the class finds them when
        // it sets the object up.
        EXPECT_EQ(DlgSend(o, 0, kDlgMsgCreated, 0, 0, 0), 0);
        made_.push_back(o);
        return o;
    }
    std::vector<DlgFar> made_;
    static std::string Text(DlgFar edit) {
        DlgEditRecord* r = EditRecordOf(edit);
        // Uses the stored length, not a terminator, so a wrong hostLength shows up in the
        // comparison.
        return std::string(r->host, r->hostLength);
    }
    // The key code travels in the long parameter and the character in the second word. Printable
    // keys pass the same value in both; editing keys leave the character 0.
    static int16_t Key(DlgFar o, uint32_t key, uint8_t ch = 0) {
        return DlgSend(o, 0, kDlgMsgKeyUnhandled, 0, ch, key);
    }
    // Messages carry far addresses, so the literal is copied into a pool block that has one.
    uint32_t Far(const char* s) {
        char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(s) + 1)));
        std::strcpy(b, s);
        return MemFarOf(b);
    }
};

}  // namespace

TEST(SpinnerTest, StepsStayInRangeAndNeverWrap) {
    // A refused step has ok false, and its result is not compared. From 0 in the range 1 to 9999
    // both directions land on 1, but 32760 + 10 is refused rather than cut to 32767. The rows at
    // 32767 guard against a 16-bit wrap.
    struct Case {
        int32_t value, step, lo, hi;
        bool up, ok;
        int32_t result;
    } cases[] = {
        {0, 1, 1, 9999, false, true, 1},      {0, 1, 1, 9999, true, true, 1},
        {9999, 1, 1, 9999, true, false, 0},   {32767, 1, 1, 32767, true, false, 0},
        {32760, 10, 1, 32767, true, false, 0}, {-95, 1, -95, 95, false, false, 0},
        {0, 1, 0, 15, true, true, 1},         {400, 25, 25, 400, false, true, 375},
    };
    for (const Case& c : cases) {
        int32_t r = 0;
        EXPECT_EQ(EditSpinValue(c.value, c.step, c.lo, c.hi, c.up, &r), c.ok) << c.value << " " << c.up;
        if (c.ok) {
            EXPECT_EQ(r, c.result) << c.value;
        }
    }
    int32_t v = 0;
    EXPECT_TRUE(EditParseInt("  -12", &v));
    EXPECT_EQ(v, -12);
    // Empty text counts as 0 and succeeds, whereas trailing letters make the parse fail.
    EXPECT_TRUE(EditParseInt("", &v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(EditParseInt("12a", &v));
}

TEST_F(Objects, EditTypesDeletesAndOvertypes) {
    DlgFar e = Make(100, kSlotEdit);
    for (char c : std::string("abcd")) {
        ASSERT_EQ(Key(e, static_cast<uint8_t>(c), static_cast<uint8_t>(c)), 0);
    }
    EXPECT_EQ(Text(e), "abcd");
    Key(e, 0x1815);   // Backspace
    Key(e, 0x1801);   // Home
    Key(e, 0x1815);   // Backspace at 0: nothing
    EXPECT_EQ(Text(e), "abc");
    Key(e, 0x1813);   // overtype
    Key(e, 'X', 'X');
    Key(e, 'Y', 'Y');
    // Overtype replaces under the caret: from 0, X takes the place of a and Y that of b, and c
    // stays.
    EXPECT_EQ(Text(e), "XYc");
    Key(e, 0x1803);   // End
    Key(e, 0x1814);   // Del at the end: nothing
    Key(e, 'Z', 'Z');
    // With nothing under the caret at the end, overtype appends.
    EXPECT_EQ(Text(e), "XYcZ");
    char internal[16] = {};
    char* buffer = static_cast<char*>(MemAllocBlock(16));
    EXPECT_EQ(DlgSend(e, 0, 2041, 0, 0, MemFarOf(buffer)), 4);
    std::strcpy(internal, buffer);
    EXPECT_STREQ(internal, "XYcZ") << "the internal text follows";
    MemFreeBlock(buffer);
    DlgSend(e, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, CtrlArrowsStepOverWordsAndTheSpacesBetween) {
    DlgFar e = Make(100, kSlotEdit);
    // Positions for the cases: a 0, b 1, spaces 2 and 3, c 4, d 5, space 6, e 7, space 8, and the
    // end of the text at 9.
    const std::string text = "ab  cd e ";
    for (char c : text) Key(e, static_cast<uint8_t>(c), static_cast<uint8_t>(c));
    struct Case {
        uint16_t from;
        uint32_t key;
        uint16_t caret;
        uint16_t anchor;
    };
    const uint32_t left = 0x1891, right = 0x1890, shiftLeft = 0x1893, shiftRight = 0x1892;
    const Case cases[] = {
        {9, left, 7, 7},        // back over the trailing space to "e"
        {7, left, 4, 4},        // from a word's start to the one before
        {5, left, 4, 4},        // from inside a word to its start
        {3, left, 0, 0},        // standing on a space: over the spaces and "ab"
        {1, left, 0, 0},
        {0, left, 0, 0},
        {0, right, 4, 4},       // over "ab" and both spaces
        {2, right, 4, 4},       // from a space: over the spaces only
        {7, right, 9, 9},       // the last word and its space
        {9, right, 9, 9},
        {4, shiftRight, 7, 4},  // with Shift the anchor stays
        {7, shiftLeft, 4, 7},
    };
    DlgEditRecord* r = EditRecordOf(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << std::hex << c.key);
        // Both are set, so each case starts without a selection and does not depend on the one
        // before it.
        r->anchor = r->caret = c.from;
        Key(e, c.key);
        EXPECT_EQ(r->caret, c.caret);
        EXPECT_EQ(r->anchor, c.anchor);
    }
    EXPECT_EQ(Text(e), text) << "moves change no text";
}

TEST_F(Objects, TypingBeyondTheLimitBeepsAndKeepsTheText) {
    DlgFar e = Make(100, kSlotEdit);
    // Sets the limit to three characters, passed in the second word.
    DlgSend(e, 0, 1045, 0, 3, 0);
    for (char c : std::string("abc")) {
        Key(e, static_cast<uint8_t>(c), static_cast<uint8_t>(c));
    }
    ErrClear();
    // The counter runs on across tests, so only the difference from here is meaningful.
    int beeps = UserBeepCount();
    // The refused key still returns 0: it was handled, only not inserted.
    EXPECT_EQ(Key(e, 'd', 'd'), 0);
    EXPECT_EQ(Text(e), "abc");
    EXPECT_EQ(UserBeepCount(), beeps + 1) << "a refused key is heard";
    DlgSend(e, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, SpinnerKeysSetTheTextFromTheLinkWords) {
    DlgFar e = Make(100, kSlotEdit, 0, 0x200);
    // The upper bound is the largest signed 16-bit number, so one step beyond it would read as
    // -32768 if it were stored in 16 bits.
    EditRecordOf(e)->maximum = 32767;
    DlgSend(e, 0, 12, 0, 0, Far("32767"));
    int beeps = UserBeepCount();
    Key(e, 0x1804);   // Up at the maximum
    EXPECT_EQ(Text(e), "32767") << "no wrap to a negative number";
    EXPECT_GT(UserBeepCount(), beeps);
    // One step down must still work after the refused one: 32767 - 1 = 32766.
    Key(e, 0x1805);
    EXPECT_EQ(Text(e), "32766");
    DlgSend(e, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, TakingAnotherObjectsTextIsBoundedByTheBuffers) {
    DlgFar source = Make(100, kSlotEdit);
    DlgFar target = Make(200, kSlotEdit);
    // Longer than 255, so a length kept in a single byte anywhere on the way would cut the text.
    std::string longText(300, 'q');
    DlgSend(source, 0, 12, 0, 0, Far(longText.c_str()));
    ASSERT_EQ(Text(source), longText);
    // The long parameter is the source object itself; the target fetches the text from it.
    EXPECT_EQ(DlgSend(target, 0, 2110, 0, 0, source), 0);
    EXPECT_EQ(Text(target), longText);
    DlgEditRecord* r = EditRecordOf(target);
    EXPECT_LE(r->hostLength, r->hostCapacity);
    EXPECT_EQ(r->textLength, 300);
    DlgSend(source, 0, kDlgMsgClosed, 0, 0, 0);
    DlgSend(target, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, DeletingTheCurrentItemKeepsTheRightItemCurrent) {
    // Deleting the current item moves the selection to the one before, or keeps 0 while items
    // remain; an emptied list has none (-1). Deleting an earlier item lowers the index so that the
    // same item stays current: with a to e and d current at 3, removing b leaves d at 2.
    struct Case {
        int16_t current;
        uint16_t count, deleted;
        int16_t expected;
    } cases[] = {{3, 5, 3, 2}, {0, 3, 0, 0}, {0, 1, 0, -1}, {-1, 4, 2, -1}, {3, 5, 1, 2}};
    for (const Case& c : cases) {
        DlgFar list = Make(300, kSlotList);
        for (uint16_t i = 0; i < c.count; ++i) {
            char t[4] = {static_cast<char>('a' + i), 0};
            ASSERT_EQ(DlgSend(list, 0, LB_ADDSTRING, 0, 0, Far(t)), static_cast<int16_t>(i));
        }
        // A current item of -1 travels as 0xFFFF and means no selection.
        DlgSend(list, 0, LB_SETCURSEL, 0, static_cast<uint16_t>(c.current), 0);
        DlgSend(list, 0, LB_DELETESTRING, 0, c.deleted, 0);
        EXPECT_EQ(DlgSend(list, 0, LB_GETCURSEL, 0, 0, 0), c.expected) << c.current << " " << c.deleted;
        // Each round builds its list at the same offset, so the previous one has to give up its
        // items first.
        DlgSend(list, 0, kDlgMsgClosed, 0, 0, 0);
    }
}

TEST_F(Objects, ListFindsSelectsAndReportsItemTexts) {
    DlgFar list = Make(300, kSlotList);
    // Indexes follow the order of adding: Arial 0, Courier 1, Times 2, Cambria 3. The searches
    // below rely on that.
    for (const char* t : {"Arial", "Courier", "Times", "Cambria"}) {
        DlgSend(list, 0, LB_ADDSTRING, 0, 0, Far(t));
    }
    EXPECT_EQ(DlgSend(list, 0, LB_SELECTSTRING, 0, 0xFFFF, Far("c")), 1) << "-1 starts at item 0";
    // The search begins after the given index and ignores case: after 1 comes Times, then Cambria
    // at 3.
    EXPECT_EQ(DlgSend(list, 0, LB_FINDSTRING, 0, 1, Far("c")), 3);
    EXPECT_EQ(DlgSend(list, 0, LB_FINDSTRING, 0, 3, Far("c")), 1) << "the search wraps";
    char* out = static_cast<char*>(MemAllocBlock(514));
    EXPECT_EQ(DlgSend(list, 0, 2095, 0, 2, MemFarOf(out)), 5);
    EXPECT_STREQ(out, "Times") << "message 2095 writes the text it reports";
    // A typed letter jumps to the next item beginning with it, wrapping.
    DlgSend(list, 0, LB_SETCURSEL, 0, 3, 0);
    Key(list, 'c', 'c');
    // From Cambria at 3 the search goes round past Arial to Courier at 1.
    EXPECT_EQ(DlgSend(list, 0, 2068, 0, 0, 0), 1);
    MemFreeBlock(out);
    DlgSend(list, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, ComboCarriesListMessagesToItsModel) {
    DlgFar combo = Make(400, kSlotCombo, 0x03);
    // The result is the new item's index, not a success code, so 0 is right for the first.
    EXPECT_EQ(DlgSend(combo, 0, CB_ADDSTRING, 0, 0, Far("one")), 0);
    EXPECT_EQ(DlgSend(combo, 0, CB_ADDSTRING, 0, 0, Far("two")), 1);
    EXPECT_EQ(DlgSend(combo, 0, CB_GETCOUNT, 0, 0, 0), 2);
    DlgSend(combo, 0, CB_SETCURSEL, 0, 1, 0);
    EXPECT_EQ(DlgSend(combo, 0, CB_GETCURSEL, 0, 0, 0), 1);
    // Sent to the combo, the key moves the selection of the list model by one, from 1 to 0.
    Key(combo, 0x1804);   // Up
    EXPECT_EQ(DlgSend(combo, 0, CB_GETCURSEL, 0, 0, 0), 0);
    DlgSend(combo, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, ThreeStateBoxCyclesByWhatItWasDuringSetUp) {
    DlgFar box = Make(500, kSlotCheckBox, 5);
    std::vector<int16_t> seen;
    for (int i = 0; i < 3; ++i) {
        DlgSend(box, 0, kDlgMsgNotify, 0, kDlgNotifyClicked, 0);
        seen.push_back(DlgSend(box, 0, kDlgMsgGetValue, 0, 0, 0));
    }
    // The box started at 0 and was never in the third state, so clicking only alternates between 1
    // and 0 and does not reach 2.
    EXPECT_EQ(seen, (std::vector<int16_t>{1, 0, 1}));
    DlgSend(box, 0, kDlgMsgClosed, 0, 0, 0);
}

TEST_F(Objects, CheckButtonsOfOneGroupClearEachOther) {
    // Two check buttons in one sibling array at 600 and 656.
    DlgFar a = Make(600, kSlotCheckButton);
    DlgFar b = Make(656, kSlotCheckButton);
    for (DlgFar o : {a, b}) {
        // Both records name offset 600 as the start of their array; the second follows 56 bytes
        // later.
        DlgWr16(o, kObjSiblings, 600);
    }
    // The count is written only into the first record, so b has to find it through the start of
    // the array.
    DlgWr8(a, kObjSiblingCount, 2);
    DlgSend(a, 0, kDlgMsgSetValue, 0, 1, 0);
    // Setting b is what clears a, although no message is sent to a.
    DlgSend(b, 0, kDlgMsgSetValue, 0, 1, 0);
    EXPECT_EQ(DlgSend(a, 0, kDlgMsgGetValue, 0, 0, 0), 0);
    EXPECT_EQ(DlgSend(b, 0, kDlgMsgGetValue, 0, 0, 0), 1);
}

TEST_F(Objects, StaticTextIsCopiedAndReported) {
    DlgFar s = Make(700, kSlotStatic);
    DlgFar e = Make(800, kSlotEdit);
    DlgSend(e, 0, 12, 0, 0, Far("Sample"));
    // The static asks the edit for its length and text and keeps a copy. Having no window, it
    // skips the step that updates one.
    EXPECT_EQ(DlgSend(s, 0, 2110, 0, 0, e), 0);
    // Six characters, the terminator not counted.
    EXPECT_EQ(DlgSend(s, 0, 14, 0, 0, 0), 6);
    DlgSend(s, 0, kDlgMsgClosed, 0, 0, 0);
    DlgSend(e, 0, kDlgMsgClosed, 0, 0, 0);
}
