// Steps of the editing sessions: structure changes from the Rediger menu,
// a block selected with Shift and the arrows, the copy-down and copy-right
// items, and a step that must be taken back whole by Ctrl+Z.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"
#include "exchange/clip/clip.h"

namespace editsteps {
constexpr UINT kCopyDown = 554;    // Rediger > Kopier ned
constexpr UINT kCopyRight = 555;   // Rediger > Kopier til høyre
constexpr UINT kInsert = 560;      // Rediger > Sett inn
constexpr UINT kDelete = 561;      // Rediger > Slett
constexpr UINT kReplace = 562;     // Rediger > Finn og bytt ut
}  // namespace editsteps

struct EditingSession : SessionSteps {
    // The clipboard is the process's own: what one session copied must not
    // be there for the next.
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClipReset();
    }
    void TearDown() override {
        SessionSteps::TearDown();
        ClipReset();
    }
    // Rediger > Lim inn utvalg at the pointer, the kind by its letter.
    void PasteOnly(char kind) {
        Pick('R', 'T');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Lim inn utvalg");
        Alt(kind);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // A block selected from its first cell with Shift and the arrows.
    void Select(const std::string& first, int right, int down) {
        GoTo(first);
        for (int i = 0; i < right; ++i) Shift(VK_RIGHT);
        for (int i = 0; i < down; ++i) Shift(VK_DOWN);
    }
    // Ctrl+Z, and the whole model must be what it was.
    void UndoTo(const ModelText& before, const std::string& step) {
        Ctrl('Z');
        EXPECT_EQ(ModelText::Now(), before) << "undo of " << step;
    }
    // The text a cell shows in a column of a width in characters.
    static std::string Shown(const std::string& cell, int width = 9) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell.c_str()), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    // The formula's text as the user would read it on the edit line.
    static std::string Formula(const std::string& cell) {
        std::string s = At(cell.c_str());
        size_t eq = s.rfind('=');
        if (s.empty() || s[0] != 'F' || eq == std::string::npos) return "(no formula: " + s + ")";
        return s.substr(1, eq - 1);
    }
    static double Num(const std::string& cell) { return static_cast<double>(Number(cell)); }
    // Every formula of the file opened with F2 and entered again as the
    // edit line shows it: what the user reads must mean what is stored, so
    // the sheet is the same afterwards.
    void EditEveryFormula() {
        const ModelText before = ModelText::Now();
        for (const auto& [at, text] : before.cells) {
            if (text.empty() || text[0] != 'F') continue;
            unsigned sheet = 0, column = 0, row = 0;
            ASSERT_EQ(std::sscanf(at.c_str(), "%u:%u:%u", &sheet, &column, &row), 3) << at;
            GoTo(std::string(1, static_cast<char>('A' + sheet)) + ":" + CellName(column, row));
            Press(VK_F2);
            Press(VK_RETURN);
            EXPECT_EQ(TakeError(), "") << text;
            EXPECT_EQ(ModelText::Now().cells.at(at), text) << "typed back as shown";
        }
        EXPECT_EQ(ModelText::Now(), before);
    }
};
