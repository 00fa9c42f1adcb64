// The step-wise connect as an add-in calls it through the view service: a
// request record in the add-in's memory, called again after each answer
// that asks for a login or a range name, resuming where it stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/menu_fixture.h"
#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "database/connect/connect.h"
#include "database/connect/registry.h"
#include "database/connect/tests/test_driver.h"
#include "model/names/rangenames.h"
#include "platform/kernel/memory.h"

namespace {

// A block of the add-in's memory at a far address.
struct FarBlock {
    // Allocates zeroed memory, so a field the test does not set reads as 0. The block stays locked
    // for its whole life: far is the address given to the program and p reaches the same bytes
    // from the test.
    explicit FarBlock(size_t bytes) {
        h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
        far = GlobalLockFar(h);
        p = static_cast<uint8_t*>(FarPtr(far));
    }
    ~FarBlock() {
        GlobalUnlock(h);
        GlobalFree(h);
    }
    // Copies the ending zero too and does not check the size, so the text plus one byte must fit
    // the block: "PostgreSQL" needs 11.
    void Text(const std::string& s) { std::memcpy(p, s.c_str(), s.size() + 1); }
    std::string Read() const { return reinterpret_cast<const char*>(p); }
    HGLOBAL h;
    FARADDR far;
    uint8_t* p;
};

// The list an answer offers: its entries' names.
std::vector<std::string> Names(uint32_t far) {
    std::vector<std::string> out;
    const auto* p = static_cast<const uint8_t*>(FarPtr(far));
    if (!p) return out;
    // The list is a 16-bit count followed by entries of 162 bytes, each starting with its
    // zero-ended name. Entry 2 thus starts at 2 + 162 * 2 = 326. A null address gives an empty
    // list.
    const uint16_t n = MemRd16(p);
    for (uint16_t i = 0; i < n; ++i) out.push_back(reinterpret_cast<const char*>(p + 2 + 162 * i));
    return out;
}

struct Stepwise : FileMenu {
    // The request record and the texts it points to. Far addresses lie at 0, 4, 8 and 12 (name,
    // user, password, range name), words at 16 to 22, the offered list's address at 24 and the
    // reached mark at 28. As members, the blocks outlive SetUp and TearDown.
    FarBlock request{30}, name{82}, range{16}, user{40}, password{40};
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conntest::Install();
        // These two addresses stay the same for the whole test; later calls change only the texts
        // behind them.
        MemWr32(request.p + 0, name.far);
        MemWr32(request.p + 12, range.far);
    }
    void TearDown() override {
        if (main.Running()) Close();
        // The connections are reset while the test driver is still installed, and only then is it
        // removed.
        ConnReset();
        conntest::Uninstall();
        FileMenu::TearDown();
    }
    // Sends the request once, down to level target. Without logins, the user and password
    // addresses are null. The range name and the create word at 20 are left as the last step set
    // them, so they carry over from call to call.
    ErrCode Call(uint16_t target, const std::string& text, bool logins = false) {
        name.Text(text);
        MemWr16(request.p + 16, target);
        // The value that Step reads back once the target is reached; 99 cannot be mistaken for one
        // of the levels.
        MemWr16(request.p + 18, 99);
        MemWr32(request.p + 4, logins ? user.far : 0);
        MemWr32(request.p + 8, logins ? password.far : 0);
        // Function 11 of service 338 takes the record's far address as two words, the low one
        // first.
        const uint16_t words[3] = {11, static_cast<uint16_t>(request.far & 0xFFFF),
                                   static_cast<uint16_t>(request.far >> 16)};
        return static_cast<ErrCode>(HostDispatch(338, 3, words));
    }
    uint16_t Step() const { return MemRd16(request.p + 22); }
    bool Reached() const { return MemRd16(request.p + 28) != 0; }
    std::vector<std::string> List() const { return Names(MemRd32(request.p + 24)); }
};

TEST_F(Stepwise, EachLevelOffersTheNamesOfTheNext) {
    // Nothing named yet: the drivers.
    EXPECT_EQ(Call(4, ""), 0);
    // The call answers 0 although level 4 was not reached; the step tells where it stopped and the
    // list offers names for that level.
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{"SQLite", "PostgreSQL", "Borte"}));
    // A driver without a database: step 1, the driver settled, its databases.
    EXPECT_EQ(Call(1, "SQLite"), 0);
    EXPECT_EQ(Step(), 99) << "the target's own value";
    EXPECT_TRUE(Reached());
    // The name is written back with a blank after the driver, ready for a database to be added.
    EXPECT_EQ(name.Read(), "SQLite ");
    EXPECT_EQ(List(), (std::vector<std::string>{"C:\\DATA\\SALG.DB"}));
    // Down to the table without a range name: 68, the table proposed.
    EXPECT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB kunder"), kConnNeedsRangeName);
    EXPECT_EQ(Step(), 3);
    // The proposal is written into the caller's own block, where the next call reads the range
    // name.
    EXPECT_EQ(range.Read(), "kunder");
    // The range name given: the table opens under it.
    range.Text("KUNDER");
    EXPECT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB kunder"), 0);
    EXPECT_EQ(Step(), 99);
    EXPECT_NE(RangeNameFind("KUNDER", FileCurrent()), 0u);
    EXPECT_EQ(conntest::World().driverConnects, 1) << "the connect resumed where it stopped";
}

TEST_F(Stepwise, ALoginMissingIsAskedForAndNeverKept) {
    struct Case {
        const char* user;
        const char* password;
        ErrCode answer;
    };
    // Each case leaves out at least one half of the login and has its own answer. The password
    // holds a semicolon and dashes, which must not disturb the connect below.
    const Case cases[] = {{"", "", kConnNeedsBoth}, {"anna", "", kConnNeedsPassword}, {"", "s3cret;--", kConnNeedsUser}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        user.Text(c.user);
        password.Text(c.password);
        EXPECT_EQ(Call(4, "PostgreSQL salg public kunder", true), c.answer);
        EXPECT_EQ(Step(), 0);
        EXPECT_TRUE(conntest::World().logins.empty()) << "the driver is not tried without its login";
        for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
    }
    user.Text("anna");
    password.Text("s3cret;--");
    // Given beforehand, so that the full login leads straight to an open table and not to the
    // question for a range name.
    range.Text("PG");
    EXPECT_EQ(Call(4, "PostgreSQL salg public kunder", true), 0);
    EXPECT_NE(RangeNameFind("PG", FileCurrent()), 0u);
    // The login is not kept after a connect that succeeded either.
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
}

TEST_F(Stepwise, ACreateRequestRefusesATableThatExists) {
    // Marks the request as a create. Call does not touch this word, so it holds for both calls
    // below.
    MemWr16(request.p + 20, 1);
    // KUNDER is refused although the table is spelled kunder, so case makes no difference. The new
    // name Ny passes this check and gets as far as the range name.
    EXPECT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB KUNDER"), kErrConnTableExists);
    EXPECT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB Ny"), kConnNeedsRangeName);
}

}  // namespace

namespace {

struct Services : Stepwise {
    static uint32_t Service(uint16_t n, std::vector<uint16_t> words = {}) {
        return HostDispatch(n, static_cast<uint16_t>(words.size()), words.data());
    }
    // Splits a far address into the two words a service takes, the low one first: 0x00120034 gives
    // 0x0034, 0x0012.
    static std::vector<uint16_t> Far(uint32_t far) {
        return {static_cast<uint16_t>(far & 0xFFFF), static_cast<uint16_t>(far >> 16)};
    }
};

TEST_F(Services, DriversAndDatabasesAreSelectedAmongTheConnectedOnes) {
    EXPECT_EQ(Service(1024, Far(0)), 0u) << "no driver connected";
    EXPECT_EQ(Service(1033), static_cast<uint32_t>(kErrConnNoDriverEntry));
    range.Text("KUNDER");
    ASSERT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB kunder"), 0);
    EXPECT_EQ(Service(1024, Far(0)), 1u) << "a null name: the first connected";
    EXPECT_EQ(Service(1028), static_cast<uint32_t>(kErrConnNoDatabase)) << "selecting a driver forgets the database";
    // The database has to be selected again through 1029 before 1028 answers 0.
    EXPECT_EQ(Service(1029), 0u);
    EXPECT_EQ(Service(1028), 0u);
    FarBlock other(16);
    other.Text("PostgreSQL");
    EXPECT_EQ(Service(1024, Far(other.far)), 0u) << "that driver is not connected";
}

TEST_F(Services, AQueryTableRefreshConnectNeedsAllFourNames) {
    FarBlock driver(16), database(32), table(16), rangeName(16);
    driver.Text("SQLite");
    database.Text("C:\\DATA\\SALG.DB");
    table.Text("Kunder");
    rangeName.Text("");
    const std::string title = Caption(frame);
    std::vector<uint16_t> w;
    // The service takes four far addresses as eight words, in the order driver, database, table,
    // range name.
    for (const FarBlock* b : {&driver, &database, &table, &rangeName})
        for (uint16_t x : Far(b->far)) w.push_back(x);
    EXPECT_EQ(Service(1114, w), static_cast<uint32_t>(kErrMacroArgsMissing));
    EXPECT_EQ(Caption(frame), title) << "the title bar is not touched";
    // The missing name is found before the driver is tried.
    EXPECT_EQ(conntest::World().driverConnects, 0);
    rangeName.Text("KUNDER");
    // w holds addresses and not texts, so filling the block is enough and the same words are sent
    // again.
    EXPECT_EQ(Service(1114, w), 0u);
    EXPECT_NE(RangeNameFind("KUNDER", FileCurrent()), 0u);
    EXPECT_EQ(Caption(frame), title) << "and it is given back";
}

TEST_F(Services, TheRangeNameListsAndReleasesAnOutsideTable) {
    // Four bytes, room for the far address of the list that function 12 writes there.
    FarBlock out(4);
    const uint16_t list[3] = {12, static_cast<uint16_t>(out.far & 0xFFFF), static_cast<uint16_t>(out.far >> 16)};
    EXPECT_EQ(static_cast<ErrCode>(HostDispatch(338, 3, list)), kRangeNameNotPlain) << "a file without range names";
    range.Text("KUNDER");
    ASSERT_EQ(Call(4, "SQLite C:\\DATA\\SALG.DB kunder"), 0);
    EXPECT_EQ(static_cast<ErrCode>(HostDispatch(338, 3, list)), 0);
    const uint8_t* names = static_cast<const uint8_t*>(FarPtr(MemRd32(out.p)));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(MemRd16(names), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 2), "KUNDER");
    // Hides the fixture's name block, which the request record still points to.
    FarBlock name(16);
    name.Text("KUNDER");
    const uint16_t release[3] = {17, static_cast<uint16_t>(name.far & 0xFFFF), static_cast<uint16_t>(name.far >> 16)};
    EXPECT_EQ(HostDispatch(338, 3, release), 0u);
    EXPECT_EQ(RangeNameFind("KUNDER", FileCurrent()), 0u);
    // KUNDER was the only table open on this driver, and releasing it disconnected the driver too.
    EXPECT_EQ(conntest::World().driverDisconnects, 1);
}

}  // namespace
