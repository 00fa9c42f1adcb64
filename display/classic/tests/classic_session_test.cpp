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
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "frame/editline/editline.h"
#include "frame/panel/classicgrid.h"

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
    };
    return texts;
}

std::vector<Applied> g_applied;
RangeRect g_range;

class ClassicSession : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_applied.clear();
        FmtModuleServices s = FmtModuleServicesGet();
        s.text = [](int id) -> const char* {
            auto it = Texts().find(id);
            return it != Texts().end() ? it->second.c_str() : nullptr;
        };
        s.formatRange = [] { return &g_range; };
        // B2..D4 is the answer the prompt gives.
        s.rangePrompt = []() -> int {
            g_range = RangeRect{1, 0, 1, 3, 0, 3};
            return 0;
        };
        s.rangeApply = [](uint16_t code, const RangeRect& r) -> ErrCode {
            g_applied.push_back({code, r});
            return kErrOk;
        };
        FmtModuleServicesSet(s);
    }
    void TearDown() override {
        if (main.Running()) Press(VK_ESCAPE, 4);
        Session::TearDown();
        ClassicMenusReset();
        ClassicCommandsReset();
    }
    static std::string Line(int line) {
        char text[96];
        PanelLineText(line, text, 81);
        std::string s = text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static HWND Panel() { return FrameStateGet()->panel; }
    void Keep(const std::string& name) {
        Shot(name);
        const char* tmp = std::getenv("TMPDIR");
        std::string from = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
        std::filesystem::create_directories("/work/shots/classic");
        std::error_code ec;
        std::filesystem::copy_file(from, "/work/shots/classic/" + name, std::filesystem::copy_options::overwrite_existing, ec);
    }
};

TEST_F(ClassicSession, ColonShowsTheMainMenuAndItsHelpLineInTheClassicPanel) {
    ASSERT_FALSE(IsWindowVisible(Panel()));
    Type(":");
    EXPECT_TRUE(IsWindowVisible(Panel()));
    EXPECT_EQ(Line(1), "Fil  Format  Tegning  Utskrift  Side  Spesial  Grafikk  Stiler  Avslutt");
    EXPECT_EQ(Line(2), "Hent og lagre formatfiler");
    uint16_t cells[8] = {};
    PanelLineRead(1, cells, 8);
    EXPECT_EQ(cells[0], kCellHighlight | 'F') << "the first item is highlighted";
    EXPECT_EQ(cells[5], 'F') << "the second is not";
    Keep("classic_main_menu.png");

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
    Keep("classic_font_list.png");
    Press(VK_F6);
    EXPECT_FALSE(FontListShown());
    Type("2");
    ASSERT_EQ(g_applied.size(), 1u);
    EXPECT_EQ(g_applied[0].code, 0x0301);
    const RangeRect b2d4{1, 0, 1, 3, 0, 3};
    EXPECT_EQ(std::memcmp(&g_applied[0].range, &b2d4, sizeof b2d4), 0);
    EXPECT_EQ(Line(1), "") << "the command ended the menus";
}

}  // namespace
