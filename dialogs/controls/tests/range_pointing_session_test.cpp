// A user names a range by pointing at it: Område > Navn, a name typed, the
// range field's select button clicked, the range pointed with the arrows
// while the page stays open, Enter. The name stands for the range pointed
// at and the cell pointer is back where it was. Typing into the field still
// works. Escape edits the field before it leaves the page: it empties the
// field, brings back the page's proposal, and while pointing puts the
// proposal back.
#include <map>
#include <string>

#include "app/tests/session_steps.h"
#include "dialogs/controls/controls.h"
#include "base/addr.h"
#include "display/select/selection.h"
#include "platform/screen/testapi.h"

namespace {

constexpr int kRangeField = 103;
constexpr int kSelectButton = kRangeField + 50;

struct RangePointing : SessionSteps {
    // A name (in capitals, as the file keeps it) and its range as the model
    // text spells it (sheet:column:row, from 0); "" without the name.
    static std::string NameRange(const char* name) {
        std::map<std::string, std::string> names = ModelText::Now().names;
        return names.count(name) != 0 ? names[name] : "";
    }
    std::string Field() { return Text(GetDlgItem(Page(), kRangeField)); }
    // Område > Navn with a typed name, the focus in the range field.
    void OpenNaming(const std::string& name) {
        Pick('O', 'N');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Navn");
        Type(name);
        Alt('O');
    }
};

TEST_F(RangePointing, ARangeIsPointedFromTheSelectButtonWhileThePageStaysOpen) {
    Entry("1", VK_DOWN);
    Entry("2", VK_DOWN);
    Entry("3", VK_UP);
    Press(VK_UP);

    OpenNaming("tall");
    HWND page = Page();
    HWND button = GetDlgItem(page, kSelectButton);
    ASSERT_NE(button, 0) << "the range field carries its select button";
    EXPECT_TRUE(IsWindowVisible(button));
    RECT field{}, b{};
    GetWindowRect(GetDlgItem(page, kRangeField), &field);
    GetWindowRect(button, &b);
    EXPECT_GE(b.left, field.right - 1) << "at the field's right end";
    Shot("pages_name_select_button.png");

    ClickControl(kSelectButton);
    ASSERT_EQ(Page(), page) << "the page stays open while the user points";
    EXPECT_EQ(Field(), "A1..A1") << "pointing starts on the cell pointer";
    Press(VK_DOWN, 2);
    Press(VK_RIGHT);
    EXPECT_EQ(Field(), "A1..B3") << "the field follows the range pointed at";
    EXPECT_TRUE(Pointer("B3")) << "the cell pointer is the free corner";
    Shot("pages_name_pointing.png");

    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRange("TALL"), "0:0:0..0:1:2") << "A1..B3";
    EXPECT_TRUE(Pointer("A1")) << "the pointer went back";

}

TEST_F(RangePointing, EscapeEmptiesTheFieldAndBringsBackTheProposalBeforeItLeaves) {
    // The field proposes the cell pointer's cell, each time the page opens.
    GoTo("B7");
    OpenNaming("del");
    HWND page = Page();
    EXPECT_EQ(Field(), "B7");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), page) << "Escape in a field that holds a range empties it";
    EXPECT_EQ(Field(), "");
    Shot("pages_name_escape_emptied.png");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), page);
    EXPECT_EQ(Field(), "B7") << "the second Escape brings the proposal back";
    // The proposal points: an arrow points in the sheet from it.
    Press(VK_DOWN);
    EXPECT_EQ(Field(), "B7..B8");
    EXPECT_TRUE(Pointer("B8"));

    // A text of the user's own: emptied, and then Escape leaves the page.
    Type("d1");
    EXPECT_EQ(Field(), "d1");
    EXPECT_TRUE(Pointer("B7")) << "typing ended pointing";
    Press(VK_ESCAPE);
    EXPECT_EQ(Field(), "");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0) << "an emptied field of the user's lets Escape cancel the page";
    EXPECT_EQ(NameRange("DEL"), "");

    GoTo("C5");
    OpenNaming("del");
    EXPECT_EQ(Field(), "C5");
    Type("d1..d2");
    EXPECT_EQ(Field(), "d1..d2");

    // Pointing from the typed range, then Escape: the page's proposal is
    // back, the page still open, the pointer where it was.
    ClickControl(kSelectButton);
    EXPECT_EQ(Field(), "D1..D2");
    Press(VK_DOWN);
    EXPECT_EQ(Field(), "D1..D3");
    Press(VK_ESCAPE);
    ASSERT_NE(Page(), 0) << "Escape while pointing does not cancel the page";
    EXPECT_EQ(Field(), "C5");
    EXPECT_TRUE(Pointer("C5"));

    // Pointing, then a typed key: it replaces the pointed range.
    ClickControl(kSelectButton);
    Type("e4");
    EXPECT_EQ(Field(), "e4");
    EXPECT_TRUE(Pointer("C5"));
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRange("DEL"), "0:4:3..0:4:3") << "E4";
}

TEST_F(RangePointing, TabLeavesPointingWithTheRangeInTheField) {
    GoTo("B2");
    OpenNaming("rad");
    ClickControl(kSelectButton);
    Press(VK_RIGHT, 2);
    EXPECT_EQ(Field(), "B2..D2");
    Press(VK_TAB);
    EXPECT_TRUE(Pointer("B2")) << "pointing ended as the focus left";
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(Field(), "B2..D2");
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(NameRange("RAD"), "") << "cancelled";
}

// Finn og bytt ut: the range to search pointed from its select button;
// the search stays inside it.
TEST_F(RangePointing, TheFindPageSearchesTheRangePointedAt) {
    Entry("'x", VK_DOWN);
    Entry("'b", VK_DOWN);
    Entry("'b", VK_DOWN);
    GoTo("A3");
    PickById('R', 562);
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Finn og bytt ut");
    Type("b");
    Alt('O');
    HWND page = Page();
    ASSERT_NE(GetDlgItem(page, 105 + 50), 0) << "the range field carries its select button";
    ClickControl(105 + 50);
    Press(VK_UP, 2);
    EXPECT_EQ(Text(GetDlgItem(page, 105)), "A1..A3");
    Shot("pages_find_pointing.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_TRUE(Pointer("A2")) << "the first match inside the range pointed at";
}

}  // namespace

// The mouse points too, while a field points: a press in the sheet anchors
// the range at the cell pressed, dragging takes the free corner along with
// the field's text following, and the release keeps the range for Enter.
// Without a field pointing, a click on the sheet behind the page is refused.
struct RangeMousePointing : RangePointing {
    // The frame and the worksheet window as large as the screen, so that
    // cells show beside and below the page.
    void SetUp() override {
        RangePointing::SetUp();
        ShowWindow(frame, SW_MAXIMIZE);
        ShowWindow(WindowCurrent()->window, SW_MAXIMIZE);
        main.RunUntilIdle();
    }
    void Down(const char* cell) {
        POINT p = CellMiddle(cell);
        ASSERT_EQ(WindowFromPoint(p), WindowCurrent()->children->area) << cell << " lies under the page";
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(0, true, p.x, p.y);
        main.RunUntilIdle();
    }
    void MoveTo(const char* cell) {
        POINT p = CellMiddle(cell);
        HeadlessPostMouseMove(p.x, p.y);
        main.RunUntilIdle();
    }
    void Up(const char* cell) {
        POINT p = CellMiddle(cell);
        HeadlessPostMouseButton(0, false, p.x, p.y);
        main.RunUntilIdle();
    }
};

TEST_F(RangeMousePointing, APressAnchorsAndADragExtendsTheRangeInTheField) {
    GoTo("A1");
    OpenNaming("mus");
    HWND page = Page();

    // Typing in the field: the sheet behind the page takes no click.
    ClickCell("H5");
    ASSERT_EQ(Page(), page);
    EXPECT_EQ(Field(), "A1") << "the field kept what it proposed";
    EXPECT_TRUE(Pointer("A1"));

    ClickControl(kSelectButton);
    ASSERT_EQ(Page(), page);
    Down("G2");
    ASSERT_EQ(Page(), page) << "the page stays up while the mouse points";
    EXPECT_EQ(Field(), "G2..G2") << "the press anchors the range at the cell pressed";
    MoveTo("H3");
    EXPECT_EQ(Field(), "G2..H3");
    MoveTo("I4");
    EXPECT_EQ(Field(), "G2..I4") << "the field follows the drag";
    Up("I4");
    EXPECT_EQ(Field(), "G2..I4") << "the release keeps the range";
    EXPECT_TRUE(Pointer("I4")) << "the pointer is the free corner";
    Shot("pages_name_mouse_pointing.png");

    // A second press starts a new range; the movement keys go on from it.
    Down("C18");
    Up("C18");
    EXPECT_EQ(Field(), "C18..C18");
    Press(VK_DOWN);
    EXPECT_EQ(Field(), "C18..C19");

    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(NameRange("MUS"), "0:2:17..0:2:18") << "C18..C19";
    EXPECT_TRUE(Pointer("A1")) << "the pointer went back";
    EXPECT_EQ(SelListCount(), 0) << "pointing leaves no selection behind";
}

TEST_F(RangeMousePointing, OnceTheFieldStopsPointingTheSheetRefusesClicksAgain) {
    GoTo("A1");
    OpenNaming("igjen");
    HWND page = Page();
    ClickControl(kSelectButton);
    Down("G2");
    MoveTo("H2");
    Up("H2");
    Press(VK_TAB);
    ASSERT_EQ(Page(), page);
    EXPECT_EQ(Field(), "G2..H2");
    ClickCell("D18");
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(Field(), "G2..H2") << "a click after pointing ended changes nothing";
    EXPECT_TRUE(Pointer("A1"));
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
}

// No page of the program lists ranges in one field yet; the Navn page's
// range field is made such a field while it is up, to see the list built
// with keys and the mouse in a real page.
TEST_F(RangeMousePointing, AFieldOfSeveralRangesAddsEachRangePointedAfterASeparator) {
    GoTo("A1");
    OpenNaming("liste");
    HWND page = Page();
    HWND item = GetDlgItem(page, kRangeField);
    auto field = static_cast<DlgFar>(SendMessage(item, kDlgMsgButtonObject, 0, 0));
    ASSERT_NE(field, 0u);
    uint32_t behaviour = DlgRd32(field, kObjBehaviour);
    DlgWr32(field, kObjBehaviour, behaviour | 0x02);
    char separator = ArgSeparatorChar();

    // The first range with the select button and the arrows.
    ClickControl(kSelectButton);
    Press(VK_DOWN, 2);
    EXPECT_EQ(Field(), "A1..A3");
    // A separator starts the next, pointed with the mouse.
    Type(";");
    EXPECT_EQ(Field(), "A1..A3;A1..A1");
    Down("G2");
    MoveTo("H4");
    Up("H4");
    EXPECT_EQ(Field(), "A1..A3;G2..H4") << "the first range stays";
    // And a third from the keys, with the argument separator.
    Type(std::string(1, separator));
    Press(VK_RIGHT);
    std::string three = std::string("A1..A3;G2..H4") + separator + "A1..B1";
    EXPECT_EQ(Field(), three);
    Shot("pages_name_range_list.png");
    // Escape drops the range being pointed, only that one.
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), page);
    EXPECT_EQ(Field(), "A1..A3;G2..H4");
    EXPECT_TRUE(Pointer("A1"));

    // The field still points: an arrow points the range under the caret.
    Press(VK_DOWN);
    EXPECT_EQ(Field(), "A1..A3;G2..H5");
    Press(VK_TAB);
    EXPECT_EQ(Field(), "A1..A3;G2..H5") << "the list is what the page reads";

    // Back in the field: Home puts the caret in the first range, Ctrl+Right
    // steps to the second, the select button points it.
    Shift(VK_TAB);
    Press(VK_HOME);
    Ctrl(VK_RIGHT);
    ClickControl(kSelectButton);
    Press(VK_RIGHT);
    EXPECT_EQ(Field(), "A1..A3;G2..I5");
    EXPECT_TRUE(Pointer("I5"));
    Press(VK_TAB);
    EXPECT_TRUE(Pointer("A1"));
    DlgWr32(field, kObjBehaviour, behaviour);
    ClickControl(IDCANCEL);
    EXPECT_EQ(Page(), 0);
}
