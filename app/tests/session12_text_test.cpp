// Text files a Norwegian user gets from elsewhere, opened with Fil > Åpne
// and its Tekstalternativer page, with the country's punctuation (a
// decimal comma and a blank between thousands): a comma-separated list of
// goods with æ, ø and å, quoted fields holding commas and numbers written
// the Norwegian way, negatives among them; a till's list in the DOS set
// split by semicolons; then a report laid out in columns. Every cell is
// checked against what the test reads from its own lines. A range of the
// list is then saved alone by the extract command of a macro the user
// types, in both worksheet families, and the test reads the extracted
// files record by record: values and text, nothing outside the range.
#include "app/tests/session12_steps.h"

#include <cstring>

#include "files/text/textopts.h"
#include "core/text/tmbcs.h"
#include "model/numbers/intl.h"

namespace {

struct NorwegianText : BroughtFileSteps {
    void SetUp() override {
        BroughtFileSteps::SetUp();
        TextOptionsForget();
        ASSERT_EQ(IntlPunctuationSet(7), kErrOk);   // 1 234,5 and ';' between arguments
    }
    void TearDown() override {
        BroughtFileSteps::TearDown();
        TextOptionsForget();
        IntlReset();
    }
    void WriteText(const std::string& name, const std::string& text) {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Fil > Åpne: the text type, the name, then Tekstalternativer: a
    // separator from its list (0 tab, 1 comma, 2 semicolon) or the file's
    // own columns (-1); OK, and OK of the open dialog.
    void OpenText(const std::string& name, int separator, bool dos = false) {
        // The page shows the options in force, which stay for the program
        // run: the character set is picked each time.
        FileMenuPick('P');
        ASSERT_NE(Dialog(), 0);
        Alt('T');
        Press(VK_DOWN, 2);   // Tekst
        Alt('N');
        Type(name);
        Alt('A');
        HWND page = Dialog();
        ASSERT_NE(page, 0);
        ASSERT_EQ(Caption(page), "Tekstalternativer");
        if (separator >= 0) {
            Alt('S');
            SendDlgItemMessage(page, 113, CB_SETCURSEL, static_cast<WPARAM>(separator), 0);
            EXPECT_EQ(SendDlgItemMessage(page, 110, BM_GETCHECK, 0, 0), 1);
        } else {
            Alt('F');
            EXPECT_EQ(SendDlgItemMessage(page, 111, BM_GETCHECK, 0, 0), 1);
        }
        {
            Alt('E');
            Press(VK_HOME);
            if (dos) Press(VK_DOWN);
            char set[64] = {};
            SendDlgItemMessage(page, 116, CB_GETLBTEXT, static_cast<WPARAM>(SendDlgItemMessage(page, 116, CB_GETCURSEL, 0, 0)),
                               reinterpret_cast<LPARAM>(set));
            EXPECT_NE(std::string(set).find(dos ? "DOS" : "Windows"), std::string::npos) << set;
        }
        Shot(separator >= 0 ? "s12_text_options_comma.png" : "s12_text_options_columns.png");
        Press(VK_RETURN);
        ASSERT_EQ(Caption(Dialog()), "\xC5pne fil");
        // The focus stays on Tekstalt...: OK is clicked.
        ClickControl(IDOK);
    }
};

// The goods, as a Norwegian user writes them.
struct Item {
    std::string name;   // Windows set
    std::string price;  // as written in the file
    long double value;
    int count;
    std::string note;
};
const Item kItems[] = {
    {"Br\xF8" "d", "\"12,50\"", 12.5L, 3, "\"ferskt, godt\""},
    {"Sm\xF8r", "\"1 234,75\"", 1234.75L, -2, "\xC6rlig"},
    {"Bl\xE5" "b\xE6r", "\"-0,5\"", -0.5L, 10, "\"\xC5pen pakke\""},
    {"\xD8l", "7", 7, 24, "kasse"},
};
// A Windows-set text in the program's letters.
std::string Internal(const std::string& s) {
    char internal[600];
    EXPECT_EQ(TmbcsFromHost(s.c_str(), internal, sizeof internal), 1);
    return internal;
}
std::string Unquoted(const std::string& s) { return s.size() >= 2 && s[0] == '"' ? s.substr(1, s.size() - 2) : s; }

TEST_F(NorwegianText, ACommaSeparatedListAndAColumnReportOpenWithTheirLettersAndNumbers) {
    std::string csv = "Vare,Pris,Antall,Merknad\r\n";
    for (const Item& i : kItems) csv += "\"" + i.name + "\"," + i.price + "," + std::to_string(i.count) + "," + i.note + "\r\n";
    WriteText("varer.csv", csv);
    OpenText("varer.csv", 1);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "L'Vare");
    EXPECT_EQ(At("D1"), "L'Merknad");
    for (int k = 0; k < 4; ++k) {
        const Item& i = kItems[k];
        const std::string row = std::to_string(2 + k);
        SCOPED_TRACE(i.name);
        EXPECT_EQ(At(("A" + row).c_str()), "L'" + Internal(i.name));
        EXPECT_EQ(Number("B" + row), i.value);
        EXPECT_EQ(Number("C" + row), i.count);
        EXPECT_EQ(At(("D" + row).c_str()), "L'" + Internal(Unquoted(i.note)));
    }
    EXPECT_EQ(At("A6"), "") << "nothing past the last line";
    Shot("s12_text_comma.png");

    // The same goods from a till that writes the DOS set and semicolons.
    std::string till = "Vare;Antall\r\nBr\x9B" "d;3\r\n\x9Dl;24\r\nBl\x86" "b\x91r;10\r\n\x8Fpen pakke;1\r\n";
    WriteText("kasse.txt", till);
    OpenText("kasse.txt", 2, true);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:0:1"), "L'Br\x01\x9B" "d");
    EXPECT_EQ(Here("0:0:2"), "L'\x01\x9Dl");
    EXPECT_EQ(Here("0:0:3"), "L'Bl\x01\x86" "b\x01\x91r");
    EXPECT_EQ(Here("0:0:4"), "L'\x01\x8Fpen pakke");
    EXPECT_EQ(Here("0:1:2"), "N24");
    FileMenuPick('K');
    if (Dialog() != 0) Press('N');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    // The numbers compute as numbers.
    GoTo("B7");
    Entry("@SUM(B2..B5)");
    long double sum = 0;
    for (const Item& i : kItems) sum += i.value;
    EXPECT_EQ(Number("B7"), sum);

    // A report in columns, its numbers Norwegian too: a blank between
    // thousands does not split a number into two columns.
    const std::string report =
        "Konto     Navn             Saldo\r\n"
        "1500      Kunder       12 500,00\r\n"
        "1920      Bank        -3 250,50\r\n"
        "2400      Leverand\xF8r       987,25\r\n"
        "3000      Salg\xE5r        45 000,00\r\n";
    WriteText("saldo.prn", report);
    OpenText("saldo.prn", -1);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const struct {
        int account;
        const char* name;
        long double balance;
    } rows[] = {{1500, "Kunder", 12500}, {1920, "Bank", -3250.5L}, {2400, "Leverand\xF8r", 987.25L},
                {3000, "Salg\xE5r", 45000}};
    ASSERT_EQ(FileCount(), 2);
    ASSERT_EQ(Title().substr(0, 4), "FILE") << "the report in a window of its own, in front";
    EXPECT_EQ(Here("0:0:0"), "L'Konto");
    EXPECT_EQ(Here("0:2:0"), "L'Saldo");
    for (int k = 0; k < 4; ++k) {
        const std::string row = std::to_string(1 + k);
        SCOPED_TRACE(rows[k].name);
        EXPECT_EQ(Here("0:0:" + row), "N" + std::to_string(rows[k].account));
        EXPECT_EQ(Here("0:1:" + row), "L'" + Internal(rows[k].name));
        char balance[32];
        std::snprintf(balance, sizeof balance, "N%.10Lg", rows[k].balance);
        EXPECT_EQ(Here("0:2:" + row), balance);
    }
    Shot("s12_text_columns.png");
}

// The first two goods with their prices, counts and a line total saved
// alone by the extract command: each family holds the block from A1 on,
// labels in the file's set, numbers in the family's forms, the formula
// with its value (or its value alone, when asked); nothing of the rest of
// the list.
TEST_F(NorwegianText, ARangeOfTheListSavedAloneInBothFamilies) {
    std::string csv = "Vare,Pris,Antall\r\n";
    for (const Item& i : kItems) csv += "\"" + i.name + "\"," + i.price + "," + std::to_string(i.count) + "\r\n";
    WriteText("varer.csv", csv);
    OpenText("varer.csv", 1);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    GoTo("E2");
    Entry("+B2*C2");

    // The extract as a macro the user types beside the list and runs
    // with its Ctrl key: the same range into each family.
    GoTo("H1");
    Entry("{FIL-TREKK-UT \"utdrag.cw3\";;;;A2..E3}", VK_DOWN);
    Entry("{FIL-TREKK-UT \"gammel.cw1\";;;;A2..E3}", VK_DOWN);
    Entry("{FIL-TREKK-UT \"verdier.cw3\";;;;A2..E3;\"VERDIER\"}");
    NameRange("\\k", "h1");
    Ctrl('K');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_FALSE(Bytes("UTDRAG.CW3").empty()) << Listing();
    ASSERT_FALSE(Bytes("GAMMEL.CW1").empty()) << Listing();
    ASSERT_FALSE(Bytes("VERDIER.CW3").empty()) << Listing();
    EXPECT_EQ(FileCount(), 1) << "the list stays the file in hand";
    EXPECT_EQ(At("A4"), "L'Bl\x01\x86" "b\x01\x91r") << "nothing of the list is lost";

    // The current family, with the formula and with its value alone.
    auto read = [this](const char* file) {
        std::map<std::string, std::string> cells;
        auto recs = Records(file);
        EXPECT_FALSE(recs.empty());
        if (recs.empty() || recs.front().type != 0) return cells;
        auto key = [](uint32_t a) {
            return std::string(1, static_cast<char>('A' + (a >> 24))) + std::to_string((a & 0x1FFF) + 1) + ":" +
                   std::to_string((a >> 16) & 0xFF);
        };
        for (const auto& r : recs) {
            if (r.type < 22 || r.type > 25 || r.data.size() < 4) continue;
            const uint32_t a = s12::U32At(r.data, 0);
            char text[64] = {};
            if (r.type == 22) cells[key(a)] = "L" + std::string(reinterpret_cast<const char*>(&r.data[4]));
            if (r.type == 23) std::snprintf(text, sizeof text, "N%.10Lg", s12::Real10At(r.data, 4));
            if (r.type == 24) std::snprintf(text, sizeof text, "N%.10Lg", s12::Unpacked(s12::U16At(r.data, 4)));
            if (r.type == 25) std::snprintf(text, sizeof text, "F%.10Lg", s12::Real10At(r.data, 4));
            if (text[0] != 0) cells[key(a)] = text;
        }
        return cells;
    };
    // Labels in the program's own set, which the first record names.
    std::map<std::string, std::string> want = {
        {"A1:0", "L'" + Internal(kItems[0].name)}, {"B1:0", "N12.5"},     {"C1:0", "N3"}, {"E1:0", "F37.5"},
        {"A2:0", "L'" + Internal(kItems[1].name)}, {"B2:0", "N1234.75"}, {"C2:0", "N-2"}};
    EXPECT_EQ(read("UTDRAG.CW3"), want);
    want["E1:0"] = "N37.5";
    EXPECT_EQ(read("VERDIER.CW3"), want) << "the values alone";

    // The older family.
    auto recs = Records("GAMMEL.CW1");
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().data, (std::vector<uint8_t>{0x06, 0x04}));
    std::map<std::string, std::string> cells;
    for (const auto& r : recs) {
        if (r.type < 13 || r.type > 16 || r.data.size() < 5) continue;
        const std::string at = std::string(1, static_cast<char>('A' + s12::U16At(r.data, 1))) +
                               std::to_string(s12::U16At(r.data, 3) + 1);
        char text[64] = {};
        double d = 0;
        if (r.type == 13) std::snprintf(text, sizeof text, "N%d", static_cast<int16_t>(s12::U16At(r.data, 5)));
        if (r.type == 14 || r.type == 16) {
            std::memcpy(&d, &r.data[5], 8);
            std::snprintf(text, sizeof text, "%c%.10g", r.type == 14 ? 'N' : 'F', d);
        }
        if (r.type == 15) cells[at] = "L" + std::string(reinterpret_cast<const char*>(&r.data[5]));
        if (text[0] != 0) cells[at] = text;
    }
    // Labels in the DOS set: ø 0x9B, æ 0x91 in the Norwegian page.
    EXPECT_EQ(cells, (std::map<std::string, std::string>{
                         {"A1", "L'Br\x9B" "d"}, {"B1", "N12.5"}, {"C1", "N3"}, {"E1", "F37.5"},
                         {"A2", "L'Sm\x9Br"}, {"B2", "N1234.75"}, {"C2", "N-2"}}));
}

// Fil > Lagre som with "Bare merket område" and a typed range writes the
// range alone, and the file in hand keeps its name.
TEST_F(NorwegianText, LagreSomWithOnlyTheMarkedRangeWritesTheRangeAlone) {
    std::string csv = "Vare,Pris,Antall\r\n";
    for (const Item& i : kItems) csv += "\"" + i.name + "\"," + i.price + "," + std::to_string(i.count) + "\r\n";
    WriteText("varer.csv", csv);
    OpenText("varer.csv", 1);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string before = FileGetPath(FileCurrent());
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Alt('T');
    Press(VK_DOWN, 1);   // the current family without a container
    Alt('N');
    Type("utdrag");
    Alt('O');
    ASSERT_EQ(IsDlgButtonChecked(dlg, 119), 1u);
    Type("A2..C3");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(std::string(FileGetPath(FileCurrent())), before) << "an extract leaves the file its name";
    int cells = 0;
    for (const auto& r : Records("UTDRAG.CW3")) cells += r.type >= 20 && r.type <= 25;
    EXPECT_EQ(cells, 6) << "A2..C3 alone";
}

}  // namespace
