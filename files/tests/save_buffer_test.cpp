// A workbook larger than the file layer's buffer: saved twice it gives the
// same bytes, and opened again it holds what was saved and saves to the
// same bytes again.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "files/tests/workbook_fixture.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::At;

class SaveBuffer : public wstest::WorkbookTest {
protected:
    // The file's bytes with the first record's count of saves (each save
    // counts one more) left out.
    std::vector<uint8_t> SavedBytes(const std::string& rel) {
        std::vector<uint8_t> b = Bytes(rel);
        EXPECT_GT(b.size(), 17u);
        if (b.size() > 17) b[16] = 0;
        return b;
    }
};

TEST_F(SaveBuffer, ALargeBookSavesToTheSameBytesAndOpensToTheSameCells) {
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 2000; ++r) {
            CellAddr a = At(c, r);
            switch (c % 4) {
            case 0: ASSERT_EQ(CellStoreNumberValue(a, r), 0); break;
            case 1: ASSERT_EQ(CellStoreNumberValue(a, r / 7.0L), 0); break;
            case 2: ASSERT_EQ(CellStoreText(a, ("text " + std::to_string(r)).c_str(), '\''), 0); break;
            default: ASSERT_EQ(CellEnterTyped(a, "+A1*2+B1"), 0); break;
            }
        }
    RecalcIfNeeded(true);
    std::vector<long double> values;
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 2000; ++r) {
            long double v = -1;
            CellNumberAt(At(c, r), &v);
            values.push_back(v);
        }
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\ONE.CW3", {}), 0);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\TWO.CW3", {}), 0);
    std::vector<uint8_t> one = SavedBytes("ONE.CW3");
    ASSERT_GT(one.size(), 400000u);   // several buffers' worth
    EXPECT_TRUE(one == SavedBytes("TWO.CW3"));

    FileId n = SaveAndReopen("D:\\ONE.CW3");
    ASSERT_GE(n, 0);
    size_t k = 0;
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 2000; ++r) {
            long double v = -1;
            CellNumberAt(At(c, r), &v);
            ASSERT_EQ(v, values[k++]) << c << " " << r;
        }
    ASSERT_EQ(DocSaveFile(n, "D:\\THREE.CW3", {}), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\FOUR.CW3", {}), 0);
    EXPECT_TRUE(SavedBytes("THREE.CW3") == SavedBytes("FOUR.CW3"));
    EXPECT_TRUE(SavedBytes("ONE.CW3") == SavedBytes("THREE.CW3")) << "a reopened book saves to the bytes it came from";
}

// A save the disk refuses part-way (here a limit on the size of the files
// this process may write) is reported as failed, and the file saved before
// keeps every byte.
TEST_F(SaveBuffer, ASaveRefusedPartWayFailsAndLeavesTheOldFile) {
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 2000; ++r) ASSERT_EQ(CellStoreNumberValue(At(c, r), r / 7.0L + c), 0);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\KEEP.CW3", {}), 0);
    const std::vector<uint8_t> before = Bytes("KEEP.CW3");
    ASSERT_GT(before.size(), 200000u);
    ASSERT_EQ(CellStoreNumberValue(At(0, 0), 42), 0);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 100000;
    void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ErrCode saved = DocSaveFile(OnlyFile(), "D:\\KEEP.CW3", {});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_NE(saved, kErrOk);
    EXPECT_TRUE(Bytes("KEEP.CW3") == before) << "the old file is as it was";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        ++files;
        EXPECT_EQ(e.path().stem(), "KEEP") << "a half-written file left behind";
    }
    EXPECT_EQ(files, 2);   // the book and its companion
}

}  // namespace
