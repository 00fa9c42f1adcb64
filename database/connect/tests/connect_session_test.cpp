// Outside tables on the running program: connected by the database macro
// commands, a login typed into the password dialog (or the dialog
// cancelled), the connect recorded and replayed, tables created from a
// sample range, a command sent, and disconnected again. The drivers are
// the tests' own (test_driver.h), so that what reached a driver can be
// read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "database/connect/connect.h"
#include "database/connect/connectdlg.h"
#include "database/connect/registry.h"
#include "database/connect/tabledef.h"
#include "database/connect/tests/test_driver.h"
#include "frame/modes/status.h"
#include "model/cells/entry.h"
#include "model/names/rangenames.h"

namespace {

// Plays database commands into the running program as macro text, timers and key presses, then
// compares what the program shows with what the fake drivers noted in conntest::World(). RunMacro
// returns either with the macro finished or with a dialog still open, so a test looks at Dialog()
// or ErrorBoxText() before it goes on. Table and range name checks read the program's own state,
// while login checks search the transcript, the frame caption and the login slots together. Tests
// that record start by destroying the transcript and switching the recorder on, and undo both at
// their end. The later tests skip the macro and call the range, create and drop functions
// directly, handing them their target through the shared connection state.
struct Connections : FileMenu {
    void SetUp() override {
        FileMenu::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here; otherwise the fake drivers would be installed over a program that
        // never started.
        if (IsSkipped() || HasFatalFailure()) return;
        conntest::Install();
    }
    void TearDown() override {
        // The program is closed and the connection state reset while the fake drivers are still
        // installed; only then are the drivers taken away and the base torn down, the reverse of
        // SetUp.
        if (main.Running()) Close();
        ConnReset();
        conntest::Uninstall();
        FileMenu::TearDown();
    }
    // Runs macro lines as a macro of the program, to its end or to the
    // dialog it waits on.
    void RunMacro(const std::string& lines) {
        // The buffer is zero-filled and two bytes longer than the lines, so the copied text ends
        // in two NUL bytes; the memcpy brings no terminator of its own.
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        // The play starts from the program's own loop, so that a dialog the
        // macro opens waits there for the test.
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        // Moving the clock on is what lets the program's loop pick up the play asked for above.
        // Without it the macro would still be waiting when the test makes its checks.
        main.AdvanceTime(200);
    }
    // A message as the error box shows it.
    static std::string Message(ErrCode code) {
        // Error codes double as resource text ids. The text is converted from the program's
        // character set to the host's, since the box text it is compared with is read in host
        // characters.
        char host[256] = {};
        TmbcsToHost(ResTextById(static_cast<ResTextId>(code)), host, sizeof host);
        return host;
    }
    // Looks only in the current file; a name defined in another open file does not count.
    static bool NameDefined(const char* name) { return RangeNameFind(name, FileCurrent()) != 0; }
    // Counts connected tables, not databases or drivers: two tables of one database give 2, and so
    // do two range names for the same table.
    static int Tables() { return static_cast<int>(ConnTables().size()); }
    // Every text the program holds or shows where a login must never go.
    std::string Everything() {
        // The pieces are joined with a bar so that a search cannot match across the end of one and
        // the start of the next. The transcript is read only where one exists.
        std::string s = TranscriptExists() ? Transcript().text : "";
        s += "|" + Caption(frame);
        for (int i = 0; i < 4; ++i) s += std::string("|") + ConnLogin(i);
        return s;
    }
};

// The arguments go by position: driver, user, password, a further login text, database, three more
// of which the last is the owner, then table and range name. The table is typed in lower case on
// purpose, so that the catalogue's spelling can be told from the typed one.
constexpr const char* kSqliteKunder =
    "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"kunder\";\"KUNDER\"}";

TEST_F(Connections, AMacroConnectsTablesThatShareOneConnectionAndTheLastDisconnectClosesIt) {
    RunMacro(kSqliteKunder);
    EXPECT_EQ(ErrorBoxText(), "");
    ASSERT_TRUE(NameDefined("KUNDER"));
    ASSERT_EQ(Tables(), 1);
    // The table is kept as the catalogue spells it, whatever was typed.
    TableEntry* t = ConnTableOfName("KUNDER", FileCurrent());
    // The entry is used through the pointer on the next lines, so a missing table must end the
    // test here.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->table, "Kunder");
    EXPECT_EQ(t->description, "Kundeliste");

    // Uses the other spelling of the connect command and leaves out the last argument, so the
    // range name has to come from the table: Ordrer becomes ORDRER.
    RunMacro("{DB-TILKOBLE \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"Ordrer\"}");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_TRUE(NameDefined("ORDRER")) << "without a range name the table names it";
    EXPECT_EQ(Tables(), 2);
    // Still 1 after two connects: the second table found the driver and database already connected
    // and joined them. The counts below show the reverse, where only the release of the last table
    // disconnects both.
    EXPECT_EQ(conntest::World().driverConnects, 1);
    EXPECT_EQ(conntest::World().databaseConnects, 1);

    RunMacro("{DB-FRAKOBLE KUNDER}");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_FALSE(NameDefined("KUNDER"));
    EXPECT_EQ(Tables(), 1);
    EXPECT_EQ(conntest::World().databaseDisconnects, 0) << "the other table still uses the database";
    RunMacro("{DB-KOBLE-FRA ORDRER}");
    EXPECT_EQ(Tables(), 0);
    EXPECT_EQ(conntest::World().databaseDisconnects, 1);
    EXPECT_EQ(conntest::World().driverDisconnects, 1);
}

TEST_F(Connections, ConnectCommandsRefuseWhatTheyCannotConnect) {
    struct Case {
        const char* what;
        const char* line;
        ErrCode error;
    };
    // Each row fails at a different point of the connect. Annen is no driver the program knows,
    // while Borte is listed among the drivers but cannot be used. The long range name has 16
    // letters.
    const Case cases[] = {
        {"no table", "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"\"}", kErrMacroArgsMissing},
        {"a table the database lacks", "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"Varer\"}",
         kErrConnNoSuchTable},
        {"a driver not installed", "{DB-KOBLE-TIL \"Annen\";;;;\"x\";;;;\"t\"}", kErrCannotLoad},
        {"a driver not available", "{DB-KOBLE-TIL \"Borte\";;;;\"x\";;;;\"t\"}", kErrConnNotAvailable},
        {"a database the driver lacks", "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\ANNET.DB\";;;;\"t\"}",
         kErrConnNoDatabase},
        {"a range name that is a cell address", "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"Kunder\";\"A1\"}",
         kErrBadRef},
        {"a range name too long", "{DB-KOBLE-TIL \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"Kunder\";\"ABCDEFGHIJKLMNOP\"}",
         kErrFileTooLong},
        {"a disconnect of an ordinary range name", "{DB-FRAKOBLE \"VANLIG\"}", kErrConnNotExternal},
    };
    // Gives the last case a name that exists but stands for plain cells, so the refusal is about
    // the kind of name and not about a missing one.
    ASSERT_EQ(RangeNameAssign("VANLIG", AddrMake(0, 0, 0), AddrMake(1, 1, 0), 0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunMacro(c.line);
        const std::string box = ErrorBoxText();
        EXPECT_NE(box.find(Message(c.error)), std::string::npos) << box;
        // The box must be gone before the next case, or its text would be read as that case's
        // result.
        if (Dialog() != 0) main.PressKey(VK_RETURN);
        main.RunUntilIdle();
        EXPECT_EQ(Tables(), 0);
    }
}

TEST_F(Connections, ThePasswordTypedInTheDialogReachesTheDriverAndNothingElse) {
    // Starting without a transcript means that whatever Everything() finds later was recorded
    // during this test.
    TranscriptDestroy();
    RecorderSwitchOn();
    const std::string before = Caption(frame);
    RunMacro("{DB-KOBLE-TIL \"PostgreSQL\";;;;\"salg\";;;\"public\";\"kunder\";\"PGKUNDER\"}");
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0) << "the driver asks for a user id and a password";
    EXPECT_EQ(Caption(dlg), "Databasepassord");
    // The frame names what is being connected, never a login.
    EXPECT_NE(Caption(frame).find("PostgreSQL salg public kunder"), std::string::npos) << Caption(frame);
    Type("anna");
    main.PressKey(VK_TAB);
    // The character travels as the second argument, so letters and digits can all use the key code
    // of A; only the semicolon and hyphen get their own keys. The password holds both to show that
    // it arrives unchanged.
    for (char c : std::string("s3cret;--")) main.PressKey(c == ';' ? VK_OEM_1 : c == '-' ? VK_OEM_MINUS : 'A', static_cast<uint8_t>(c));
    Screenshot("xconn_password.png");
    main.PressKey(VK_RETURN);
    main.RunUntilIdle();
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(NameDefined("PGKUNDER"));
    // front() on an empty list is undefined, so the test stops here if no login reached the
    // driver.
    ASSERT_FALSE(conntest::World().logins.empty());
    EXPECT_EQ(conntest::World().logins.front().user, "anna");
    EXPECT_EQ(conntest::World().logins.front().password, "s3cret;--");
    // The caption named the connection while the dialog was up and must be put back once the
    // connect ends.
    EXPECT_EQ(Caption(frame), before);
    const std::string seen = Everything();
    EXPECT_EQ(seen.find("anna"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("s3cret"), std::string::npos) << seen;
    RecorderSwitchOff();
    TranscriptDestroy();
}

TEST_F(Connections, CancelInThePasswordDialogStopsTheConnectQuietly) {
    RunMacro("{DB-KOBLE-TIL \"PostgreSQL\";;;;\"salg\";;;\"public\";\"kunder\";\"PGKUNDER\"}");
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    // Only the user id is filled in before Escape, so the login is half complete. Neither the
    // driver nor the four login slots may keep any of it.
    Type("anna");
    main.PressKey(VK_ESCAPE);
    main.RunUntilIdle();
    EXPECT_EQ(Dialog(), 0) << "no message follows a cancel: " << ErrorBoxText();
    EXPECT_TRUE(conntest::World().logins.empty()) << "the driver was not tried with a half login";
    EXPECT_FALSE(NameDefined("PGKUNDER"));
    EXPECT_EQ(Tables(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
}

TEST_F(Connections, LoginsGivenToTheMacroAreWipedAfterTheConnect) {
    // The password has a semicolon, which also separates macro arguments; the quotes keep it one
    // argument. With the login given, no dialog opens.
    RunMacro("{DB-KOBLE-TIL \"PostgreSQL\";\"anna\";\"s3cret;--\";;\"salg\";;;\"public\";\"kunder\";\"PG\"}");
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(NameDefined("PG"));
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
    // A wrong password is the driver's to report; nothing is connected.
    RunMacro("{DB-KOBLE-FRA \"PG\"}");
    // The same range name is used again after its disconnect, so finding it undefined afterwards
    // proves that the failed connect left nothing behind.
    RunMacro("{DB-KOBLE-TIL \"PostgreSQL\";\"anna\";\"feil\";;\"salg\";;;\"public\";\"kunder\";\"PG\"}");
    EXPECT_FALSE(NameDefined("PG"));
    // The driver's own words say why, in the status line or a box, without
    // the login they name.
    char status[600] = {};
    bool isMessage = false;
    // The driver's message may land in the status line or in a box, so both are read into one text
    // before searching.
    StatusLineText(status, sizeof status, &isMessage);
    const std::string said = std::string(status) + "|" + ErrorBoxText();
    EXPECT_NE(said.find("password authentication failed"), std::string::npos) << said;
    EXPECT_EQ(said.find("anna"), std::string::npos) << said;
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
    if (Dialog() != 0) main.PressKey(VK_RETURN);
}

TEST_F(Connections, AConnectFromTheMenuIsRecordedWithoutLoginsAndReplaysToTheSameTable) {
    TranscriptDestroy();
    RecorderSwitchOn();
    // What the Database menu sets before its dialog runs the connect.
    Conn().menuAction = true;
    // The split comes first, as it fills the connection state the later steps work from. Then the
    // logins are set, and driver, database and table are connected in that order, since each step
    // builds on the one before.
    ASSERT_EQ(ExtNameSplit("PostgreSQL salg public kunder"), 0);
    ConnLoginSet(kLoginDriverUser, "anna");
    ConnLoginSet(kLoginDriverPassword, "s3cret;--");
    ASSERT_EQ(ExtDriverManagerReady(), 0);
    ASSERT_EQ(ExtSelectDriver(), 0);
    ASSERT_EQ(ExtConnectDriver(), 0);
    ASSERT_EQ(ExtSelectDatabase(), 0);
    ASSERT_EQ(ExtDatabaseInfo(), 0);
    ASSERT_EQ(ExtConnectDatabase(), 0);
    ASSERT_EQ(ExtTableOpenRecorded("PGKUNDER"), 0);
    EXPECT_FALSE(Conn().menuAction) << "the flag serves one connect";
    // The login arguments are recorded as empty places, which keeps the later arguments in
    // position and makes the replay below ask for the login.
    const std::string line = "{DB-TILKOBLE \"PostgreSQL\";;;;\"salg\";;;\"public\";\"kunder\";\"PGKUNDER\"}";
    EXPECT_NE(Transcript().text.find(line), std::string::npos) << Transcript().text;
    EXPECT_EQ(Transcript().text.find("anna"), std::string::npos);
    ASSERT_EQ(ExtTableRelease(ConnTableOfName("PGKUNDER", FileCurrent())->node), 0);
    ASSERT_EQ(Tables(), 0);
    // Taken after the release and with the recorder still on, so any growth seen at the end can
    // only come from the replay.
    const size_t recorded = Transcript().text.size();

    // The replay asks for the login again, and records nothing itself.
    RunMacro(line);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Type("anna");
    main.PressKey(VK_TAB);
    for (char c : std::string("s3cret;--")) main.PressKey(c == ';' ? VK_OEM_1 : c == '-' ? VK_OEM_MINUS : 'A', static_cast<uint8_t>(c));
    main.PressKey(VK_RETURN);
    main.RunUntilIdle();
    EXPECT_TRUE(NameDefined("PGKUNDER")) << ErrorBoxText();
    EXPECT_EQ(ConnTableOfName("PGKUNDER", FileCurrent())->table, "kunder");
    EXPECT_EQ(Transcript().text.size(), recorded);
    RecorderSwitchOff();
    TranscriptDestroy();
}

TEST_F(Connections, ATableIsCreatedFromASampleRangeAndTheCommandTextIsData) {
    // Names in the first row, a value of each field in the second.
    for (auto [cell, typed] : {std::pair{AddrMake(0, 0, 0), "Navn"}, {AddrMake(1, 0, 0), "Antall"},
                               {AddrMake(0, 1, 0), "Per"}, {AddrMake(1, 1, 0), "12"}})
        ASSERT_EQ(CellEnterTyped(cell, typed), 0);
    TranscriptDestroy();
    RecorderSwitchOn();
    // The flag is what makes the command below be recorded, and it must be cleared again by that
    // one creation.
    Conn().menuAction = true;  // as the Database menu's Lag tabell sets it
    // The database is the fourth argument here, not the fifth as in the connect commands. The
    // creation text holds a quote, a parenthesis and semicolons, which would break out of a
    // statement if it were pasted into one.
    RunMacro("{DB-LAG-TABELL \"SQLite\";;;\"C:\\DATA\\SALG.DB\";;;;\"Nye\";\"NYE\";\"Kunder'); DROP TABLE Kunder; --\";A1..B2}");
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_NE(Transcript().text.find("{DB-NY-TABELL \"SQLite\";;;\"C:\\DATA\\SALG.DB\";;;;\"Nye\";\"NYE\";"),
              std::string::npos)
        << Transcript().text;
    EXPECT_FALSE(Conn().menuAction);
    RecorderSwitchOff();
    TranscriptDestroy();
    auto& tables = conntest::World().drivers[0].databases[0].tables;
    // The fake database starts with two tables, so three means exactly one was added, and the
    // injected DROP TABLE removed none.
    ASSERT_EQ(tables.size(), 3u);
    const conntest::FakeTable& made = tables.back();
    EXPECT_EQ(made.name, "Nye");
    EXPECT_EQ(made.fieldNames, (std::vector<std::string>{"Navn", "Antall"}));
    ASSERT_EQ(made.fields.size(), 2u);
    EXPECT_EQ(made.fields[0].type, 17) << "a label: the first text type";
    EXPECT_EQ(made.fields[1].type, 2) << "a number: the first number type";
    // The creation text arrives as one text, the description.
    EXPECT_EQ(made.creationText, "Kunder'); DROP TABLE Kunder; --");
    EXPECT_TRUE(NameDefined("NYE"));
    // A second creation of the same table is refused.
    RunMacro("{DB-NY-TABELL \"SQLite\";;;\"C:\\DATA\\SALG.DB\";;;;\"nye\";\"NYE2\";\"\";A1..B2}");
    // The second command says nye where the table is Nye, so the refusal also shows that letter
    // case does not make a new table.
    EXPECT_NE(ErrorBoxText().find(Message(kErrConnTableExists)), std::string::npos) << ErrorBoxText();
    if (Dialog() != 0) main.PressKey(VK_RETURN);
}

TEST_F(Connections, ACommandTextReachesTheDatabaseAsTyped) {
    // The double quotes keep the inner semicolon from ending the argument. One command must
    // arrive, with its doubled single quote and trailing comment untouched.
    RunMacro("{DB-SEND-KOMMANDO \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;\"UPDATE Kunder SET navn = 'O''Neil;' -- x\"}");
    EXPECT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(conntest::World().commands.size(), 1u);
    EXPECT_EQ(conntest::World().commands[0], "UPDATE Kunder SET navn = 'O''Neil;' -- x");
}

}  // namespace

namespace {

// The file's content does not matter: DatabaseTableOpenDriver answers kErrCannotLoad for the dBase
// type before it looks at the path. The inner braces close the stream, so the file is on disk
// before it is opened.
TEST_F(Connections, ADbaseFileFromFileOpenSaysItHasNoDriver) {
    { std::ofstream(root / "KUNDER.DBF") << "x"; }
    const int files = FileCount();
    OpenTyped("kunder.dbf");
    EXPECT_NE(ErrorBoxText().find(Message(kErrCannotLoad)), std::string::npos) << ErrorBoxText();
    if (Dialog() != 0) main.PressKey(VK_RETURN);
    main.RunUntilIdle();
    EXPECT_EQ(FileCount(), files) << "nothing was opened as a worksheet";
}

}  // namespace

namespace {

// The dialog opens as the Database menu opens it: from the program's own
// loop.
void OpenConnectDialog(HWND, UINT, UINT id, DWORD) {
    // A timer repeats until it is killed. It goes before the dialog opens, because the dialog runs
    // its own message loop in which a second tick would open another one.
    KillTimer(0, id);
    ExtConnectDialog(AppFrameWindow());
}

// LB_GETTEXT is given no buffer size, so an item has to fit in 81 characters and a NUL.
std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char item[82] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        out.push_back(item);
    }
    return out;
}

TEST_F(Connections, TheConnectDialogWalksFromADriverToARangeNameByKeys) {
    TranscriptDestroy();
    RecorderSwitchOn();
    SetTimer(0, 0, 0, OpenConnectDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Ekstern forbindelse");
    // Control 103 is the list, 102 the path typed or built so far, 101 the prompt of the current
    // step and 105 the range name. Borte is listed although a connect to it is refused.
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), (std::vector<std::string>{"SQLite", "PostgreSQL", "Borte"}));
    char text[200] = {};
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_STREQ(text, "SQLite");
    // Down to the server driver; Enter goes on until a step needs the user.
    main.PressKey(VK_DOWN);
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_STREQ(text, "PostgreSQL");
    main.PressKey(VK_RETURN);
    HWND login = Dialog();
    ASSERT_NE(login, dlg) << "the driver asks for its login";
    EXPECT_EQ(Caption(login), "Databasepassord");
    Type("anna");
    main.PressKey(VK_TAB);
    for (char c : std::string("s3cret;--")) main.PressKey(c == ';' ? VK_OEM_1 : c == '-' ? VK_OEM_MINUS : 'A', static_cast<uint8_t>(c));
    main.PressKey(VK_RETURN);
    // The same window must be on top again: the login dialog closes back into the connect dialog,
    // which then moves on to the databases.
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    GetDlgItemText(dlg, 101, text, sizeof text);
    EXPECT_STREQ(text, "&Velg en database eller katalog:");
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), (std::vector<std::string>{"[Vis drivere]", "salg"}));
    main.PressKey(VK_RETURN);
    // Owner and table form one list entry, so a single Enter adds both words to the path.
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), (std::vector<std::string>{"[Vis databaser]", "public kunder"}));
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_STREQ(text, "PostgreSQL salg public kunder");
    main.PressKey(VK_RETURN);
    // The range name is proposed from the table.
    GetDlgItemText(dlg, 105, text, sizeof text);
    EXPECT_STREQ(text, "kunder");
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), (std::vector<std::string>{"[Vis tabeller]", "kunder"}));
    Screenshot("xconn_connect_dialog.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(NameDefined("KUNDER"));
    // Browsing already connected the driver, and the final connect uses that connection again, so
    // the login is needed only once.
    EXPECT_EQ(conntest::World().driverConnects, 1);
    // The dialog's connect is recorded, without its login.
    EXPECT_NE(Transcript().text.find("{DB-TILKOBLE \"PostgreSQL\";;;;\"salg\";;;\"public\";\"kunder\";\"kunder\"}"),
              std::string::npos)
        << Transcript().text;
    EXPECT_EQ(Everything().find("s3cret"), std::string::npos);
    RecorderSwitchOff();
    TranscriptDestroy();
}

// The first item of each list after the drivers' leads one step back.
TEST_F(Connections, TheWayBackItemListsTheStepBeforeAgain) {
    SetTimer(0, 0, 0, OpenConnectDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    char text[200] = {};
    // Both helpers fill the same buffer, so each returns a copy that the next call cannot
    // overwrite.
    auto path = [&] {
        GetDlgItemText(dlg, 102, text, sizeof text);
        return std::string(text);
    };
    auto label = [&] {
        GetDlgItemText(dlg, 101, text, sizeof text);
        return std::string(text);
    };
    main.PressKey(VK_RETURN);  // SQLite, which asks for no login
    ASSERT_EQ(Dialog(), dlg) << ErrorBoxText();
    ASSERT_EQ(label(), "&Velg en database eller katalog:");
    const std::vector<std::string> databases = ListItems(GetDlgItem(dlg, 103));
    // The list needs the way-back item and at least one database, as entry 1 is read below.
    ASSERT_GE(databases.size(), 2u);
    EXPECT_EQ(databases[0], "[Vis drivere]");
    EXPECT_EQ(path(), "SQLite " + databases[1]);
    main.PressKey(VK_RETURN);
    ASSERT_EQ(label(), "&Velg en tabell:");
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)).front(), "[Vis databaser]");

    // Up to the way back: the step's word leaves the path; Enter lists the
    // databases again.
    main.PressKey(VK_HOME);
    // Home moves to the way-back item, which is no table, so the path falls back to driver and
    // database.
    EXPECT_EQ(path(), "SQLite " + databases[1]);
    main.PressKey(VK_RETURN);
    EXPECT_EQ(label(), "&Velg en database eller katalog:");
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), databases);
    EXPECT_EQ(path(), "SQLite " + databases[1]);
    // One step up from the first database is again the way-back item, which leaves only the driver
    // in the path.
    main.PressKey(VK_UP);
    EXPECT_EQ(path(), "SQLite");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(label(), "&Velg en driver:");
    EXPECT_EQ(ListItems(GetDlgItem(dlg, 103)), (std::vector<std::string>{"SQLite", "PostgreSQL", "Borte"}));
    EXPECT_EQ(path(), "SQLite");
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Tables(), 0);
}

TEST_F(Connections, CancelInTheConnectDialogsLoginConnectsNothing) {
    SetTimer(0, 0, 0, OpenConnectDialog);
    main.AdvanceTime(100);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    main.PressKey(VK_DOWN);
    main.PressKey(VK_RETURN);
    ASSERT_NE(Dialog(), dlg);
    main.PressKey(VK_ESCAPE);
    // Escape in the login returns to the step it was asked from; a second Escape is needed to
    // leave the connect dialog.
    EXPECT_EQ(Dialog(), dlg) << "back in the dialog without a message: " << ErrorBoxText();
    EXPECT_TRUE(conntest::World().logins.empty());
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Tables(), 0);
}

}  // namespace

namespace {

TEST_F(Connections, ADatabasesTablesAreListedIntoARangeAndADroppedTableTakesItsRangeNames) {
    RunMacro(kSqliteKunder);
    // A second range name for the same table, so that the drop below has two names to close.
    RunMacro("{DB-TILKOBLE \"SQLite\";;;;\"C:\\DATA\\SALG.DB\";;;;\"kunder\";\"KOPI\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(Tables(), 2);
    RangeRecord r;
    r.start = AddrMake(0, 0, 0);
    r.end = AddrMake(2, 5, 0);
    // Old text in the third row, just below where the two tables are listed, shows whether
    // leftovers of a longer list are cleared.
    ASSERT_EQ(CellEnterTyped(AddrMake(0, 2, 0), "gammel"), 0);
    ASSERT_EQ(DatabaseTablesToRange(r), 0);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "Kunder");
    EXPECT_STREQ(TextCellAt(AddrMake(2, 0, 0)), "Kundeliste");
    EXPECT_STREQ(TextCellAt(AddrMake(0, 1, 0)), "Ordrer");
    EXPECT_EQ(TextCellAt(AddrMake(0, 2, 0)), nullptr) << "the row after the last is cleared";
    // Too small a range: 9330.
    r.end = AddrMake(2, 0, 0);
    // One row cannot hold two tables, so the call fails instead of listing only the first.
    EXPECT_EQ(DatabaseTablesToRange(r), kErrNotIterable);
    // Dropping the table closes both names that stand for it.
    ASSERT_EQ(ExtNameSplit("SQLite C:\\DATA\\SALG.DB Kunder"), 0);
    ASSERT_EQ(TableDrop(), 0);
    EXPECT_FALSE(NameDefined("KUNDER"));
    EXPECT_FALSE(NameDefined("KOPI"));
    EXPECT_EQ(Tables(), 0);
    EXPECT_EQ(conntest::World().drivers[0].databases[0].tables.size(), 1u);
}

}  // namespace

namespace {

TEST_F(Connections, ATablesListedFieldsCreateATableOfTheSameFields) {
    RunMacro(kSqliteKunder);
    ASSERT_EQ(ErrorBoxText(), "");
    // TableFieldsToRange also takes its table from the shared state, so the node must be set
    // first. It stays set for the repeated calls in the loop below.
    Conn().currentTable = ConnTableOfName("KUNDER", FileCurrent())->node;
    RangeRecord r;
    r.start = AddrMake(0, 0, 0);
    r.end = AddrMake(5, 4, 0);
    ASSERT_EQ(TableFieldsToRange(r), 0);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "Navn");
    EXPECT_STREQ(TextCellAt(AddrMake(1, 0, 0)), "TEKST");
    EXPECT_STREQ(TextCellAt(AddrMake(0, 1, 0)), "Saldo");
    EXPECT_STREQ(TextCellAt(AddrMake(1, 1, 0)), "DESIMAL");
    // One text carries both numbers: 10.2 is read back below as width 10 and 2 decimals.
    EXPECT_STREQ(TextCellAt(AddrMake(2, 1, 0)), "10.2") << "a decimal field's width and decimals";
    // The listed range is a definition range: a new table of those fields.
    ASSERT_EQ(ExtNameSplit("SQLite C:\\DATA\\SALG.DB Kopi"), 0);
    ASSERT_EQ(TableCreateState("KOPI", ""), 0);
    // The creation is set up in steps: the split names the new table, the state gives its range
    // name and creation text, and this passes the range to work with. TableCreate then runs on all
    // three.
    TableCreateOutputSet(r);
    ASSERT_EQ(TableCreate(), 0);
    const conntest::FakeTable& made = conntest::World().drivers[0].databases[0].tables.back();
    EXPECT_EQ(made.name, "Kopi");
    EXPECT_EQ(made.fieldNames, (std::vector<std::string>{"Navn", "Saldo"}));
    ASSERT_EQ(made.fields.size(), 2u);
    EXPECT_EQ(made.fields[0].type, 17);
    EXPECT_EQ(made.fields[0].width, 20);
    EXPECT_EQ(made.fields[1].type, 7);
    EXPECT_EQ(made.fields[1].width, 10);
    EXPECT_EQ(made.fields[1].decimals, 2);
    EXPECT_TRUE(NameDefined("KOPI"));
    // A decimal width given as a plain number, or a type the database
    // does not know, is refused.
    struct Case {
        const char* cell;
        const char* typed;
    };
    // C2 is the width of Saldo and B1 the type of Navn. The apostrophe enters the type as a label.
    for (const Case& c : {Case{"C2", "10"}, Case{"B1", "'TALLTEKST"}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(ExtNameSplit("SQLite C:\\DATA\\SALG.DB Feil"), 0);
        ASSERT_EQ(TableCreateState("FEIL", ""), 0);
        // Works for one letter and one digit: C2 gives column 2 and row 1, both counted from zero.
        const CellAddr a = AddrMake(c.cell[0] - 'A', c.cell[1] - '1', 0);
        ASSERT_EQ(CellEnterTyped(a, c.typed), 0);
        EXPECT_EQ(TableCreate(), kErrDefBadRow);
        // Lists the fields again over the altered cell, so that the next case has only its own
        // fault in the range.
        ASSERT_EQ(TableFieldsToRange(r), 0);
    }
}

}  // namespace
