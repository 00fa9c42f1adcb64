// Named styles made from a cell: the style takes the cell's look (a style
// the cell already uses resolved first), the cell then uses the new style,
// and one undo takes the cell and the style's name, description and word
// back. Refused arguments change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "dialogs/runtime/runtime.h"
#include "display/layer/fmtmodule.h"
#include "display/props/namedstyles.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Checks that a named style can be made from a cell, both by NamedStyleDefine and by the prompting
// NamedStyleDefineCommand. The fixture replaces two services of the formatting module with
// CopyUndo and StrCopy, which put the old bytes on g_journal before they overwrite a place. Undo
// replays that journal and then calls UndoCommand, so the test that undoes opens a command with
// UndoBeginCommand first. In the prompt test Answer plays the host and takes its replies from
// g_prompts.
struct Saved {
    uint8_t* at;
    std::vector<uint8_t> old;
};
std::vector<Saved> g_journal;
ErrCode CopyUndo(void* dest, const void* src, uint32_t n) {
    auto* p = static_cast<uint8_t*>(dest);
    g_journal.push_back({p, std::vector<uint8_t>(p, p + n)});
    std::memmove(dest, src, n);
    return kErrOk;
}
// An equal text returns before the journal is touched, so only real changes become undo entries.
// Otherwise the whole field is saved, not just the old text, because the memset clears all of it.
ErrCode StrCopy(char* field, size_t bytes, const char* text) {
    if (std::strcmp(field, text) == 0) return kErrOk;
    g_journal.push_back({reinterpret_cast<uint8_t*>(field), std::vector<uint8_t>(field, field + bytes)});
    std::memset(field, 0, bytes);
    std::strncpy(field, text, bytes - 1);
    return kErrOk;
}

class NamedStyles : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        saved_ = FmtModuleServicesGet();
        // Only two entries of the copy are replaced, so the other services work as before and
        // saved_ stays whole for TearDown.
        FmtModuleServices s = saved_;
        s.copyUndo = CopyUndo;
        s.strCopyIfDiffers = StrCopy;
        FmtModuleServicesSet(s);
        // The journal outlives a test and holds raw addresses, so entries of an earlier test must
        // not be replayed in this one.
        g_journal.clear();
    }
    void TearDown() override {
        FmtModuleServicesSet(saved_);
        SheetWindowTest::TearDown();
    }
    // Ctrl+Z as the formatting module and the model replay it.
    static void Undo() {
        // Newest first: where a place was written twice, its oldest bytes are copied last and
        // remain.
        for (auto it = g_journal.rbegin(); it != g_journal.rend(); ++it)
            std::memcpy(it->at, it->old.data(), it->old.size());
        g_journal.clear();
        // A failed ASSERT leaves only this helper; the calling test runs on to its own checks.
        ASSERT_EQ(UndoCommand(), kErrOk);
    }
    FmtModuleServices saved_;
};

CellAddr B2() { return AddrMake(1, 1, 0); }

TEST_F(NamedStyles, StyleThreeFromACellUsingStyleFive) {
    FmtSheetSelect(0);
    // Style numbers count from 1 and the layer's arrays from 0, so style 5 is entry 4 and style 3
    // is entry 2.
    FmtLayerRecord& layer = *FmtLayerCurrent();
    // Style 5 is currency with two decimals; the cell uses it.
    layer.styleWords[4] = 0x22 | kAttrProtected;
    ASSERT_EQ(FmtStyleNameCompose(5, "Valuta", layer.styleNames[4]), kErrOk);
    // 0x71 differs from the 0x22 of style 5, so the later comparison can tell which of the two
    // looks was taken.
    ASSERT_EQ(CellAttrSet(B2(), AttrWithStyle(0x71, 5)), kErrOk);
    const AttrWord cellBefore = CellAttrRawGet(B2());
    const std::string nameBefore = layer.styleNames[2];
    const AttrWord wordBefore = layer.styleWords[2];
    // Opened after the cell was prepared, so the undo takes back the define and not the
    // preparation.
    UndoBeginCommand();
    ASSERT_EQ(NamedStyleDefine("Penger", "Kroner og øre", 3, RangeMake(B2(), B2()), false), kErrOk);
    EXPECT_STREQ(layer.styleNames[2], "3:Penger");
    EXPECT_STREQ(layer.styleDescriptions[2], "Kroner og øre");
    EXPECT_EQ(layer.styleWords[2], layer.styleWords[4]) << "style 5's own look, not the cell's word";
    EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(B2())), 3);
    // The reference to style 5 was resolved, not copied: the new style's word carries no style
    // number.
    EXPECT_EQ(AttrStyleIndex(layer.styleWords[2]), 0);
    char name[16] = {};
    ASSERT_EQ(FmtPropertyAccess(FmtLayerRequest(82, 3), name, sizeof name, 0), kErrOk);
    EXPECT_STREQ(name, "3:Penger");
    // The names of the other styles stay as they were.
    EXPECT_STREQ(layer.styleNames[4], "5:Valuta");
    Undo();
    EXPECT_EQ(CellAttrRawGet(B2()), cellBefore);
    EXPECT_EQ(layer.styleNames[2], nameBefore);
    EXPECT_EQ(layer.styleWords[2], wordBefore);
}

TEST_F(NamedStyles, APlainStyleLeavesTheCellAlone) {
    FmtSheetSelect(0);
    ASSERT_EQ(CellAttrSet(B2(), 0x12), kErrOk);
    // With the last argument true the cell's 0x12 is not taken over: the style's word becomes 0xFF
    // and the cell is not pointed at the style.
    ASSERT_EQ(NamedStyleDefine("Enkel", "", 1, RangeMake(B2(), B2()), true), kErrOk);
    EXPECT_EQ(CellAttrRawGet(B2()), 0x12u);
    EXPECT_EQ(FmtLayerCurrent()->styleWords[0], 0xFFu);
}

TEST_F(NamedStyles, RefusedArgumentsChangeNothing) {
    FmtSheetSelect(0);
    FmtLayerRecord& layer = *FmtLayerCurrent();
    ASSERT_EQ(CellAttrSet(B2(), 0x12), kErrOk);
    const std::string nameBefore = layer.styleNames[1];
    const AttrWord wordBefore = layer.styleWords[1];
    const std::string longDescription(38, 'd');
    // Each case breaks one rule: 0 and 17 lie outside the styles 1 to 16, "Attetegn" has eight
    // characters where seven fit, and the description is one character too long.
    const struct {
        const char* name;
        const char* description;
        int n;
    } cases[] = {{"Navn", "", 0}, {"Navn", "", 17}, {"Attetegn", "", 2}, {"Navn", longDescription.c_str(), 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(NamedStyleDefine(c.name, c.description, c.n, RangeMake(B2(), B2()), false), kErrFontNotSet)
            << c.name << " " << c.n;
        EXPECT_EQ(CellAttrRawGet(B2()), 0x12u);
        EXPECT_EQ(layer.styleNames[1], nameBefore);
        EXPECT_EQ(layer.styleWords[1], wordBefore);
    }
    // No entry after four refusals means the arguments are checked before anything is written
    // through the undo services.
    EXPECT_TRUE(g_journal.empty());
    // 37 characters fit.
    EXPECT_EQ(NamedStyleDefine("Navn", std::string(37, 'd').c_str(), 2, RangeMake(B2(), B2()), false), kErrOk);
}

// The classic command's prompts, answered as the host answers them: the
// cell B2, then the name and the description a user types.
struct Prompts {
    std::vector<uint16_t> codes;
    std::vector<uint16_t> maxima;
    std::vector<const char*> replies;
    size_t next = 0;
    // Answer returns a pointer into this buffer, so a reply holds only until the next call.
    uint8_t answer[24] = {};
    char* text = nullptr;
};
Prompts g_prompts;

const uint8_t* Answer(const uint8_t* block) {
    Prompts& p = g_prompts;
    uint16_t code = static_cast<uint16_t>(block[0] | block[1] << 8);
    p.codes.push_back(code);
    std::memset(p.answer, 0, sizeof p.answer);
    if (code == 6) {
        const uint8_t corners[8] = {1, 0, 0, 1, 1, 0, 0, 1};   // row 1, sheet 0, column 1, twice
        std::memcpy(p.answer + 12, corners, 8);
        return p.answer;
    }
    p.maxima.push_back(static_cast<uint16_t>(block[18] | block[19] << 8));
    if (p.next >= p.replies.size() || p.replies[p.next] == nullptr) {
        // A cancel uses up its entry too, so the prompt after it gets the following reply.
        ++p.next;
        p.answer[0] = 0xFF;   // cancelled
        return p.answer;
    }
    const char* reply = p.replies[p.next++];
    if (p.text != nullptr) MemFreeBlock(p.text);
    // The answer has four bytes for the text's address, so the text goes into a pool block that
    // MemFarOf can express as a far address.
    p.text = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(reply) + 1)));
    std::strcpy(p.text, reply);
    uint32_t far = MemFarOf(p.text);
    std::memcpy(p.answer + 8, &far, 4);
    return p.answer;
}

TEST_F(NamedStyles, TheClassicCommandPromptsForCellNameAndDescription) {
    FmtModuleServices s = FmtModuleServicesGet();
    s.hostRequest = Answer;
    FmtModuleServicesSet(s);
    FmtSheetSelect(0);
    ASSERT_EQ(CellAttrSet(B2(), 0x12), kErrOk);
    const std::string typed(40, 'x');
    // Escape at the description goes back to the name.
    g_prompts = Prompts{};
    // Name "Forst", cancel at the description, name again "Tabell", then 40 characters: four text
    // prompts after the cell prompt, hence the codes 6, 5, 5, 5, 5.
    g_prompts.replies = {"Forst", nullptr, "Tabell", typed.c_str()};
    ASSERT_EQ(NamedStyleDefineCommand(4), 0);
    EXPECT_EQ(g_prompts.codes, (std::vector<uint16_t>{6, 5, 5, 5, 5}));
    EXPECT_EQ(g_prompts.maxima, (std::vector<uint16_t>{7, 37, 7, 37})) << "the description takes 37 characters";
    FmtLayerRecord& layer = *FmtLayerCurrent();
    EXPECT_STREQ(layer.styleNames[3], "4:Tabell");
    // The 40 typed characters are cut to 37 here, while NamedStyleDefine called directly refuses
    // 38.
    EXPECT_EQ(std::string(layer.styleDescriptions[3]), std::string(37, 'x'));
    EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(B2())), 4);
    // A command sequence answers the untypable pairs 27,1 and 27,2 for the
    // module's "unnamed" name and "no description".
    g_prompts = Prompts{};
    g_prompts.replies = {"\x1b\x01", "\x1b\x02"};
    ASSERT_EQ(NamedStyleDefineCommand(6), 0);
    EXPECT_STREQ(FmtStyleBareName(&layer, 6), FmtText(kFmtTextStyleUnnamedReply));
    EXPECT_STREQ(layer.styleDescriptions[5], FmtText(kFmtTextNoDescription));
    // Without this, an empty module text would match a description that was never stored.
    EXPECT_NE(std::string(FmtText(kFmtTextNoDescription)), "");
    // A cancelled cell prompt answers -2 and makes nothing.
    s.hostRequest = [](const uint8_t*) -> const uint8_t* { return nullptr; };
    FmtModuleServicesSet(s);
    const std::string fiveBefore = layer.styleNames[4];
    EXPECT_EQ(NamedStyleDefineCommand(5), -2);
    EXPECT_EQ(layer.styleNames[4], fiveBefore);
    if (g_prompts.text != nullptr) MemFreeBlock(g_prompts.text);
}

}  // namespace
