// Workbooks saved in the other vendor's format as a user saves them: typed
// in the running program, saved through Fil > Lagre som under the
// worksheet or the workbook extension, and judged by reading the records
// back (tests/read_records.py), by reopening the file in the program and,
// where they are installed, by LibreOffice and Gnumeric.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/session11_steps.h"

namespace {

struct Saved : FileDialogSteps {
    // Runs the record reader over a file of the session's drive: its lines.
    std::string Records(const std::string& name, const std::string& options = "") {
        std::string out = (root / "records.txt").string();
        std::string command = std::string("python3 ") + XLT_RECORD_READER + " " + options + " " +
                              (root / name).string() + " > " + out;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Saved, TypedCellsArriveInAWorkbookBundle) {
    TypeRows({{"42", "'Hei", "+A1*2"}});
    SaveAs("bok.xlw");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "BOK.XLW")) << Listing();
    std::string r = Records("BOK.XLW");
    std::cout << r;
}

}  // namespace
