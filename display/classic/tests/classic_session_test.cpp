// ':' as a user types it on the running program: the main classic menu in
// the classic panel window with its help line, moving along it, the format
// menu's font menu with the font list on the enlarged panel, and a font
// chosen for the range the prompt answers. The formatting module's texts
// and range prompt are stood in for by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "commands/glue/tests/session_fixture.h"
#include "display/classic/commands.h"
#include "display/classic/hooks.h"
#include "display/classic/menus.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "display/host/prompts.h"
#include "display/layer/fmtmodule.h"
#include "frame/editline/editline.h"
#include "frame/panel/classicgrid.h"
#include "model/attrs/attrs.h"

namespace {

struct Applied {
    uint16_t code;
    RangeRect range;
};

const std::map<int, std::string>& Texts() {
    static const std::map<int, std::string> texts = {
        {257, "Fil"},     {258, "Hent og lagre formatfiler"},
        {259, "Format"},  {260, "Skrift, linjer og farger for et omr\xE5" "de"},
        {261, "Tegning"}, {262, "Tegn og flytt figurer"},
        {263, "Utskrift"}, {264, "Skriv ut arket"},
        {265, "Side"},    {266, "Sideoppsett, topp- og bunntekst"},
        {267, "Spesial"}, {268, "Kopier og flytt formater"},
        {269, "Grafikk"}, {270, "Sett inn diagram"},
        {271, "Stiler"},  {272, "Bruk en navngitt stil"},
        {273, "Avslutt"}, {274, "Tilbake til arket"},
        {2600, "Skrift"}, {2601, "Velg en av de \xE5tte skriftene"},
        {2602, "Linjer"}, {2603, "Rammer rundt omr\xE5" "det"},
        {2604, "Farger"}, {2605, "Bytt tekst- og bakgrunnsfarge"},
        {2620, "Enkel"},  {2621, "Enkle linjer rundt omr\xE5" "det"},
        {2622, "Dobbel"}, {2623, "Doble linjer"},
        {2624, "Tykk"},   {2625, "Tykke linjer"},
        {2626, "Skygge"}, {2627, "Linjer og skygge"},
        {2628, "Ingen"},  {2629, "Fjern linjene"},
        {2561, "Kopier"}, {2562, "Kopier formatene til et annet omr\xE5" "de"},
        {2563, "Flytt"},  {2564, "Flytt formatene"},
        {4404, "Formatene har ikke plass der"},
    };
    return texts;
}

std::vector<Applied> g_applied;
RangeRect g_range;
// The numbers run column, 0, row for the first corner and the same for the last, counted from
// zero: columns 1 to 3 and rows 1 to 3 are B2..D4.
RangeRect g_answer{1, 0, 1, 3, 0, 3};   // B2..D4
// Answers for the host's range requests, taken from the front one at a time. A format copy uses
// two, the source first and then the target; an empty list answers null.
std::vector<RangeRect> g_picks;
// The channel that was in place before SetUp, kept at namespace level because a lambda stored as a
// plain function pointer cannot capture it.
const uint8_t* (*g_hostRequest)(const uint8_t*) = nullptr;
int g_copies = 0;
uint32_t g_cellWord = 0;

class ClassicSession : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before the services of a session that did not start are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        g_applied.clear();
        FmtModuleServices s = FmtModuleServicesGet();
        s.text = [](int id) -> const char* {
            // The module's texts are the program's own set; these are
            // written in the Windows set the panel shows.
            static std::map<int, std::string> own;
            auto it = Texts().find(id);
            if (it == Texts().end()) return nullptr;
            // The converted text stays in the static map, so the pointer returned below remains
            // valid after the call; adding other ids to a std::map does not move this string.
            std::string& kept = own[id];
            if (kept.empty()) {
                char buffer[256];
                // A negative result counts as a failed conversion and gives an empty text instead
                // of whatever the buffer holds.
                if (TmbcsFromSetOrCopy(kTmbcsSetWindows, it->second.c_str(), buffer, sizeof buffer) < 0) buffer[0] = 0;
                kept = buffer;
            }
            return kept.c_str();
        };
        s.formatRange = [] { return &g_range; };
        // B2..D4 is the answer the prompt gives.
        g_answer = RangeRect{1, 0, 1, 3, 0, 3};
        s.rangePrompt = []() -> int {
            g_range = g_answer;
            return 0;
        };
        // One cell whose display word the per-cell routine rewrites.
        s.rangeCommandWith = [](uint16_t code, uint32_t (*perCell)(uint32_t)) -> int {
            // The range is set before the call is recorded, so the entry in g_applied carries the
            // answered range and not the one left by an earlier command.
            g_range = g_answer;
            g_applied.push_back({code, g_range});
            g_cellWord = perCell(g_cellWord);
            return 0;
        };
        s.rangeApply = [](uint16_t code, const RangeRect& r) -> ErrCode {
            g_applied.push_back({code, r});
            return kErrOk;
        };
        // The commands prompt and apply through the two stand-ins above.
        s.rangeFormatCommand = nullptr;
        // The copy's range prompts answer the picks; other requests go to
        // the module's own channel.
        g_hostRequest = s.hostRequest;
        s.hostRequest = [](const uint8_t* block) -> const uint8_t* {
            // The first word of the block tells the kind of request. Anything but a range request
            // goes on to the saved channel, or gets null where there was none.
            if (MemRd16(block) != kFmtRequestRange) return g_hostRequest != nullptr ? g_hostRequest(block) : nullptr;
            // Static because the caller reads the answer after this routine has returned; the next
            // range request overwrites it.
            static uint8_t answer[FmtAnswer::kBytes];
            std::memset(answer, 0, sizeof answer);
            if (g_picks.empty()) return nullptr;
            // The pick is converted into a local record before the erase, which destroys the
            // element that front() refers to.
            const RangeRecord r = RangeRecordFromRect(g_picks.front());
            g_picks.erase(g_picks.begin());
            MemWr32(answer + FmtAnswer::kRangeStart, r.start);
            MemWr32(answer + FmtAnswer::kRangeEnd, r.end);
            return answer;
        };
        FmtModuleServicesSet(s);
        g_copies = 0;
        ClassicMenuHooks h = ClassicMenuHooksGet();
        // Counts the call and copies nothing, so g_copies tells whether the command got past its
        // check for room.
        h.formatsCopy = [](const RangeRecord&, const RangeRecord&, int) -> ErrCode {
            ++g_copies;
            return kErrOk;
        };
        ClassicMenuHooksSet(h);
    }
    void TearDown() override {
        ClassicMenuHooksSet(ClassicMenuHooks{});
        // Backs out of menus that a test which stopped early may have left open. This has to come
        // before the session is torn down, while the program still takes keys.
        if (main.Running()) Press(VK_ESCAPE, 4);
        Session::TearDown();
        ClassicMenusReset();
        ClassicCommandsReset();
    }
    // Reads 80 columns plus the terminator and drops the trailing blanks, so an empty line
    // compares equal to "".
    static std::string Line(int line) {
        char text[96];
        PanelLineText(line, text, 81);
        std::string s = text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static HWND Panel() { return FrameStateGet()->panel; }
};

TEST_F(ClassicSession, ColonShowsTheMainMenuAndItsHelpLineInTheClassicPanel) {
    ASSERT_FALSE(IsWindowVisible(Panel()));
    Type(":");
    EXPECT_TRUE(IsWindowVisible(Panel()));
    EXPECT_EQ(Line(1), "Fil  Format  Tegning  Utskrift  Side  Spesial  Grafikk  Stiler  Avslutt");
    EXPECT_EQ(Line(2), "Hent og lagre formatfiler");
    // "Fil" fills columns 0 to 2 and the gap columns 3 and 4, so "Format" begins in column 5. Both
    // names start with F, and the highlight bit alone tells the two cells apart.
    uint16_t cells[8] = {};
    PanelLineRead(1, cells, 8);
    EXPECT_EQ(cells[0], kCellHighlight | 'F') << "the first item is highlighted";
    EXPECT_EQ(cells[5], 'F') << "the second is not";
    Shot("classic_main_menu.png");

    Press(VK_RIGHT);
    PanelLineRead(1, cells, 8);
    EXPECT_EQ(cells[0], 'F');
    EXPECT_EQ(cells[5], kCellHighlight | 'F');
    EXPECT_EQ(Line(2), "Skrift, linjer og farger for et omr\xE5" "de");
    Press(VK_END);
    EXPECT_EQ(Line(2), "Tilbake til arket");

    Press(VK_ESCAPE);
    EXPECT_EQ(Line(1), "");
    EXPECT_FALSE(IsWindowVisible(Panel())) << "hidden again as it was";
    EXPECT_FALSE(EditLineActive()) << "':' started no entry";
    Type("7");
    EXPECT_TRUE(EditLineActive()) << "the sheet takes keys again";
    Type(":");
    EXPECT_FALSE(IsWindowVisible(Panel())) << "inside an entry ':' is text";
    EXPECT_EQ(Line(1), "");
    Press(VK_ESCAPE);
}

TEST_F(ClassicSession, F6InTheFontMenuShowsTheFontListAndAFontGoesToTheAnsweredRange) {
    Type(":");
    Type("F");   // Fil comes first and has nothing behind it yet: a beep
    EXPECT_EQ(Line(1), "Fil  Format  Tegning  Utskrift  Side  Spesial  Grafikk  Stiler  Avslutt");
    Press(VK_RIGHT);
    Press(VK_RETURN);   // Format
    EXPECT_EQ(Line(1), "Skrift  Linjer  Farger");
    Type("S");   // Skrift: the numbered-font menu
    EXPECT_EQ(Line(1), "1  2  3  4  5  6  7  8");
    Press(VK_F6);
    EXPECT_TRUE(FontListShown());
    EXPECT_EQ(Line(4).substr(0, 6), "  1:  ");
    EXPECT_EQ(Line(1), "1  2  3  4  5  6  7  8") << "the menu is still shown";
    Shot("classic_font_list.png");
    Press(VK_F6);
    EXPECT_FALSE(FontListShown());
    Type("2");
    // ASSERT ends the test here when nothing was recorded, since the lines below index element 0.
    ASSERT_EQ(g_applied.size(), 1u);
    // The low byte is one less than the digit typed: font 2 gives 01.
    EXPECT_EQ(g_applied[0].code, 0x0301);
    const RangeRect b2d4{1, 0, 1, 3, 0, 3};
    EXPECT_EQ(std::memcmp(&g_applied[0].range, &b2d4, sizeof b2d4), 0);
    EXPECT_EQ(Line(1), "") << "the command ended the menus";
}

// The four sides come as separate calls in the order left, right, top, bottom. For columns 1 to 3
// and rows 4 to 8, the left side is column 1 over all the rows and the top is row 4 over all the
// columns, so the corner cells belong to two sides.
TEST_F(ClassicSession, LinesOutlineTheAnsweredRangeSideBySide) {
    g_answer = RangeRect{1, 0, 4, 3, 0, 8};   // B5..D9
    Type(":");
    Press(VK_RIGHT);
    Press(VK_RETURN);   // Format
    Type("L");          // Linjer
    EXPECT_EQ(Line(1), "Enkel  Dobbel  Tykk  Skygge  Ingen");
    Shot("classic_lines_menu.png");
    Type("E");          // Enkel
    ASSERT_EQ(g_applied.size(), 4u);
    const struct {
        uint16_t code;
        RangeRect range;
    } want[] = {
        {0xC201, {1, 0, 4, 1, 0, 8}},
        {0xD201, {3, 0, 4, 3, 0, 8}},
        {0xE201, {1, 0, 4, 3, 0, 4}},
        {0xF201, {1, 0, 8, 3, 0, 8}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_applied[i].code, want[i].code) << i;
        EXPECT_EQ(std::memcmp(&g_applied[i].range, &want[i].range, sizeof want[i].range), 0) << i;
    }
}

TEST_F(ClassicSession, TheColourSwapTurnsText3OnBackground0IntoText7OnBackground3) {
    // The text colour sits in bits 8 to 10 and the background in bits 16 to 18. Exchanging 3 and 0
    // gives text 0 on background 3, and then 0 becomes 7, which leaves text 7 on background 3.
    g_cellWord = (3u << 8) | (0u << 16);
    Type(":");
    Press(VK_RIGHT);
    Press(VK_RETURN);   // Format
    Type("F");          // Farger
    ASSERT_EQ(g_applied.size(), 1u);
    EXPECT_EQ(g_applied[0].code, 0);
    EXPECT_EQ((g_cellWord >> 8) & 7, 7u);
    EXPECT_EQ((g_cellWord >> 16) & 7, 3u);
}

// Three columns from 254 would need 254, 255 and 256, while from 253 they end at 255. The two
// halves of the test thus stand on either side of the limit.
TEST_F(ClassicSession, CopyingFormatsOfThreeColumnsToColumn254SaysTheyDoNotFit) {
    g_picks = {RangeRect{0, 0, 0, 2, 0, 0}, RangeRect{254, 0, 0, 254, 0, 0}};
    Type(":");
    Press(VK_END);
    // End selects Avslutt, the ninth item, and three steps left pass Stiler and Grafikk to reach
    // Spesial.
    Press(VK_LEFT, 3);  // Spesial
    Press(VK_RETURN);
    EXPECT_EQ(Line(1), "Kopier  Flytt");
    Shot("classic_special_menu.png");
    Type("K");
    EXPECT_EQ(g_copies, 0);
    EXPECT_EQ(ErrorBoxText(), "Formatene har ikke plass der");
    Shot("classic_copy_no_room.png");
    // Closes the error box, so that the next ':' reaches the sheet.
    Press(VK_RETURN);

    // Fresh picks for the second run. g_copies is still 0 here, so the 1 expected below comes from
    // this run alone.
    g_picks = {RangeRect{0, 0, 0, 2, 0, 0}, RangeRect{253, 0, 0, 253, 0, 0}};
    Type(":");
    Press(VK_END);
    Press(VK_LEFT, 3);
    Press(VK_RETURN);
    Type("K");
    EXPECT_EQ(g_copies, 1) << "from column 253 three columns fit";
}

TEST_F(ClassicSession, ANamedStyleGoesOntoTheAnsweredRangeAndCtrlZTakesItBack) {
    const CellAddr b2 = AddrMake(1, 1, 0);
    const CellAddr d4 = AddrMake(3, 3, 0);
    // The whole attribute word is kept, so the check after the undo covers its other bits as well
    // as the style index.
    const AttrWord before = CellAttrWordGet(b2);
    Type(":");
    Press(VK_END);
    Press(VK_LEFT);     // Stiler
    Press(VK_RETURN);
    // Two steps from the first item reach the third, hence style 3 in both corners of the answered
    // range.
    Press(VK_RIGHT, 2);
    Press(VK_RETURN);   // named style 3
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(b2)), 3);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(d4)), 3);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(AddrMake(4, 3, 0))), 0) << "E4 is outside";
    Ctrl('Z');
    EXPECT_EQ(CellAttrWordGet(b2), before);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(d4)), 0);
}

}  // namespace
