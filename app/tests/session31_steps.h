// Steps of the sessions that keep a dressed workbook through its saves: a
// block selected with the keys, the Stil pages over it, the titles and the
// split of the window, and everything the user set read back as one text,
// so that a save, a close and an open can be compared with what was there.
#pragma once

#include <string>

#include "app/tests/session11_steps.h"
#include "display/state/state.h"
#include "files/records/views.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "model/names/sheetnames.h"

struct DressedFileSteps : FileDialogSteps {
    // A block from the pointer's cell on, stretched with Shift and the arrows.
    void SelectFrom(const std::string& corner, int right, int down) {
        GoTo(corner);
        for (int i = 0; i < right; ++i) Shift(VK_RIGHT);
        for (int i = 0; i < down; ++i) Shift(VK_DOWN);
    }
    // Stil > Linjer og farger over the selected block: lines all round.
    void LinesAllRound() {
        Pick('S', 'L');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Linjer og farger");
        Choose('A');
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Stil > Justering over the selected block, by the letters of its
    // buttons.
    void Align(const std::string& letters) {
        Pick('S', 'J');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Justering");
        for (char c : letters) Choose(c);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Vis > Frys titler at the pointer: rows, columns or both by letter.
    void FreezeTitles(char which) {
        Pick('V', 'F');
        ASSERT_NE(Page(), 0);
        Choose(which);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Vis > Del at the pointer: side by side ('S') or above each other.
    void Split(char how) {
        PickById('V', 582);
        ASSERT_NE(Page(), 0);
        Choose(how);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }

    static int Width(int sheet, int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, FileFirstSheet(FileCurrent()) + sheet, &v) && v.widths != nullptr
                   ? v.widths[column]
                   : -1;
    }
    // Everything of the current file a user set besides the cells, as
    // text: per sheet its tab name, widths, row heights, view and titles;
    // the window's panes; the seal.
    static std::string Look(int sheets, int columns, int rows) {
        std::string s;
        const int first = FileFirstSheet(FileCurrent());
        for (int sheet = 0; sheet < sheets; ++sheet) {
            const char* name = SheetNameGet(first + sheet);
            s += "[" + std::string(name ? name : "") + "] w";
            for (int c = 0; c < columns; ++c) s += " " + std::to_string(Width(sheet, c));
            s += " h";
            for (int r = 0; r < rows; ++r) s += " " + std::to_string(RowHeightGet(first + sheet, r) & 0xFF);
            ViewRecordFields v;
            if (WsSheetViewFieldsGet(0, first + sheet, &v)) {
                s += " ptr " + std::to_string(v.pointerColumn) + ":" + std::to_string(v.pointerRow) + " top " +
                     std::to_string(v.leftColumn) + ":" + std::to_string(v.topRow) + " titles " +
                     std::to_string(v.titleColumns) + "x" + std::to_string(v.titleRows) +
                     (v.hidden ? " hidden" : "");
            }
            s += "\n";
        }
        s += "panes " + std::to_string(DisplayStateLive().paneCount);
        s += FileIsLocked(FileCurrent()) ? " sealed" : " open";
        return s;
    }
};
