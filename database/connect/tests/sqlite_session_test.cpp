// Outside tables of a real SQLite file through the driver manager: the
// database macro commands connect a table, create one from a sample range,
// send a command and disconnect, and the sqlite3 shell reads what they did;
// what a macro changes is committed when it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/commands.h"
#include "commands/glue/tests/menu_fixture.h"
#include "commands/glue/filecmds.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "core/files/openfiles.h"
#include "database/connect/connect.h"
#include "database/connect/connectdlg.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"
#include "model/cells/entry.h"
#include "model/names/rangenames.h"

namespace {

// Runs sql through the sqlite3 shell and returns what it printed. The statement goes in by a
// script file beside the database, so its quotes never meet the command shell; the paths stand in
// single quotes and must hold none themselves. Being a process of its own, the shell sees only
// what the program has committed.
std::string Shell(const std::string& file, const std::string& sql) {
    const std::string script = file + ".sql";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(sql.c_str(), f);
        // The close flushes the script to disk, so it has to come before the shell is started on
        // it.
        std::fclose(f);
    }
    std::string out;
    // Error output is joined to the result, so a refused statement shows up as text in a
    // comparison. If the shell cannot be started, the result is empty.
    if (FILE* p = popen(("sqlite3 -batch '" + file + "' < '" + script + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Result of the last save made by SaveCurrent, which runs as a timer callback and has no other way
// to hand it back.
ErrCode g_saved = 0;
void SaveCurrent(HWND, UINT, UINT id, DWORD) {
    // A timer repeats until it is killed. It goes first, because a save that shows a message keeps
    // the callback open while the clock moves on.
    KillTimer(0, id);
    g_saved = FileSaveCurrent();
}

struct SqliteFile : FileMenu {
    // Fil > Lagre as the program runs it, so that a message it shows waits
    // for the test.
    void SaveInProgram() {
        // The -1 stands until the callback returns from the save, so a 0 read later proves that
        // the save ran and succeeded.
        g_saved = static_cast<ErrCode>(-1);
        SetTimer(0, 0, 0, SaveCurrent);
        main.AdvanceTime(100);
    }
    // Path of SALG.DB for the sqlite3 shell; the macros reach the same file as D:\SALG.DB.
    std::string db;
    void SetUp() override {
        FileMenu::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("sqlite3 -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 shell";
        DriverManagerApiSet(nullptr);
        // A nonzero answer skips the test, so on a build without the driver manager these tests
        // show as skipped, not failed.
        if (DriverManagerEnsure() != 0) GTEST_SKIP() << "the driver manager is not built";
        db = (root / "SALG.DB").string();
        // Every test starts from these two records. saldo is REAL, which is why the shell prints
        // whole numbers as 500.0 and 5.0.
        Shell(db, "CREATE TABLE kunder(navn TEXT, saldo REAL);"
                  "INSERT INTO kunder VALUES('Kari', 500), ('Per', 200);");
    }
    // Also runs when SetUp skipped or failed, hence the check that the program is running. The
    // connections are reset after the program closes and before the base class tears down the
    // rest.
    void TearDown() override {
        if (main.Running()) Close();
        ConnReset();
        FileMenu::TearDown();
    }
    // Plays lines as a macro and returns once the clock has moved 200 on; the macro may then have
    // ended, wait at {?} or show an error.
    void RunMacro(const std::string& lines) {
        // Two zero bytes follow the text: "AB" fills four bytes, A B 0 0. The copy goes by size,
        // so a zero inside lines, which parts two macro lines, is kept. The buffer is passed to
        // MacroRunText and not freed here.
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        main.AdvanceTime(200);
    }
};

TEST_F(SqliteFile, MacrosConnectCreateSendAndDisconnectWhatTheShellThenReads) {
    // The macro asks for KUNDER while the file holds kunder, so the check of t->table can tell the
    // two spellings apart. The last argument is the range name that ConnTableOfName looks for.
    RunMacro("{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"KUNDER\";\"KUNDER\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    TableEntry* t = ConnTableOfName("KUNDER", FileCurrent());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->table, "kunder") << "the table as the file spells it";

    // Fills A1..B2 with field names above one record. Only the first element spells std::pair: the
    // list's type is deduced from it, and the bare braces after it convert to that type.
    for (auto [cell, typed] : {std::pair{AddrMake(0, 0, 0), "Vare"}, {AddrMake(1, 0, 0), "Pris"},
                               {AddrMake(0, 1, 0), "Epler"}, {AddrMake(1, 1, 0), "12"}})
        ASSERT_EQ(CellEnterTyped(cell, typed), 0);
    // The text argument closes a quote and a bracket and goes on with a DROP TABLE. The count of
    // kunder below shows that it was kept as text and not run.
    RunMacro("{DB-LAG-TABELL \"SQLite\";;;\"D:\\SALG.DB\";;;;\"varer\";\"VARER\";\"Varer'); DROP TABLE kunder; --\";A1..B2}");
    ASSERT_EQ(ErrorBoxText(), "");
    const std::string schema = Shell(db, ".schema varer\n");
    EXPECT_NE(schema.find("CREATE TABLE"), std::string::npos) << schema;
    EXPECT_NE(schema.find("Vare"), std::string::npos) << schema;
    EXPECT_NE(schema.find("Pris"), std::string::npos) << schema;
    EXPECT_NE(Shell(db, "SELECT count(*) FROM kunder;").find("2"), std::string::npos) << "the text was no statement";

    RunMacro("{DB-SEND-KOMMANDO \"SQLite\";;;;\"D:\\SALG.DB\";;;\"UPDATE kunder SET saldo = 5 WHERE navn = 'Per'\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Shell(db, "SELECT saldo FROM kunder WHERE navn = 'Per';"), "5.0\n");

    RunMacro("{DB-FRAKOBLE KUNDER}");
    RunMacro("{DB-FRAKOBLE VARER}");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_TRUE(ConnTables().empty());
    // The disconnect takes the range name away too, not only the connection.
    EXPECT_EQ(RangeNameFind("KUNDER", FileCurrent()), 0u);
}

// What a macro changes in an outside table waits for the macro's end: the
// shell reads the file unchanged while the macro waits for the user, and a
// macro an error stops leaves the file as it was.
TEST_F(SqliteFile, AMacrosWritesAreCommittedTogetherAtItsEndAndTakenBackWhenItFails) {
    // The record to append: its field names match those of kunder, so A1..B2 can be given to
    // DB-TILFOY.
    for (auto [cell, typed] : {std::pair{AddrMake(0, 0, 0), "navn"}, {AddrMake(1, 0, 0), "saldo"},
                               {AddrMake(0, 1, 0), "Liv"}, {AddrMake(1, 1, 0), "350"}})
        ASSERT_EQ(CellEnterTyped(cell, typed), 0);
    const std::string connect = "{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"KUNDER\";\"KUNDER\"}";
    // Deletes Per and appends Liv, so one complete run turns Kari, Per into Kari, Liv.
    const std::string writes = "{DB-SLETT KUNDER;\"navn = Per\"}{DB-TILFOY A1..B2;KUNDER}";
    auto names = [&] { return Shell(db, "SELECT navn FROM kunder ORDER BY navn;"); };

    // The zero byte puts {?} on a macro line of its own. It is built with std::string(1, '\0')
    // because a "\0" literal would be added as an empty string.
    RunMacro(connect + writes + std::string(1, '\0') + "{?}");
    ASSERT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(g_macroState.running, 1) << "the macro waits at {?}";
    EXPECT_EQ(names(), "Kari\nPer\n") << "nothing is committed while the macro runs";
    // Return answers {?}; the macro reaches its end, and with it the commit, only as the clock
    // moves on.
    main.PressKey(VK_RETURN, '\r');
    main.AdvanceTime(200);
    ASSERT_EQ(g_macroState.running, 0);
    EXPECT_EQ(names(), "Kari\nLiv\n") << "both writes at the macro's end";

    // Gives the next run a Per to delete again; the table now holds Kari, Liv, Per.
    Shell(db, "INSERT INTO kunder VALUES('Per', 200);");
    // The unknown command stands after both writes, so they are already made when the error stops
    // the macro. Kept, they would leave Kari, Liv, Liv.
    RunMacro(writes + std::string(1, '\0') + "{INGEN-SLIK-KOMMANDO}");
    EXPECT_NE(ErrorBoxText(), "");
    main.PressKey(VK_RETURN, '\r');
    main.AdvanceTime(200);
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(names(), "Kari\nLiv\nPer\n") << "the stopped macro's writes were taken back";

    // The table works on after the roll-back.
    RunMacro(writes);
    EXPECT_EQ(ErrorBoxText(), "");
    // The same writes now go through: Per is deleted and a second Liv is added.
    EXPECT_EQ(names(), "Kari\nLiv\nLiv\n");

    // A disconnect keeps what the macro changed before it.
    RunMacro("{DB-SLETT KUNDER;\"navn = Kari\"}{DB-FRAKOBLE KUNDER}" + std::string(1, '\0') + "{?}");
    ASSERT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(g_macroState.running, 1);
    // Read while the macro still waits at {?}, so the deletion of Kari was committed by the
    // disconnect and not by the macro's end.
    EXPECT_EQ(names(), "Liv\nLiv\n");
    main.PressKey(VK_RETURN, '\r');
    main.AdvanceTime(200);
    EXPECT_EQ(names(), "Liv\nLiv\n");
}

// Lag tabell as the Database menu opens it: from the program's own loop.
void OpenCreateDialog(HWND, UINT, UINT id, DWORD) {
    // Killed before the dialog opens, or the clock that the test moves on could fire the timer
    // again and open a second one.
    KillTimer(0, id);
    ExtCreateDialog(AppFrameWindow());
}

TEST_F(SqliteFile, LagTabellMakesATableFromATemplateAndPutsItsRecordsIn) {
    for (auto [cell, typed] : {std::pair{AddrMake(0, 0, 0), "Vare"}, {AddrMake(1, 0, 0), "Pris"},
                               {AddrMake(0, 1, 0), "Epler"}, {AddrMake(1, 1, 0), "12"}})
        ASSERT_EQ(CellEnterTyped(cell, typed), 0);
    SetTimer(0, 0, 0, OpenCreateDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Lag tabell");
    char text[200] = {};
    auto item = [&](int id) {
        GetDlgItemText(dlg, id, text, sizeof text);
        return std::string(text);
    };
    main.PressKey(VK_RETURN);  // SQLite
    // The first steps share one window: each Return settles a level and the same handle has to
    // stay. A different handle here would be a message box or the next page.
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    SetDlgItemText(dlg, 102, "SQLite D:\\SALG.DB");
    // Setting the text does not move the focus, and the Return has to act from this box.
    SetFocus(GetDlgItem(dlg, 102));
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    EXPECT_EQ(item(101), "Oppgi tabellnavn:");
    const std::string path = item(102);
    // "[Ny tabell]" is 11 characters long. A shorter path would make the unsigned subtraction
    // below wrap and substr throw.
    ASSERT_GE(path.size(), 11u);
    EXPECT_EQ(path.substr(path.size() - 11), "[Ny tabell]");
    EXPECT_EQ(SendDlgItemMessage(dlg, 103, LB_GETCURSEL, 0, 0), -1) << "the tables that exist are not chosen";

    // A table that exists is refused; the dialog stays for another name.
    Type("kunder");
    EXPECT_EQ(item(102), path.substr(0, path.size() - 11) + "kunder") << "the typed name takes the word's place";
    main.PressKey(VK_RETURN);
    EXPECT_EQ(ErrorBoxText(), "Tabellen finnes allerede.");
    // This Return closes the message; the next one for the dialog may come only after dlg is on
    // top again.
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg);
    SetDlgItemText(dlg, 102, (path.substr(0, path.size() - 11) + "varer").c_str());
    SetFocus(GetDlgItem(dlg, 102));
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    EXPECT_EQ(item(105), "varer") << "the range name is proposed from the table";
    main.PressKey(VK_RETURN);

    HWND page = Dialog();
    ASSERT_NE(page, 0) << ErrorBoxText();
    // The page has the same caption as the first dialog, so only the handle shows that the second
    // step was reached.
    ASSERT_NE(page, dlg);
    EXPECT_EQ(Caption(page), "Lag tabell");
    SetFocus(GetDlgItem(page, 102));
    Type("a1..b2");
    main.PressKey(VK_TAB);
    Type("varer i lager");
    main.PressKey(VK_TAB);
    // The space acts on the control after the second Tab. The shell's output below shows that the
    // record under the field names was put in as well.
    main.PressKey(VK_SPACE, ' ');
    Screenshot("xconn_create_table.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string schema = Shell(db, ".schema varer\n");
    EXPECT_NE(schema.find("Vare"), std::string::npos) << schema;
    EXPECT_NE(schema.find("Pris"), std::string::npos) << schema;
    // The full comparison allows exactly one record; the 12 typed in the sheet comes back as a
    // floating number.
    EXPECT_EQ(Shell(db, "SELECT * FROM varer;"), "Epler|12.0\n");
    EXPECT_NE(ConnTableOfName("VARER", FileCurrent()), nullptr) << "the new table is open under its range name";
    EXPECT_EQ(Shell(db, "SELECT count(*) FROM kunder;"), "2\n");
}

TEST_F(SqliteFile, ADbFileOpensAsAWorksheetOfItsTable) {
    const int files = FileCount();
    OpenTyped("salg.db");
    ASSERT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(FileCount(), files + 1);
    // The last two parts of a key are column and row: field names fill row 0 and the records
    // follow. L' marks a text and N a number.
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:0:0", "L'navn"}, {"0:1:0", "L'saldo"},
                                                              {"0:0:1", "L'Kari"}, {"0:1:1", "N500"},
                                                              {"0:0:2", "L'Per"}, {"0:1:2", "N200"}}));
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("SALG.DB"), std::string::npos)
        << FileGetPath(FileCurrent());
    // Filling the sheet from the table must not count as a change by the user.
    EXPECT_FALSE(FileIsModified(FileCurrent()));
    // An edited record saves back; the shell reads it.
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 2, FileFirstSheet(FileCurrent())), "250"), 0);
    // Row 3 lies just below the last record, so this adds a record. Its saldo is left blank and
    // the shell prints nothing after the bar.
    ASSERT_EQ(CellEnterTyped(AddrMake(0, 3, FileFirstSheet(FileCurrent())), "Liv"), 0);
    SaveInProgram();
    EXPECT_EQ(g_saved, 0) << ErrorBoxText();
    EXPECT_EQ(Shell(db, "SELECT navn, saldo FROM kunder ORDER BY navn;"), "Kari|500.0\nLiv|\nPer|250.0\n");
    EXPECT_FALSE(FileIsModified(FileCurrent()));
    // A save that cannot be made leaves the file as it was, byte for byte.
    auto bytes = [&] {
        std::ifstream in(db, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Taken after the good save above, so the comparison covers only what the refused save does.
    const std::string before = bytes();
    // Renames saldo to NAVN. SQLite compares column names without regard to case, so navn and NAVN
    // cannot stand in one table and the save has to fail.
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 0, FileFirstSheet(FileCurrent())), "NAVN"), 0);
    SaveInProgram();
    EXPECT_NE(ErrorBoxText(), "");
    // The save waits inside its callback while a message is up; g_saved gets its answer only after
    // the Return.
    if (Dialog() != 0) main.PressKey(VK_RETURN);
    EXPECT_NE(g_saved, 0);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(std::filesystem::exists(root / "FILE0001.DB")) << "the numbered copy is not left behind";
    // A file of two tables, neither named as the file, opens nothing.
    Shell((root / "TO.DB").string(), "CREATE TABLE a(x); CREATE TABLE b(y);");
    OpenTyped("to.db");
    EXPECT_NE(ErrorBoxText(), "");
    if (Dialog() != 0) main.PressKey(VK_RETURN);
    EXPECT_EQ(FileCount(), files + 1);
}

TEST_F(SqliteFile, ATableWhoseFieldNamesChangedIsMadeAgainInsideItsFile) {
    // The file holds a second table, which the save leaves alone.
    Shell(db, "CREATE TABLE andre(x); INSERT INTO andre VALUES (7);");
    Shell((root / "KUNDER.DB").string(), "");
    // The file holds two tables, so its name decides which one opens: KUNDER.DB gives kunder.
    std::filesystem::copy_file(db, root / "KUNDER.DB", std::filesystem::copy_options::overwrite_existing);
    const std::string file = (root / "KUNDER.DB").string();
    OpenTyped("kunder.db");
    ASSERT_EQ(ErrorBoxText(), "");
    const int sheet = FileFirstSheet(FileCurrent());
    // One field renamed and one added: saldo becomes belop and its values stay below it, while
    // dato gets a value for Kari only, so Per's is blank.
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 0, sheet), "belop"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(2, 0, sheet), "dato"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(2, 1, sheet), "Kari"), 0);
    SaveInProgram();
    EXPECT_EQ(g_saved, 0) << ErrorBoxText();
    EXPECT_EQ(Shell(file, "SELECT navn, belop, dato FROM kunder ORDER BY navn;"), "Kari|500.0|Kari\nPer|200.0|\n");
    const std::string schema = Shell(file, ".schema kunder\n");
    EXPECT_NE(schema.find("belop"), std::string::npos) << schema;
    EXPECT_EQ(schema.find("saldo"), std::string::npos) << schema;
    // The other table's record shows that the save changed kunder inside the file and did not
    // write a new file with one table.
    EXPECT_EQ(Shell(file, "SELECT x FROM andre;"), "7\n");
    EXPECT_FALSE(std::filesystem::exists(root / "FILE0001.DB"));
}

void OpenSendDialog(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    ExtSendDialog(AppFrameWindow());
}
void OpenDisconnectDialog(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    ExtDisconnectDialog(AppFrameWindow());
}

TEST_F(SqliteFile, SendKommandoAndFrakopleWorkByKeys) {
    RunMacro("{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"kunder\";\"KUNDER\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    SetTimer(0, 0, 0, OpenSendDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Send kommando");
    char text[300] = {};
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_NE(std::string(text).find("SQLite "), std::string::npos) << text;
    // A statement the database refuses is reported; the dialog stays.
    SetFocus(GetDlgItem(dlg, 105));
    Type("DELETE FROM ingen");
    main.PressKey(VK_RETURN);
    EXPECT_NE(ErrorBoxText(), "");
    // Return is pressed only if a message lies over the dialog; with the dialog itself on top it
    // would send the statement again.
    if (Dialog() != dlg) main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg);
    SetFocus(GetDlgItem(dlg, 105));
    // Selects from 0 to 0xFFFF, the whole text, so that the typing replaces the refused statement
    // and is not added to it.
    SendDlgItemMessage(dlg, 105, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    Type("DELETE FROM kunder WHERE saldo BETWEEN 400 AND 600");
    Screenshot("xconn_send_dialog.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    // Kari's 500 lies between 400 and 600 and Per's 200 does not. No macro runs here, so the
    // change is committed by the time the dialog has closed.
    EXPECT_EQ(Shell(db, "SELECT navn FROM kunder ORDER BY navn;"), "Per\n");

    SetTimer(0, 0, 0, OpenSendDialog);
    main.AdvanceTime(100);
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    SetFocus(GetDlgItem(dlg, 105));
    Type("DELETE FROM kunder");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Shell(db, "SELECT count(*) FROM kunder;"), "0\n");

    SetTimer(0, 0, 0, OpenDisconnectDialog);
    main.AdvanceTime(100);
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Frakople");
    GetDlgItemText(dlg, 102, text, sizeof text);
    // The only connected table is already filled in, so a plain Return disconnects it.
    EXPECT_STREQ(text, "KUNDER");
    Screenshot("xconn_disconnect_dialog.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(ConnTables().empty());
    EXPECT_EQ(RangeNameFind("KUNDER", FileCurrent()), 0u);
}

// Slett poster and Legg inn poster from the Database menu take the range
// name of an outside table for the table, as they take a sheet range.
TEST_F(SqliteFile, TheDatabaseMenusRecordCommandsTakeAnOutsideTablesRangeName) {
    RunMacro("{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"KUNDER\";\"KUNDER\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    // D1..D2 is the criteria range, navn equal to Per; A1..B2 holds the record to insert.
    for (auto [cell, typed] : {std::pair{AddrMake(3, 0, 0), "navn"}, {AddrMake(3, 1, 0), "Per"},
                               {AddrMake(0, 0, 0), "navn"}, {AddrMake(1, 0, 0), "saldo"},
                               {AddrMake(0, 1, 0), "Liv"}, {AddrMake(1, 1, 0), "350"}})
        ASSERT_EQ(CellEnterTyped(cell, typed), 0);
    // Opens a record command by its menu letter, types the table's range name and the sheet range,
    // and confirms. item must be a capital, since the character sent is worked out from it: 'E' -
    // 'A' + 'a' is 'e'. A failed ASSERT leaves only this lambda, not the test.
    auto page = [&](char item, const char* table, const char* range) {
        Alt('E');
        main.PressKey('A', 'a');
        main.PressKey(static_cast<uint16_t>(item), static_cast<uint8_t>(item - 'A' + 'a'));
        ASSERT_NE(Dialog(), 0);
        Type(table);
        main.PressKey(VK_TAB);
        Type(range);
        main.PressKey(VK_RETURN);
        main.RunUntilIdle();
        EXPECT_EQ(ErrorBoxText(), "");
        EXPECT_EQ(Dialog(), 0);
    };
    page('E', "kunder", "d1..d2");
    EXPECT_EQ(Shell(db, "SELECT navn FROM kunder ORDER BY navn;"), "Kari\n");
    page('I', "kunder", "a1..b2");
    EXPECT_EQ(Shell(db, "SELECT navn, saldo FROM kunder ORDER BY navn;"), "Kari|500.0\nLiv|350.0\n");
}

TEST_F(SqliteFile, TheDatabaseMenuOpensTheConnectionDialogs) {
    struct Case {
        char letter;
        const char* caption;
    } cases[] = {{'F', "Ekstern forbindelse"}, {'R', "Frakople"}, {'S', "Send kommando"}, {'T', "Lag tabell"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Verktøy > Database > the item.
        Alt('E');
        main.PressKey('A', 'a');
        main.PressKey(static_cast<uint16_t>(c.letter), static_cast<uint8_t>(c.letter - 'A' + 'a'));
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(Caption(dlg), c.caption) << ErrorBoxText();
        // Escape leaves the dialog without connecting anything, so the next round starts from the
        // plain menu again.
        main.PressKey(VK_ESCAPE);
        EXPECT_EQ(Dialog(), 0);
    }
}

}  // namespace
