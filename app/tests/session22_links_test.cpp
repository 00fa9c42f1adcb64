// An order that reads its prices from a price list kept in another folder,
// one with a long name and Norwegian letters. Both files are open at once:
// the order's formulas name the list by the path the program shows for it
// (its folder's DOS name), and the list shows the order's total back; a
// price changed in the list's window goes round both, both are saved and
// closed. The order, saved in a folder that holds another file of the
// list's name, opened again from the recent files and from the command
// line of a new start reads the closed list in its own folder; the list
// opened beside it and changed is followed again.
#include <filesystem>
#include <string>

#include "app/tests/session11_steps.h"

namespace {

namespace fs = std::filesystem;

const char* const kFolder = "Priser og satser for \xC3\xA5ret 2026";

struct LinkedOrder : FileDialogSteps {
    // Fil > Lagre som into the folder picked from the directory list.
    void SaveInFolder(const std::string& name) {
        FileMenuPick('M');
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        std::string entry;
        for (const std::string& d : Items(dlg, 1121)) {
            if (!d.empty() && d[0] != '[' && d.find(':') == std::string::npos && d != "..") entry = d;
        }
        ASSERT_FALSE(entry.empty()) << testing::PrintToString(Items(dlg, 1121));
        ASSERT_TRUE(ClickItem(dlg, 1121, entry, 2));
        SetFocus(GetDlgItem(dlg, 1152));
        SendDlgItemMessage(dlg, 1152, EM_SETSEL, 0, MAKELPARAM(0, -1));
        Type(name);
        Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    static long double Total(long double flour, long double butter, long double vat) {
        return (10 * flour + 3 * butter) * (1 + vat);
    }
    // The order's three values from the prices, worked out here.
    void ExpectOrder(long double flour, long double butter, long double vat, const std::string& why) {
        SCOPED_TRACE(why);
        EXPECT_NEAR(static_cast<double>(HereNumber("0:2:0")), static_cast<double>(10 * flour), 1e-9);
        EXPECT_NEAR(static_cast<double>(HereNumber("0:2:1")), static_cast<double>(3 * butter), 1e-9);
        EXPECT_NEAR(static_cast<double>(HereNumber("0:2:2")), static_cast<double>(Total(flour, butter, vat)), 1e-9);
    }
};

TEST_F(LinkedOrder, APriceListInAFolderOfItsOwnIsFollowedOpenClosedAndAfterAStart) {
    fs::create_directories(root / kFolder);
    // A decoy of the same name in the order's folder, with other prices.
    TypeRows({{"'Mel", "1"}, {"'Sm\xF8r", "1"}, {"'Moms", "0"}});
    SaveAs("priser");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    TypeRows({{"'Mel", "21.4"}, {"'Sm\xF8r", "54.9"}, {"'Moms", "0.25"}});
    NameRange("MOMS", "B3");
    SaveInFolder("priser");
    ASSERT_TRUE(fs::exists(root / kFolder / "PRISER.CW4"));
    ASSERT_EQ(Title(), "PRISER.CW4");

    // The order names the list by the path the program shows for it.
    const std::string list = FileGetPath(FileCurrent());
    NewFile();
    const std::string prefix = "<<" + list + ">>";
    TypeRows({{"'Mel", "10", "+B1*" + prefix + "B1"},
              {"'Sm\xF8r", "3", "+B2*" + prefix + "B2"},
              {"", "", "@SUM(C1..C2)*(1+" + prefix + "MOMS)"}});
    Shot("s22_links_typed.png");
    ExpectOrder(21.4L, 54.9L, 0.25L, "typed beside the open list");

    SwitchTo("PRISER.CW4");
    GoTo("B1");
    Entry("23");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    SwitchTo("Uten navn");
    ExpectOrder(23, 54.9L, 0.25L, "a price changed in the list's window");
    // The order goes to the session's own folder, where the decoy is.
    SaveAs("d:\\bestill");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // The list shows the last order's total: each file now reads the
    // other, and one price changed goes round both.
    SwitchTo("PRISER.CW4");
    GoTo("A5");
    Entry("'Siste ordre", VK_RIGHT);
    Entry("+<<D:\\BESTILL.CW4>>C3");
    EXPECT_NEAR(static_cast<double>(HereNumber("0:1:4")), static_cast<double>(Total(23, 54.9L, 0.25L)), 1e-9);
    GoTo("B1");
    Entry("24");
    EXPECT_NEAR(static_cast<double>(HereNumber("0:1:4")), static_cast<double>(Total(24, 54.9L, 0.25L)), 1e-9)
        << "the order's total came back";
    Shot("s22_links_both_open.png");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    SwitchTo("BESTILL.CW4");
    ExpectOrder(24, 54.9L, 0.25L, "the list's second change");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    PickRecent("BESTILL.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ExpectOrder(24, 54.9L, 0.25L, "opened alone");
    Press(VK_F9);
    ExpectOrder(24, 54.9L, 0.25L, "read again from the closed list in its folder");

    PickRecent(list);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "PRISER.CW4");
    GoTo("B2");
    Entry("58");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NEAR(static_cast<double>(HereNumber("0:1:4")), static_cast<double>(Total(24, 58, 0.25L)), 1e-9)
        << "the list reads the open order";
    SwitchTo("BESTILL.CW4");
    ExpectOrder(24, 58, 0.25L, "the list opened beside it and changed");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    StartAgain("D:\\BESTILL.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "BESTILL.CW4");
    ExpectOrder(24, 58, 0.25L, "after a new start");
    Press(VK_F9);
    ExpectOrder(24, 58, 0.25L, "after a new start and F9");
}

}  // namespace
