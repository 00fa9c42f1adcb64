// The program started on the headless screen with its first worksheet
// window, for tests that write macros into cells as labels, run them and
// read the model.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/glue/textmacro.h"
#include "core/app/errors.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/runner/runner.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "platform/user/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace macrotest {

class MacroTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CommandsReset();
        KeyFlushPending();
        UserClearMessageBoxes();
        // The error box answers at once; the test reads what it showed.
        savedErr_ = ErrGetHooks();
        ErrHooks h = savedErr_;
        h.showDialog = [](uint16_t, HWND, const char* text, bool) {
            Boxes().push_back(text != nullptr ? text : "");
            return IDOK;
        };
        ErrSetHooks(h);
        Boxes().clear();
        ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    }
    void TearDown() override {
        ErrSetHooks(savedErr_);
        EditLineReset();
        CommandsReset();
        SheetWindowTest::TearDown();
    }

    static CellAddr At(int column, int row) { return AddrMake(column, row, 0); }
    // Lines of a macro as labels, one a cell, downward from (column, row).
    static void Macro(int column, int row, std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            ASSERT_EQ(CellStoreText(At(column, row++), line, '\''), 0) << line;
        }
    }
    static void Name(const char* name, int column, int row) {
        ASSERT_EQ(RangeNameAssign(name, At(column, row), At(column, row), kAssignRedefine), 0);
    }
    static long double Number(int column, int row) {
        long double v = -12345;
        EXPECT_TRUE(CellNumberAt(At(column, row), &v)) << "no number at " << column << "," << row;
        return v;
    }
    static std::string Label(int column, int row) {
        const char* t = TextCellAt(At(column, row));
        return t != nullptr ? t : "<no label>";
    }
    // Runs the named macro until it ends or waits.
    static void Run(const char* name) {
        ASSERT_EQ(MacroRunByName(name), 0) << name;
        MacroPlay();
    }
    // Runs one line of macro text, then whatever it queued; the command's
    // error.
    static ErrCode Do(const char* line) {
        std::string all = std::string(line) + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 0, nullptr, nullptr);
        MacroPlay();
        ErrCode result = CmdResult();
        Settle();
        return result;
    }
    // An entry typed into a cell.
    static void Enter(int column, int row, const char* typed) {
        ASSERT_EQ(CellEnterTyped(At(column, row), typed), 0) << typed;
    }
    static bool Empty(int column, int row) { return CellRefIsEmpty(CellRefGet(At(column, row))); }
    // The texts of the error boxes shown since the test began.
    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }
    static std::string LastBoxText() { return Boxes().empty() ? std::string() : Boxes().back(); }

    ErrHooks savedErr_;
};

}  // namespace macrotest
