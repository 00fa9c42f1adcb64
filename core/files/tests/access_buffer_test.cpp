// The current file handle reads and writes through a buffer of its own;
// nothing the program does through the layer may tell the difference.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/tests/access_fixture.h"

namespace {


std::string Pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

class BufferTest : public FilesTest {
protected:
    // Opens `name` for reading as the current file handle.
    FileHandle* OpenCurrent(const char* name) {
        FileSpec s = Spec(name);
        FileHandle* cur = FileCurrentHandle();
        EXPECT_EQ(FileOpenRead(&s, cur, false), 0) << name;
        return cur;
    }
};

TEST_F(BufferTest, SmallReadsSeeksAndTellsFollowTheFileAcrossBufferEnds) {
    const std::string bytes = Pattern(200000);
    MakeFile("BIG.CW4", bytes);
    FileHandle* cur = OpenCurrent("D:\\BIG.CW4");
    std::string got;
    std::vector<char> piece(2052);
    uint32_t n = 0;
    // Pieces of the worksheet stream's size, one of them straddling the
    // first 64 KB.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(FileRead(cur, piece.data(), 2052, &n), 0);
        got.append(piece.data(), n);
    }
    EXPECT_EQ(got, bytes.substr(0, got.size()));
    uint32_t pos = 0;
    ASSERT_EQ(FileTell(cur, &pos), 0);
    EXPECT_EQ(pos, 40u * 2052);

    struct Step {
        int32_t offset;
        int origin;
        uint32_t expect;
    };
    const Step steps[] = {
        {-1, 1, 40 * 2052 - 1},     // one byte back, inside the buffer
        {65530, 0, 65530},          // behind the buffer
        {-100, 2, 200000 - 100},    // from the end
        {131072, 0, 131072},        // exactly a buffer's length
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expect);
        ASSERT_EQ(FileSeek(cur, s.offset, s.origin), 0);
        ASSERT_EQ(FileTell(cur, &pos), 0);
        EXPECT_EQ(pos, s.expect);
        char buf[16] = {};
        uint32_t want = s.expect + 16 <= bytes.size() ? 16 : static_cast<uint32_t>(bytes.size() - s.expect);
        EXPECT_EQ(FileRead(cur, buf, 16, &n), want < 16 ? kFileErrShortRead : 0);
        EXPECT_EQ(std::string(buf, n), bytes.substr(s.expect, want));
    }
    // After a seek away the refills start small and grow: a stream read
    // from there still meets every byte.
    ASSERT_EQ(FileSeek(cur, 70001, 0), 0);
    got.clear();
    while (FileRead(cur, piece.data(), 2052, &n) == 0) got.append(piece.data(), n);
    got.append(piece.data(), n);
    EXPECT_EQ(got, bytes.substr(70001));
    // One read larger than the buffer, then the short read at the end.
    ASSERT_EQ(FileSeek(cur, 10, 0), 0);
    std::vector<char> large(200000);
    ASSERT_EQ(FileRead(cur, large.data(), 200000, &n), kFileErrShortRead);
    EXPECT_EQ(n, 199990u);
    EXPECT_EQ(std::string(large.data(), n), bytes.substr(10));
    EXPECT_EQ(FileRead(cur, large.data(), 1, &n), kFileErrShortRead);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(FileClose(cur), 0);
}

TEST_F(BufferTest, LinesAreReadWhateverTheBufferHolds) {
    std::string text;
    for (int i = 0; i < 9000; ++i) text += "line " + std::to_string(i) + "\r" + (i % 2 ? "\n" : "");
    MakeFile("LINES.TXT", text);
    FileHandle* cur = OpenCurrent("D:\\LINES.TXT");
    char line[64];
    uint16_t len = 0;
    for (int i = 0; i < 9000; ++i) {
        ASSERT_EQ(FileReadLine(cur, line, sizeof line, &len), 0);
        ASSERT_EQ(std::string(line, len), "line " + std::to_string(i));
    }
    EXPECT_EQ(FileReadLine(cur, line, sizeof line, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(FileClose(cur), 0);
}

TEST_F(BufferTest, WrittenBytesAreThereForEveryOtherLook) {
    // Held, so that a reader may open it beside.
    FileSpec s = Spec("D:\\OUT.CW4");
    FileHandle* cur = FileCurrentHandle();
    ASSERT_EQ(FileOpenHeld(&s, cur, true), 0);
    const std::string bytes = Pattern(150000);
    for (size_t at = 0; at < 100000; at += 1000) ASSERT_EQ(FileWrite(cur, bytes.data() + at, 1000), 0);
    uint32_t pos = 0;
    ASSERT_EQ(FileTell(cur, &pos), 0);
    EXPECT_EQ(pos, 100000u);

    // Another handle's read, a search of the folder and another open each
    // see every byte written so far.
    FileHandle other;
    ASSERT_EQ(FileOpenRead(&s, &other, false), 0);
    ASSERT_EQ(FileSeek(&other, 99990, 0), 0);
    char tail[10];
    uint32_t n = 0;
    ASSERT_EQ(FileRead(&other, tail, 10, &n), 0);
    EXPECT_EQ(std::string(tail, 10), bytes.substr(99990, 10));
    ASSERT_EQ(FileWrite(cur, bytes.data() + 100000, 50000), 0);
    FileInfo info{};
    ASSERT_EQ(FileGetInfo(&s, &info), 0);
    EXPECT_EQ(info.size, 150000u);
    FileClose(&other);

    // Back over written bytes: the rewrite lands where the tell said, and
    // the cut ends the file there.
    ASSERT_EQ(FileSeek(cur, 10, 0), 0);
    ASSERT_EQ(FileWrite(cur, "XYZ", 3), 0);
    char back[3];
    ASSERT_EQ(FileRead(cur, back, 3, &n), 0);
    EXPECT_EQ(std::string(back, 3), bytes.substr(13, 3));
    ASSERT_EQ(FileSeek(cur, 120000, 0), 0);
    ASSERT_EQ(FileWrite(cur, "end", 3), 0);
    ASSERT_EQ(FileFinish(cur), 0);
    ASSERT_EQ(FileRelease(cur), 0);
    std::string expect = bytes.substr(0, 120000) + "end";
    expect.replace(10, 3, "XYZ");
    EXPECT_EQ(ReadFile("OUT.CW4"), expect);
}

TEST_F(BufferTest, ReadAheadBytesWrittenMeanwhileAreReadAgain) {
    MakeFile("BOTH.CW4", Pattern(5000));
    FileHandle* cur = OpenCurrent("D:\\BOTH.CW4");
    char buf[4];
    uint32_t n = 0;
    ASSERT_EQ(FileRead(cur, buf, 4, &n), 0);
    FileSpec s = Spec("D:\\BOTH.CW4");
    FileHandle writer;
    ASSERT_EQ(FileOpenHeld(&s, &writer, false), 0);
    ASSERT_EQ(FileSeek(&writer, 4, 0), 0);
    ASSERT_EQ(FileWrite(&writer, "new!", 4), 0);
    ASSERT_EQ(FileRead(cur, buf, 4, &n), 0);
    EXPECT_EQ(std::string(buf, 4), "new!");
    FileRelease(&writer);
    FileClose(cur);
}

TEST_F(BufferTest, AWriteTheDiskRefusesIsReportedByTheFinish) {
    // A name for a device that takes no bytes: the buffered write seems to
    // go through; the finish that writes the buffer out reports the disk
    // as full, and so does a close without a finish.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", root / "FULL.CW4");
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        FileSpec s = Spec("D:\\FULL.CW4");
        FileHandle* cur = FileCurrentHandle();
        ASSERT_EQ(FileOpenWrite(&s, cur, false), 0);
        ASSERT_EQ(FileWrite(cur, "abc", 3), 0);
        if (finish) {
            EXPECT_EQ(FileFinish(cur), FileErrorToMessage(kFileErrDiskFull));
            FileCloseForce(cur);
        } else {
            EXPECT_EQ(FileCloseForce(cur), kFileErrDiskFull);
        }
    }
}

// What a run of reads gave: every call's answer, and the bytes.
struct ReadRun {
    std::vector<uint16_t> answers;
    std::string bytes;
};

// Reads of the worksheet stream's size until a call fails or `calls` ran.
ReadRun ReadPieces(FileHandle* h, uint32_t size, int calls) {
    ReadRun run;
    std::vector<char> piece(size);
    for (int i = 0; i < calls; ++i) {
        uint32_t n = 0;
        uint16_t answer = FileRead(h, piece.data(), size, &n);
        run.answers.push_back(answer);
        run.bytes.append(piece.data(), n);
        if (answer) break;
    }
    return run;
}

// The current handle reads through its buffer; any other handle reads the
// file directly. Both must give the same bytes and the same answers,
// whether the file is shorter than asked for or another handle locks it.
TEST_F(BufferTest, BufferedAndDirectReadsGiveTheSameBytesAndRefusals) {
    FileSetLayerHooks(FileLayerHooks{.sleepMs = [](uint32_t) {}});
    const struct {
        const char* what;
        size_t size;
        bool lockedByAnother;   // the whole file, as a worksheet's lock takes it
        uint32_t regionAt;      // else bytes from here that another handle locks
    } cases[] = {
        {"a file of several buffers", 200000, false, 0},
        {"a file shorter than one read", 1000, false, 0},
        {"a file that ends inside a buffer", 70001, false, 0},
        {"a file another handle locks", 200000, true, 0},
        {"bytes ahead of the reader that another handle locks", 200000, false, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Pattern(c.size);
        MakeFile("SAME.CW4", bytes);
        FileSpec s = Spec("D:\\SAME.CW4");
        FileHandle holder;
        if (c.lockedByAnother) {
            ASSERT_EQ(FileOpenHeld(&s, &holder, false), 0);
            ASSERT_EQ(FileLock(&holder, &s, true), 0);
        } else if (c.regionAt) {
            ASSERT_EQ(FileOpenHeld(&s, &holder, false), 0);
            ASSERT_EQ(DosLock(holder.handle, c.regionAt, 1000), 0);
        }
        FileHandle* cur = OpenCurrent("D:\\SAME.CW4");
        FileHandle direct;
        ASSERT_EQ(FileOpenRead(&s, &direct, false), 0);
        ReadRun buffered = ReadPieces(cur, 2048, 120);
        ReadRun plain = ReadPieces(&direct, 2048, 120);
        EXPECT_EQ(buffered.answers, plain.answers);
        EXPECT_TRUE(buffered.bytes == plain.bytes);
        if (c.regionAt) {
            EXPECT_EQ(plain.answers.back(), kFileErrReadFault);
            EXPECT_EQ(plain.bytes.size(), c.regionAt / 2048 * 2048);
        } else if (c.lockedByAnother) {
            EXPECT_EQ(plain.answers.back(), kFileErrReadFault);
            EXPECT_EQ(FileLock(cur, &s, true), kFileErrLock);
            EXPECT_EQ(FileLock(&direct, &s, true), kFileErrLock);
        } else {
            EXPECT_EQ(plain.answers.back(), kFileErrShortRead);
            EXPECT_TRUE(plain.bytes == bytes);
        }
        FileClose(cur);
        FileClose(&direct);
        if (c.lockedByAnother || c.regionAt) FileCloseForce(&holder);
    }
}

// A limit on the size of the files this process writes, for one test; a
// write past it fails part-way instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &l) == 0;
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    bool Set() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
    void (*oldSignal_)(int) = nullptr;
};

// A write the disk refuses part-way is a failure through the buffer as
// without it: a write or the finish reports it, and the file holds the same
// bytes either way.
TEST_F(BufferTest, AWriteRefusedPartWayFailsWithOrWithoutTheBuffer) {
    const std::string bytes = Pattern(200000);
    std::vector<ErrCode> firstFailure;
    std::vector<std::string> written;
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered);
        const char* name = buffered ? "D:\\VIA.CW4" : "D:\\DIRECT.CW4";
        FileSpec s = Spec(name);
        FileHandle direct;
        FileHandle* h = buffered ? FileCurrentHandle() : &direct;
        // The message of the first write that failed, else the finish's.
        ErrCode failure = kErrOk;
        {
            FileSizeLimit limit(100000);
            ASSERT_TRUE(limit.Set());
            ASSERT_EQ(FileOpenWrite(&s, h, false), 0);
            for (size_t at = 0; at < bytes.size() && !failure; at += 2000)
                if (uint16_t le = FileWrite(h, bytes.data() + at, 2000)) failure = FileErrorToMessage(le);
            ErrCode finish = FileFinish(h);
            if (!failure) failure = finish;
            FileCloseForce(h);
        }
        firstFailure.push_back(failure);
        written.push_back(ReadFile(buffered ? "VIA.CW4" : "DIRECT.CW4"));
    }
    EXPECT_EQ(firstFailure[0], FileErrorToMessage(kFileErrDiskFull));
    EXPECT_EQ(firstFailure[1], FileErrorToMessage(kFileErrDiskFull));
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_TRUE(written[0] == bytes.substr(0, 100000));
}

}  // namespace
