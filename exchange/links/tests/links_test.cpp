// Links of a user's file to items of other programs: the checks a new link
// passes, the ids and names it gets, the link formula its target shows, the
// records a save writes and an open reads back, and Ctrl+Z after each
// change of a link.
#include <string>

#include "app/tests/session12_steps.h"
#include "commands/macrocmds/macrocmds.h"
#include "core/undo/undo.h"
#include "exchange/links/links.h"
#include "model/formula/decompile.h"

namespace {

// The tests change links mostly through Command, so that one Ctrl('Z') takes back exactly one
// change. Calls made outside it are the ones expected to be refused, or whose undo a test does not
// look at.
struct LinkSession : BroughtFileSteps {
    static FileId File() { return FileCurrent(); }
    static RangeRecord Range(const char* from, const char* to) {
        return RangeMake(testsupport::CellAt(from), testsupport::CellAt(to));
    }
    // A change of links made as one command, which Ctrl+Z takes back.
    template <typename F>
    static ErrCode Command(F change) {
        // The flush runs whatever change returns, so a refused change closes its command too and
        // the next one starts with its own undo step.
        UndoBeginCommand();
        ErrCode e = change();
        UndoFlushPending();
        return e;
    }
    // Links made here name the same application and topic and differ in name and item. An empty
    // name asks for a generated one, such as Kopling1.
    static ErrCode Create(const std::string& name, const std::string& item = "R1C1") {
        return Command([&] { return LinkCreate(name, "Tabell", "Budsjett", item, "", File(), nullptr, nullptr); });
    }
    // The formula as the sheet shows it (its own argument separator).
    static std::string Formula(const char* cell) {
        // The buffer starts as zeros, so the result is an empty string if nothing is written for a
        // cell without a formula.
        char text[600] = {};
        CellFormulaDecompile(testsupport::CellAt(cell), text, sizeof text, 0);
        return text;
    }
    // Gives "id:name" in the order LinksOfFile lists the links. The tests compare whole vectors,
    // so a changed order fails them just as a wrong id does.
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (LinkItem* i : LinksOfFile(File())) out.push_back(std::to_string(i->id) + ":" + i->name);
        return out;
    }
};

// LinkFormulaText is called directly here and separates arguments with semicolons; the tests that
// read a formula back from a cell expect commas.
TEST_F(LinkSession, TheLinkFormulaNamesTheItemAndRefusesWhatItCannotHold) {
    // With A and B as partners the formula has 21 bytes around the item: 10 for @LINKDATA(, 3 for
    // each quoted letter, 2 separators, 2 quotes and the closing bracket. An item of 489 bytes
    // thus gives exactly 510 and passes, while 490 gives 511 and is refused. The block case gets
    // "Tekst" written out although its format is empty, because the dimensions come after the
    // format; a single cell of text drops both.
    struct Case {
        const char* what;
        std::string application, topic, item, format;
        int rows, columns;
        ErrCode status;
        std::string formula;
    } cases[] = {
        {"one cell of text", "Tabell", "Budsjett", "R1C1", "", 1, 1, kErrOk,
         "@LINKDATA(\"Tabell\";\"Budsjett\";\"R1C1\")"},
        {"one cell named as text", "Tabell", "Budsjett", "R1C1", "Tekst", 1, 1, kErrOk,
         "@LINKDATA(\"Tabell\";\"Budsjett\";\"R1C1\")"},
        {"a block", "Tabell", "Budsjett", "R1C1:R2C3", "", 2, 3, kErrOk,
         "@LINKDATA(\"Tabell\";\"Budsjett\";\"R1C1:R2C3\";\"Tekst\";2;3;1)"},
        {"one cell of another format", "Tabell", "Budsjett", "R1C1", "Cw1", 1, 1, kErrOk,
         "@LINKDATA(\"Tabell\";\"Budsjett\";\"R1C1\";\"Cw1\")"},
        {"a quote in the item", "Tabell", "Budsjett", "R1\"C1", "", 1, 1, kErrLinkPartnerBad, ""},
        {"a quote in the topic", "Tabell", "Bud\"sjett", "R1C1", "", 1, 1, kErrLinkPartnerBad, ""},
        {"a quote in the application", "Tab\"ell", "Budsjett", "R1C1", "", 1, 1, kErrLinkPartnerBad, ""},
        {"an item that fills 510 bytes", "A", "B", std::string(510 - 21, 'x'), "", 1, 1, kErrOk,
         "@LINKDATA(\"A\";\"B\";\"" + std::string(510 - 21, 'x') + "\")"},
        {"an item one byte longer", "A", "B", std::string(510 - 20, 'x'), "", 1, 1, kErrLinkPartnerBad, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker text shows that a refused call leaves the caller's string as it was.
        std::string f = "unchanged";
        EXPECT_EQ(LinkFormulaText(c.application, c.topic, c.item, c.format, c.rows, c.columns, 1, &f), c.status);
        EXPECT_EQ(f, c.status == kErrOk ? c.formula : "unchanged");
    }
}

// Kurs is made first so that KURS has a name to collide with. The other cases use names of their
// own, so a refusal there comes from the partner, the item or the name's length and not from a
// clash.
TEST_F(LinkSession, ANewLinkIsCheckedAndNamedAsTheFileAllows) {
    ASSERT_EQ(Create("Kurs"), kErrOk);
    struct Case {
        const char* what;
        std::string name, application, topic, item;
        ErrCode status;
    } cases[] = {
        {"fifteen characters", std::string(15, 'n'), "Tabell", "Budsjett", "R1C1", kErrOk},
        {"sixteen characters", std::string(16, 'm'), "Tabell", "Budsjett", "R1C1", kErrLinkNameBad},
        {"a name taken, in other letters", "KURS", "Tabell", "Budsjett", "R1C1", kErrLinkNameBad},
        {"no application", "a", "", "Budsjett", "R1C1", kErrLinkPartnerBad},
        {"no topic", "b", "Tabell", "", "R1C1", kErrLinkPartnerBad},
        {"no item", "c", "Tabell", "Budsjett", "", kErrLinkPartnerBad},
        {"this program itself", "d", "calcora", "Budsjett", "R1C1", kErrLinkPartnerBad},
        {"a quote the formula cannot hold", "e", "Tabell", "Budsjett", "R1\"C1", kErrLinkPartnerBad},
        {"topic and item too long for their formula", "f", "Tabell", std::string(256, 't'), std::string(256, 'x'),
         kErrLinkPartnerBad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkCreate(c.name, c.application, c.topic, c.item, "", File(), nullptr, nullptr), c.status);
    }
    // Refused links leave nothing behind and use up no id: the one accepted case gets 2, directly
    // after Kurs.
    EXPECT_EQ(Names(), (std::vector<std::string>{"1:Kurs", "2:" + std::string(15, 'n')}));
    // No partner answers yet: the link stays, unconnected.
    LinkConv* conv = nullptr;
    // The lookup ignores letter case, and the third argument hands back the partner record that
    // holds the link.
    LinkItem* item = LinkFindItem("kurs", File(), &conv);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(LinkItemUpdate(item), kErrDdeNoServer);
    EXPECT_TRUE(conv->connectFailed);
    // Application and topic are matched without regard to case as well, and both links named the
    // same pair.
    EXPECT_EQ(LinkConvFind("TABELL", "budsjett", false), conv) << "one partner record for both links";
}

// Deleting Kopling1 leaves a gap below Kopling2. The next unnamed link fills it with id 1 and
// Kopling1, where simple counting on would give 3 and Kopling3, and it is listed before link 2.
TEST_F(LinkSession, AFreedIdAndNameAreTakenAgain) {
    ASSERT_EQ(Create(""), kErrOk);
    ASSERT_EQ(Create(""), kErrOk);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1:Kopling1", "2:Kopling2"}));
    ASSERT_EQ(Command([] { return LinkDeleteByName("Kopling1", File()); }), kErrOk);
    ASSERT_EQ(Create(""), kErrOk);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1:Kopling1", "2:Kopling2"}));
    EXPECT_EQ(LinkDeleteByName("Kopling9", File()), kErrLinkNameBad);
}

// The steps build on each other, so their order matters. The item is looked up again after every
// Ctrl+Z instead of reusing a pointer from before the undo.
TEST_F(LinkSession, EachChangeOfALinkIsTakenBackWithCtrlZ) {
    ASSERT_EQ(Create("Kurs"), kErrOk);
    Ctrl('Z');
    EXPECT_TRUE(Names().empty()) << "undo of the creation";

    ASSERT_EQ(Create("Kurs", "R2C2"), kErrOk);
    ASSERT_EQ(Command([] { return LinkTargetAssign("Kurs", File(), Range("B2", "C3"), true); }), kErrOk);
    RangeRecord target;
    LinkItem* item = LinkFindItem("Kurs", File());
    ASSERT_TRUE(item != nullptr && LinkTargetRange(*item, &target));
    EXPECT_EQ(target.start, testsupport::CellAt("B2"));
    // The dimensions come from the target and not from the item: R2C2 is one cell, but B2..C3
    // gives 2 rows and 2 columns.
    EXPECT_EQ(Formula("B2"), "@LINKDATA(\"Tabell\",\"Budsjett\",\"R2C2\",\"Tekst\",2,2,1)");
    // Only the top left cell of the target counts as the link formula; B3 lies inside the target
    // and does not.
    EXPECT_TRUE(LinkFormulaIs(testsupport::CellAt("B2")));
    EXPECT_FALSE(LinkFormulaIs(testsupport::CellAt("B3")));
    // A link that has a target takes no second one before the first is removed. The refused call
    // adds no undo step, so the Ctrl+Z below takes back the assignment to B2..C3.
    EXPECT_EQ(LinkTargetAssign("Kurs", File(), Range("E5", "E5"), false), kErrLinkTargetTaken);
    Ctrl('Z');
    item = LinkFindItem("Kurs", File());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->flags & kLinkTargetSet) << "undo of the target";
    EXPECT_EQ(Formula("B2"), "") << "the formula the target got goes with it";

    ASSERT_EQ(Command([] { return LinkTargetAssign("Kurs", File(), Range("B2", "C3"), false); }), kErrOk);
    ASSERT_EQ(Command([] { return LinkTargetRemoveByName("Kurs", File()); }), kErrOk);
    // A second removal has nothing to remove and is refused, which again leaves the real removal
    // as the step that Ctrl+Z takes back.
    EXPECT_EQ(LinkTargetRemoveByName("Kurs", File()), kErrLinkNoTarget);
    Ctrl('Z');
    item = LinkFindItem("Kurs", File());
    ASSERT_TRUE(item != nullptr && (item->flags & kLinkTargetSet)) << "undo of the target's removal";
    ASSERT_TRUE(LinkTargetRange(*item, &target));
    EXPECT_EQ(target.end, testsupport::CellAt("C3"));

    // Rente holds id 2 while Kurs is deleted, so the undo has to put Kurs back under its old id 1
    // and ahead of Rente.
    ASSERT_EQ(Create("Rente", "R9C9"), kErrOk);
    ASSERT_EQ(Command([] { return LinkDeleteByName("Kurs", File()); }), kErrOk);
    EXPECT_EQ(Names(), std::vector<std::string>{"2:Rente"});
    Ctrl('Z');
    EXPECT_EQ(Names(), (std::vector<std::string>{"1:Kurs", "2:Rente"})) << "undo of the deletion";
    LinkConv* conv = nullptr;
    item = LinkFindItem("Kurs", File(), &conv);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item, "R2C2");
    EXPECT_EQ(conv->application, "Tabell");
    EXPECT_EQ(conv->topic, "Budsjett");
    ASSERT_TRUE(item->flags & kLinkTargetSet) << "the deleted link's target comes back too";
    ASSERT_TRUE(LinkTargetRange(*item, &target));
    EXPECT_EQ(target.start, testsupport::CellAt("B2"));
}

// Kurs has no target and Rente has one, so the file must hold two item records but a single target
// record.
TEST_F(LinkSession, LinksAreSavedWithTheFileAndComeBackUnconnected) {
    ASSERT_EQ(Create("Kurs", "R1C1"), kErrOk);
    ASSERT_EQ(Create("Rente", "R2C2"), kErrOk);
    ASSERT_EQ(Command([] { return LinkTargetAssign("Rente", File(), Range("C4", "D6"), true); }), kErrOk);
    // A failed ASSERT inside the helper returns from the helper alone; this wrapper ends the test
    // as well, before it reads a file that was not written.
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndOpen("lenker"));
    int items = 0, targets = 0;
    for (const fileqa::Record& r : Records("lenker.cw4")) {
        if (r.type != 27 || r.data.size() < 2) continue;
        // The first two bytes of the data are the tag, low byte first: 0x38 0x4A is 0x4A38, or
        // 19000, for an item, and 0x39 0x4A is 19001 for a target. The size check above keeps this
        // read inside the record.
        uint16_t tag = static_cast<uint16_t>(r.data[0] | r.data[1] << 8);
        items += tag == 19000;
        targets += tag == 19001;
    }
    EXPECT_EQ(items, 2);
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1:Kurs", "2:Rente"}));
    LinkConv* conv = nullptr;
    LinkItem* rente = LinkFindItem("Rente", File(), &conv);
    ASSERT_NE(rente, nullptr);
    EXPECT_EQ(rente->item, "R2C2");
    // The link was created with an empty format and comes back with the format named.
    EXPECT_EQ(rente->format, "Tekst");
    EXPECT_EQ(conv->application, "Tabell");
    RangeRecord target;
    ASSERT_TRUE((rente->flags & kLinkTargetSet) && LinkTargetRange(*rente, &target));
    EXPECT_EQ(target.start, testsupport::CellAt("C4"));
    EXPECT_EQ(target.end, testsupport::CellAt("D6"));
    EXPECT_FALSE(LinkFindItem("Kurs", File())->flags & kLinkTargetSet);
    // The target cell's formula survives the file too, with 3 rows and 2 columns for C4..D6.
    EXPECT_EQ(Formula("C4"), "@LINKDATA(\"Tabell\",\"Budsjett\",\"R2C2\",\"Tekst\",3,2,1)");
}

TEST_F(LinkSession, BrokenLinkRecordsAreRefused) {
    auto rec = [](std::vector<uint8_t> body) { return body; };
    // Writes a size, low byte first, then the text and its closing zero. The size is passed apart
    // from the text so that a case can state a wrong one; a sound size counts the zero, so "navn"
    // has 5.
    auto counted = [](std::vector<uint8_t>* r, const std::string& s, int size) {
        r->push_back(static_cast<uint8_t>(size));
        r->push_back(static_cast<uint8_t>(size >> 8));
        r->insert(r->end(), s.begin(), s.end());
        r->push_back(0);
    };
    // Builds an item record in which only the size of the name can be wrong. Just the low byte of
    // the id is written, so ids must stay below 256.
    auto item = [&](uint16_t id, int nameSize) {
        std::vector<uint8_t> r = {0x38, 0x4A, static_cast<uint8_t>(id), 0, 0, 0};
        counted(&r, "navn", nameSize);
        for (const char* t : {"App", "Emne", "R1C1", "Tekst"}) counted(&r, t, static_cast<int>(std::strlen(t)) + 1);
        return r;
    };
    // The order matters: the first case makes item 1, which the second then repeats and the last
    // refers to. That last record names a known item, so its length is all that is wrong with it,
    // whereas item 77 does not exist. A size of 4 for "navn" leaves no room for the closing zero.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        ErrCode status;
    } cases[] = {
        {"a sound item", item(1, 5), kErrOk},
        {"the same id again", item(1, 5), kErrContainerRead},
        {"a text past the record", item(2, 0xFFFF), kErrContainerRead},
        {"a text size of 0", item(3, 0), kErrContainerRead},
        {"a text size one short", item(4, 4), kErrContainerRead},
        {"cut in its head", rec({0x38, 0x4A, 5}), kErrContainerRead},
        {"a target of an unknown item", rec({0x39, 0x4A, 77, 0, 1, 0}), kErrContainerRead},
        {"a target cut short", rec({0x39, 0x4A, 1, 0}), kErrContainerRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkRecordRead(File(), c.record.data(), static_cast<uint16_t>(c.record.size())), c.status);
    }
    // A refused record leaves no partly read link: items 2, 3 and 4 are absent.
    EXPECT_EQ(Names(), std::vector<std::string>{"1:navn"});
}

TEST_F(LinkSession, TheLinkCommandMakesALinkOverItsTarget) {
    // Another command number is refused before anything is made, since the next link still gets id
    // 1.
    EXPECT_EQ(LinkCommandRun(527, Range("A1", "A1"), "Tabell", "Budsjett", "R1C1", "", false), kErrMacroUnknownCommand);
    ASSERT_EQ(LinkCommandRun(kLinkCommandFlags, Range("A1", "A1"), "Tabell", "Budsjett", "R1C1", "", false), kErrOk);
    EXPECT_EQ(Names(), std::vector<std::string>{"1:Kopling1"});
    EXPECT_EQ(Formula("A1"), "@LINKDATA(\"Tabell\",\"Budsjett\",\"R1C1\")");
    // A1 belongs to the first link's target, so a block that merely overlaps it is refused for a
    // link to another item.
    EXPECT_EQ(LinkCommandRun(kLinkCommandFlags, Range("A1", "B2"), "Tabell", "Budsjett", "R5C5", "", false),
              kErrLinkTargetTaken);
}

// A cut may take a link's target whole, or none of it, but not a part.
TEST_F(LinkSession, ACutOverPartOfALinksTargetIsRefused) {
    // The target is B2..C3. A1..B9 takes its column B but not C, and C3..D4 takes one corner, so
    // both are refused. A1..D4 holds all of it, while D1..D9 and A4..C4 lie beside and below it.
    ASSERT_EQ(LinkCommandRun(kLinkCommandFlags, Range("B2", "C3"), "Tabell", "Budsjett", "R1C1", "", false), kErrOk);
    struct Case {
        const char* from;
        const char* to;
        ErrCode answer;
    } cases[] = {
        {"B2", "B2", kErrLinkRangeCut}, {"A1", "B9", kErrLinkRangeCut}, {"C3", "D4", kErrLinkRangeCut},
        {"B2", "C3", kErrOk},           {"A1", "D4", kErrOk},           {"D1", "D9", kErrOk},
        {"A4", "C4", kErrOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinksCutOverlap(Range(c.from, c.to)), c.answer) << c.from << ".." << c.to;
    }
}

// A formula without dimensions gives its link a target of one cell, the cell it was typed into.
TEST_F(LinkSession, ALinkFormulaTypedIntoACellMakesItsLink) {
    GoTo("B2");
    Entry("@LINKDATA(\"Tabell\",\"Budsjett\",\"R1C1\")");
    // No partner answers yet: the cell shows NA, and the link is there.
    EXPECT_EQ(At("B2"), "F@LINKDATA(\"Tabell\",\"Budsjett\",\"R1C1\")=NA");
    EXPECT_EQ(Names(), std::vector<std::string>{"1:Kopling1"});
    RangeRecord target;
    LinkItem* item = LinkFindItem("Kopling1", File());
    ASSERT_TRUE(item != nullptr && LinkTargetRange(*item, &target));
    EXPECT_EQ(target.start, testsupport::CellAt("B2"));
    EXPECT_EQ(target.end, testsupport::CellAt("B2"));
    // Recalculation keeps the link; a formula for another item replaces it
    // under the same name, over the block its dimensions give.
    Press(VK_F9);
    // A second link made by the recalculation would show up here as Kopling2.
    EXPECT_EQ(Names(), std::vector<std::string>{"1:Kopling1"});
    GoTo("B2");
    Entry("@LINKDATA(\"Tabell\",\"Budsjett\",\"R1C1:R2C3\",\"Tekst\",2,3,1)");
    EXPECT_EQ(Names(), std::vector<std::string>{"1:Kopling1"});
    item = LinkFindItem("Kopling1", File());
    ASSERT_TRUE(item != nullptr && LinkTargetRange(*item, &target));
    EXPECT_EQ(item->item, "R1C1:R2C3");
    // Two rows and three columns counted from B2 end at row 3 and column D.
    EXPECT_EQ(target.end, testsupport::CellAt("D3"));
    Ctrl('Z');
    item = LinkFindItem("Kopling1", File());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item, "R1C1") << "undo of the entry brings the first link back";
    // A formula that cannot name a link shows ERR.
    GoTo("F1");
    // A link to this program itself is refused, as in LinkCreate, and gives ERR; NA above stands
    // for a valid link whose partner has not answered.
    Entry("@LINKDATA(\"calcora\",\"Budsjett\",\"R1C1\")");
    EXPECT_EQ(At("F1"), "F@LINKDATA(\"calcora\",\"Budsjett\",\"R1C1\")=ERR");
}

}  // namespace
