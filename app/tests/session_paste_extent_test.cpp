// A copy one row, one column or one sheet deep pasted over a selection that
// is deeper along that axis: the copied row, column or sheet repeats over
// the whole selection there, and along its other axes the copy sets the
// size, as the worksheet copy does. Ctrl+V and Rediger > Lim inn paste
// alike.
#include <map>
#include <string>

#include "app/tests/session23_steps.h"

namespace {

struct PasteExtentSession : EditingSession {
    void CtrlShift(uint16_t vk) {
        main.KeyDown(VK_CONTROL);
        main.KeyDown(VK_SHIFT);
        main.PressKey(vk);
        main.KeyUp(VK_SHIFT);
        main.KeyUp(VK_CONTROL);
    }
};

struct ExtentCase {
    const char* what;
    std::map<std::string, std::string> typed;   // cell -> entry
    const char* from;                           // the copy: first cell, then right and down
    int fromRight, fromDown;
    const char* to;                             // the selection pasted over
    int toRight, toDown, toSheetsMore;          // the more sheets: with Ctrl+Shift+PgUp
    bool menu;                                  // Rediger > Lim inn, else Ctrl+V
    std::map<std::string, std::string> want;    // cell -> what it holds afterwards ("" empty)
};

TEST_F(PasteExtentSession, ACopyOneDeepRepeatsOverTheSelectionAlongThatAxis) {
    const ExtentCase cases[] = {
        {"one row over two rows",
         {{"A:A1", "1"}, {"A:B1", "2"}, {"A:C1", "3"}},
         "A:A1", 2, 0, "A:A3", 2, 1, 0, false,
         {{"A:A3", "N1"}, {"A:B3", "N2"}, {"A:C3", "N3"}, {"A:A4", "N1"}, {"A:B4", "N2"}, {"A:C4", "N3"},
          {"A:A5", ""}, {"A:D3", ""}}},
        {"one row over two rows, from the menu",
         {{"A:A1", "1"}, {"A:B1", "2"}, {"A:C1", "3"}},
         "A:A1", 2, 0, "A:A3", 2, 1, 0, true,
         {{"A:A3", "N1"}, {"A:C3", "N3"}, {"A:A4", "N1"}, {"A:C4", "N3"}, {"A:A5", ""}}},
        // A formula repeated down keeps its references relative.
        {"one row with a formula over three rows",
         {{"A:A1", "5"}, {"A:B1", "+A1*2"}, {"A:A3", "7"}, {"A:A4", "8"}, {"A:A5", "9"}},
         "A:B1", 0, 0, "A:B3", 0, 2, 0, false,
         {{"A:B3", "F+A3*2=14"}, {"A:B4", "F+A4*2=16"}, {"A:B5", "F+A5*2=18"}, {"A:B6", ""}}},
        {"one column over three columns",
         {{"A:A1", "4"}, {"A:A2", "6"}},
         "A:A1", 0, 1, "A:C1", 2, 1, 0, false,
         {{"A:C1", "N4"}, {"A:D1", "N4"}, {"A:E1", "N4"}, {"A:C2", "N6"}, {"A:D2", "N6"}, {"A:E2", "N6"},
          {"A:F1", ""}, {"A:C3", ""}}},
        // Along the deeper axis of the copy the copy sets the size, however
        // far the selection reaches.
        {"two rows into a one-row selection",
         {{"A:A1", "4"}, {"A:A2", "6"}},
         "A:A1", 0, 1, "A:C1", 1, 0, 0, false,
         {{"A:C1", "N4"}, {"A:D1", "N4"}, {"A:C2", "N6"}, {"A:D2", "N6"}, {"A:E1", ""}}},
        // Nor does a selection that holds the copy twice get it twice.
        {"three columns into six",
         {{"A:A1", "1"}, {"A:B1", "2"}, {"A:C1", "3"}},
         "A:A1", 2, 0, "A:A3", 5, 1, 0, false,
         {{"A:A3", "N1"}, {"A:C3", "N3"}, {"A:A4", "N1"}, {"A:C4", "N3"}, {"A:D3", ""}, {"A:F4", ""}}},
        {"one sheet over two sheets",
         {{"A:A1", "8"}, {"A:B1", "9"}},
         "A:A1", 1, 0, "A:D1", 1, 1, 1, false,
         {{"A:D1", "N8"}, {"A:E1", "N9"}, {"A:D2", "N8"}, {"A:E2", "N9"}, {"B:D1", "N8"}, {"B:E1", "N9"},
          {"B:D2", "N8"}, {"B:E2", "N9"}, {"B:D3", ""}, {"B:F1", ""}}},
    };
    bool sheets = false;
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.toSheetsMore > 0 && !sheets) {
            InsertSheetsAfter(1);
            sheets = true;
        }
        for (const auto& [cell, entry] : c.typed) {
            GoTo(cell);
            Entry(entry);
        }
        Select(c.from, c.fromRight, c.fromDown);
        Ctrl('C');
        Select(c.to, c.toRight, c.toDown);
        for (int i = 0; i < c.toSheetsMore; ++i) CtrlShift(VK_PRIOR);
        if (c.menu) {
            Pick('R', 'L');
        } else {
            Ctrl('V');
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        for (const auto& [cell, want] : c.want) EXPECT_EQ(At(cell.c_str()), want) << cell;
        // A clean file for the next case.
        for (const char* sheet : {"A:", "B:"}) {
            if (!sheets && sheet[0] == 'B') continue;
            for (int row = 1; row <= 6; ++row) {
                for (char column = 'A'; column <= 'F'; ++column) {
                    GoTo(std::string(sheet) + column + std::to_string(row));
                    Press(VK_DELETE);
                }
            }
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
}

}  // namespace
