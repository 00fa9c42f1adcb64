// The drawing layer's host services as an add-in calls them through its
// vector: objects of its own made, read, changed and deleted by serial id,
// texts bounded by their fields, the text walk over text objects, and a
// callback that is called only while its add-in is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charts/drawlayer/edit/addinsvc.h"
#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/tests/edit_fixture.h"
#include "core/addin/tests/addin_fixture.h"
#include "display/services/paneview.h"

namespace {

// Globals, because the callback is a plain function without a context pointer; SetUp zeroes them
// so that no count carries over from an earlier test.
int g_calls = 0;
uint16_t g_lastOperation = 0;

uint32_t ObjectCallback(const uint8_t* args, uint16_t bytes) {
    ++g_calls;
    // The operation is the second word, bytes 2 and 3, so at least 4 bytes must have come before
    // it is read.
    if (bytes >= 4) g_lastOperation = AbiGetU16(args + 2);
    return 0;
}

class AddinServices : public EditFixture {
protected:
    // The order matters: the add-in host and the drawing services stand before the driver is
    // loaded, and the id of the loaded driver is what Call and the routine handles use as the
    // owner.
    void SetUp() override {
        EditFixture::SetUp();
        ASSERT_EQ(AddinHostSetUp(), kErrOk);
        DrawAddinServicesInstall();
        ASSERT_TRUE(driver_.ok()) << "TSTADDIN.DLL is built beside the tests";
        AddinListEntry* e = nullptr;
        ASSERT_EQ(AddinLoadFile("TSTADDIN", true, &e), 2);
        ASSERT_NE(e, nullptr);
        id_ = static_cast<uint16_t>(e->driverId);
        g_calls = 0;
        g_lastOperation = 0;
    }
    void TearDown() override {
        // The add-in side is reset while the drawing layer of the base fixture still exists.
        AddinReset();
        EditFixture::TearDown();
    }
    // Arguments travel as 16-bit words, so an address or other 32-bit value is given as its low
    // word followed by its high word.
    uint32_t Call(uint16_t service, std::vector<uint16_t> words) { return driver_.CallService(id_, service, words); }
    static uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
    static void Put16(uint8_t* p, uint16_t v) { AbiPutU16(p, v); }
    static void Put32(uint8_t* p, uint32_t v) {
        AbiPutU16(p, Lo(v));
        AbiPutU16(p + 2, Hi(v));
    }
    // A create block at +0 of the add-in's memory, its range at +100.
    uint32_t CreateBlock(const char* text20, uint32_t callback) {
        // MemoryBytes is the test's own pointer to the memory that Memory gives as an address for
        // the services, so what is written here is what a service reads there.
        uint8_t* m = driver_.MemoryBytes();
        std::memset(m, 0, 200);
        uint8_t* r = m + 100;
        r[0] = 1;   // B1:C3 of sheet 0
        r[1] = 0;
        Put16(r + 2, 0);
        r[4] = 2;
        r[5] = 0;
        Put16(r + 6, 2);
        Put32(m, driver_.Memory() + 100);
        m[6] = 3;
        m[7] = 1;
        m[9] = 1;
        m[11] = 1;
        // At most 20 bytes and no terminator of its own: a 26-letter text fills +12 to +31
        // completely, and the next field starts right after it at +32. A shorter text ends in the
        // zeros of the memset.
        std::memcpy(m + 12, text20, std::strlen(text20) < 20 ? std::strlen(text20) : 20);
        Put16(m + 32, 7);
        Put32(m + 34, 4242);
        Put32(m + 38, callback);
        return driver_.Memory();
    }

    addintest::TestAddin driver_{"TSTADDIN"};
    uint16_t id_ = 0;
};

TEST_F(AddinServices, AnAddinMakesReadsChangesAndDeletesItsObjectBySerialId) {
    uint32_t block = CreateBlock("Avdeling", 0);
    uint32_t serial = Call(1104, {Lo(block), Hi(block)});
    ASSERT_NE(serial, 0u);
    std::vector<DrawObject*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    DrawObject* o = order[0];
    EXPECT_EQ(o->kind, kDrawKindAddin);
    EXPECT_EQ(o->serialId, serial);
    EXPECT_EQ(o->frameColour, 3);
    EXPECT_EQ(o->frameStyle, 1);
    EXPECT_EQ(o->addinFlags, 7);
    // A newly made object is also left selected.
    EXPECT_NE(o->state & DrawState::kSelected, 0);

    uint32_t out = driver_.Memory() + 300;
    EXPECT_EQ(Call(1107, {Lo(serial), Lo(out), Hi(out)}), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(driver_.MemoryBytes(300)), "Avdeling");
    EXPECT_EQ(Call(1109, {Lo(serial)}), 4242u);
    // The service that stores the value answers the value stored, and the read after it shows that
    // it was kept.
    EXPECT_EQ(Call(1110, {Lo(serial), 77, 0}), 77u);
    EXPECT_EQ(Call(1109, {Lo(serial)}), 77u);
    EXPECT_EQ(static_cast<int>(Call(1111, {Lo(serial)})), o->number);
    EXPECT_EQ(Call(1113, {Lo(serial), 4}), 0u);
    EXPECT_EQ(o->frameStyle, 4);

    EXPECT_EQ(Call(1105, {Lo(serial)}), 0u);
    EXPECT_TRUE(Order().empty());
    // Gone: every service answers -1.
    for (uint16_t service : {1105, 1109, 1111}) {
        EXPECT_EQ(Call(service, {Lo(serial)}), 0xFFFFFFFFu) << service;
    }
}

TEST_F(AddinServices, TextsAreBoundedByTheirTwentyByteField) {
    uint32_t block = CreateBlock("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0);
    uint32_t serial = Call(1104, {Lo(block), Hi(block)});
    ASSERT_NE(serial, 0u);
    uint32_t out = driver_.Memory() + 300;
    // Filled with x first, so the comparison holds only if the service writes the terminator after
    // the twentieth letter, T.
    std::memset(driver_.MemoryBytes(300), 'x', 40);
    EXPECT_EQ(Call(1107, {Lo(serial), Lo(out), Hi(out)}), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(driver_.MemoryBytes(300)), "ABCDEFGHIJKLMNOPQRST");
    // A new text without a terminator within its field is cut at 20 bytes.
    std::memset(driver_.MemoryBytes(400), 'k', 60);
    uint32_t text = driver_.Memory() + 400;
    EXPECT_EQ(Call(1108, {Lo(serial), Lo(text), Hi(text)}), 0u);
    EXPECT_EQ(Call(1107, {Lo(serial), Lo(out), Hi(out)}), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(driver_.MemoryBytes(300))), std::string(20, 'k'));
    // A block that does not lie within the add-in's memory makes nothing.
    EXPECT_EQ(Call(1104, {0xFFF0, Hi(block)}), 0u);
}

TEST_F(AddinServices, TheCallbackIsCalledOnlyWhileItsAddinIsLoaded) {
    uint32_t handle = AddinRoutineHandle(id_, ObjectCallback);
    ASSERT_NE(handle, 0u);
    uint32_t block = CreateBlock("Med svar", handle);
    uint32_t serial = Call(1104, {Lo(block), Hi(block)});
    ASSERT_NE(serial, 0u);
    DrawObject* o = Order().at(0);
    // The notice takes its operation from the current transform mode, so the mode is set first;
    // kMove is what arrives as kMoved.
    TransformModeSet(TransformMode::kMove);
    AddinObjectNotify(o);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastOperation, AddinObjOp::kMoved);
    ASSERT_EQ(AddinUnloadDriver(id_, true), 0);
    // The object outlives its add-in. The second notice must leave the count at 1 and the stored
    // callback null, and a direct call then answers -1.
    AddinObjectNotify(o);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(o->callback, nullptr);
    EXPECT_EQ(AddinObjCallback(o, AddinObjOp::kMoved, 0, nullptr), -1);
}

TEST_F(AddinServices, AHandleOfAnotherOwnerIsNotTakenAsTheCallback) {
    // The handle is made for owner 0, not for the add-in that creates the object. The object is
    // still made, only without a callback.
    uint32_t foreign = AddinRoutineHandle(0, ObjectCallback);
    uint32_t block = CreateBlock("Fremmed", foreign);
    uint32_t serial = Call(1104, {Lo(block), Hi(block)});
    ASSERT_NE(serial, 0u);
    DrawObject* o = Order().at(0);
    EXPECT_EQ(o->callback, nullptr);
    TransformModeSet(TransformMode::kMove);
    AddinObjectNotify(o);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(AddinServices, TheTextWalkHandsOutEachTextObjectsTextWithoutSoftBreaks) {
    DrawObject* a = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 0, 0, 50, 50, false);
    // The soft break in the middle is the sequence CR CR LF; the walk hands the text out joined,
    // as "ento".
    ASSERT_EQ(DrawObjSetText(a, "en\r\r\nto"), kErrOk);
    Rect(60, 0, 90, 30, false);
    DrawObject* b = Boxed(kDrawKindTextObject, DrawSubtype::kButton, 100, 0, 150, 20, false);
    ASSERT_EQ(DrawObjSetText(b, "Knapp"), kErrOk);
    // This text object and the rectangle before it must both be missing from the result, the one
    // for its lock and the other for having no text.
    DrawObject* locked = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 0, 60, 50, 90, false);
    locked->state |= DrawState::kLocked;
    ASSERT_EQ(DrawObjSetText(locked, "låst"), kErrOk);
    uint8_t* w = driver_.MemoryBytes(0);
    std::memset(w, 0, kTextWalkBlockBytes);
    w[126] = 0;
    uint32_t walk = driver_.Memory();
    std::vector<std::string> texts;
    // Two texts and the closing 0 take three calls; the limit of five ends the loop even if the
    // walk never answers 0.
    for (int i = 0; i < 5; ++i) {
        uint32_t n = Call(1101, {Lo(walk), Hi(walk)});
        if (n == 0) break;
        uint32_t copy = AbiGetU32(w + 20);
        // The text is copied into a string at once, as the next call may replace what the address
        // at +20 refers to.
        texts.push_back(reinterpret_cast<const char*>(FarPtr(copy)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"ento", "Knapp"}));
    EXPECT_EQ(AbiGetU16(w + 24), 0);
    Call(1102, {Lo(walk), Hi(walk)});
    // Ending the walk with 1102 also clears the text address in the block.
    EXPECT_EQ(AbiGetU32(w + 20), 0u);
}

TEST_F(AddinServices, TextObjGetTextStopsOneShortOfTheLengthItIsGiven) {
    DrawObject* b = Boxed(kDrawKindTextObject, DrawSubtype::kButton, 0, 0, 50, 20, false);
    ASSERT_EQ(DrawObjSetText(b, "Lagre"), kErrOk);
    b->number = 2;
    uint32_t out = driver_.Memory() + 500;
    std::memset(driver_.MemoryBytes(500), 'x', 10);
    // The length of 5 counts the terminator, so four letters of "Lagre" fit. The first argument
    // picks the object by the number set above.
    EXPECT_EQ(Call(1120, {2, 115, Lo(out), Hi(out), 5}), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(driver_.MemoryBytes(500)), "Lagr");
    EXPECT_EQ(Call(1120, {2, 116, Lo(out), Hi(out), 5}), 0xFFFFFFFFu);
    EXPECT_EQ(Call(1120, {2, 117, Lo(out), Hi(out), 5}), 0xFFFFFFFFu);
}

TEST_F(AddinServices, AButtonWithAShortLabelGetsTheLeastWidthAndATextBlockItsBox) {
    uint8_t* m = driver_.MemoryBytes();
    std::memset(m, 0, 64);
    std::strcpy(reinterpret_cast<char*>(m + 40), "OK");
    Put32(m + 2, driver_.Memory() + 40);
    uint32_t block = driver_.Memory();
    uint32_t number = Call(1119, {Lo(block), Hi(block), 87, 87, 174});
    ASSERT_NE(number, 0u);
    std::vector<DrawObject*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    DrawObject* b = order[0];
    EXPECT_EQ(b->subtype, DrawSubtype::kButton);
    EXPECT_STREQ(b->text, "OK");
    int zoom = PaneGeometryCurrent().zoom;
    // Scales by zoom / 87 and rounds to the nearest, 43 being half of 87 rounded down: at zoom
    // 100, 87 gives 8743 / 87 = 100.
    auto scaled = [zoom](int v) { return (v * zoom + 43) / 87; };
    EXPECT_EQ(b->box[2], scaled(100));
    EXPECT_EQ(b->box[3], scaled(87));
    EXPECT_EQ(b->layerBox[0], scaled(87));

    // Cleared because the text block's layout differs from the button's: its text address stands
    // at +10, after the four box words, and not at +2.
    std::memset(m, 0, 64);
    Put16(m + 0, 0);
    Put16(m + 2, 0);
    Put16(m + 4, 174);
    Put16(m + 6, 87);
    std::strcpy(reinterpret_cast<char*>(m + 40), "Merknad");
    Put32(m + 10, driver_.Memory() + 40);
    m[15] = 0;
    m[17] = 1;
    EXPECT_NE(Call(1118, {Lo(block), Hi(block)}), 0u);
    order = Order();
    ASSERT_EQ(order.size(), 2u);
    // The new object comes after the button in the order, so it is the second entry.
    DrawObject* t = order[1];
    EXPECT_EQ(t->subtype, DrawSubtype::kTextBlock);
    EXPECT_STREQ(t->text, "Merknad");
    EXPECT_EQ(t->box[2], scaled(174));
    EXPECT_EQ(t->frameStyle, 1);
    EXPECT_EQ(t->fillPattern, 0);
}

}  // namespace
