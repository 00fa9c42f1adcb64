// A user writes a file's document information with the editing keys and
// the mouse: a click puts the caret where the next letter goes, a drag
// selects from where the button went down, Ctrl+arrows step by words, the
// clipboard keys cut and put back, and the comments field takes lines of
// its own (Ctrl+Enter) with Home, End, Up and Down working on the line the
// caret stands on. What the page hands over is what the file keeps.
#include "app/tests/session11_steps.h"

namespace {

constexpr int kTitle = 101;
constexpr int kSubject = 103;
constexpr int kComments = 107;

struct Fields : FileDialogSteps {
    int Focused() { return GetDlgCtrlID(GetFocus()); }
    std::string Field(int id) {
        char text[600] = {};
        GetDlgItemText(Page(), id, text, sizeof text);
        return text;
    }
    // The focused field's selection as its window shows it, anchor side
    // first when the window knows it (the window keeps start <= end).
    std::pair<int, int> Sel() {
        auto s = static_cast<DWORD>(SendMessage(GetFocus(), EM_GETSEL, 0, 0));
        return {LOWORD(s), HIWORD(s)};
    }
    void CtrlShift(uint16_t vk) {
        main.KeyDown(VK_CONTROL);
        main.KeyDown(VK_SHIFT);
        main.PressKey(vk);
        main.KeyUp(VK_SHIFT);
        main.KeyUp(VK_CONTROL);
    }
    // A point inside a field of the page, some pixels from its left edge.
    POINT InField(int id, int dx) {
        RECT r{};
        GetWindowRect(GetDlgItem(Page(), id), &r);
        return {r.left + dx, (r.top + r.bottom) / 2};
    }
    void OpenInfo() {
        FileMenuPick('I');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Dokumentinformasjon");
    }
    static std::string Clipboard() {
        std::string s;
        if (!OpenClipboard(0)) return s;
        if (HANDLE g = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(g))) s = p;
            GlobalUnlock(g);
        }
        CloseClipboard();
        return s;
    }
};

TEST_F(Fields, TheMouseAndTheWordKeysPlaceWhatIsTypedAndThePageKeepsIt) {
    OpenInfo();
    ASSERT_EQ(Focused(), kTitle);
    const std::string typed = "Budsjett 2027 for salg";
    Type(typed);

    // A click at the field's left edge puts the caret before the first
    // letter, and the next letters go there, not where the typing stopped.
    POINT edge = InField(kTitle, 2);
    main.Click(edge.x, edge.y);
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    Type("Nytt ");
    std::string title = "Nytt " + typed;
    EXPECT_EQ(Field(kTitle), title);

    // Ctrl+arrows step over words (only spaces part them); with Shift they
    // select, and the cut word goes to the clipboard and back elsewhere.
    Press(VK_END);
    struct Step {
        const char* what;
        int modifiers;   // 1 Ctrl, 2 Ctrl+Shift
        uint16_t key;
        int start, end;
    };
    const int salg = static_cast<int>(title.find("salg"));
    const int fore = static_cast<int>(title.find("for "));
    const int year = static_cast<int>(title.find("2027"));
    const int budget = static_cast<int>(title.find("Budsjett"));
    const Step steps[] = {
        {"back to the last word", 1, VK_LEFT, salg, salg},
        {"back to the one before", 1, VK_LEFT, fore, fore},
        {"the word and its space selected", 2, VK_RIGHT, fore, salg},
        {"the selection given up at its end", 1, VK_RIGHT, static_cast<int>(title.size()),
         static_cast<int>(title.size())},
        {"from the end back over two words", 2, VK_LEFT, salg, static_cast<int>(title.size())},
        {"home", 0, VK_HOME, 0, 0},
        {"forward to the second word", 1, VK_RIGHT, budget, budget},
        {"forward to the third", 1, VK_RIGHT, year, year},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.modifiers == 1) {
            Ctrl(s.key);
        } else if (s.modifiers == 2) {
            CtrlShift(s.key);
        } else {
            Press(s.key);
        }
        EXPECT_EQ(Sel(), std::make_pair(s.start, s.end));
    }
    // Back to "for " and cut it; Shift+Insert puts it before the year.
    Press(VK_END);
    Ctrl(VK_LEFT);
    Ctrl(VK_LEFT);
    CtrlShift(VK_RIGHT);
    Ctrl('X');
    EXPECT_EQ(Clipboard(), "for ");
    title.erase(static_cast<size_t>(fore), 4);
    EXPECT_EQ(Field(kTitle), title);
    Press(VK_HOME);
    Ctrl(VK_RIGHT);
    Ctrl(VK_RIGHT);
    With(VK_SHIFT, VK_INSERT);
    title.insert(static_cast<size_t>(title.find("2027")), "for ");
    EXPECT_EQ(Field(kTitle), title);

    // A drag from right to left keeps its anchor where the button went
    // down: Shift+Left then widens the selection on the left.
    Alt('E');
    Type("tall for kvartalet");
    Press(VK_TAB);
    POINT from = InField(kSubject, 60), to = InField(kSubject, 20);
    main.Click(from.x, from.y);
    ASSERT_EQ(Focused(), kSubject);
    std::pair<int, int> down = Sel();
    ASSERT_EQ(down.first, down.second) << "a click into another field puts the caret there";
    main.AdvanceTime(1000);   // not a double click
    Button(from, true);
    Move(to);
    Button(to, false);
    std::pair<int, int> dragged = Sel();
    ASSERT_LT(dragged.first, dragged.second);
    EXPECT_EQ(dragged.second, down.second) << "the drag ends where the button went down";
    Shift(VK_LEFT);
    EXPECT_EQ(Sel(), std::make_pair(dragged.first - 1, dragged.second));
    Type("T");
    std::string subject = "tall for kvartalet";
    subject.replace(static_cast<size_t>(dragged.first - 1), static_cast<size_t>(dragged.second - dragged.first + 1),
                    "T");
    EXPECT_EQ(Field(kSubject), subject);

    // Comments of two lines; the line keys keep to the caret's line.
    Alt('K');
    ASSERT_EQ(Focused(), kComments);
    Type("forste linje");
    Ctrl(VK_RETURN);
    Type("to");
    ASSERT_NE(Page(), 0) << "Ctrl+Enter is a new line, not OK";
    const int second = 12 + 2;   // after the first line and its CR LF
    EXPECT_EQ(Sel(), std::make_pair(second + 2, second + 2));
    Press(VK_UP);
    EXPECT_EQ(Sel(), std::make_pair(2, 2)) << "the same column of the line above";
    Press(VK_END);
    EXPECT_EQ(Sel(), std::make_pair(12, 12)) << "the end of the first line";
    Press(VK_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(second + 2, second + 2)) << "as far as the shorter line reaches";
    Press(VK_HOME);
    EXPECT_EQ(Sel(), std::make_pair(second, second));
    Type("linje ");
    Press(VK_UP);
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(second + 6, second + 6)) << "Down on the last line moves nothing";
    const std::string comments = "forste linje\r\nlinje to";
    EXPECT_EQ(Field(kComments), comments);
    Shot("s16_docinfo.png");

    // Enter is OK; the page opens again on what it handed over.
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    OpenInfo();
    EXPECT_EQ(Field(kTitle), title);
    EXPECT_EQ(Field(kSubject), subject);
    EXPECT_EQ(Field(kComments), comments);

    // Escape leaves what was typed since behind.
    Type("bort");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0);
    OpenInfo();
    EXPECT_EQ(Field(kTitle), title);
    Press(VK_ESCAPE);
}

// A block named from the sheet's quick menu (the right button over the
// selection, Navn by its letter), then reached again from Gå til by a
// double click on its name.
TEST_F(Fields, ABlockNamedFromTheQuickMenuIsReachedByADoubleClickOnItsName) {
    GoTo("B2");
    Entry("41");
    GoTo("B3");
    Entry("+B2+1");
    Press(VK_HOME);
    ClickCell("B2");
    With(VK_SHIFT, VK_DOWN);
    POINT p = CellMiddle("B3");
    HeadlessPostMouseButton(1, true, p.x, p.y);
    main.RunUntilIdle();
    HeadlessPostMouseButton(1, false, p.x, p.y);
    main.RunUntilIdle();
    Shot("s16_quick.png");
    main.PressKey('A', 'a');   // N&avn
    HWND navn = Page();
    ASSERT_NE(navn, 0);
    ASSERT_EQ(Text(navn), "Navn");
    EXPECT_EQ(Field(103), "B2..B3") << "the page proposes the selection";
    Type("salg");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(ModelText::Now().names, (std::map<std::string, std::string>{{"SALG", "0:1:1..0:1:2"}}));

    GoTo("E9");
    Press(VK_F5);
    HWND go = Page();
    ASSERT_NE(go, 0);
    // One click picks the name and leaves the page open; the second of a
    // double click goes there, as OK would.
    ASSERT_TRUE(ClickItem(go, 103, "SALG", 1));
    EXPECT_EQ(Page(), go);
    main.AdvanceTime(1000);
    ASSERT_TRUE(ClickItem(go, 103, "SALG", 2));
    EXPECT_EQ(Page(), 0) << "a double click on a name is OK";
    EXPECT_TRUE(Pointer("B2"));
    EXPECT_EQ(Number("B3"), 41 + 1) << "nothing else happened to the cells";
    EXPECT_EQ(Number("B2"), 41);
}

// A letter typed in a page's list picks the entry it starts, even where the
// page has that letter as a mnemonic (Gå til's Referanse).
TEST_F(Fields, ALetterTypedInAListPicksANameEvenWhereThePageHasThatMnemonic) {
    NameRange("alfa", "a1");
    NameRange("renter", "c5");
    NameRange("rute", "d7");
    GoTo("B2");
    Press(VK_F5);
    HWND page = Page();
    ASSERT_NE(page, 0);
    Alt('O');
    ASSERT_EQ(Focused(), 103);
    Type("r");
    EXPECT_EQ(Focused(), 103) << "the letter stays in the list";
    EXPECT_EQ(SendDlgItemMessage(page, 103, LB_GETCURSEL, 0, 0), 1) << "RENTER";
    Press(VK_ESCAPE);
}

}  // namespace
