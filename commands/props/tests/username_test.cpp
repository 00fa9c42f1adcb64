// The user's name on a started program: where it comes from, and that a
// save writes it into the file as the last revisor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "commands/props/username.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "files/documents/docprops.h"
#include "files/tests/workbook_fixture.h"

namespace {

std::string g_trackerName;
int g_asked = 0;

// The version tracker answering who is at the keyboard.
uint16_t TrackerListener(EventHookCall* call) {
    if (call->record->event == kEventUserNameGet && call->args != nullptr) {
        auto* args = static_cast<UserNameEventArgs*>(const_cast<void*>(call->args));
        std::snprintf(args->buffer, args->length, "%s", g_trackerName.c_str());
        ++g_asked;
    }
    return 0;
}

struct UserName : wstest::WorkbookTest {
    void TearDown() override {
        TrackerLoaded(false);
        wstest::WorkbookTest::TearDown();
    }
    void TrackerLoaded(bool on) {
        AddinBuiltin(3)->state = on ? 1 : kStateNotLoaded;
        if (on) {
            previous_ = EventHookSet(TrackerListener);
            EventBitsOn(kEventUserNameGet, kEventBitAfter);
        } else if (hooked_) {
            EventBitsOff(kEventUserNameGet, kEventBitAfter);
            EventHookSet(previous_);
        }
        hooked_ = on;
    }
    static std::string Revisor(FileId n) { return FileGetDocProps(n)->text[DocPropTextIndex(5)]; }

    EventHookProc previous_ = nullptr;
    bool hooked_ = false;
};

}  // namespace

// The shared settings of a fresh home name no folder for the service.
TEST_F(UserName, WithoutTheServiceNoNameIsHadAndASaveWritesNone) {
    EXPECT_EQ(UnsLoad(), kErrCannotLoad);
    char name[64] = "stale";
    EXPECT_EQ(UserNameGet(name, sizeof name), kErrCannotLoad);
    EXPECT_STREQ(name, "");
    Enter(wstest::At(0, 0), "1");
    FileId n = SaveAndReopen("D:\\NOBODY.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(Revisor(n), "");
}

TEST_F(UserName, WhileTheTrackerIsLoadedItNamesTheSavingUser) {
    g_trackerName = "Kari Nordmann";
    g_asked = 0;
    TrackerLoaded(true);
    char name[8] = {};
    EXPECT_EQ(UserNameGet(name, sizeof name), kErrOk) << "the service library is never needed";
    EXPECT_STREQ(name, "Kari No") << "cut to the caller's buffer";
    EXPECT_EQ(g_asked, 1);
    Enter(wstest::At(0, 0), "1");
    FileId n = SaveAndReopen("D:\\KARI.CW4");
    ASSERT_GE(n, 0);
    EXPECT_EQ(Revisor(n), "Kari Nordmann");
}
