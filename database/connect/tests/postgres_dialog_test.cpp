// Ekstern forbindelse by keys against the private PostgreSQL server: the
// user walks from the driver to a service of the service file and a table,
// types the login the server asks for, and the table opens under a range
// name that @DSUM then reads; cancelling the login connects nothing. The
// login is held nowhere afterwards: not in the transcript, the title, the
// held logins or the server's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/tests/menu_fixture.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcriptwin.h"
#include "core/files/openfiles.h"
#include "database/connect/connect.h"
#include "database/connect/connectdlg.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"
#include "model/cells/entry.h"
#include "model/recalc/recalc.h"
#include "testsupport/cell_value.h"
#include "testsupport/pg_server.h"

namespace {

void OpenConnectDialog(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    ExtConnectDialog(AppFrameWindow());
}

struct PostgresDialog : FileMenu {
    testsupport::PgServer* pg = nullptr;
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DriverManagerApiSet(nullptr);
        if (DriverManagerEnsure() != 0) GTEST_SKIP() << "the driver manager is not built";
        pg = testsupport::PgServer::Get();
        if (pg == nullptr) GTEST_SKIP() << testsupport::PgServer::Why();
        pg->WriteServiceFile("butikk");
        ASSERT_EQ(pg->Psql("SET client_min_messages = warning; DROP TABLE IF EXISTS ansatt;\n"
                           "CREATE TABLE ansatt(navn text, lonn integer);\nALTER TABLE ansatt OWNER TO " +
                           pg->user() + ";\nINSERT INTO ansatt VALUES ('Kari', 500), ('Ola', 300);\n"),
                  "");
    }
    void TearDown() override {
        if (main.Running()) Close();
        ConnReset();
        FileMenu::TearDown();
    }
    std::string Item(HWND dlg, int id) {
        char text[300] = {};
        GetDlgItemText(dlg, id, text, sizeof text);
        return text;
    }
    // Picks the list item of that text by arrow keys.
    void Pick(HWND dlg, const std::string& wanted) {
        HWND list = GetDlgItem(dlg, 103);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char item[82] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            if (wanted == item) {
                for (int k = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); k < i; ++k)
                    main.PressKey(VK_DOWN);
                return;
            }
        }
        ADD_FAILURE() << "no item " << wanted;
    }
    // Enter; a login dialog it brings gets the user and password typed.
    void EnterWithLogin(HWND dlg) {
        main.PressKey(VK_RETURN);
        HWND login = Dialog();
        if (login == dlg || login == 0) return;
        EXPECT_EQ(Caption(login), "Databasepassord");
        Type(pg->user());
        main.PressKey(VK_TAB);
        Type(pg->password());
        Screenshot("xconn_pg_login.png");
        main.PressKey(VK_RETURN);
    }
};

TEST_F(PostgresDialog, ATableOpensThroughTheDialogAndItsLoginIsKeptNowhere) {
    TranscriptDestroy();
    RecorderSwitchOn();
    const size_t logBefore = pg->Log().size();
    SetTimer(0, 0, 0, OpenConnectDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Pick(dlg, "PostgreSQL");
    EnterWithLogin(dlg);
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    Pick(dlg, "butikk");
    EnterWithLogin(dlg);
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    Pick(dlg, "public ansatt");
    EXPECT_EQ(Item(dlg, 102), "PostgreSQL butikk public ansatt");
    EnterWithLogin(dlg);
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    EXPECT_EQ(Item(dlg, 105), "ansatt");
    Screenshot("xconn_pg_dialog.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_NE(ConnTableOfName("ANSATT", FileCurrent()), nullptr);
    ASSERT_EQ(CellEnterTyped(AddrMake(6, 0, 0), "lonn"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(6, 1, 0), ">0"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(5, 5, 0), "@DSUM(ANSATT,\"lonn\",G1..G2)"), 0);
    RecalcIfNeeded(true);
    EXPECT_EQ(testsupport::CellValueText(AddrMake(5, 5, 0), 15), "n:800");
    // The recorded connect names the table and no login.
    const std::string transcript = TranscriptExists() ? Transcript().text : "";
    EXPECT_NE(transcript.find("\"PostgreSQL\";;;;\"butikk\";;;\"public\";\"ansatt\""), std::string::npos)
        << transcript;
    std::string everything = transcript + "|" + Caption(frame);
    for (int i = 0; i < 4; ++i) everything += std::string("|") + ConnLogin(i);
    EXPECT_EQ(everything.find(pg->password()), std::string::npos);
    EXPECT_EQ(pg->Log().substr(logBefore).find(pg->password()), std::string::npos);
    RecorderSwitchOff();
    TranscriptDestroy();
}

TEST_F(PostgresDialog, CancelOfTheLoginConnectsNothing) {
    SetTimer(0, 0, 0, OpenConnectDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Pick(dlg, "PostgreSQL");
    // Enter until a step asks for a login, then cancel it.
    for (int step = 0; step < 3 && Dialog() == dlg; ++step) {
        main.PressKey(VK_RETURN);
        if (Dialog() != dlg) break;
    }
    HWND login = Dialog();
    ASSERT_NE(login, dlg) << "a step asks for a login";
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), dlg) << ErrorBoxText();
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_TRUE(ConnTables().empty());
}

}  // namespace
