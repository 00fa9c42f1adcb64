// Range pictures: a range of numbers with lines and a shaded fill recorded
// as a picture, its journal records read back by a Python struct reader,
// played into a metafile that libwmf's converter reads and into a packed
// bitmap that Pillow reads; pasted metafiles and bitmaps handed to the
// drawing layer; damaged picture data that end playback safely.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/device/device.h"
#include "display/layer/fmtmodule.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "model/attrs/fonttable.h"
#include "platform/kernel/memory.h"
#include "platform/win.h"
#include "print/journal.h"
#include "print/pictures.h"
#include "print/printjob.h"
#include "print/breaks.h"
#include "print/rangefmt.h"
#include "testsupport/png_shot.h"
#include "testsupport/shell_output.h"

namespace {

// This file's folder: the compiler is given its path from the build folder,
// the one above the test executable's.
std::filesystem::path Here() {
    std::filesystem::path file(__FILE__);
    // /proc/self/exe links to the running executable on Linux, so the result does not depend on
    // the working directory. An absolute path is used as it is.
    if (file.is_relative()) file = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / file;
    return file.parent_path();
}

// Files of this process alone: tests run side by side in processes of their own.
std::filesystem::path Temp(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (std::to_string(getpid()) + "-" + name);
}

void WriteFile(const std::filesystem::path& p, const uint8_t* bytes, size_t n) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    // A file that cannot be opened gives an empty string, which then fails the caller's search for
    // text.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hands the bytes to the Python reader through a temporary file and returns what it prints. The
// file name is the same for each call, so a later call overwrites the earlier data. The flag
// "--file" is for journals that begin with their word and page set-up.
std::string Reader(const std::vector<uint8_t>& data, const char* flag = "") {
    std::filesystem::path file = Temp("picture.bin");
    WriteFile(file, data.data(), data.size());
    return testsupport::ShellOutput("python3 '" + (Here() / "picture_reader.py").string() + "' " + flag + " '" +
                                    file.string() + "'");
}

// Copies the whole block out. The caller still owns the handle and may free it once the copy is
// made.
std::vector<uint8_t> BlockBytes(HGLOBAL h) {
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Reads a little-endian word: the bytes 0xD2 0x07 give 2002.
uint16_t G16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The usual path is Table to fill a sheet, Recorded to turn a range into picture bytes, then one
// of the players to turn those bytes into a metafile or bitmap. Object hooks, the journal's
// allocator and the recording state outlive a test, so TearDown puts back the ones that tests
// replace.
class PicturesTest : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked before the workbook is asked for its sheet.
        if (IsSkipped() || HasFatalFailure()) return;
        sheet_ = FileFirstSheet(OnlyFile());
    }
    void TearDown() override {
        PictureObjectHooksSet(PictureObjectHooks{});
        // A test that stops early may leave its failing allocator in place; null brings back the
        // usual one.
        JournalReallocSet(nullptr);
        wstest::WorkbookTest::TearDown();
    }
    CellAddr At(int c, int r) const { return wstest::At(c, r, sheet_); }
    RangeRecord Range(int c0, int r0, int c1, int r1) const {
        RangeRecord r;
        r.start = At(c0, r0);
        r.end = At(c1, r1);
        return r;
    }
    // Numbers in A1..C4, a line under the first row, a line left of the
    // first column and the last row shaded.
    void Table() {
        for (int r = 0; r < 4; ++r) {
            // Each value tells its cell: row 0 holds 100 to 102 and row 3 holds 400 to 402, so a
            // missing text points to the cell that was lost.
            for (int c = 0; c < 3; ++c) Enter(At(c, r), std::to_string((r + 1) * 100 + c).c_str());
        }
        wstest::Settle();
        ASSERT_EQ(FmtRangeApplyCode(0xF201, RangeRectFromRecord(Range(0, 0, 2, 0))), kErrOk);
        ASSERT_EQ(FmtRangeApplyCode(0xC201, RangeRectFromRecord(Range(0, 0, 0, 3))), kErrOk);
        ASSERT_EQ(FmtRangeApplyCode(0xA901, RangeRectFromRecord(Range(0, 3, 2, 3))), kErrOk);
        wstest::Settle();
    }
    // A fatal assertion cannot be used in a function that returns a value, so a failure is noted
    // and whatever was recorded is still returned; callers check the size or header themselves.
    std::vector<uint8_t> Recorded(const RangeRecord& r) {
        std::vector<uint8_t> data;
        EXPECT_EQ(PictureChunkWrite(0x2800, r, &data, 0, 0, sheet_), kErrOk);
        return data;
    }
    int sheet_ = 0;
};

TEST_F(PicturesTest, ACopiedRangeIsRecordedAsItsJournal) {
    Table();
    std::vector<uint8_t> data = Recorded(Range(0, 0, 2, 3));
    // A recording of nothing but its header would hold no records, so the size must exceed it.
    ASSERT_GT(data.size(), kPictureHeaderBytes);
    PictureInfo info;
    ASSERT_EQ(PictureInfoRead(data.data(), static_cast<uint32_t>(data.size()), &info), kErrOk);
    EXPECT_GT(info.width, 1);
    EXPECT_GT(info.height, 1);
    EXPECT_EQ(info.sheet, sheet_);
    EXPECT_EQ(info.flags, 1);
    std::string decoded = Reader(data);
    // Every number of the range is a text record; the lines and the fill
    // are drawn with their attributes.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            std::string text = "'" + std::to_string((r + 1) * 100 + c) + "'";
            // The reader prints texts in quotes, and searching with them keeps a number from
            // matching inside a longer text.
            EXPECT_NE(decoded.find(text), std::string::npos) << text << "\n" << decoded;
        }
    }
    // The line breaks on both sides make this match a whole printed line and not the tail of a
    // longer number.
    EXPECT_NE(decoded.find("\n137 12\n"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\n134 2\n"), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("122"), std::string::npos) << "no begin-document record in memory";
    // Nothing is left recording.
    EXPECT_EQ(PictureState(), kPictureIdle);
}

TEST_F(PicturesTest, ThePictureIsAMetafileThatAnotherProgramReads) {
    Table();
    std::vector<uint8_t> data = Recorded(Range(0, 0, 2, 3));
    PictureRenderBlock render;
    ASSERT_EQ(PicturePlayMetafile(data.data(), static_cast<uint32_t>(data.size()), &render), kErrOk);
    ASSERT_NE(render.metafilePict, 0);
    std::vector<uint8_t> pict = BlockBytes(render.metafilePict);
    // The block is the 16-bit METAFILEPICT: mapping mode at offset 0, width at 2, height at 4 and
    // the metafile handle at 6, two bytes each.
    ASSERT_EQ(pict.size(), 8u);
    EXPECT_EQ(G16(pict.data()), MM_ANISOTROPIC);
    // Read as signed, because a negative extent gives only a proportion and no size; as an
    // unsigned word it would pass for a large positive one.
    EXPECT_GT(static_cast<int16_t>(G16(pict.data() + 2)), 0);
    EXPECT_GT(static_cast<int16_t>(G16(pict.data() + 4)), 0);
    HMETAFILE mf = G16(pict.data() + 6);
    EXPECT_EQ(mf, render.metafile);
    std::vector<uint8_t> bits = BlockBytes(GetMetaFileBits(mf));
    EXPECT_EQ(GdiMetaFileCheck(bits.data(), static_cast<uint32_t>(bits.size())), 0u);
    // The converter may not be installed. Without it this part is left out and the checks above
    // still count.
    if (std::system("command -v wmf2svg >/dev/null 2>&1") == 0) {
        std::filesystem::path wmf = Temp("range.wmf"), svg = Temp("range.svg");
        WriteFile(wmf, bits.data(), bits.size());
        ASSERT_EQ(std::system(("wmf2svg -o '" + svg.string() + "' '" + wmf.string() + "' >/dev/null 2>&1").c_str()), 0);
        std::string text = ReadText(svg);
        // 100 and 402 are the first and last cells of the range, so both ends of the picture
        // reached the converter.
        EXPECT_NE(text.find(">100</text>"), std::string::npos) << text;
        EXPECT_NE(text.find(">402</text>"), std::string::npos) << text;
    }
    // Freeing the block does not release the metafile whose handle stands in it, so the two are
    // released separately.
    DeleteMetaFile(mf);
    GlobalFree(render.metafilePict);
}

TEST_F(PicturesTest, ThePictureIsAPackedBitmapThatPillowReads) {
    Table();
    std::vector<uint8_t> data = Recorded(Range(0, 0, 2, 3));
    PictureRenderBlock render;
    ASSERT_EQ(PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_DIB), kErrOk);
    ASSERT_NE(render.dib, 0);
    std::vector<uint8_t> dib = BlockBytes(render.dib);
    GlobalFree(render.dib);
    // A bitmap file around the packed bitmap.
    std::vector<uint8_t> bmp(14, 0);
    // The 14-byte file header needs the letters BM, the file size at offset 2 and the offset of
    // the pixels at 10; the rest stays zero.
    bmp[0] = 'B', bmp[1] = 'M';
    // The pixels are taken to start right after the 40-byte header, which holds as long as the
    // packed bitmap has no colour table.
    uint32_t size = static_cast<uint32_t>(14 + dib.size()), offset = 14 + 40;
    std::memcpy(&bmp[2], &size, 4);
    std::memcpy(&bmp[10], &offset, 4);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    std::filesystem::path file = Temp("range.bmp");
    WriteFile(file, bmp.data(), bmp.size());
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "Pillow is not installed";
    // Size, the share of white, and whether the shaded last row and the
    // line under the first row show.
    std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\nw, h = im.size\n"
        "px = im.load()\nwhite = sum(1 for y in range(h) for x in range(w) if px[x, y] == (255, 255, 255))\n"
        "dark = sum(1 for y in range(h) for x in range(w) if sum(px[x, y]) < 200)\n"
        "print(w, h, white * 100 // (w * h), 1 if dark > 0 else 0)\n";
    std::filesystem::path py = Temp("pillow.py");
    WriteFile(py, reinterpret_cast<const uint8_t*>(script.data()), script.size());
    std::string out = testsupport::ShellOutput("/usr/bin/python3 '" + py.string() + "' '" + file.string() + "'");
    int w = 0, h = 0, whiteShare = 0, dark = 0;
    // The script prints width, height, the white share in percent and a flag for dark pixels;
    // fewer than four numbers means that it failed, and its output is shown.
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d", &w, &h, &whiteShare, &dark), 4) << out;
    EXPECT_EQ(w, render.width);
    EXPECT_EQ(h, render.height);
    EXPECT_GT(whiteShare, 40);
    // The share is rounded down, so a single pixel that is not white is enough to bring it below
    // 100.
    EXPECT_LT(whiteShare, 100);
    EXPECT_EQ(dark, 1);
}

TEST_F(PicturesTest, ARangeOfFiveThousandRowsIsRecordedWithItsFirstFourThousandAndDrawnWhole) {
    // Each row holds its own number counted from 1, so the texts in the recording tell which rows
    // were taken.
    for (int r = 0; r < 5000; r += 1) Enter(At(0, r), std::to_string(r + 1).c_str());
    wstest::Settle();
    // The print ranges' page breaks cut no picture.
    FmtLayerRecord* layer = FmtLayerCurrent();
    ASSERT_NE(layer, nullptr);
    // The layer owns its print range through a plain pointer, so the old record is deleted before
    // a new one takes its place.
    delete layer->printRanges[0];
    layer->printRanges[0] = new RangeRecord(Range(0, 0, 1, 4999));
    PrintRepaginateAll();
    // Makes sure that page breaks really exist in the range; without them the test would say
    // nothing about breaks leaving the picture whole.
    ASSERT_TRUE(PrintRowBreakBefore(sheet_, 1000, 0) || PrintRowBreakBefore(sheet_, 999, 0) ||
                layer->pagesDown > 10);
    wstest::Settle();
    std::vector<uint8_t> data = Recorded(Range(0, 0, 1, 4999));
    PictureInfo info;
    ASSERT_EQ(PictureInfoRead(data.data(), static_cast<uint32_t>(data.size()), &info), kErrOk);
    uint16_t w = 0, h = 0, w4 = 0, h4 = 0;
    ASSERT_EQ(PictureRangeSize(Range(0, 0, 1, 3999), &w4, &h4), kErrOk);
    ASSERT_EQ(PictureRangeSize(Range(0, 0, 1, 4999), &w, &h), kErrOk);
    // Rows count from 0, so the two ranges hold 4,000 and 5,000 rows. Equal heights show that the
    // size stops growing at 4,000, as the recording does.
    EXPECT_EQ(h, h4);
    EXPECT_EQ(info.height, h4);
    EXPECT_GT(info.height, 32767) << "taller than a word holds";
    std::string decoded = Reader(data);
    EXPECT_NE(decoded.find("'1'"), std::string::npos);
    EXPECT_NE(decoded.find("'4000'"), std::string::npos);
    EXPECT_EQ(decoded.find("'4001'"), std::string::npos);
    // Too tall for a metafile; as a bitmap it is drawn whole, at the scale
    // the largest bitmap allows.
    PictureRenderBlock render;
    // The same bytes are refused as a metafile and accepted as a bitmap just below: the height
    // limit belongs to the output and not to the recording.
    EXPECT_EQ(PicturePlayMetafile(data.data(), static_cast<uint32_t>(data.size()), &render), kErrPictureCopy);
    ASSERT_EQ(PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_BITMAP), kErrOk);
    BITMAP bm;
    ASSERT_NE(GetObject(render.bitmap, sizeof bm, &bm), 0);
    EXPECT_LE(bm.bmHeight, kPictureBitmapMaxPixels);
    EXPECT_GE(bm.bmHeight, 6 * 4000) << "rows of six pixels at least";
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, render.bitmap);
    // Row r of the 4,000 stands at r / 4000 of the height: the numbers of
    // the last ten rows are there, each row with its ink.
    auto inked = [&](int from, int to) {
        // Counts the pixels that are not white from one pixel row up to, but not including, the
        // other. The mask drops the byte above the three colour bytes.
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return n;
    };
    // Rounded down, so the strip looked at for a row is no taller than the row itself and does not
    // reach into the next.
    const int rowPixels = bm.bmHeight / 4000;
    ASSERT_GE(rowPixels, 4);
    testsupport::PngShotWrite("picture_shots", "tall_picture_foot", bm.bmWidth, 40 * rowPixels,
                              [&](int x, int y) { return GetPixel(dc, x, bm.bmHeight - 40 * rowPixels + y); });
    for (int row = 3990; row < 4000; ++row) {
        // Multiplying before dividing keeps the fraction of a row's height. At a height of 26,000
        // a row is 6.5 pixels, and row 3990 starts at 25,935; 3990 times the rounded 6 would give
        // 23,940, far above it.
        const int top = static_cast<int>(int64_t{bm.bmHeight} * row / 4000);
        EXPECT_GT(inked(top, top + rowPixels), 2) << "row " << row + 1;
    }
    // The old bitmap goes back first, because GDI does not delete one that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(render.bitmap);
}

TEST_F(PicturesTest, APictureJobOutsideTheClipboardRecordsToAFileWithThePageSetUp) {
    Table();
    FmtSheetSelect(sheet_);
    // No memory recording under way: the journal goes to the job's file.
    ASSERT_EQ(PictureState(), kPictureIdle);
    const std::filesystem::path file = Temp("range.jrn");
    PrintJobState& job = PrintJob();
    std::snprintf(job.outputName, sizeof job.outputName, "%s", file.string().c_str());
    job.pictureRange = RangeRectFromRecord(Range(0, 0, 2, 3));
    // Selecting a device changes the shared device vector, so it is saved here and put back after
    // each of the two jobs.
    GfxDeviceVector saved = GfxDevice();
    GfxDeviceSelect(0, 1);
    EXPECT_EQ(PrintJobRun(kPrintToPicture, 0x7F, 1, 15, 0), kPrintJobPicture);
    GfxDeviceSelect(1, 0);
    GfxDevice() = saved;
    // The job state is shared and outlives the test; a range or file name left in it would reach
    // the next job.
    job.pictureRange = RangeRect{};
    job.outputName[0] = 0;
    EXPECT_EQ(JournalSize(), 0u) << "nothing went to memory";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The word takes 2 bytes. The begin-document record takes 86: an opcode byte, a 16-bit length
    // and 83 bytes of arguments.
    ASSERT_GT(bytes.size(), 2u + 86u);
    EXPECT_EQ(G16(bytes.data()), 2002);
    EXPECT_EQ(bytes[2], 122);
    EXPECT_EQ(G16(bytes.data() + 3), 83);
    // The 79 bytes of the page set-up follow the available size.
    FmtLayerRecord* layer = FmtLayerCurrent();
    ASSERT_NE(layer, nullptr);
    // The arguments begin at offset 5 with two words for the available width and height, so the
    // page set-up starts at 9, and its page width is compared with the layer's own.
    EXPECT_EQ(G16(bytes.data() + 5 + 4 + FmtPage::kPageWidth), FmtPageWord(layer->page, FmtPage::kPageWidth));
    const std::string decoded = Reader(bytes, "--file");
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // output begins.
    EXPECT_EQ(decoded.rfind("word 2002\n122 83 ", 0), 0u) << decoded.substr(0, 80);
    EXPECT_NE(decoded.find("'100'"), std::string::npos) << "the cells' texts";
    EXPECT_NE(decoded.find("'402'"), std::string::npos);
    EXPECT_NE(decoded.find("\n124 0"), std::string::npos) << "the end of the document";
    // A file that cannot be made ends the job quietly.
    std::snprintf(job.outputName, sizeof job.outputName, "%s", "/nonexistent-dir/x.jrn");
    // The range was cleared after the first job and has to be set again, so that the bad path is
    // the only reason to stop.
    job.pictureRange = RangeRectFromRecord(Range(0, 0, 2, 3));
    GfxDeviceSelect(0, 1);
    EXPECT_EQ(PrintJobRun(kPrintToPicture, 0x7F, 1, 15, 0), kPrintJobCancelled);
    GfxDeviceSelect(1, 0);
    GfxDevice() = saved;
    job.pictureRange = RangeRect{};
    job.outputName[0] = 0;
    // A job that could not open its file must also clear its running state.
    EXPECT_FALSE(PrintJobRunning());
}

TEST_F(PicturesTest, DamagedPictureDataEndPlaybackAndKeepWhatWasDrawn) {
    Table();
    const std::vector<uint8_t> good = Recorded(Range(0, 0, 2, 3));
    // The offset of the first text record.
    size_t text = 0;
    // An ordinary record is an opcode byte, a 16-bit length and that many bytes, so the next one
    // starts 3 plus the length further on. The bound keeps the length bytes inside the data.
    for (size_t at = kPictureHeaderBytes; at + 3 <= good.size();) {
        if (good[at] == 121) {
            text = at;
            break;
        }
        at += good[at] == 138 ? 0 : 3u + G16(&good[at + 1]);
    }
    // Records start behind the header, so offset 0 can only mean that no text record was found.
    ASSERT_NE(text, 0u);
    // One way to damage a sound recording, with the result the metafile player must give. The
    // damage is a std::function because several of the lambdas capture the offset of the text
    // record.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        ErrCode result;
    };
    const Case cases[] = {
        {"header only", [](std::vector<uint8_t>& b) { b.resize(kPictureHeaderBytes); }, kErrOk},
        {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(10); }, kErrPictureCopy},
        {"no width", [](std::vector<uint8_t>& b) { b[0] = b[1] = 0; }, kErrPictureCopy},
        {"too wide for a metafile", [](std::vector<uint8_t>& b) { b[0] = 0xFF, b[1] = 0x7F; }, kErrPictureCopy},
        {"length past the end", [&](std::vector<uint8_t>& b) { b[text + 1] = 0xFF, b[text + 2] = 0x7F; }, kErrPictureCopy},
        {"text without its zero", [&](std::vector<uint8_t>& b) { b[text + 3 + G16(&b[text + 1]) - 1] = 'x'; }, kErrPictureCopy},
        {"attribute record with a wrong count",
         [&](std::vector<uint8_t>& b) { b[text] = 131; }, kErrPictureCopy},
        {"cut inside a record", [&](std::vector<uint8_t>& b) { b.resize(text + 5); }, kErrPictureCopy},
        {"unknown opcode: the end", [&](std::vector<uint8_t>& b) { b[text] = 0x20; }, kErrOk},
        {"picture longer than the data",
         [&](std::vector<uint8_t>& b) {
             b.resize(text);
             // The record claims 0xFFFF = 65,535 bytes and in it a picture of 0xFFF9 = 65,529,
             // which is 6 less for the kind and size fields. The two agree with each other, so
             // only a check against the data's real end finds the fault.
             const uint8_t rec[] = {138, 0xFF, 0xFF, 0, 0, 6, 0, 0xF9, 0xFF, 0, 0};
             b.insert(b.end(), rec, rec + sizeof rec);
         },
         kErrPictureCopy},
        {"picture whose bitmap header lies",
         [&](std::vector<uint8_t>& b) {
             b.resize(text);
             std::vector<uint8_t> rec = {138, 6 + 44, 0, 0, 0, 6, 0, 44, 0, 0, 0};
             std::vector<uint8_t> dib(44, 0);
             // The header promises 200 x 200 pixels of 24 bits, 600 bytes a row and 120,000 in
             // all, while just 4 bytes follow it. The record's own lengths are right, so the
             // bitmap header itself has to be checked.
             dib[0] = 40, dib[4] = 200, dib[8] = 200, dib[12] = 1, dib[14] = 24;
             rec.insert(rec.end(), dib.begin(), dib.end());
             b.insert(b.end(), rec.begin(), rec.end());
         },
         kErrPictureCopy},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the cases do not add up.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        PictureRenderBlock render;
        EXPECT_EQ(PicturePlayMetafile(bad.data(), static_cast<uint32_t>(bad.size()), &render), c.result) << c.what;
        // A metafile may come back together with an error, holding what was drawn before the bad
        // record. The caller then owns it as after a success and must release both handles.
        if (render.metafilePict != 0) {
            // What was drawn before the bad record is a sound metafile.
            std::vector<uint8_t> bits = BlockBytes(GetMetaFileBits(render.metafile));
            EXPECT_EQ(GdiMetaFileCheck(bits.data(), static_cast<uint32_t>(bits.size())), 0u) << c.what;
            DeleteMetaFile(render.metafile);
            GlobalFree(render.metafilePict);
        }
        PictureRenderBlock bitmap;
        // The bitmap player gets the same bytes, but its result is not compared; the check is that
        // it returns and leaves the state idle.
        PicturePlayBitmap(bad.data(), static_cast<uint32_t>(bad.size()), &bitmap, CF_DIB);
        if (bitmap.dib != 0) GlobalFree(bitmap.dib);
        EXPECT_EQ(PictureState(), kPictureIdle) << c.what;
    }
}

TEST_F(PicturesTest, RecordingThatRunsOutOfMemoryIsRefused) {
    Table();
    // This allocator refuses every request, so the recording fails as soon as the journal needs
    // memory.
    JournalReallocSet([](void*, size_t) -> void* { return nullptr; });
    std::vector<uint8_t> data;
    EXPECT_EQ(PictureChunkWrite(0x2800, Range(0, 0, 2, 3), &data, 0, 0, sheet_), kErrPictureCopy);
    // The caller gets no half-written picture: after a failure its buffer is still empty.
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(PictureState(), kPictureIdle);
    JournalReallocSet(nullptr);
    // The failure does not stick. With the allocator back, the same call succeeds, so the failed
    // attempt left nothing behind that blocks a new one.
    EXPECT_EQ(PictureChunkWrite(0x2800, Range(0, 0, 2, 3), &data, 0, 0, sheet_), kErrOk);
}

// What the drawing layer was handed.
struct Made {
    int tool = 0;
    int16_t width = 0, height = 0;
    uint16_t picture = 0;
};
Made g_made;

int MakeObject(int tool, uint16_t picture, int16_t width, int16_t height, const RangeRecord&, int) {
    // The numbers are kept for the test to compare. The returned 7 is an arbitrary object number
    // that the test looks for again in objectMade.
    g_made = Made{tool, width, height, picture};
    return 7;
}

TEST_F(PicturesTest, PastedMetafilesAndBitmapsBecomePictureObjects) {
    PictureObjectHooks hooks;
    hooks.create = MakeObject;
    PictureObjectHooksSet(hooks);
    HDC m = CreateMetaFile(nullptr);
    // One metafile serves all the cases below, which works only because each accepted paste takes
    // a copy of it.
    Rectangle(m, 0, 0, 10, 10);
    HMETAFILE mf = CloseMetaFile(m);
    struct Case {
        int16_t mm, x, y;
        int16_t width, height;
    };
    // Sizes become pixels at 96 to the inch: 2540 hundredths of a millimetre, 1440 twips and 100
    // hundredths of an inch are one inch each, so 200 of the last give 192. Negative extents and
    // the unknown mode 42 fall back to 150 x 150.
    const Case cases[] = {
        {MM_ANISOTROPIC, -2540, -2540, 150, 150},   // no size of its own
        {MM_ANISOTROPIC, 2540, 1270, 96, 48},       // hundredths of a millimetre
        {MM_TEXT, 30, 20, 30, 20},                  // pixels as they are
        {MM_TWIPS, 1440, 720, 96, 48},
        {MM_LOENGLISH, 200, 100, 192, 96},
        {42, 10, 10, 150, 150},
    };
    for (const Case& c : cases) {
        uint8_t pict[8];
        pict[0] = static_cast<uint8_t>(c.mm), pict[1] = 0;
        // Extents are stored low byte first and keep their sign in two's complement: -2540 is
        // 0xF614 and becomes the bytes 0x14 0xF6.
        pict[2] = static_cast<uint8_t>(c.x), pict[3] = static_cast<uint8_t>(c.x >> 8);
        pict[4] = static_cast<uint8_t>(c.y), pict[5] = static_cast<uint8_t>(c.y >> 8);
        pict[6] = static_cast<uint8_t>(mf), pict[7] = static_cast<uint8_t>(mf >> 8);
        PicturePasteBlock paste;
        paste.target = Range(1, 1, 1, 1);
        paste.data = pict;
        paste.size = 8;
        // Emptied before each paste, so values from the case before cannot pass for this one's if
        // the hook is not called.
        g_made = Made{};
        ASSERT_EQ(PictureAcceptMetafile(&paste), kErrOk) << c.mm;
        EXPECT_EQ(g_made.tool, kPictureToolMetafile);
        EXPECT_EQ(g_made.width, c.width) << c.mm;
        EXPECT_EQ(g_made.height, c.height) << c.mm;
        EXPECT_EQ(paste.objectMade, 7);
        // The object has a copy of its own.
        EXPECT_NE(g_made.picture, mf);
        // The copy belongs to whoever receives the object, which is the test's own hook here, so
        // the test deletes it.
        DeleteMetaFile(g_made.picture);
    }
    DeleteMetaFile(mf);
    // A packed bitmap of 3 x 2 pixels, whole and damaged.
    std::vector<uint8_t> dib(40 + 2 * 12, 0);
    // A row of 3 pixels at 3 bytes is 9 bytes, padded to 12 because rows end on 4-byte bounds. Two
    // rows and the 40-byte header make 64 bytes.
    dib[0] = 40, dib[4] = 3, dib[8] = 2, dib[12] = 1, dib[14] = 24;
    PicturePasteBlock paste;
    paste.data = dib.data();
    paste.size = static_cast<uint32_t>(dib.size());
    ASSERT_EQ(PictureAcceptBitmap(&paste, CF_DIB), kErrOk);
    EXPECT_EQ(g_made.tool, kPictureToolDib);
    EXPECT_EQ(g_made.width, 3);
    EXPECT_EQ(g_made.height, 2);
    GlobalFree(g_made.picture);
    // 50 of the 64 bytes hold the whole header but only 10 of the 24 pixel bytes, so the size must
    // be checked against what the header asks for.
    paste.size = 50;
    EXPECT_EQ(PictureAcceptBitmap(&paste, CF_DIB), kErrPicturePaste);
    // A bitmap handle.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 12, 9);
    DeleteDC(screen);
    PicturePasteBlock handle;
    // For CF_BITMAP the paste carries a bitmap handle instead of bytes, so data and size stay
    // unset.
    handle.bitmap = bm;
    ASSERT_EQ(PictureAcceptBitmap(&handle, CF_BITMAP), kErrOk);
    EXPECT_EQ(g_made.tool, kPictureToolBitmap);
    EXPECT_EQ(g_made.width, 12);
    EXPECT_NE(g_made.picture, bm);
    DeleteObject(g_made.picture);
    DeleteObject(bm);
    // Without the drawing layer nothing is placed.
    PictureObjectHooksSet(PictureObjectHooks{});
    EXPECT_EQ(PictureAcceptBitmap(&paste, CF_DIB), kErrPicturePaste);
}

TEST(PictureFonts, FaceNamesOfRecordedFontsAreMappedOnPlayback) {
    const char* cases[][2] = {{"HLV", "SWISS"}, {"TMS", "DUTCH"}, {"SYMB", "XSYM"}, {"COURIER", "COURIER"}, {"", ""}};
    // The first name of a pair is the recorded one and the second what playback uses. A name
    // without a mapping, and the empty one, come back unchanged.
    for (const auto& c : cases) EXPECT_STREQ(PictureFaceMap(c[0]), c[1]);
}

}  // namespace

// The journal's own stream.
namespace {

// These tests use the journal directly, without a workbook. Its memory, allocator and recording
// state are shared by the whole process, so TearDown brings back all three.
class JournalTest : public ::testing::Test {
protected:
    void TearDown() override {
        JournalReallocSet(nullptr);
        JournalClear();
        PictureStateSet(kPictureIdle);
    }
};

TEST_F(JournalTest, MemoryGrowsByWholeKilobytesPastWhatAWriteNeeds) {
    std::vector<uint8_t> bytes(1000, 1);
    ASSERT_EQ(JournalMemAppend(bytes.data(), bytes.size()), kErrOk);
    // 1,000 bytes fit into the first kilobyte. Another 100 make 1,100, which passes 1,024, so the
    // capacity below becomes 2,048.
    EXPECT_EQ(JournalCapacity(), 1024u);
    ASSERT_EQ(JournalMemAppend(bytes.data(), 100), kErrOk);
    EXPECT_EQ(JournalCapacity(), 2048u);
    EXPECT_EQ(JournalSize(), 1100u);
}

TEST_F(JournalTest, APictureRecordCarriesItsThirtyTwoBitLength) {
    std::vector<uint8_t> args(2 + 44, 0);
    // The arguments are a 2-byte kind followed by the 44 bytes of the picture.
    args[0] = kJournalKindDib;
    ASSERT_EQ(JournalMemWrite(kJournalPicture, static_cast<uint16_t>(args.size()), args.data()), kErrOk);
    // The stored record has 11 bytes before the picture: the opcode, a 4-byte length, the 2-byte
    // kind and the picture's own 4-byte size.
    ASSERT_EQ(JournalSize(), 11u + 44u);
    const uint8_t* j = JournalBytes();
    EXPECT_EQ(j[0], 138);
    // The length counts what follows it: 2 for the kind, 4 for the size and 44 for the picture, 50
    // in all.
    EXPECT_EQ(j[1] | (j[2] << 8) | (j[3] << 16) | (j[4] << 24), 50);
    EXPECT_EQ(G16(j + 5), kJournalKindDib);
    EXPECT_EQ(G16(j + 7), 44);
    EXPECT_EQ(G16(j + 9), 0);
    // Only the picture's own bytes count here, without the 11 in front of them.
    EXPECT_EQ(JournalLargestPicture(), 44u);
}

TEST_F(JournalTest, WhenMemoryRunsOutWhileRecordingEveryLaterWriteFails) {
    // The state must be recording first: the failed write below turns it into failed, and that
    // state makes later writes fail too.
    PictureStateSet(kPictureRecording);
    JournalReallocSet([](void*, size_t) -> void* { return nullptr; });
    const uint8_t w[2] = {1, 0};
    EXPECT_EQ(JournalMemWrite(131, 2, w), kErrMemFull);
    EXPECT_EQ(PictureState(), kPictureFailed);
    JournalReallocSet(nullptr);
    // The allocator works again, but a record was already lost, so the recording stays refused
    // instead of going on with a gap.
    EXPECT_EQ(JournalMemWrite(131, 2, w), kErrMemFull);
}

TEST_F(JournalTest, AFileRecordingBeginsWithItsWordAndThePageSetUp) {
    std::filesystem::path file = Temp("journal.jrn");
    uint8_t setup[79];
    // Each set-up byte holds its own offset, so a shifted copy would show up in the file.
    for (int i = 0; i < 79; ++i) setup[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(JournalFileBegin(file.string().c_str(), 640, 720, setup), 0);
    // Records go to the file while no picture is recorded; more than one
    // buffer's worth crosses the 4,096-byte flush.
    const uint8_t w[2] = {5, 0};
    // Each record takes 5 bytes, an opcode, a 16-bit length and one word, so 2,000 of them make
    // 10,000 bytes and fill the 4,096-byte buffer twice with some left over.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(JournalMemWrite(131, 2, w), kErrOk);
    EXPECT_EQ(JournalSize(), 0u);
    // Ends the journal with a 3-byte record, opcode 124 and length 0. The file is read back only
    // after this.
    ASSERT_EQ(JournalEndDocument(), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2u + 86u + 2000u * 5u + 3u);
    // The word and the begin-document record take 2 + 86 = 88 bytes, so the first record starts at
    // 88 and its argument, after three bytes, at 91.
    EXPECT_EQ(bytes[88], 131);
    EXPECT_EQ(bytes[91], 5);
    // Behind the word, the record's 3 leading bytes and the two 2-byte sizes, this is the last of
    // the 79 set-up bytes.
    EXPECT_EQ(bytes[2 + 3 + 4 + 78], 78);
    std::string decoded = Reader(bytes, "--file");
    // The inner search finds the end of the first line and the outer one that of the second, so
    // just the first two lines are compared.
    EXPECT_EQ(decoded.substr(0, decoded.find('\n', decoded.find('\n') + 1)), "word 2002\n122 83 width=640 height=720");
    EXPECT_NE(decoded.find("\n124 0"), std::string::npos);
    // A file that cannot be made sets the error that later writes return.
    EXPECT_EQ(JournalFileCreate("/nonexistent-dir/x.jrn"), 0);
    // JournalFileCreate returns 0 for this failure, whereas JournalFileBegin returned 0 for
    // success above, so the two results must not be tested alike.
    EXPECT_TRUE(JournalFileError());
    // Once the error is set, a write returns 1 instead of the 0 that stands for success.
    EXPECT_EQ(JournalFileWrite(w, 2), 1);
}

}  // namespace
