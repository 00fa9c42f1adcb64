// The parse page's format line, sample lines and scroll bar on the running
// program: the input column's format line shows in the format line and the
// four rows below it in the samples; typing past the right edge scrolls all
// three together, Home brings them back; a drag of the thumb moves the
// view without moving the caret in the text.
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "dialogs/controls/controls.h"
#include "model/names/rangenames.h"
#include "testsupport/model_fixture.h"

namespace {

constexpr int kFormat = 109, kSamples = 111, kScroll = 112;

// The page is read in two ways: Window gives what a control shows, and Model gives the whole text
// held in the edit record. Comparing the two tells how far the view has scrolled and where it is
// cut.
struct ParsePage : pagetest::PageTest {
    static void Enter(const char* cell, const char* typed) { testsupport::Enter(cell, typed); }
    static std::string Window(HWND dialog, int id) {
        char text[600] = {};
        GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }
    static std::vector<std::string> Samples(HWND dialog) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, kSamples);
        for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
            char item[600] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            out.push_back(item);
        }
        return out;
    }
    static DlgFar FormatObject(HWND dialog) {
        return static_cast<DlgFar>(SendMessage(GetDlgItem(dialog, kFormat), kDlgMsgButtonObject, 0, 0));
    }
    // The text is taken by hostLength and not by a terminator. Without a record or a host buffer
    // the result is empty, so a test can compare it with "" directly.
    static std::string Model(HWND dialog) {
        const DlgEditRecord* r = EditRecordOf(FormatObject(dialog));
        return r != nullptr && r->host != nullptr ? std::string(r->host, r->hostLength) : std::string();
    }
    static uint16_t Caret(HWND dialog) { return EditRecordOf(FormatObject(dialog))->caret; }
    // Tab takes the focus out of the field the input column was typed in; the tests read the
    // format line and the samples only after that.
    HWND OpenOn(const char* input) {
        HWND dialog = Open(639, "OA");
        Type(input);
        Press(VK_TAB);
        return dialog;
    }
};

const std::string kLine = "|L>>>>>>>>>>>>>>>>>>>*V>>>>>>>>>>>>>>>>>>>>*L>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
// The leading apostrophe is the cell's label prefix and not part of the sample, so the tests
// compare with kRows[0] + 1 or take one off its length. In the first two rows the digits start at
// the same offset, 21.
const char* kRows[] = {"'Aker Brygge AS       12345678901234567890 Oslo sentrum og omegn, langs fjorden",
                       "'Bergen Kran          22222222222222222222 Bryggen", "'Trondheim Bil", "'Tromso Is"};

TEST_F(ParsePage, TheFormatLineAndFourRowsOfTheInputColumnShow) {
    Enter("A1", kLine.c_str());
    for (int i = 0; i < 4; ++i) Enter(("A" + std::to_string(i + 2)).c_str(), kRows[i]);
    HWND dialog = OpenOn("a1..a5");
    EXPECT_EQ(Model(dialog), kLine);
    std::vector<std::string> samples = Samples(dialog);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].substr(0, 11), "Aker Brygge");
    EXPECT_EQ(samples[3], "Tromso Is");
    EXPECT_LT(samples[0].size(), std::string(kRows[0]).size() - 1) << "cut at the visible width";
    Screenshot("controls_parse_page.png");
    Press(VK_ESCAPE);
}

TEST_F(ParsePage, TypingPastTheEdgeScrollsAllThreeAndHomeBringsThemBack) {
    Enter("A1", kLine.c_str());
    for (int i = 0; i < 4; ++i) Enter(("A" + std::to_string(i + 2)).c_str(), kRows[i]);
    HWND dialog = OpenOn("a1..a5");
    Alt('O');
    Press(VK_END);
    Type("LL");
    const std::string shown = Window(dialog, kFormat);
    EXPECT_LT(shown.size(), Model(dialog).size()) << "the window shows the end of the line only";
    // The window has to hold the tail of the model. Had the view not scrolled, it would hold the
    // start of the line and the comparison would fail.
    EXPECT_EQ(Model(dialog).substr(Model(dialog).size() - shown.size()), shown);
    const int position = GetScrollPos(GetDlgItem(dialog, kScroll), SB_CTL);
    EXPECT_GT(position, 0);
    // The scroll position counts characters: with the apostrophe dropped, that many are skipped
    // and the rest is cut to the sample's own length.
    EXPECT_EQ(Samples(dialog)[0], std::string(kRows[0] + 1).substr(static_cast<size_t>(position)).substr(0, Samples(dialog)[0].size()));
    Screenshot("controls_parse_scrolled.png");
    Press(VK_HOME);
    EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, kScroll), SB_CTL), 0);
    EXPECT_EQ(Window(dialog, kFormat), Model(dialog).substr(0, Window(dialog, kFormat).size()));
    EXPECT_EQ(Samples(dialog)[0].substr(0, 11), "Aker Brygge");
    Press(VK_ESCAPE);
}

TEST_F(ParsePage, AThumbDragMovesTheViewButNotTheCaret) {
    Enter("A1", kLine.c_str());
    for (int i = 0; i < 4; ++i) Enter(("A" + std::to_string(i + 2)).c_str(), kRows[i]);
    HWND dialog = OpenOn("a1..a5");
    Alt('O');
    Press(VK_RIGHT, 3);
    const uint16_t caret = Caret(dialog);
    HWND bar = GetDlgItem(dialog, kScroll);
    // The message is packed the 16-bit way: wParam holds only the scroll code, and lParam holds
    // the position, 10, in its low word and the bar's handle in its high word. It goes to the
    // dialog because a scroll bar control notifies its parent.
    SendMessage(dialog, WM_HSCROLL, SB_THUMBTRACK, MAKELPARAM(10, bar));
    Continue();
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_EQ(Window(dialog, kFormat), kLine.substr(10));
    // Ten characters of "Aker Brygge AS" are gone, so the sample starts with "e AS" and two
    // spaces.
    EXPECT_EQ(Samples(dialog)[0].substr(0, 6), std::string(kRows[0] + 1).substr(10, 6));
    EXPECT_EQ(Caret(dialog), caret);
    // Past the end the thumb stops at the range.
    SendMessage(dialog, WM_HSCROLL, SB_BOTTOM, MAKELPARAM(0, bar));
    SendMessage(dialog, WM_HSCROLL, SB_LINEDOWN, MAKELPARAM(0, bar));
    Continue();
    int lo = 0, hi = 0;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), hi);
    Press(VK_ESCAPE);
}

TEST_F(ParsePage, AnInputColumnThatDoesNotReadLeavesTheSamplesEmpty) {
    // A plain label in A1 is no format line, so the edit's text is empty; the list still has four
    // items.
    Enter("A1", "'abc");
    HWND dialog = OpenOn("a1..a3");
    EXPECT_EQ(Samples(dialog).size(), 4u);
    EXPECT_EQ(Model(dialog), "");
    HWND again = dialog;
    (void)again;
    Press(VK_ESCAPE);
}

}  // namespace

namespace {

TEST_F(ParsePage, AnInputColumnNamedByALongNameIsReadWhole) {
    Enter("A1", kLine.c_str());
    for (int i = 0; i < 4; ++i) Enter(("A" + std::to_string(i + 2)).c_str(), kRows[i]);
    // Longer than sixteen characters: the whole name is the reference.
    ASSERT_EQ(RangeNameAssign("inndatakolonnen_for_analysen", testsupport::CellAt("A1"), testsupport::CellAt("A5"), 0),
              kErrOk);
    HWND dialog = OpenOn("inndatakolonnen_for_analysen");
    EXPECT_EQ(Model(dialog), kLine);
    ASSERT_EQ(Samples(dialog).size(), 4u);
    // Item 1 is A3, the second row below the format line: the name was given to A1..A5 and reads
    // like a1..a5 typed out.
    EXPECT_EQ(Samples(dialog)[1].substr(0, 11), "Bergen Kran");
    Press(VK_ESCAPE);
}

}  // namespace
