// The connection edit and its list on a page of their own, the connection
// layer a fake of the test: the drivers are listed with the first one the
// whole path; Continue lists the driver's databases after the way back; a
// step that needs a password stops, the password given is used for one
// step only and never appears in the edit's answer.
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/controls/controls.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "platform/kernel/memory.h"

namespace {

using pagefixture::Control;
using pagefixture::LinkToControl;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// These values are also positions in the list given to Load, so both must keep the same order;
// Object, Item and LinkToControl are called with them.
enum : uint16_t { kLabel, kEdit, kList };

// One connection step as the fake received it. A null password is stored as an empty string, so
// the tests cannot tell the two apart.
struct Seen {
    std::string path, password;
    uint16_t target;
};
std::vector<Seen> g_steps;
// While true, a step beyond the driver list is refused without a password. The first accepted one
// clears it, and SetUp sets it again.
bool g_needsPassword = true;

// Builds a choice list as the controls read it: the count in byte 0, then entries from byte 2 on,
// each kConnEntryBytes long. The zeroed block supplies the terminators, so a name must be shorter
// than an entry. The block stays locked so that the returned far address remains valid.
uint32_t Names(const std::vector<std::string>& names) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(2 + names.size() * kConnEntryBytes));
    FARADDR far = GlobalLockFar(h);
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    p[0] = static_cast<uint8_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) std::memcpy(p + 2 + i * kConnEntryBytes, names[i].c_str(), names[i].size());
    return far;
}

int16_t FakeStep(uint16_t sub, uint32_t l) {
    // Only sub-function 11 is acted on and recorded; others succeed without effect.
    if (sub != 11) return 0;
    const char* path = static_cast<const char*>(FarPtr(DlgRd32(l, kConnReqPath)));
    const char* password = static_cast<const char*>(FarPtr(DlgRd32(l, kConnReqPassword)));
    const uint16_t target = DlgRd16(l, kConnReqTarget);
    // Recorded before the outcome is decided, so refused steps count too.
    g_steps.push_back({path, password != nullptr ? password : "", target});
    // Target 0 asks for the drivers and needs no password. Any other target is answered with the
    // databases.
    if (target == 0) {
        DlgWr16(l, kConnReqReported, 0);
        DlgWr32(l, kConnReqChoices, Names({"SQLite", "PostgreSQL"}));
        return 0;
    }
    if (g_needsPassword && (password == nullptr || *password == 0)) {
        DlgWr16(l, kConnReqReported, 0);
        return 66;
    }
    // From here on a missing password would be accepted, so an empty one in a later step shows
    // that the edit dropped it, not that the fake forced it.
    g_needsPassword = false;
    DlgWr16(l, kConnReqReported, 1);
    DlgWr32(l, kConnReqChoices, Names({"kunder.db", "varer.db"}));
    return 0;
}

struct Connection : pagefixture::Page {
    void SetUp() override {
        // The globals outlive a single test, so each one starts from an empty record and a closed
        // gate.
        g_steps.clear();
        g_needsPassword = true;
        ConnServices s;
        s.viewService = FakeStep;
        // Installed before the page loads, so that no step made while the controls come up can
        // miss the fake.
        ConnServicesSet(s);
        ASSERT_NO_FATAL_FAILURE(Load(
            {
                {kSlotStatic, 101, "Viroduvir", "", kChild | SS_LEFT, 8, 4, 150, 8},
                {kSlotConnEdit, 102, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 14, 150, 12, 0,
                 0x108 | 0x100, {LinkToControl(kList)}},
                {kSlotConnList, 103, "Gimlistbox", "", kChild | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 8, 30, 150, 60, 0, 0,
                 {LinkToControl(kEdit)}},
            },
            kEdit, 170, 100));
        // Sent once all three objects are loaded, because the edit and the list are linked to each
        // other and each needs its partner in place.
        for (uint16_t i = 0; i < 3; ++i) DlgSend(Object(i), 0, kDlgMsgCreated2, 0, 0, 0);
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    void TearDown() override {
        // The page goes first, while the fake still answers; the empty services are put back after
        // it.
        pagefixture::Page::TearDown();
        ConnServicesSet(ConnServices{});
    }
    std::vector<std::string> Items() {
        std::vector<std::string> out;
        // A negative count ends the loop at once and gives an empty vector.
        for (int16_t i = 0, n = DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0); i < n; ++i) {
            char* b = static_cast<char*>(MemAllocBlock(514));
            DlgSend(Object(kList), 0, LB_GETTEXT, 0, static_cast<uint16_t>(i), MemFarOf(b));
            out.push_back(b);
            MemFreeBlock(b);
        }
        return out;
    }
    std::string Answer() {
        char* b = static_cast<char*>(MemAllocBlock(600));
        const int16_t n = DlgSend(Object(kEdit), 0, kDlgMsgErrorText, 0, 0, MemFarOf(b));
        // Built from the reported length instead of up to the first zero, so a search in it covers
        // every byte the edit claims to have answered. A negative result becomes an empty string.
        std::string s(b, static_cast<size_t>(n > 0 ? n : 0));
        MemFreeBlock(b);
        return s;
    }
    std::string Shown(uint16_t i) {
        char t[200] = {};
        // Lets queued messages run first, since the window text may lag behind the object.
        UserRunUntilIdle();
        GetWindowText(Item(i), t, sizeof t);
        return t;
    }
};

TEST_F(Connection, TheDriversComeFirstWithTheFirstOneThePath) {
    EXPECT_EQ(Items(), (std::vector<std::string>{"SQLite", "PostgreSQL"}));
    EXPECT_EQ(DlgSend(Object(kList), 0, LB_GETCURSEL, 0, 0, 0), 0);
    EXPECT_EQ(Shown(kEdit), "SQLite");
    EXPECT_EQ(Shown(kLabel), "&Velg en driver:");
    // Stage 0 is still the choice of a driver; nothing has been continued yet.
    EXPECT_EQ(DlgSend(Object(kEdit), 0, kConnStage, 0, 0, 0), 0);
}

TEST_F(Connection, APasswordIsAskedForUsedForOneStepAndNeverAnswered) {
    // The 66 is the fake's refusal, passed through by the edit.
    EXPECT_EQ(DlgSend(Object(kEdit), 0, kConnContinue, 0, 0, 0), 66);
    EXPECT_EQ(DlgSend(Object(kEdit), 0, kConnNeeds, 0, 0, 0), 0x2) << "a password is needed";
    DlgSend(Object(kEdit), 0, kConnPassword, 0, 0, pagefixture::FarText("hemmelig"));
    EXPECT_EQ(DlgSend(Object(kEdit), 0, kConnContinue, 0, 0, 0), 0);
    // At least three steps: the driver listing during set-up, the refused one and the one with the
    // password.
    ASSERT_GE(g_steps.size(), 3u);
    EXPECT_EQ(g_steps.back().password, "hemmelig");
    EXPECT_EQ(g_steps.back().path, "SQLite");
    // The databases after the way back, the first of them chosen.
    EXPECT_EQ(Items(), (std::vector<std::string>{"[Vis drivere]", "kunder.db", "varer.db"}));
    // The window shows the driver and the chosen database joined by a space, while the recorded
    // step above carried the driver alone.
    EXPECT_EQ(Shown(kEdit), "SQLite kunder.db");
    EXPECT_EQ(Shown(kLabel), "&Velg en database eller katalog:");
    EXPECT_EQ(Answer().find("hemmelig"), std::string::npos);
    // The way back lists the drivers again, and no password goes along.
    DlgSend(Object(kList), 0, LB_SETCURSEL, 0, 0, 0);
    // Setting the selection by message is followed by the notification by hand, so the list acts
    // on item 0, the way back.
    DlgSend(Object(kList), 0, kDlgMsgNotify, 0, 7, 0);
    DlgSend(Object(kEdit), 0, kConnContinue, 0, 0, 0);
    EXPECT_EQ(g_steps.back().password, "");
    EXPECT_EQ(Items(), (std::vector<std::string>{"SQLite", "PostgreSQL"}));
}

}  // namespace
