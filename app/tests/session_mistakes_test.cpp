// Mistakes a user makes: opening a file that is not there, saving into a
// folder that is not there, deleting the only sheet, inserting a row when
// the last row is filled. Each gives one clear message, and the program
// goes on as before: the next entry is stored as usual.
#include "app/tests/session_steps.h"

namespace {

struct Mistakes : SessionSteps {
    // The message waiting for the user: the program's error box, or a
    // message box (of the program or of a file dialog). "" when none.
    std::string Message() {
        std::string box = ErrorBoxText();
        if (!box.empty()) return box;
        const auto& boxes = UserMessageBoxes();
        if (!boxes.empty() && boxes.back().answer == 0) return boxes.back().text;
        return "";
    }
    // The message is answered; the dialog it came from is left with
    // Escape; the sheet takes an entry again.
    void StillUsable(const char* cell) {
        for (int i = 0; i < 3 && Page() != 0; ++i) Press(VK_ESCAPE);
        ASSERT_EQ(Page(), 0) << "the message and its dialog went";
        GoTo(cell);
        Entry("99");
        EXPECT_EQ(At(cell), "N99");
    }
};

TEST_F(Mistakes, AFileThatIsNotThereOrAFolderThatIsNot) {
    struct Case {
        const char* what;
        bool save;
        const char* typed;
        const char* says;   // a part of the message
    };
    const Case cases[] = {
        {"open a missing file", false, "mangler", "finnes ikke"},
        {"open from a missing folder", false, "d:\\borte\\bok.cw4", "finnes ikke"},
        {"save into a missing folder", true, "d:\\borte\\bok", "Katalogen finnes ikke"},
    };
    Entry("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserClearMessageBoxes();
        if (c.save) {
            SaveAs(c.typed);
        } else {
            OpenTyped(c.typed);
        }
        std::string shown = Message();
        Shot("session_mistake_" + std::to_string(&c - cases) + ".png");
        EXPECT_NE(shown.find(c.says), std::string::npos) << "one clear message: " << shown;
        Press(VK_RETURN);
        EXPECT_EQ(Message(), "") << "one message, not a chain of them";
        StillUsable("B2");
        EXPECT_EQ(FileCount(), 1);
        EXPECT_EQ(At("A1"), "N1");
    }
    EXPECT_TRUE(std::filesystem::is_empty(root)) << Listing();
}

TEST_F(Mistakes, DeletingTheOnlySheet) {
    Entry("5");
    PickById('R', 561);   // Slett
    ASSERT_NE(Page(), 0);
    Choose('A');          // sheets
    Press(VK_RETURN);
    std::string shown = Message();
    Shot("session_delete_only_sheet.png");
    EXPECT_NE(shown.find("minst ett ark"), std::string::npos) << shown;
    Press(VK_RETURN);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(SheetCount(), 1);
    EXPECT_EQ(At("A1"), "N5") << "the sheet keeps its cells";
    StillUsable("C3");
}

TEST_F(Mistakes, InsertingARowWhenTheLastRowIsFilled) {
    GoTo("A8192");
    Entry("last");
    GoTo("A1");
    Entry("first");
    Pick('R', 'S');
    ASSERT_NE(Page(), 0);
    Press(VK_RETURN);   // a row at the pointer
    std::string shown = ErrorBoxText();
    Shot("session_insert_full.png");
    EXPECT_NE(shown, "") << "the row would push the last one off the sheet";
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "L'first") << "nothing moved";
    EXPECT_EQ(At("A8192"), "L'last");
    StillUsable("B2");
}

}  // namespace
