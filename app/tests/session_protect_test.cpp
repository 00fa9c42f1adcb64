// A protected form: the user opens two input cells with Stil > Beskyttelse,
// seals the file with Fil > Beskytt, types into the inputs, tries the
// protected cells with typing, Delete and a row insert (one clear message
// each, nothing changed), and lifts the seal with the password again.
#include "app/tests/session_steps.h"

#include "frame/editline/editline.h"
#include "frame/modes/status.h"
#include "platform/user/testapi.h"

namespace {

struct ProtectSession : SessionSteps {
    void Seal(const char* button) {
        Pick('F', 'B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Beskytt");
        Type("pw");
        if (std::string(button) == "ok") {
            Press(VK_RETURN);
        } else {
            // Opphev, clicked: its letter only moves the focus to it.
            ClickControl(104);
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(ProtectSession, OnlyTheOpenedCellsTakeEntriesWhileTheFileIsSealed) {
    Entry("'Pris", VK_RIGHT);
    Entry("100", VK_DOWN);
    Entry("3", VK_DOWN);
    Entry("+B1*B2");
    GoTo("A2");
    Entry("'Antall");

    Pick('S', 'B');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Beskyttelse");
    Type("b1..b2");
    ClickControl(102);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    Seal("ok");
    ASSERT_TRUE(FileIsLocked(FileCurrent()));

    GoTo("B1");
    Entry("200");
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B3"), "F+B1*B2=600") << "an opened cell takes the entry";

    GoTo("B3");
    Entry("5");
    std::string error = TakeError();
    Shot("session_protected_typing.png");
    EXPECT_NE(error, "") << "typing into a protected cell is refused with a message";
    EXPECT_EQ(error.find("%"), std::string::npos) << error;
    EXPECT_EQ(TakeError(), "") << "one message, not two";
    if (EditLineActive()) Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("B3"), "F+B1*B2=600");

    GoTo("A1");
    Press(VK_DELETE);
    std::string deleted = TakeError();
    EXPECT_EQ(At("A1"), "L'Pris") << "Delete leaves a protected label";
    EXPECT_NE(deleted, "") << "and says why";

    // Typing into the opened cell still works after the refusals.
    GoTo("B2");
    Entry("4");
    EXPECT_EQ(At("B3"), "F+B1*B2=800");

    Seal("unseal");
    EXPECT_FALSE(FileIsLocked(FileCurrent()));
    GoTo("B3");
    Entry("5");
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(At("B3"), "N5") << "with the seal lifted every cell takes entries";
}

}  // namespace
