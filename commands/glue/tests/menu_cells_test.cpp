// A macro's item on a menu keeps the cell its macro starts at, also when
// the menu bar is loaded again. Rows the user inserts or deletes above it
// through Rediger move that cell as they move formulas' references, undo
// moves it back, and deleting the row that holds it leaves the item with
// no cell.
#include "commands/glue/tests/session_fixture.h"

#include "commands/glue/menubar.h"
#include "frame/menus/items.h"

namespace {

constexpr uint16_t kFilePopup = 500;

struct MenuCells : Session {
    HWND Page() {
        HWND w = GetActiveWindow();
        return w != frame ? w : 0;
    }
    // Rediger > Sett inn or Slett, rows at the pointer, by Enter.
    void RowsAt(const char* cell, char item) {
        GoTo(cell);
        if (item == 'S') {
            Pick('R', 'S');
        } else {
            PickById('R', 561);
        }
        ASSERT_NE(Page(), 0);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0);
    }
    static std::string CellOf(uint16_t id) {
        CellAddr a = MenuItemCellOf(id);
        if (a == kAddrNone) return "none";
        return std::string(1, static_cast<char>('A' + AddrColumn(a))) + std::to_string(AddrRow(a) + 1);
    }
};

TEST_F(MenuCells, AnItemsMacroCellFollowsTheRowsAboveIt) {
    uint16_t id = 0;
    ASSERT_EQ(MenuItemInsertCell(kFilePopup, MenuItemAtPosition(1), "&Rapport", testsupport::CellAt("B5"), 0, &id), 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(CellOf(id), "B5");
    // The item shows on Fil as any other.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    main.RunUntilIdle();
    Shot("menu_cell_item.png");
    Press(VK_ESCAPE, 2);
    // The standard bar loaded again: the item comes along with its cell.
    ASSERT_EQ(MenuBarLoadStandard(0), 0);
    EXPECT_EQ(MenuItemIdAt(kFilePopup, 1), id);
    EXPECT_EQ(CellOf(id), "B5");

    struct Step {
        const char* at;
        char item;   // 'S' Sett inn, else Slett
        const char* cell;
    };
    const Step steps[] = {
        {"A2", 'S', "B6"},   // a row above: down one
        {"A9", 'S', "B6"},   // a row below: where it was
        {"A1", 'L', "B5"},   // a row above deleted: up one
    };
    for (const Step& s : steps) {
        ASSERT_NO_FATAL_FAILURE(RowsAt(s.at, s.item));
        EXPECT_EQ(CellOf(id), s.cell) << s.at << " " << s.item;
    }
    Ctrl('Z');
    EXPECT_EQ(CellOf(id), "B6") << "undo puts the row back, and the cell with it";

    // Its own row deleted: the item starts nothing.
    ASSERT_NO_FATAL_FAILURE(RowsAt("A6", 'L'));
    EXPECT_EQ(CellOf(id), "none");
    EXPECT_EQ(MenuItemDelete(kFilePopup, MenuItemWithId(id)), 0);
}

}  // namespace
