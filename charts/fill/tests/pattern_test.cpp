// What a start text is read as, and the items that follow it: the name
// lists, quarters, letters, texts with a number and what is none of them.
#include "charts/fill/tests/fill_fixture.h"

namespace fill_test {
namespace {

// The next three items after a text, joined with "|", or "-" when the
// text begins no sequence.
std::string Following(const char* text, uint16_t* kind) {
    FillPattern p;
    EXPECT_EQ(FillClassifyText(&p, T(text).c_str()), kErrOk);
    *kind = p.kind;
    if (!FillKindFillable(p.kind)) return "-";
    std::string s;
    for (int k = 1; k <= 3; ++k) {
        long double v = 0;
        std::string t;
        bool isText = false;
        if (!FillItemAt(p, k, &v, &t, &isText)) break;
        s += (k > 1 ? "|" : "") + U(t);
    }
    return s;
}

TEST_F(FillTest, EveryKindOfStartTextContinuesAsItsSequenceDoes) {
    const struct {
        const char* text;
        uint16_t kind;
        const char* following;
    } cases[] = {
        {"Jan", kFillKindName, "Feb|Mar|Apr"},
        {"Nov", kFillKindName, "Des|Jan|Feb"},
        {"des", kFillKindName, "jan|feb|mar"},
        {"JAN", kFillKindName, "FEB|MAR|APR"},
        {"fredag", kFillKindName, "lørdag|søndag|mandag"},
        {"lør", kFillKindName, "søn|man|tir"},
        {"høst", kFillKindName, "vinter|vår|sommer"},
        {"  Jan  ", kFillKindName, "  Feb  |  Mar  |  Apr  "},
        {"Q3", kFillKindQuarter, "Q4|Q1|Q2"},
        {"Kv 4", kFillKindQuarter, "Kv 1|Kv 2|Kv 3"},
        {"3 K", kFillKindQuarter, "4 K|1 K|2 K"},
        {"Q5", kFillKindTextNumber, "Q6|Q7|Q8"},
        {"Item 1", kFillKindTextNumber, "Item 2|Item 3|Item 4"},
        {"Rom 99", kFillKindTextNumber, "Rom 100|Rom 101|Rom 102"},
        {"7 dager", kFillKindTextNumber, "8 dager|9 dager|10 dager"},
        {"Item 65535", kFillKindTextNumber, "Item 65536|Item 65537|Item 65538"},
        {"b", kFillKindLetter, "c|d|e"},
        {"Group A", kFillKindLetter, "Group B|Group C|Group D"},
        {"A lag", kFillKindLetter, "B lag|C lag|D lag"},
        {"Rad Y", kFillKindLetter, "Rad Z|Rad Æ|Rad Ø"},
        {"Rad Å", kFillKindLetter, "Rad A|Rad B|Rad C"},
        // Six digits, or five at 65536 and above, are no number of a text.
        {"Item 123456", kFillKindPlain, "-"},
        {"123456 stk", kFillKindPlain, "-"},
        {"Item 65536", kFillKindPlain, "-"},
        {"Hallo", kFillKindPlain, "-"},
        {"Januar", kFillKindPlain, "-"},
        {"", kFillKindPlain, "-"},
    };
    for (const auto& c : cases) {
        uint16_t kind = 0;
        EXPECT_EQ(Following(c.text, &kind), c.following) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
}

TEST_F(FillTest, ACustomListIsFoundByAnItemAndKeepsItsItemsCaseWhenToldTo) {
    uint16_t kind = 0;
    EXPECT_EQ(Following("Oslo", &kind), "-") << "without the file there are no custom lists";
    List(1, {"Nord", "Sør"});
    List(7, {"Oslo", "Bergen", "'Trondheim"});
    // An item may bring its own label prefix; it is no part of the item.
    EXPECT_EQ(Following("Bergen", &kind), "'Trondheim|Oslo|Bergen");
    EXPECT_EQ(kind, kFillKindCustom);
    EXPECT_EQ(Following("Trondheim", &kind), "Oslo|Bergen|'Trondheim");
    EXPECT_EQ(Following("oslo", &kind), "-") << "custom items are compared exactly";
    // An item in capitals writes the list in capitals unless the list says
    // its items keep their case.
    List(2, {"ALFA", "Beta", "gamma"});
    EXPECT_EQ(Following("ALFA", &kind), "BETA|GAMMA|ALFA");
    List(3, {"ØST", "Vest"}, "Behold");
    EXPECT_EQ(Following("ØST", &kind), "Vest|ØST|Vest");
}

TEST_F(FillTest, ACustomListComesBeforeTheBuiltInWords) {
    List(1, {"Jan", "Per", "Kari"});
    uint16_t kind = 0;
    EXPECT_EQ(Following("Jan", &kind), "Per|Kari|Jan");
    EXPECT_EQ(kind, kFillKindCustom);
}

}  // namespace
}  // namespace fill_test
