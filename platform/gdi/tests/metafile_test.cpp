// Metafiles: what a recording DC writes (header, records, object slots),
// that another program reads it as a WMF, that playback draws what was
// recorded, and that damaged bits are refused or end playback safely.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gdi/tests/gdi_test_util.h"
#include "platform/kernel/memory.h"

namespace {

uint16_t G16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t G32(const std::vector<uint8_t>& b, size_t at) { return G16(b, at) | (uint32_t{G16(b, at + 2)} << 16); }

std::vector<uint8_t> BitsOf(HMETAFILE mf) {
    HGLOBAL h = GetMetaFileBits(mf);
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

HGLOBAL BlockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// The function numbers of the records in order, up to the end record.
std::vector<uint16_t> Functions(const std::vector<uint8_t>& b) {
    std::vector<uint16_t> out;
    for (size_t at = 18; at + 6 <= b.size();) {
        uint32_t words = G32(b, at);
        uint16_t f = G16(b, at + 4);
        out.push_back(f);
        if (f == META_EOF || words < 3) break;
        at += words * 2;
    }
    return out;
}

// A picture with a red-filled rectangle with a blue outline, a line and a
// text, drawn in a scale of its own.
HMETAFILE RecordPicture() {
    HDC m = CreateMetaFile(nullptr);
    EXPECT_TRUE(GdiIsMetaFileDC(m));
    SetWindowOrg(m, 0, 0);
    SetWindowExt(m, 100, 50);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldPen = SelectObject(m, pen);
    HGDIOBJ oldBrush = SelectObject(m, brush);
    Rectangle(m, 10, 10, 60, 40);
    MoveTo(m, 70, 5);
    LineTo(m, 70, 45);
    SetTextColor(m, kBlack);
    SetBkMode(m, TRANSPARENT);
    TextOut(m, 75, 10, "Sum", 3);
    SelectObject(m, oldPen);
    SelectObject(m, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return CloseMetaFile(m);
}

TEST(Metafile, ARecordingIsAWindows31MetafileOfItsCalls) {
    HMETAFILE mf = RecordPicture();
    ASSERT_NE(mf, 0);
    std::vector<uint8_t> b = BitsOf(mf);
    ASSERT_GE(b.size(), 24u);
    EXPECT_EQ(G16(b, 0), 1);        // in memory
    EXPECT_EQ(G16(b, 2), 9);        // header words
    EXPECT_EQ(G16(b, 4), 0x0300);
    EXPECT_EQ(G32(b, 6) * 2, b.size());
    EXPECT_EQ(G16(b, 16), 0);
    std::vector<uint16_t> f = Functions(b);
    const std::vector<uint16_t> expected = {
        META_SETWINDOWORG, META_SETWINDOWEXT, META_CREATEPENINDIRECT, META_SELECTOBJECT,
        META_CREATEBRUSHINDIRECT, META_SELECTOBJECT, META_RECTANGLE, META_MOVETO, META_LINETO,
        META_SETTEXTCOLOR, META_SETBKMODE, META_EXTTEXTOUT,
        // The stock pen and brush come back in slots of their own; the
        // deleted pen and brush free theirs.
        META_CREATEPENINDIRECT, META_SELECTOBJECT, META_CREATEBRUSHINDIRECT, META_SELECTOBJECT,
        META_DELETEOBJECT, META_DELETEOBJECT, META_EOF};
    EXPECT_EQ(f, expected);
    EXPECT_EQ(G16(b, 10), 4);   // four object slots
    // The rectangle's words: bottom, right, top, left.
    size_t at = 18;
    for (int i = 0; i < 6; ++i) at += G32(b, at) * 2;
    ASSERT_EQ(G16(b, at + 4), META_RECTANGLE);
    EXPECT_EQ(G16(b, at + 6), 40);
    EXPECT_EQ(G16(b, at + 8), 60);
    EXPECT_EQ(G16(b, at + 10), 10);
    EXPECT_EQ(G16(b, at + 12), 10);
    EXPECT_EQ(GdiMetaFileCheck(b.data(), static_cast<uint32_t>(b.size())), 0u);
    EXPECT_TRUE(DeleteMetaFile(mf));
}

TEST(Metafile, ADeletedObjectsSlotIsTakenByTheNextObject) {
    HDC m = CreateMetaFile(nullptr);
    HPEN a = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(m, a);
    SelectObject(m, old);
    DeleteObject(a);
    HPEN b = CreatePen(PS_DASH, 1, kBlue);
    SelectObject(m, b);
    SelectObject(m, old);
    DeleteObject(b);
    HMETAFILE mf = CloseMetaFile(m);
    std::vector<uint8_t> bits = BitsOf(mf);
    // Slot 0 for the first pen, 1 for the stock pen, 0 again for the second.
    EXPECT_EQ(G16(bits, 10), 2);
    DeleteMetaFile(mf);
}

TEST(Metafile, AnotherProgramReadsTheBitsAsAWmf) {
    if (std::system("command -v wmf2svg >/dev/null 2>&1") != 0) GTEST_SKIP() << "wmf2svg is not installed";
    HMETAFILE mf = RecordPicture();
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir());
    std::filesystem::path wmf = dir / (std::to_string(getpid()) + "-metafile_test.wmf");
    std::filesystem::path svg = dir / (std::to_string(getpid()) + "-metafile_test.svg");
    HMETAFILE copy = CopyMetaFile(mf, wmf.string().c_str());
    ASSERT_NE(copy, 0);
    // The file is of the disk kind, the copy in memory of the memory kind.
    std::ifstream in(wmf, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(G16(file, 0), 2);
    EXPECT_EQ(BitsOf(copy).size(), file.size());
    std::string command = "wmf2svg -o " + svg.string() + " " + wmf.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream s(svg);
    std::string text((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    // The red fill, the blue outline and the text are there.
    EXPECT_NE(text.find("fill:red"), std::string::npos) << text;
    EXPECT_NE(text.find("stroke:blue"), std::string::npos) << text;
    EXPECT_NE(text.find("<rect x=\"0.5"), std::string::npos) << text;
    EXPECT_NE(text.find(">Sum</text>"), std::string::npos) << text;
    DeleteMetaFile(copy);
    DeleteMetaFile(mf);
}

TEST_F(CanvasTest, PlayingAMetafileDrawsItInTheDCsScale) {
    HMETAFILE mf = RecordPicture();
    ASSERT_NE(mf, 0);
    // The picture's 100 x 50 units onto 100 x 50 pixels at (10, 10).
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetViewportOrg(dc_, 10, 10);
    SetViewportExt(dc_, 100, 50);
    SetWindowExt(dc_, 100, 50);
    EXPECT_TRUE(PlayMetaFile(dc_, mf));
    SetMapMode(dc_, MM_TEXT);
    SetViewportOrg(dc_, 0, 0);
    EXPECT_EQ(GetPixel(dc_, 45, 35), kRed);      // inside the rectangle
    EXPECT_EQ(GetPixel(dc_, 20, 20), kBlue);     // its outline
    EXPECT_EQ(GetPixel(dc_, 80, 30), kBlue);     // the line, in the pen's colour
    EXPECT_EQ(GetPixel(dc_, 15, 15), kWhite);    // outside
    // The DC's own state is as it was.
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    DeleteMetaFile(mf);
}

TEST_F(CanvasTest, DamagedBitsAreRefusedAndEndPlaybackWithWhatWasDrawn) {
    HMETAFILE mf = RecordPicture();
    const std::vector<uint8_t> good = BitsOf(mf);
    DeleteMetaFile(mf);
    // Offsets of the records.
    std::vector<size_t> at;
    for (size_t a = 18; a + 6 <= good.size(); a += G32(good, a) * 2) at.push_back(a);
    const size_t rect = at[6];
    const size_t text = at[11];
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool drawsRectangle;
    };
    auto put16 = [](std::vector<uint8_t>& b, size_t a, uint32_t v) {
        b[a] = static_cast<uint8_t>(v);
        b[a + 1] = static_cast<uint8_t>(v >> 8);
    };
    const Case cases[] = {
        {"header of the wrong kind", [&](std::vector<uint8_t>& b) { put16(b, 0, 7); }, false},
        {"header size past the block", [&](std::vector<uint8_t>& b) { put16(b, 6, 0xFFFF); }, false},
        {"record of no size", [&](std::vector<uint8_t>& b) { put16(b, text, 0); put16(b, text + 2, 0); }, true},
        {"record past the end", [&](std::vector<uint8_t>& b) { put16(b, text, 0xFFF0); }, true},
        {"text longer than its record", [&](std::vector<uint8_t>& b) { put16(b, text + 10, 2000); }, true},
        {"polygon longer than its record",
         [&](std::vector<uint8_t>& b) { put16(b, text + 4, META_POLYGON); put16(b, text + 6, 5000); }, true},
        {"object index past the table", [&](std::vector<uint8_t>& b) { put16(b, at[3] + 6, 200); }, false},
        {"rectangle too short", [&](std::vector<uint8_t>& b) { put16(b, rect, 5); }, false},
        {"cut off in the middle", [&](std::vector<uint8_t>& b) { b.resize(text + 4); put16(b, 6, static_cast<uint32_t>(b.size() / 2)); }, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        HGLOBAL h = BlockOf(bad);
        EXPECT_EQ(SetMetaFileBits(h), 0) << c.what;
        Clear(kWhite);
        EXPECT_FALSE(PlayMetaFile(dc_, h)) << c.what;
        EXPECT_EQ(GetPixel(dc_, 35, 25) == kRed, c.drawsRectangle) << c.what;
        GlobalFree(h);
    }
    // The sound bits are taken as they are.
    HGLOBAL h = BlockOf(good);
    EXPECT_EQ(SetMetaFileBits(h), h);
    DeleteMetaFile(h);
}

TEST(Metafile, ADiskMetafileIsWrittenWhenItsRecordingCloses) {
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / (std::to_string(getpid()) + "-disk.wmf");
    std::filesystem::remove(file);
    HDC m = CreateMetaFile(file.string().c_str());
    PatBlt(m, 0, 0, 10, 10, BLACKNESS);
    HMETAFILE mf = CloseMetaFile(m);
    ASSERT_NE(mf, 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), BitsOf(mf).size());
    DeleteMetaFile(mf);
    // A file that cannot be written gives no metafile.
    HDC n = CreateMetaFile("/nonexistent-dir/x.wmf");
    EXPECT_EQ(CloseMetaFile(n), 0);
    EXPECT_EQ(CloseMetaFile(0), 0);
}

TEST(Metafile, TextIsMeasuredOnTheRecordingDCAsOnTheScreen) {
    HDC m = CreateMetaFile(nullptr);
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SIZE a{}, b{};
    EXPECT_TRUE(GetTextExtentPoint(m, "Total", 5, &a));
    EXPECT_TRUE(GetTextExtentPoint(ic, "Total", 5, &b));
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_GT(a.cx, 0);
    DeleteDC(ic);
    DeleteMetaFile(CloseMetaFile(m));
}

}  // namespace
