// Temporary record files: records packed into blocks, spilled to a private
// disk file, sorted in runs and merged; Python's sorted() judges the order
// of a sort of 100,000 records, and no file is left in $TMPDIR.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "database/exec/temptable.h"
#include "database/tables/pool.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// The names of the files in a folder.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct TempTables : QueryTest {
    std::string tmp;
    std::string savedTmp;
    DbPool pool;

    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const char* home = std::getenv("CALCORA_HOME");
        tmp = std::string(home ? home : "/tmp") + "/dbtmp";
        mkdir(tmp.c_str(), 0700);
        if (const char* t = std::getenv("TMPDIR")) savedTmp = t;
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        if (savedTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", savedTmp.c_str(), 1);
        QueryTest::TearDown();
    }

    // Two fields: a text and a number.
    static std::vector<DbFieldValue> Layout(int fields) {
        std::vector<DbFieldValue> v(static_cast<size_t>(fields));
        for (auto& f : v) f.flags = kFieldOutput;
        return v;
    }
    // The table's own field values, to read and write records through.
    static std::vector<DbFieldValue> Values(DbTempTable* t) {
        std::vector<DbFieldValue> v;
        for (auto& e : t->fields) {
            DbFieldValue f;
            f.field = e.get();
            f.flags = kFieldOutput;
            v.push_back(f);
        }
        return v;
    }
    static void Set(Cursor* c, size_t i, const std::string& text) {
        c->values[i].kind = kDbLabel;
        c->values[i].owned = text;
        c->values[i].text = c->values[i].owned.c_str();
    }
    static void Set(Cursor* c, size_t i, long double n) {
        c->values[i].kind = kDbNumber;
        c->values[i].number = n;
        c->values[i].text = nullptr;
    }
};

TEST_F(TempTables, ATableThatFitsItsBlockSortsInMemoryWithoutADiskFile) {
    {
        DbCleanupList cleanup;
        DbTempTable* t = DbTempTableNew(Layout(2), &cleanup);
        Cursor* c = nullptr;
        ASSERT_EQ(DbTempCursorOpen(&pool, t, Values(t), nullptr, &c), kErrOk);
        ASSERT_EQ(c->methods->begin(c), kErrOk);
        const char* words[] = {"pere", "eple", "plomme", "eple"};
        for (int i = 0; i < 4; ++i) {
            Set(c, 0, words[i]);
            Set(c, 1, i);
            ASSERT_EQ(c->methods->append(c), kErrOk);
        }
        t->keys = {{0, false}};
        ASSERT_EQ(DbTempSort(c), kErrOk);
        EXPECT_EQ(t->file->fd, -1);
        EXPECT_FALSE(t->file->distinctKeys);
        std::vector<std::string> got;
        while (c->methods->nextMatch(c) == kErrOk)
            got.push_back(std::string(c->values[0].text) + std::to_string(static_cast<int>(c->values[1].number)));
        EXPECT_EQ(got, (std::vector<std::string>{"eple1", "eple3", "pere0", "plomme2"}));
        EXPECT_EQ(c->methods->nextMatch(c), kErrDbNoRecord);
        CursorRelease(c);
    }
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

TEST_F(TempTables, ARecordLargerThanAnEmptyBlockIsRefusedAndWritesNoBlock) {
    DbCleanupList cleanup;
    DbTempTable* t = DbTempTableNew(Layout(2), &cleanup);
    Cursor* c = nullptr;
    ASSERT_EQ(DbTempCursorOpen(&pool, t, Values(t), nullptr, &c), kErrOk);
    ASSERT_EQ(c->methods->begin(c), kErrOk);
    Set(c, 0, std::string(9000, 'x'));
    Set(c, 1, std::string(9000, 'y'));
    EXPECT_EQ(c->methods->append(c), kErrFileCodeTooSmall);
    EXPECT_EQ(t->file->blocksWritten, 0u);
    // A record that does not fit the rest of a block starts the next one.
    Set(c, 0, std::string(9000, 'x'));
    Set(c, 1, 1);
    ASSERT_EQ(c->methods->append(c), kErrOk);
    ASSERT_EQ(c->methods->append(c), kErrOk);
    EXPECT_EQ(t->file->blocksWritten, 1u);
    ASSERT_EQ(c->methods->seek(c, 0), kErrOk);
    int n = 0;
    while (c->methods->nextMatch(c) == kErrOk) {
        EXPECT_EQ(std::strlen(c->values[0].text), 9000u);
        ++n;
    }
    EXPECT_EQ(n, 2);
    CursorRelease(c);
}

TEST_F(TempTables, AHundredThousandRecordsSpillSortAndMergeStably) {
    // Keys with many repeats: a text of a few letters and a number, sorted
    // ascending by the text and descending by the number; the sequence
    // number shows that equal keys keep their order.
    constexpr int kRecords = 100000;
    std::mt19937 rng(1234);
    const char* words[] = {"alfa", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    std::vector<std::tuple<std::string, int, int>> records;
    for (int i = 0; i < kRecords; ++i) records.emplace_back(words[rng() % 7], static_cast<int>(rng() % 50), i);
    {
        DbCleanupList cleanup;
        DbTempTable* t = DbTempTableNew(Layout(3), &cleanup);
        Cursor* c = nullptr;
        ASSERT_EQ(DbTempCursorOpen(&pool, t, Values(t), nullptr, &c), kErrOk);
        ASSERT_EQ(c->methods->begin(c), kErrOk);
        for (const auto& [w, n, seq] : records) {
            Set(c, 0, w);
            Set(c, 1, n);
            Set(c, 2, seq);
            ASSERT_EQ(c->methods->append(c), kErrOk);
        }
        EXPECT_GT(t->file->blocksWritten, 100u);
        EXPECT_TRUE(FilesIn(tmp).empty());
        t->keys = {{0, false}, {1, true}};
        ASSERT_EQ(DbTempSort(c), kErrOk);
        EXPECT_FALSE(t->file->distinctKeys);
        std::vector<std::string> got;
        while (c->methods->nextMatch(c) == kErrOk) {
            char line[64];
            std::snprintf(line, sizeof line, "%s %d %d", c->values[0].text, static_cast<int>(c->values[1].number),
                          static_cast<int>(c->values[2].number));
            got.push_back(line);
        }
        ASSERT_EQ(got.size(), records.size());

        const std::string script = tmp + "/../sorted.py", data = tmp + "/../records.txt";
        {
            std::ofstream out(data);
            for (const auto& [w, n, seq] : records) out << w << ' ' << n << ' ' << seq << '\n';
            std::ofstream py(script);
            py << "import sys\n"
                  "rows = [l.split() for l in open(sys.argv[1])]\n"
                  "rows = sorted(rows, key=lambda r: -int(r[1]))\n"
                  "rows = sorted(rows, key=lambda r: r[0])\n"
                  "for r in rows: print(' '.join(r))\n";
        }
        FILE* p = popen(("python3 " + script + " " + data).c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> expected;
        char line[128];
        while (std::fgets(line, sizeof line, p)) {
            std::string s = line;
            if (!s.empty() && s.back() == '\n') s.pop_back();
            expected.push_back(s);
        }
        pclose(p);
        if (expected.empty()) GTEST_SKIP() << "no python3";
        EXPECT_EQ(got, expected);
        CursorRelease(c);
    }
    EXPECT_EQ(DbTempFilesAlive(), 0);
    EXPECT_TRUE(FilesIn(tmp).empty());
}

}  // namespace
