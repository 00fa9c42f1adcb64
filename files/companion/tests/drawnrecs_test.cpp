// Graphics and drawn objects in a companion: every kind written inside a
// container comes back as it was, on its sheet, in its list order, with its
// texts and group members; a picture goes in chunks of 2,000 bytes; outside
// a container drawn objects are left out with the save's warning; damaged
// records are refused with what came before kept; and the clipboard's
// stream form pastes the selected objects again where asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/objects/objects.h"
#include "display/objects/record.h"
#include "files/companion/tests/companion_records.h"
#include "model/attrs/fonttable.h"
#include "platform/kernel/memory.h"
#include "print/graphics.h"
#include "print/journal.h"

namespace companiontest {
namespace {

// Each pair is a record type and the function that writes it. Graphics stand before drawn objects,
// and the tests hand the list to Write as it is.
const std::vector<std::pair<int, int (*)(int, int)>> kDrawnWriters = {{183, FmtWriteGraphics}, {201, FmtWriteDrawn}};

// Counts on through the whole run and is not reset between tests, so objects from Make get
// different numbers. The paste test needs that to tell a renumbered copy from its original.
uint16_t g_number = 0;

// An object on no list yet, anchored from (row, column) over 2 rows and 3
// columns, with attributes and a transform of its own.
DrawObject* Make(uint8_t kind, uint8_t subtype, uint16_t size, int row = 3, int column = 2) {
    // The size is the object's fixed room for its kind, such as 106 for a text or 92 for a group.
    // Shape passes 0, because its points are set afterwards.
    DrawObject* o = DrawObjectNew(size);
    o->kind = kind;
    o->subtype = subtype;
    o->number = ++g_number;
    // The colour varies with kind and subtype, and the fields below get values other than zero, so
    // a field that is dropped or mixed up shows in Describe.
    o->lineColour = static_cast<uint8_t>(kind + subtype);
    o->fillPattern = 5;
    o->frameStyle = kind == kDrawKindShape ? 0 : 2;
    // The transform is in 16.16 fixed point, so 0x4000 is 0.25. A reader that put back a plain
    // unit transform would not pass the comparison.
    o->transform.b = 0x4000;
    o->transform.e = -12;
    // Rows are 16-bit words with the low byte first, and only the low byte is set here, so row + 2
    // must stay below 256. With the defaults the anchor runs from row 3, column 2 to row 5, column
    // 5.
    o->anchor[0] = static_cast<uint8_t>(row);
    o->anchor[2] = static_cast<uint8_t>(column);
    o->anchor[3] = 40;
    o->anchor[7] = static_cast<uint8_t>(row + 2);
    o->anchor[9] = static_cast<uint8_t>(column + 3);
    o->anchor[12] = 7;
    o->anchor[14] = 120;
    o->anchor[16] = 44;
    o->anchor[DrawAnchor::kMode] = kDrawAnchorBoth;
    o->box[2] = 120;
    o->box[3] = 44;
    return o;
}

// n is the number of points, and each takes an x and a y. For n = 2 the values are -7, 4, 15 and
// 26, so a negative coordinate has to survive as well.
DrawObject* Shape(uint8_t subtype, uint16_t n, uint8_t flags = 0, uint8_t curve = 0) {
    DrawObject* o = Make(kDrawKindShape, subtype, 0);
    std::vector<int16_t> xy;
    for (int i = 0; i < 2 * n; ++i) xy.push_back(static_cast<int16_t>(i * 11 - 7));
    EXPECT_EQ(DrawShapeSetPoints(o, n, xy.data()), kErrOk);
    o->shapeFlags = flags;
    o->curve = curve;
    return o;
}

// A null text makes a text object without text, which is a case of its own in the round trip. Only
// subtype 13, the button, gets a button style other than 0.
DrawObject* Text(uint8_t subtype, const char* text) {
    DrawObject* o = Make(kDrawKindTextObject, subtype, 106);
    EXPECT_EQ(DrawObjSetText(o, text), kErrOk);
    o->fontId = 3;
    o->buttonStyle = subtype == 13 ? 2 : 0;
    o->serialId = 40 + subtype;
    return o;
}

// Chains the members through their next fields in the order given, so a member must not be on
// another list. An empty list gives the group without members that the damaged cases need.
DrawObject* Group(uint16_t id, std::initializer_list<DrawObject*> members) {
    DrawObject* g = Make(kDrawKindGroup, 10, 92);
    g->groupId = id;
    // Points at the link to fill next: first the group's members field, then the next field of the
    // member just added. The first member therefore needs no special case.
    DrawObject** at = &g->members;
    for (DrawObject* m : members) {
        *at = m;
        at = &m->next;
    }
    return g;
}

// A chart frame on the current sheet showing a new graphic of that name.
DrawObject* Chart(const char* name) {
    // The graphic is made on the sheet selected at the time of the call, so the caller selects the
    // sheet first. Link cannot do it, because its argument is built before its body runs.
    FmtGraphic* g = FmtGraphicNew(name, 1);
    EXPECT_NE(g, nullptr);
    g->kind = 1;
    std::strcpy(g->path, "SALG");
    g->display[3] = 9;
    g->colours[16] = 15;
    DrawObject* o = Make(kDrawKindChart, 9, 97);
    // Frame and graphic point at each other. Describe reports a graphic whose object field does
    // not lead back to its frame, so both links must be set here.
    o->graphic = g;
    g->object = o;
    return o;
}

// Leaves the given sheet selected. The ASSERT ends this function and not the test that called it,
// so a failed insert is reported while the test runs on.
void Link(int sheet, DrawObject* o) {
    FmtSheetSelect(sheet);
    o->sheet = static_cast<uint8_t>(sheet);
    ASSERT_EQ(DrawObjectInsert(o, 0), kErrOk);
}

// What a companion keeps of an object: its byte form without the fields
// that belong to the screen (layer box, handle style, links) and with its
// state reduced to the locked bit; a group's members follow in brackets,
// a chart its graphic's name and type.
std::string Describe(const DrawObject* o) {
    // Turns the object into text so that it can be compared after a read has replaced it. Groups
    // inside groups are described by recursion, down to their innermost members.
    std::vector<uint8_t> b(DrawObjRecordBytesSize(o));
    EXPECT_EQ(DrawObjToRecordBytes(o, b.data(), static_cast<uint32_t>(b.size())), b.size());
    // Bytes 24 to 37 are the screen's fields, and byte 38 is where the body of a 202 record
    // starts. Bit 3 of byte 40 is the locked state; the selection bit beside it is cleared.
    std::fill(b.begin() + 24, b.begin() + 38, 0);
    b[40] &= 0x08;
    std::string out;
    char hex[4];
    for (uint8_t c : b) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    if (o->kind == kDrawKindGroup) {
        out += "[";
        for (const DrawObject* m = o->members; m != nullptr; m = m->next) out += Describe(m) + ";";
        out += "]";
    }
    if (o->kind == kDrawKindChart) {
        const auto* g = static_cast<const FmtGraphic*>(o->graphic);
        out += g != nullptr ? std::string(" chart ") + g->name + " " + std::to_string(g->kind) + " " + g->path : " no graphic";
        if (g != nullptr && g->object != o) out += " not linked back";
    }
    return out;
}

std::vector<std::string> SheetObjects(int sheet) {
    std::vector<std::string> out;
    SheetObjectHeader* h = SheetObjectList(sheet);
    // A sheet without an object header gives an empty list, just as a sheet whose header has no
    // objects does.
    for (const DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) out.push_back(Describe(o));
    return out;
}

size_t ObjectCount(int sheet) { return SheetObjects(sheet).size(); }

// The records of a companion's bytes after its header: (type, length) pairs.
std::vector<std::pair<int, int>> Frames(const Bytes& file) {
    std::vector<std::pair<int, int>> out;
    // A record is a type word, a length word and then the body, low byte first. The header's own
    // length is at bytes 2 and 3; with a body of 26 bytes the first record after it starts at 30.
    size_t at = 4 + (file[2] | file[3] << 8);
    // Stops when fewer than 4 bytes are left. A length that runs past the end is still listed, and
    // then ends the loop.
    while (at + 4 <= file.size()) {
        const int type = file[at] | file[at + 1] << 8;
        const int length = file[at + 2] | file[at + 3] << 8;
        out.emplace_back(type, length);
        at += 4 + static_cast<size_t>(length);
    }
    return out;
}

// The records of one line object as a companion holds them: its 202 body
// and its 204 position.
Bytes LineRecords(int row = 3) {
    // A line with two points takes 85 + 2 * 4 = 93 bytes. Its body from byte 38 is 55 long, and
    // its position is the 19 bytes from 4 to 22, so the two records with their heads take 82
    // bytes.
    DrawObject* o = Shape(1, 2);
    o->anchor[0] = static_cast<uint8_t>(row);
    std::vector<uint8_t> b(DrawObjRecordBytesSize(o));
    DrawObjToRecordBytes(o, b.data(), static_cast<uint32_t>(b.size()));
    DrawObjectFree(o);
    return Cat({Record(202, Bytes(b.begin() + 38, b.end())), Record(204, Bytes(b.begin() + 4, b.begin() + 23))});
}

// The 202 body of an object made and dropped again.
Bytes Body202(DrawObject* o, int cut = 38) {
    std::vector<uint8_t> b(DrawObjRecordBytesSize(o));
    DrawObjToRecordBytes(o, b.data(), static_cast<uint32_t>(b.size()));
    // The size is read before the object is freed, since the returned range still depends on it.
    const uint16_t size = o->size;
    DrawObjectFree(o);
    return Bytes(b.begin() + 38, b.begin() + (size - (cut - 38)));
}

Bytes Position() {
    // 19 bytes is the length a position must have; one of the damaged cases gives 18 and is
    // refused.
    Bytes p(19, 0);
    p[0] = 5;
    p[18] = 1;
    return p;
}

TEST_F(CompanionRecordsTest, EveryKindOfDrawnObjectComesBackAsItWasOnItsSheetInItsOrder) {
    Link(0, Make(kDrawKindRangeFrame, 16, 90));
    Link(0, Shape(1, 2, 3));         // an arrow at both ends
    Link(0, Shape(2, 5, 1));
    Link(0, Shape(3, 6, 4));
    Link(0, Shape(4, 3, 8, 2));
    Link(0, Shape(5, 40));
    Link(0, Shape(6, 4, 4));
    Link(0, Shape(7, 4, 4, 1));
    Link(0, Shape(8, 4, 4, 2));
    DrawObject* locked = Shape(6, 4, 4);
    locked->state = 0x08 | 0x01;     // locked and selected: the selection is not kept
    Link(0, locked);
    // The line break and the letter outside ASCII must both come back unchanged from the file's
    // character set.
    Link(0, Text(14, "Budsjett for\r\nneste \xe5r"));
    DrawObject* button = Text(13, "Kj\xf8r");
    // The macro has a zero byte inside it, so its length is given: 6 + 1 + 7 = 14. A length taken
    // from the string would stop at 6 and lose the second part.
    ASSERT_EQ(DrawObjSetMacro(button, "{HJEM}\0{NED 3}", 14), kErrOk);
    button->macroFlag = 1;
    Link(0, button);
    Link(0, Text(14, nullptr));      // a text block without text
    DrawObject* picture = Make(kDrawKindPicture, 17, 109);
    std::strcpy(picture->name, "LOGO.BMP");
    Link(0, picture);
    // Needed before Chart, which makes its graphic on the selected sheet before Link is entered.
    FmtSheetSelect(0);
    Link(0, Chart("PAI"));
    Link(0, Group(1, {Shape(6, 4, 4), Group(2, {Shape(1, 2), Text(14, "inne")}), Shape(8, 4, 4, 2)}));
    Link(1, Shape(2, 3));
    FmtSheetSelect(1);
    Link(1, Chart("SOYLE"));
    // The descriptions are taken as strings before the write, because the read below replaces the
    // objects they were made from.
    const std::vector<std::string> sheet0 = SheetObjects(0);
    const std::vector<std::string> sheet1 = SheetObjects(1);
    // Counts the objects on the sheet's own list. The outer group is one of the 16, and its
    // members are not counted.
    ASSERT_EQ(sheet0.size(), 16u);

    ASSERT_EQ(Write("DRAWN.FC3", kFmtKindCurrent, kDrawnWriters, true), 0);
    // Inside a container nothing is left out, so the save has nothing to warn of. The same writers
    // outside one give 9539.
    EXPECT_EQ(FmtIo().warning, 0);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("DRAWN.FC3")), "");

    // The sheets' objects are replaced by what the companion holds.
    ASSERT_EQ(Read("DRAWN.FC3", kFmtKindCurrent, 0xFFFF, true), 0);
    EXPECT_FALSE(FmtIo().damaged);
    EXPECT_EQ(SheetObjects(0), sheet0);
    EXPECT_EQ(SheetObjects(1), sheet1);
    EXPECT_EQ(SheetObjectList(1)->first->next->sheet, 1);

    // Read again, nothing is doubled.
    ASSERT_EQ(Read("DRAWN.FC3", kFmtKindCurrent, 0xFFFF, true), 0);
    EXPECT_EQ(SheetObjects(0), sheet0);
    // The two charts own graphics 0 and 1. A second read that added instead of replacing would
    // leave a graphic at index 2.
    EXPECT_EQ(FmtGraphicAt(0, 2), nullptr);
}

TEST_F(CompanionRecordsTest, AnAddInsObjectIsLeftToItsAddIn) {
    Link(0, Make(kDrawKindAddin, 11, 124));
    Link(0, Shape(1, 2));
    ASSERT_EQ(Write("DRAWN.FC3", kFmtKindCurrent, kDrawnWriters, true), 0);
    const auto frames = Frames(ReadBytes("DRAWN.FC3"));
    // The add-in's object leaves no record behind, neither body nor position. The line after it is
    // written in full, with 85 + 8 - 38 = 55 bytes of body.
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{201, 1}, {202, 85 + 8 - 38}, {204, 19}, {1, 0}}));
}

TEST_F(CompanionRecordsTest, RecordLengthsFollowTheKindAndAGroupsMembersFollowIt) {
    Link(0, Text(13, "OK"));
    Link(0, Group(4, {Shape(1, 2), Make(kDrawKindRangeFrame, 16, 90)}));
    ASSERT_EQ(Write("DRAWN.FC3", kFmtKindCurrent, kDrawnWriters, true), 0);
    const auto frames = Frames(ReadBytes("DRAWN.FC3"));
    // The button's 209 holds a length word, the two letters, a zero length word for the macro and
    // one byte more: 7 in all. Each member of the group has its own body and position, and the
    // group's position comes after the last of them.
    const std::vector<std::pair<int, int>> expected = {
        {201, 1},
        {202, 106 - 46}, {209, 2 + 2 + 2 + 0 + 1}, {204, 19},
        {202, 92 - 39}, {203, 4}, {202, 93 - 38}, {204, 19}, {202, 90 - 38}, {204, 19}, {204, 19},
        {1, 0}};
    EXPECT_EQ(frames, expected);
}

TEST_F(CompanionRecordsTest, OutsideAContainerDrawnObjectsAreLeftOutWithTheWarning) {
    Link(0, Shape(6, 4, 4));
    FmtSheetSelect(0);
    DrawObject* chart = Chart("PAI");
    Link(0, chart);
    ASSERT_EQ(Write("OUTSIDE.FC3", kFmtKindCurrent, kDrawnWriters), 0);
    EXPECT_EQ(FmtIo().warning, 9539);
    // The frame's graphic goes over the cells the frame covers.
    const Bytes file = ReadBytes("OUTSIDE.FC3");
    const auto frames = Frames(file);
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{183, 104}, {192, 26}, {194, 34}, {1, 0}}));
    // Skips the header record, 4 + 26 bytes, then the head of the 183 record and the 16 bytes of
    // the graphic's name, which leads to byte 50. The range there is columns 2 to 4 and rows 3 to
    // 5. The anchor ends at column 5, yet the last column covered is 4.
    const size_t range = 4 + 26 + 4 + 16;
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(range), file.begin() + static_cast<long>(range) + 8),
              (Bytes{2, 0, 3, 0, 4, 0, 5, 0}));
    EXPECT_EQ(CompanionReaderVerdict(HostPath("OUTSIDE.FC3")), "");
}

TEST_F(CompanionRecordsTest, APictureOf4500BytesGoesAsThreeChunksAndComesBackWhole) {
    FmtSheetSelect(0);
    FmtGraphic* g = FmtGraphicNew("kake", 1);
    ASSERT_NE(g, nullptr);
    g->kind = 5;
    std::strcpy(g->path, "D:\\KAKE.WMF");
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4500);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // The pattern repeats every 256 bytes and a chunk holds 2,000, which is no multiple of that.
    // Two chunks in the wrong order would therefore not compare equal.
    for (int i = 0; i < 4500; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
    // The comparison needs a copy of its own, since the memory belongs to the graphic from here on
    // and the read replaces the graphic.
    const Bytes picture(p, p + 4500);
    GlobalUnlock(h);
    g->handle = h;
    g->valueType = FmtValueType::kGlobal;
    g->display[0] = 1;
    g->colours[0] = 4;
    ASSERT_EQ(Write("PIE.FC3", kFmtKindCurrent, kDrawnWriters), 0);
    EXPECT_EQ(FmtIo().warning, 0);
    const auto frames = Frames(ReadBytes("PIE.FC3"));
    // 4500 bytes are split into 2000, 2000 and 500. Each 191 record carries 38 bytes before its
    // data, which gives 2038, 2038 and 538.
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{
                          {183, 104}, {192, 26}, {194, 34}, {191, 2038}, {191, 2038}, {191, 538}, {1, 0}}));
    EXPECT_EQ(CompanionReaderVerdict(HostPath("PIE.FC3")), "");

    ASSERT_EQ(Read("PIE.FC3", kFmtKindCurrent), 0);
    FmtGraphic* back = FmtGraphicAt(0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FmtGraphicAt(0, 1), nullptr);
    EXPECT_STREQ(back->name, "KAKE");
    // A file beside the worksheet (here: none) keeps its whole path.
    EXPECT_STREQ(back->path, "D:\\KAKE.WMF");
    EXPECT_EQ(back->display[0], 1);
    EXPECT_EQ(back->colours[0], 4);
    ASSERT_NE(back->handle, 0);
    ASSERT_EQ(GlobalSize(back->handle), 4500u);
    const auto* q = static_cast<const uint8_t*>(GlobalLock(back->handle));
    EXPECT_EQ(Bytes(q, q + 4500), picture);
    GlobalUnlock(back->handle);
}

// A graphic record made by hand: name, type, picture size.
Bytes Graphic(const char* name, int type, uint32_t pictureSize = 0) {
    Bytes b(104, 0);
    std::memcpy(b.data(), name, std::strlen(name));
    for (int i = 16; i < 24; ++i) b[static_cast<size_t>(i)] = 0xFF;
    b[24] = static_cast<uint8_t>(type);
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(34 + i)] = static_cast<uint8_t>(pictureSize >> (8 * i));
    return b;
}

// A chunk element of a picture: kind 8, size chunk + 52, a drawing style,
// then the chunk's bytes.
Bytes Chunk(const Bytes& data, int sizeWord = -1) {
    Bytes b;
    Put16(&b, 8);
    Put16(&b, sizeWord >= 0 ? static_cast<uint32_t>(sizeWord) : static_cast<uint32_t>(data.size() + 52));
    b.resize(38, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
    return b;
}

// A BITMAP structure (width bytes, height, planes) and its bits.
Bytes Bitmap(int widthBytes, int height, int planes, size_t bits) {
    Bytes b;
    Put16(&b, 0);
    Put16(&b, static_cast<uint32_t>(widthBytes * 8));
    Put16(&b, static_cast<uint32_t>(height));
    Put16(&b, static_cast<uint32_t>(widthBytes));
    b.push_back(static_cast<uint8_t>(planes));
    b.push_back(1);
    Put32(&b, 0);
    Bytes data = Pattern(bits, 3);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST_F(CompanionRecordsTest, GraphicsNamedAlikeBecomeNameAndNameDotOne) {
    // The types 2 and 4 tell the two apart, so the test also shows that it is the second one that
    // is renamed.
    WriteBytes("TWO.FC3", Cat({Header(kFmtKindCurrent, 1), Record(183, Graphic("PIE", 2)), Record(183, Graphic("PIE", 4)),
                               EndRecord()}));
    ASSERT_EQ(Read("TWO.FC3", kFmtKindCurrent), 0);
    ASSERT_NE(FmtGraphicAt(0, 1), nullptr);
    EXPECT_STREQ(FmtGraphicAt(0, 0)->name, "PIE");
    EXPECT_STREQ(FmtGraphicAt(0, 1)->name, "PIE.1");
    EXPECT_EQ(FmtGraphicAt(0, 1)->kind, 4);
}

struct DamagedCase {
    const char* what;
    Bytes records;
};

TEST_F(CompanionRecordsTest, DamagedRecordsAreRefusedAndWhatCameBeforeStays) {
    Bytes small = Pattern(300, 2);
    Bytes deep;
    // Each round opens one more group inside the last and gives it no position, so the groups stay
    // open. After nine rounds the line that follows would lie nine groups deep.
    for (int i = 0; i < 9; ++i) deep = Cat({deep, Record(202, Body202(Group(static_cast<uint16_t>(i + 1), {}), 39)), Record(203, {})});
    Bytes text = Body202(Text(14, "abc"), 46);
    // The length word says 9 where three letters follow. The record after it says 2, which leaves
    // one byte over, and both are refused.
    Bytes textTooLong = Cat({Record(202, text), Record(209, {9, 0, 'a', 'b', 'c'}), Record(204, Position())});
    Bytes textShort = Cat({Record(202, text), Record(209, {2, 0, 'a', 'b', 'c'}), Record(204, Position())});
    Bytes shape = Body202(Shape(2, 3));
    Bytes badPoints = shape;
    // Byte 81 of a shape is its point count. The body of three points is 85 + 12 - 38 = 59 bytes
    // long, and four points would need 63.
    badPoints[81 - 38] = 4;   // four points in the room of three
    Bytes rowPast = LineRecords();
    // The position starts at 4 + 55 + 4 = 63 in the line's records. Its row word becomes 0x2000 =
    // 8192, one past the last row, 8191.
    rowPast[4 + 55 + 4 + 0] = 0x00;
    rowPast[4 + 55 + 4 + 1] = 0x20;   // row 8192
    // Several cases are off by a small, chosen amount: a size word of 351 where 352 is right, two
    // chunks of 300 for a picture of 500, and 10 * 3 * 1 = 30 bytes of bits where 20 are present.
    // The large bitmap's 0x8000 * 0x8000 * 4 is 2 to the 32nd, which is 0 in 32 bits and would
    // look small enough.
    const DamagedCase cases[] = {
        {"a shape shorter than two points", Record(202, Bytes(shape.begin(), shape.begin() + 50))},
        {"a range frame longer than its record", Cat({Record(202, Cat({Body202(Make(11, 16, 90)), Bytes{0}})),
                                                      Record(204, Position())})},
        {"a kind no object has", Cat({Record(202, Bytes(60, 13)), Record(204, Position())})},
        {"a shape whose points do not fill it", Cat({Record(202, badPoints), Record(204, Position())})},
        {"a row past the sheet", rowPast},
        {"a position without its object", Record(204, Position())},
        {"a position of 18 bytes", Cat({Record(202, shape), Record(204, Bytes(18, 0))})},
        {"an object without its position", Cat({Record(202, shape), Record(202, shape), Record(204, Position())})},
        {"an object at the end of the data", Record(202, shape)},
        {"a group entry longer than 4 bytes", Cat({Record(202, Body202(Group(1, {}), 39)), Record(203, Bytes(5, 0))})},
        {"a group entry without its group", Record(203, {1, 0, 1, 0})},
        {"a group member before its entry", Cat({Record(202, Body202(Group(1, {}), 39)), Record(202, shape)})},
        {"a group without members", Cat({Record(202, Body202(Group(1, {}), 39)), Record(203, {}), Record(204, Position())})},
        {"groups 9 deep", Cat({deep, LineRecords()})},
        {"a text longer than its record", textTooLong},
        {"a record longer than its text", textShort},
        {"a text object without its text", Cat({Record(202, text), Record(204, Position())})},
        {"a chart without its graphic", Cat({Record(202, Body202(Make(5, 9, 97), 46)), Record(204, Position())})},
        {"a sheet past the worksheet's", Record(201, {2})},
        {"a size word that disagrees with its record", Cat({Record(183, Graphic("P", 5, 300)), Record(191, Chunk(small, 351))})},
        {"chunks beyond the picture size",
         Cat({Record(183, Graphic("P", 5, 500)), Record(191, Chunk(small)), Record(191, Chunk(small))})},
        {"a chunk of a graphic without a picture", Cat({Record(183, Graphic("P", 2)), Record(191, Chunk(small))})},
        {"an element before any graphic", Record(191, Chunk(small))},
        {"an element shorter than its kind", Cat({Record(183, Graphic("P", 2)), Record(191, Cat({Bytes{2, 0, 60, 0}, Bytes(42, 0)}))})},
        {"bitmap bits beyond its chunks", Cat({Record(183, Graphic("P", 6, 14 + 20)), Record(191, Chunk(Bitmap(10, 3, 1, 20)))})},
        {"bitmap sizes whose product is 2 to the 32nd",
         Cat({Record(183, Graphic("P", 7, 14 + 20)), Record(191, Chunk(Bitmap(0x8000, 0x8000, 4, 20)))})},
        {"a non-empty 193", Record(193, {1})},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged records stand between a whole line on sheet 0 and another on sheet 1. The
        // second line shows whether reading went on past the damage.
        WriteBytes("DAMAGED.FC3", Cat({Header(kFmtKindCurrent, 1), Record(201, {0}), LineRecords(), c.records,
                                       Record(201, {1}), LineRecords(), EndRecord()}));
        EXPECT_EQ(Read("DAMAGED.FC3", kFmtKindCurrent), kFmtDamaged);
        EXPECT_TRUE(FmtIo().damaged);
        // The object read before the damage stays; nothing after it is read.
        EXPECT_EQ(ObjectCount(0), 1u);
        EXPECT_EQ(ObjectCount(1), 0u);
    }
}

TEST_F(CompanionRecordsTest, OlderShorterRecordsOfTextObjectsAndPicturesAreRead) {
    DrawObject* text = Text(14, "kort");
    text->buttonStyle = 0;
    text->serialId = 0;
    // Gives a text body of 106 - 53 = 53 bytes, 7 shorter than the 60 that are written now.
    Bytes body = Body202(text, 53);
    DrawObject* picture = Make(kDrawKindPicture, 18, 109);
    std::strcpy(picture->name, "KART.1234567");
    // The last 4 bytes of the picture are left out, which gives a body of 67. The name of 12
    // characters must still come back whole.
    Bytes pictureBody = Body202(picture, 42);
    WriteBytes("OLDER.FC3", Cat({Header(kFmtKindCurrent, 1), Record(201, {0}), Record(202, body),
                                 Record(209, {4, 0, 'k', 'o', 'r', 't'}), Record(204, Position()),
                                 Record(202, pictureBody), Record(204, Position()), EndRecord()}));
    ASSERT_EQ(Read("OLDER.FC3", kFmtKindCurrent, 0xFFFF, true), 0);
    ASSERT_EQ(ObjectCount(0), 2u);
    const DrawObject* o = SheetObjectList(0)->first;
    EXPECT_STREQ(o->text, "kort");
    EXPECT_STREQ(o->next->name, "KART.1234567");
}

TEST_F(CompanionRecordsTest, PastedObjectsComeSelectedRenumberedAndMovedToThePastePosition) {
    Link(0, Shape(6, 4, 4));
    DrawObject* a = Text(14, "kopi");
    DrawObject* b = Group(3, {Shape(1, 2), Shape(8, 4, 4, 2)});
    a->state = 0x01;
    b->state = 0x01;
    // The selected objects' upper left cell is the text's row 3, column 2. Pasting at row 20,
    // column 10 moves everything by 17 rows and 8 columns, so the group goes from row 5, column 6
    // to row 22, column 14.
    b->anchor[0] = 5;   // the group lies lower, and right of the text
    b->anchor[2] = 6;
    Link(0, a);
    Link(0, b);
    FmtSheetSelect(0);
    Link(0, Chart("PAI"));
    const uint16_t textNumber = a->number;
    ASSERT_EQ(FmtDrawnStreamWrite(0), 0);

    // Pasted on the same sheet: the originals lose their selection.
    int count = 0;
    ASSERT_EQ(FmtDrawnStreamRead(0, 20, 10, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(ObjectCount(0), 6u);
    // The four originals come first on the list and the pasted objects after them in their old
    // order, so the text is fifth and the group sixth.
    DrawObject* pastedText = SheetObjectList(0)->first->next->next->next->next;
    DrawObject* pastedGroup = pastedText->next;
    EXPECT_EQ(a->state & 1, 0);
    EXPECT_EQ(pastedText->state & 1, 1);
    EXPECT_EQ(pastedGroup->state & 1, 1);
    EXPECT_STREQ(pastedText->text, "kopi");
    EXPECT_NE(pastedText->number, textNumber);
    EXPECT_EQ(pastedText->anchor[0], 20);
    EXPECT_EQ(pastedText->anchor[2], 10);
    EXPECT_EQ(pastedText->anchor[7], 22);
    EXPECT_EQ(pastedGroup->anchor[0], 22);
    EXPECT_EQ(pastedGroup->anchor[2], 14);
    ASSERT_NE(pastedGroup->members, nullptr);
    EXPECT_EQ(pastedGroup->members->next->subtype, 8);

    // On the other sheet, where they were.
    ASSERT_EQ(FmtDrawnStreamRead(1, -1, 0, &count), 0);
    ASSERT_EQ(ObjectCount(1), 2u);
    EXPECT_EQ(SheetObjectList(1)->first->anchor[0], 3);
    EXPECT_EQ(SheetObjectList(1)->first->sheet, 1);

    // Nothing selected: nothing to copy.
    for (DrawObject* o = SheetObjectList(1)->first; o != nullptr; o = o->next) o->state = 0;
    EXPECT_EQ(FmtDrawnStreamWrite(1), 1);
}

TEST_F(CompanionRecordsTest, APastedChartBringsItsGraphicUnderANameOfItsOwn) {
    FmtSheetSelect(0);
    DrawObject* chart = Chart("PAI");
    chart->state = 1;
    Link(0, chart);
    ASSERT_EQ(FmtDrawnStreamWrite(0), 0);
    int count = 0;
    ASSERT_EQ(FmtDrawnStreamRead(0, 10, 0, &count), 0);
    ASSERT_EQ(count, 1);
    const DrawObject* pasted = SheetObjectList(0)->first->next;
    ASSERT_NE(pasted, nullptr);
    auto* g = static_cast<FmtGraphic*>(pasted->graphic);
    ASSERT_NE(g, nullptr);
    // The original still holds the name PAI in this file, so the copy gets the first free ending.
    // Its graphic must point at the pasted frame and not at the one it was copied from.
    EXPECT_STREQ(g->name, "PAI.1");
    EXPECT_EQ(g->object, pasted);
}

TEST_F(CompanionRecordsTest, ADamagedStreamPastesNothing) {
    DrawObject* o = Shape(1, 2);
    o->state = 1;
    Link(0, o);
    ASSERT_EQ(FmtDrawnStreamWrite(0), 0);
    // The stream's last record (the line's position) is cut short.
    JournalClear();
    // The first line is whole. The second has its 202 body but meets the end record where its 204
    // position belongs. Unlike a file, where what came before is kept, the stream pastes nothing,
    // not even the whole line.
    Bytes cut = Cat({Record(201, {0}), LineRecords(), Record(202, Body202(Shape(1, 2))), EndRecord()});
    // The stream must be chosen before the open, so that the bytes go where FmtDrawnStreamRead
    // looks for them. They start straight at a 201 record, with no file header.
    FmtFileUse(FmtFileSink::kStream);
    ASSERT_EQ(FmtFileOpen("", kFmtOpenCreate), 0);
    FmtFileWrite(cut.data(), static_cast<int>(cut.size()));
    ASSERT_EQ(FmtFileClose(), 0);
    // Starts at 5 so that the 0 expected below can only come from the call itself.
    int count = 5;
    EXPECT_EQ(FmtDrawnStreamRead(1, 0, 0, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ObjectCount(1), 0u);
}

}  // namespace
}  // namespace companiontest

namespace companiontest {
namespace {

// An element a graphic keeps: kind 7, a text from its byte 66 on.
Bytes TextElement(const char* text) {
    Bytes b;
    Put16(&b, 7);
    Put16(&b, 0);
    // An element's bytes leave out 14 that its offsets and its size word count, so byte 66 of the
    // element is index 52 here.
    b.resize(66 - 14, 0);
    // A mark outside the text, to show that the bytes before it are kept as they are while the
    // text is converted.
    b[10] = 0x5A;
    for (const char* p = text; *p != 0; ++p) b.push_back(static_cast<uint8_t>(*p));
    b.push_back(0);
    // The size is known once the text and its closing zero are in, so the word written as 0 above
    // is filled in now. For the text of 6 characters below it is 52 + 7 + 14 = 73.
    const size_t size = b.size() + 14;
    b[2] = static_cast<uint8_t>(size);
    b[3] = static_cast<uint8_t>(size >> 8);
    return b;
}

TEST_F(CompanionRecordsTest, AGraphicsElementsAreKeptWithItAndTheirTextsCrossTheFilesCharacterSet) {
    FmtSheetSelect(0);
    FmtGraphic* g = FmtGraphicNew("TAVLE", 1);
    ASSERT_NE(g, nullptr);
    g->kind = 3;
    const Bytes element = TextElement("Sum \xc5r");
    ASSERT_EQ(FmtGraphicElementAdd(g, element.data(), static_cast<uint32_t>(element.size())), kErrOk);
    // An element of kind 2 without text: 4 + 48 = 52 bytes, and the size word says 52 + 14 = 66.
    const Bytes other = Cat({Bytes{2, 0, 66, 0}, Bytes(48, 9)});
    ASSERT_EQ(FmtGraphicElementAdd(g, other.data(), static_cast<uint32_t>(other.size())), kErrOk);
    // The second round writes what the first one read, so a loss in either kind of file shows in
    // the comparison.
    for (int kind : {kFmtKindCurrent, kFmtKindSheet}) {
        SCOPED_TRACE(kind);
        const char* name = kind == kFmtKindCurrent ? "TAVLE.FC3" : "TAVLE.FMT";
        ASSERT_EQ(Write(name, kind, kDrawnWriters), 0);
        ASSERT_EQ(Read(name, kind), 0);
        FmtGraphic* back = FmtGraphicAt(0, 0);
        ASSERT_NE(back, nullptr);
        std::vector<Bytes> kept;
        for (const uint8_t* e = FmtGraphicElementFirst(back); e != nullptr; e = FmtGraphicElementNext(e)) {
            uint32_t n = 0;
            const uint8_t* bytes = FmtGraphicElementBytes(e, &n);
            kept.emplace_back(bytes, bytes + n);
        }
        // The elements must keep their order, and the text must be back in the character set it
        // had in memory, not the file's.
        EXPECT_EQ(kept, (std::vector<Bytes>{element, other}));
        g = back;
    }
}

}  // namespace
}  // namespace companiontest
