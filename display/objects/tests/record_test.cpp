// The byte form of drawn objects: every kind goes to bytes and comes back
// equal, and a damaged record is refused before anything is made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/layer/tests/layer_fixture.h"
#include "display/objects/objects.h"
#include "display/objects/record.h"
#include "model/attrs/fonttable.h"

namespace {

using layertest::LayerTest;

// The buffer is sized first and then filled, and the writer must report the very count it was
// sized for. The tests compare these bytes instead of the objects field by field.
std::vector<uint8_t> Bytes(const DrawObject* o) {
    std::vector<uint8_t> b(DrawObjRecordBytesSize(o));
    EXPECT_EQ(DrawObjToRecordBytes(o, b.data(), static_cast<uint32_t>(b.size())), b.size());
    return b;
}

// Fills the common fields with values other than zero, so that a field lost on the way changes the
// bytes. The size goes straight to DrawObjectNew and differs by kind; Shape passes 0 and hands
// over its points afterwards.
DrawObject* Make(uint8_t kind, uint8_t subtype, uint16_t size) {
    DrawObject* o = DrawObjectNew(size);
    o->kind = kind;
    o->subtype = subtype;
    o->number = 7;
    o->state = 1;
    o->lineColour = 3;
    o->frameStyle = 2;
    o->transform.b = 0x8000;
    o->anchor[0] = 4;
    o->anchor[18] = 1;
    o->sheet = 1;
    o->layerBox[2] = -17;
    o->box[2] = 120;
    o->box[3] = 44;
    return o;
}

DrawObject* Shape(uint8_t subtype, uint16_t n) {
    DrawObject* o = Make(2, subtype, 0);
    std::vector<int16_t> xy;
    // Two coordinates a point, stepping by 3 from -5: two points give -5, -2, 1 and 4, so both
    // signs occur.
    for (int i = 0; i < 2 * n; ++i) xy.push_back(static_cast<int16_t>(i * 3 - 5));
    DrawShapeSetPoints(o, n, xy.data());
    o->shapeFlags = 3;
    o->curve = 1;
    return o;
}

TEST_F(LayerTest, EveryKindGoesToBytesAndComesBackEqual) {
    std::vector<DrawObject*> objects;
    objects.push_back(Shape(1, 2));
    objects.push_back(Shape(2, 9));
    objects.push_back(Shape(8, 4));
    objects.push_back(Make(5, 9, 97));
    DrawObject* addin = Make(9, 11, 124);
    // Exactly 20 letters and no terminating zero are copied. The strlen check in the loop below
    // gets 20 only if the object read back has a zero right after them.
    std::memcpy(addin->addinText, "abcdefghijklmnopqrst", 20);
    addin->serialId = 12;
    addin->addinValue = 0xA1B2C3D4;
    objects.push_back(addin);
    DrawObject* text = Make(10, 14, 106);
    DrawObjSetText(text, "Hei\r\nverden");
    text->fontId = 5;
    objects.push_back(text);
    DrawObject* button = Make(10, 13, 106);
    DrawObjSetText(button, "Kjør");
    // The macro has a zero in its middle, so its length is passed: 3 + 1 + 3 = 7. The check below
    // uses memcmp because a string compare would stop after {A}.
    DrawObjSetMacro(button, "{A}\0{B}", 7);
    objects.push_back(button);
    objects.push_back(Make(11, 16, 90));
    DrawObject* picture = Make(12, 17 | 0x80, 109);
    std::strcpy(picture->name, "BILDE.1");
    objects.push_back(picture);
    for (DrawObject* o : objects) {
        SCOPED_TRACE("kind " + std::to_string(o->kind) + " subtype " + std::to_string(o->subtype));
        const std::vector<uint8_t> b = Bytes(o);
        DrawObject* back = nullptr;
        uint32_t used = 0;
        // ASSERT and not EXPECT, because the lines after it use back. A null input will do here,
        // since none of these objects is a group, whose members come from outside the record.
        ASSERT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), nullptr, &back, &used), kErrOk);
        EXPECT_EQ(used, b.size());
        // Writing the copy again covers each field that reaches the bytes without naming it.
        EXPECT_EQ(Bytes(back), b) << "the same bytes again";
        EXPECT_EQ(back->number, 7);
        EXPECT_EQ(back->transform.b, 0x8000);
        if (o->kind == 10) {
            EXPECT_STREQ(back->text, o->text);
        }
        if (o->subtype == 13) {
            EXPECT_EQ(std::memcmp(back->macro, "{A}\0{B}", 7), 0);
        }
        if (o->kind == 9) {
            EXPECT_EQ(std::strlen(back->addinText), 20u) << "bounded by its field";
        }
        EXPECT_EQ(back->callback, nullptr);
        DrawObjectFree(back);
        DrawObjectFree(o);
    }
}

TEST_F(LayerTest, PointerFieldsAreRebuiltNeverRead) {
    DrawObject* chart = Make(5, 9, 97);
    std::vector<uint8_t> b = Bytes(chart);
    // These are the last eight bytes of an object of size 97. Filled with 0xAB they would become
    // wild non-null pointers if the reader took them over.
    std::memset(b.data() + 89, 0xAB, 8);   // a graphic and a context that are not ours
    int graphic = 0;
    DrawRecordIn in;
    in.graphic = &graphic;
    DrawObject* back = nullptr;
    ASSERT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), &in, &back), kErrOk);
    EXPECT_EQ(back->graphic, &graphic) << "the one its reader found by name";
    // The input names no context, so null is expected although the bytes for it are not zero.
    EXPECT_EQ(back->layerContext, nullptr);
    DrawObjectFree(back);
    DrawObjectFree(chart);
}

TEST_F(LayerTest, DamagedRecordsAreRefused) {
    DrawObject* line = Shape(1, 2);
    DrawObject* text = Make(10, 14, 106);
    DrawObjSetText(text, "tekst");
    const std::vector<uint8_t> lineBytes = Bytes(line);
    const std::vector<uint8_t> textBytes = Bytes(text);
    // The lambdas capture nothing, so they convert to plain function pointers. The case of three
    // points also sets the size to 97, so that the count fits the size and only the number of
    // points is wrong for a line. The row case writes 0x2000, low byte first, which is 8192, one
    // more than the last row, 8191.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* base;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"shorter than its head", &lineBytes, [](std::vector<uint8_t>& b) { b.resize(60); }},
        {"size beyond the bytes", &lineBytes, [](std::vector<uint8_t>& b) { b[32] = 200; }},
        {"size below the head", &lineBytes, [](std::vector<uint8_t>& b) { b[32] = 40; }},
        {"point count beyond its size", &lineBytes, [](std::vector<uint8_t>& b) { b[81] = 3; }},
        {"a line of three points", &lineBytes, [](std::vector<uint8_t>& b) { b[81] = 3; b[32] = 97; b.resize(97); }},
        {"a curve index of 3", &lineBytes, [](std::vector<uint8_t>& b) { b[84] = 3; }},
        {"an unknown kind", &lineBytes, [](std::vector<uint8_t>& b) { b[38] = 13; }},
        {"a subtype of another kind", &lineBytes, [](std::vector<uint8_t>& b) { b[39] = 14; }},
        {"a row past the sheet", &lineBytes, [](std::vector<uint8_t>& b) { b[4] = 0x00; b[5] = 0x20; }},
        {"a text object of another size", &textBytes, [](std::vector<uint8_t>& b) { b[32] = 105; }},
        {"a text longer than the record", &textBytes, [](std::vector<uint8_t>& b) { b[106] = 50; }},
        {"a text cut off", &textBytes, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"a text with a terminator inside", &textBytes, [](std::vector<uint8_t>& b) { b[109] = 0; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one damage from carrying over to the next.
        std::vector<uint8_t> b = *c.base;
        c.damage(b);
        // back starts as a non-null address that is no object, so the null check below proves that
        // the reader clears it on refusal. It is never dereferenced.
        DrawObject* back = reinterpret_cast<DrawObject*>(&b);
        EXPECT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), nullptr, &back), kErrLinkNotWorksheet)
            << c.what;
        EXPECT_EQ(back, nullptr) << c.what;
    }
    DrawObjectFree(line);
    DrawObjectFree(text);
}

TEST_F(LayerTest, AGroupTakesAHeldMemberChainOnceAndNestsAtMostEightDeep) {
    DrawObject* group = Make(4, 10, 92);
    // The record carries this number and not the members; the reader looks for the held chain with
    // the same id.
    group->groupId = 3;
    const std::vector<uint8_t> b = Bytes(group);
    DrawObjectFree(group);
    DrawObject* back = nullptr;
    EXPECT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), nullptr, &back), kErrLinkNotWorksheet)
        << "no member chain held";

    // A chain of groups seven deep under the new one: eight levels in all.
    auto chainOf = [](int depth) {
        // A shape at the bottom is wrapped in depth groups, and the group being read adds one
        // level more: chainOf(8) therefore makes nine, one too many.
        DrawObject* top = Shape(1, 2);
        for (int i = 0; i < depth; ++i) {
            DrawObject* g = Make(4, 10, 92);
            g->members = top;
            top = g;
        }
        return top;
    };
    DrawRecordGroup held[3];
    held[0].id = 3;
    held[0].members = chainOf(7);
    held[1].id = 4;
    held[1].members = chainOf(8);
    DrawRecordIn in;
    in.groups = held;
    in.groupCount = 2;
    ASSERT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), &in, &back), kErrOk);
    // The same pointer shows that the chain is handed over, not copied. It belongs to back from
    // here on, so held[0].members is not freed on its own.
    EXPECT_EQ(back->members, held[0].members);
    EXPECT_TRUE(held[0].taken);
    DrawObject* again = nullptr;
    // The taken mark sits in held, which in only points to, so it lasts from the call before.
    EXPECT_EQ(DrawObjFromRecordBytes(b.data(), static_cast<uint32_t>(b.size()), &in, &again), kErrLinkNotWorksheet)
        << "a chain goes to one group only";
    DrawObjectFree(back);

    std::vector<uint8_t> deeper = b;
    // Byte 89 holds the group id, so this record asks for held[1] instead of held[0].
    deeper[89] = 4;
    EXPECT_EQ(DrawObjFromRecordBytes(deeper.data(), static_cast<uint32_t>(deeper.size()), &in, &again), kErrLinkNotWorksheet)
        << "nine levels";
    // A refused chain stays with the caller, so the test frees it itself.
    DrawObjectFree(held[1].members);

    // A member chain that runs in a loop.
    DrawObject* x = Shape(1, 2);
    DrawObject* y = Shape(1, 2);
    x->next = y;
    y->next = x;
    held[2].id = 4;
    held[2].members = x;
    // The input now shows held[2] alone. held[1] has the same id 4 and its members are already
    // freed, so the reader must not come across it.
    in.groups = held + 2;
    in.groupCount = 1;
    EXPECT_EQ(DrawObjFromRecordBytes(deeper.data(), static_cast<uint32_t>(deeper.size()), &in, &again), kErrLinkNotWorksheet)
        << "a loop";
    // The loop is opened before the free, so that a walk along next from x ends at y.
    y->next = nullptr;
    DrawObjectFree(x);
}

}  // namespace
