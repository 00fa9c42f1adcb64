// Drawn objects kept with the file, as a user meets them: shapes drawn with
// the mouse, saved with Fil > Lagre into a .CW4 and opened again, show as
// they were; objects on two sheets and a chart frame with its graphic come
// back on their sheets; a .CW3 save says that the drawings were left out
// and keeps everything else; a companion whose drawn records are damaged
// opens with what came before the damage and the cells whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/drawlayer/chart/place.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"
#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/objects/record.h"
#include "files/companion/companion.h"
#include "files/documents/document.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "platform/dos/dos.h"
#include "print/graphics.h"

namespace {

class DrawnSession : public DrawLayerUserTest {
protected:
    std::filesystem::path root;

    void SetUp() override {
        DrawLayerUserTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("drawn" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(3, root.c_str()), 0);
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
    }
    void TearDown() override {
        DrawLayerUserTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static FileId OnlyFile() { return FileNumberAt(0); }
    static int FirstSheet() { return FileFirstSheet(OnlyFile()); }

    // What a file keeps of an object: its byte form without what belongs
    // to the screen (layer box, handle style, links, selection), a group's
    // members after it, a chart's graphic by name and type.
    static std::string Describe(const DrawObject* o) {
        std::vector<uint8_t> b(DrawObjRecordBytesSize(o));
        DrawObjToRecordBytes(o, b.data(), static_cast<uint32_t>(b.size()));
        std::fill(b.begin() + 24, b.begin() + 38, 0);
        b[40] &= 0x08;
        std::string out;
        char hex[4];
        for (uint8_t c : b) {
            std::snprintf(hex, sizeof hex, "%02x", c);
            out += hex;
        }
        for (const DrawObject* m = o->kind == kDrawKindGroup ? o->members : nullptr; m != nullptr; m = m->next)
            out += " [" + Describe(m) + "]";
        if (o->kind == kDrawKindChart) {
            const FmtGraphic* g = GraphicOfObject(o);
            out += g != nullptr ? std::string(" chart ") + g->name + " " + std::to_string(g->kind) : " no graphic shown";
        }
        return out;
    }
    static std::vector<std::string> Described(int sheet) {
        std::vector<std::string> out;
        SheetObjectHeader* h = SheetObjectList(sheet);
        for (const DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) out.push_back(Describe(o));
        return out;
    }

    // The worksheet window of the file opened last, its sheet area.
    void WindowAgain() {
        Settle();
        record_ = WindowCurrent();
        ASSERT_NE(record_, nullptr);
        area_ = record_->children->area;
    }
    FileId Reopen(const char* name) {
        EXPECT_EQ(WorksheetEraseAll(), 0);
        FileId n = -1;
        EXPECT_EQ(DocOpenFile(name, nullptr, &n), 0);
        WindowAgain();
        return n;
    }
    // The ink of the sheet area, row by row, in client points.
    std::vector<uint32_t> AreaPixels(const RECT& client) const {
        std::vector<uint32_t> out;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x) {
                POINT s = Screen(POINT{x, y});
                out.push_back(HeadlessPixel(s.x, s.y));
            }
        return out;
    }
    static void Enter(CellAddr a, const char* typed) { ASSERT_EQ(CellEnterTyped(a, typed), 0) << typed; }
};

TEST_F(DrawnSession, ShapesDrawnWithTheMouseAndSavedWithFilLagreComeBackAsTheyWere) {
    Enter(AddrMake(0, 0, static_cast<uint32_t>(FirstSheet())), "Tegning");
    Tool(kToolRectangle);
    Drag(At(0, 0), At(140, 70));
    Tool(kToolEllipse);
    Drag(At(180, 10), At(300, 90));
    Tool(kToolArrow);
    Drag(At(20, 120), At(260, 180));
    Tool(kToolRounded);
    Drag(At(320, 100), At(420, 170));
    ASSERT_EQ(Objects().size(), 4u);
    Click(At(380, 20));   // nothing selected: no handles in the pictures
    const std::vector<std::string> before = Described(DisplayPaneSheet());
    const RECT drawn{origin_.x - 10, origin_.y - 10, origin_.x + 440, origin_.y + 200};
    const std::vector<uint32_t> inkBefore = AreaPixels(drawn);
    Shot("drawn_before_save.png");

    // The file has its name already: Ctrl+S saves it where it is.
    ASSERT_EQ(FileSetPath(OnlyFile(), "D:\\TEGNING.CW4"), 0);
    Key(VK_CONTROL, true);
    Press('S');
    Key(VK_CONTROL, false);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(root / "TEGNING.CW4"));
    EXPECT_FALSE(std::filesystem::exists(root / "TEGNING.FC3"));

    Reopen("D:\\TEGNING.CW4");
    EXPECT_EQ(Described(DisplayPaneSheet()), before);
    Shot("drawn_after_open.png");
    EXPECT_EQ(AreaPixels(drawn), inkBefore);
}

TEST_F(DrawnSession, ObjectsOnTwoSheetsAndAChartFrameComeBackOnTheirSheets) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), kErrOk);
    const int first = FirstSheet();
    ASSERT_EQ(FmtSheetLayersCreate(first + 1, 1, FmtLayerOfFile(OnlyFile())), kErrOk);
    FmtSheetSelect(first);
    Tool(kToolEllipse);
    Drag(At(0, 0), At(100, 60));
    GraphicCreateBlock block;
    block.range.startColumn = block.range.endColumn = 4;
    block.range.startColumn = 2;
    block.range.startSheet = block.range.endSheet = static_cast<uint8_t>(first + 1);
    block.range.startRow = 3;
    block.range.endRow = 12;
    block.type = 1;
    std::snprintf(block.text, sizeof block.text, "SALG");
    ASSERT_EQ(DrawGraphicCreate(&block), 0);
    ASSERT_NE(block.made, nullptr);
    const std::vector<std::string> sheet0 = Described(first);
    const std::vector<std::string> sheet1 = Described(first + 1);
    ASSERT_EQ(sheet0.size(), 1u);
    ASSERT_EQ(sheet1.size(), 1u);
    EXPECT_NE(sheet1[0].find(" chart SALG 1"), std::string::npos) << sheet1[0];

    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\TO.CW4", {}), 0);
    FileId n = Reopen("D:\\TO.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(Described(FileFirstSheet(n)), sheet0);
    EXPECT_EQ(Described(FileFirstSheet(n) + 1), sheet1);
    const DrawObject* frame = SheetObjectList(FileFirstSheet(n) + 1)->first;
    ASSERT_NE(frame, nullptr);
    const FmtGraphic* g = GraphicOfObject(frame);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->object, frame);
    EXPECT_STREQ(g->path, "SALG");
}

TEST_F(DrawnSession, SavesOutsideAContainerSayTheDrawingsWereLeftOutAndKeepTheRest) {
    Enter(AddrMake(0, 0, static_cast<uint32_t>(FirstSheet())), "Budsjett");
    Tool(kToolRectangle);
    Drag(At(0, 0), At(100, 60));
    GraphicCreateBlock block;
    block.range.startColumn = 2;
    block.range.endColumn = 4;
    block.range.startSheet = block.range.endSheet = static_cast<uint8_t>(FirstSheet());
    block.range.startRow = 3;
    block.range.endRow = 9;
    std::snprintf(block.text, sizeof block.text, "SALG");
    ASSERT_EQ(DrawGraphicCreate(&block), 0);
    const struct {
        const char* file;
        const char* companion;
    } cases[] = {{"D:\\BUDGET.CW3", "BUDGET.FC3"}, {"D:\\BUDGET.CW1", "BUDGET.FMT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        ASSERT_EQ(DocSaveFile(OnlyFile(), c.file, options), 0);
        EXPECT_EQ(warning, 9539);
        EXPECT_TRUE(std::filesystem::exists(root / c.companion));

        FileId n = Reopen(c.file);
        ASSERT_GE(n, 0);
        EXPECT_NE(CellRefGet(AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(n)))), 0u);
        // The chart frame comes back over the cells it covered; the
        // rectangle stayed behind.
        const std::vector<std::string> back = Described(FileFirstSheet(n));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NE(back[0].find(" chart SALG"), std::string::npos) << back[0];
        const RangeRect cells = DrawObjectCellRange(SheetObjectList(FileFirstSheet(n))->first);
        EXPECT_EQ(cells.startColumn, 2);
        EXPECT_EQ(cells.endColumn, 4);
        EXPECT_EQ(cells.startRow, 3);
        EXPECT_EQ(cells.endRow, 9);
    }
}

TEST_F(DrawnSession, AFileWhoseDrawnRecordsAreDamagedOpensWithTheRest) {
    Enter(AddrMake(0, 0, static_cast<uint32_t>(FirstSheet())), "Celle");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SKADE.CW3", {}), 0);
    // A line, then a position that no object comes before.
    std::vector<uint8_t> f;
    auto put16 = [&f](int v) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto record = [&](int type, const std::vector<uint8_t>& body) {
        put16(type);
        put16(static_cast<int>(body.size()));
        f.insert(f.end(), body.begin(), body.end());
    };
    record(0, {0x07, 0x80, 1, 0, 0, 0, 0, 0, 255, 0, 0xFF, 0x1F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    record(186, {'H', 'e', 'i', 0});
    std::vector<uint8_t> line(55, 0);
    line[0] = 2;          // kind
    line[1] = 1;          // subtype
    line[6] = 255;        // line colour
    line[7] = 1;          // line style
    line[13 + 0] = 0;     // transform a = 1.0
    line[13 + 2] = 1;
    line[13 + 12 + 2] = 1;   // d = 1.0
    line[81 - 38] = 2;    // two points
    line[89 - 38] = 50;
    line[91 - 38] = 20;
    std::vector<uint8_t> position(19, 0);
    position[0] = 2;
    position[7] = 4;
    position[9] = 3;
    position[18] = 1;
    record(201, {0});
    record(202, line);
    record(204, position);
    record(204, position);
    record(187, {'F', 'o', 't', 0});
    record(1, {});
    std::ofstream(root / "SKADE.FC3", std::ios::binary).write(reinterpret_cast<const char*>(f.data()),
                                                            static_cast<std::streamsize>(f.size()));
    ASSERT_EQ(WorksheetEraseAll(), 0);
    // The open tells of the damage and keeps what it read.
    FileId n = -1;
    EXPECT_EQ(DocOpenFile("D:\\SKADE.CW3", nullptr, &n), kErrCompanionDamaged);
    WindowAgain();
    ASSERT_GE(n, 0);
    EXPECT_NE(CellRefGet(AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(n)))), 0u);
    // What came before the damage is read; nothing after it.
    EXPECT_EQ(Described(FileFirstSheet(n)).size(), 1u);
    EXPECT_STREQ(FmtLayerOfFile(n)->header, "Hei");
    EXPECT_STREQ(FmtLayerOfFile(n)->footer, "");
}

}  // namespace
