// Macro-text templates expanded over controls that answer from a table, and
// the action classes run with a fake command glue and recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "dialogs/commands/commands.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/windows/windows.h"
#include "platform/kernel/memory.h"
#include "tools/ritc/riwrite.h"

namespace {

// The class slot SetUp gives to FakeProc; Control writes it into each object so that messages sent
// there reach the fake.
constexpr uint8_t kFakeSlot = 20;

// What a fake control answers.
struct Fake {
    int16_t value = 0;
    // Stands for no choice until a test sets it.
    int16_t index = -1;
    // When false the text message answers -1, as opposed to an empty text, which answers 0.
    bool hasText = true;
    std::string text;
    std::vector<std::string> items;
    int16_t word = 0;
};
// Keyed by the control's offset in the test block, so the same offset always reaches the same
// answers. SetUp empties it between tests.
std::map<uint16_t, Fake> g_fakes;

// Copies the terminating zero too and answers the length without it. With a null target it only
// answers the length.
int16_t Copy(const std::string& s, uint32_t l) {
    if (char* out = static_cast<char*>(FarPtr(l))) {
        std::memcpy(out, s.c_str(), s.size() + 1);
    }
    return static_cast<int16_t>(s.size());
}

int16_t FakeProc(DlgFar o, HWND, uint16_t message, uint16_t, uint16_t w2, uint32_t l) {
    // An offset no test has set up gets a default entry instead of failing.
    Fake& f = g_fakes[FarOffset(o)];
    switch (message) {
        case 1024: return f.value;
        // One field serves three index messages, so a test need not know which of them a code
        // sends.
        case 1031: case 1033: case 2068: return f.index;
        case 1036: return static_cast<int16_t>(f.items.size());
        // The true length is reported, which is what lets the expander size its buffer for a
        // 1500-byte text.
        case 2170: return static_cast<int16_t>(f.text.size());
        case 2041: return f.hasText ? Copy(f.text, l) : -1;
        // An index past the last item answers -1, so a wrong index shows up as a missing item.
        case 1034: case 2095: return w2 < f.items.size() ? Copy(f.items[w2], l) : -1;
        case 2149: return f.word;
        default: return 0;
    }
}

// A resource-text file with the keyword and argument texts the tests name.
void LoadTexts(const std::map<uint16_t, std::string>& texts) {
    std::vector<RiText> list;
    for (const auto& [id, text] : texts) list.push_back(RiText{id, text});
    std::vector<uint8_t> out;
    std::string error;
    // A failed ASSERT leaves only this helper; the caller goes on with the failure recorded.
    ASSERT_TRUE(RiBuild(list, false, out, error)) << error;
    // Read whole on loading, so the file goes again at once.
    // Tests run side by side in the one program directory: each process
    // writes a file of its own.
    char name[16];
    // T, seven digits and .RI make 11 characters, so the name keeps to eight plus three and fits
    // the buffer with its zero.
    std::snprintf(name, sizeof name, "T%07d.RI", static_cast<int>(getpid() % 10000000));
    std::string path = std::string(CfgProgramDir()) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    ErrCode e = ResTextLoadMain(name);
    // The file goes before the result is checked, so a failed load leaves nothing behind in the
    // program directory.
    std::remove(path.c_str());
    ASSERT_EQ(e, kErrOk);
}

// Keyword ids and texts of the tests.
constexpr uint16_t kKwRangeName = 141;
// Both bytes of these ids are nonzero (7265 is 28 and 97), so they can stand inside a template for
// %Z without ending it.
constexpr uint16_t kTextOn = 7265, kTextOff = 7266;

// Each test works in one block laid out by fixed offsets: controls from 100, the control list at
// 1900, the template at 2000. List words are offsets into the same block.
struct Templates : ::testing::Test {
    HGLOBAL block = 0;
    DlgFar base = 0;

    void SetUp() override {
        ASSERT_EQ(MemInit(), kErrOk);
        // The table is emptied first, so only the fake class and the installed action classes are
        // filled in for a test.
        DlgClassTableReset();
        DlgClassProcSet(kFakeSlot, FakeProc);
        DlgCommandActionsInstall();
        g_fakes.clear();
        // Zeroed, so object fields that a test does not write read as 0.
        block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 8192);
        base = GlobalLockFar(block);
        ASSERT_NE(base, 0u);
        // The second text holds quotes on purpose, to show that stored texts are doubled like
        // typed ones.
        LoadTexts({{kMacroKeywordBase + kKwRangeName, "RANGE-NAME"},
                   {kTextOn, "Yes"},
                   {kTextOff, "No \"really\""}});
    }
    void TearDown() override {
        ResTextFreeMain();
        GlobalUnlock(block);
        GlobalFree(block);
        // Default hooks go back in so that one test's fakes cannot be called from the next.
        DlgHooksSet(DlgHooks{});
    }
    DlgFar At(uint16_t offset) const { return MakeFar(FarSelector(base), offset); }
    // A fake control at `offset` (offsets 100, 160, 220 ...).
    Fake& Control(uint16_t offset, bool changed = true) {
        // Only the object's class and state are written again. The answers set earlier for this
        // offset stay, so a second call just renews the changed mark.
        DlgWr8(At(offset), kObjClass, kFakeSlot);
        DlgWr16(At(offset), kObjState, changed ? kStateBit1 : 0);
        return g_fakes[offset];
    }
    void Bytes(uint16_t at, const std::string& bytes) {
        // The terminating zero is copied too, and it ends the template even when a longer one was
        // there before.
        std::memcpy(DlgBytes(At(at)), bytes.c_str(), bytes.size() + 1);
    }
    void Words(uint16_t at, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) DlgWr16(At(at), static_cast<uint16_t>(2 * i), words[i]);
    }
    // Expands `tmpl` (at 2000) over `list` (at 1900); the answer and the text.
    std::pair<int16_t, std::string> Expand(const std::string& tmpl, int16_t mode, std::vector<uint16_t> list = {},
                                           DlgMacroText* into = nullptr) {
        Bytes(2000, tmpl);
        Words(1900, list);
        DlgMacroText local;
        DlgMacroText* text = into != nullptr ? into : &local;
        // An empty list is passed as a null pointer, which is how the tests reach the case without
        // controls.
        int16_t r = MacroTemplateExpand(At(2000), mode, list.empty() ? 0 : At(1900),
                                        static_cast<uint8_t>(list.size()), text);
        // Built from the used length, not up to the first zero, so zero bytes inside the text can
        // be compared.
        std::string s = text->data != nullptr ? std::string(text->data, text->used) : std::string();
        // A block handed in by the test stays alive, to be looked at and freed there.
        if (into == nullptr) {
            MacroTextFree(&local);
        }
        return {r, s};
    }
};

std::string Token(uint16_t id) {
    // Bit 0x80 keeps the high byte from being zero, which would cut the template: id 141 becomes
    // 27, 0x80, 0x8D. The low byte of the id must not be zero either.
    return std::string{char(27), char(0x80 | (id >> 8)), char(id & 0xFF)};
}

}  // namespace

TEST_F(Templates, EveryControlCodeWritesWhatItsControlAnswers) {
    // One control answers every code. Value 1, index 2 and word 5 differ, so a code that asks the
    // wrong question gives a visibly wrong number.
    Fake& c = Control(100);
    c.value = 1;
    c.index = 2;
    c.text = "Budget";
    c.items = {"North", "South", "East"};
    c.word = 5;
    struct Case {
        const char* tmpl;
        int16_t answer;
        const char* text;
    } cases[] = {
        {"{X %A}", 1, "{X 2}"},         {"{X %a}", 1, "{X 3}"},       {"{X %C}", 1, "{X 2}"},
        {"{X %c(1)}", 1, "{X South}"},  {"{X %E}", 1, "{X \"Budget\"}"}, {"{X %e}", 1, "{X Budget}"},
        {"{X %j}", 1, "{X Budget}"},    {"{X %I(0)}", 1, "{X 4}"},    {"{X %I(1)}", 1, "{X 5}"},
        {"{X %i(2)}", 1, "{X }"},       {"{X %i(1)}", 0, ""},         {"{X %l(abc)}", 1, "{X c}"},
        {"{X %x(yn)}", 1, "{X y}"},     {"{X %f}", 0, ""},            {"{X %3}", 0, ""},
        {"{X %n}", 1, "{X }"},          {"{X %b}", 0, ""},            {"{X %o}", 0, ""},
        {"{X %t}", 1, "{X }"},          {"{X %K}", 1, "{X K}"},
    };
    // The case for %o fails because it is never counted, and %K shows an unknown letter standing
    // for itself.
    for (const Case& k : cases) {
        auto [r, text] = Expand(k.tmpl, kTemplateRun, {100});
        EXPECT_EQ(r, k.answer) << k.tmpl;
        EXPECT_EQ(text, k.text) << k.tmpl;
    }
    // With the value at 0 the conditions turn round: %f now holds and %t stops the template.
    c.value = 0;
    EXPECT_EQ(Expand("{X %t}", kTemplateRun, {100}).first, 0) << "an unchecked box ends the template";
    EXPECT_EQ(Expand("{X %f}", kTemplateRun, {100}).second, "{X }");
    EXPECT_EQ(Expand("{X %x(yn)}", kTemplateRun, {100}).second, "{X n}");
}

TEST_F(Templates, ChoicesOutsideBracesAreKeystrokeCodes) {
    // Index 1 means the second letter. Were the markers in the next line counted as letters, 'a'
    // would come out instead of 'b'.
    Control(100).index = 1;
    const std::string marked = std::string("%l(") + char(0xFF) + "ab" + char(0xFF) + ")";
    const std::string keyB{char(27), 'b'};
    EXPECT_EQ(Expand(marked, kTemplateRun, {100}).second, keyB);
    EXPECT_EQ(Expand("/%l(ab)", kTemplateRun, {100}).second, "/b") << "after / the choices are plain";
    // There is no % code here, so both counts are 0 and the template is produced although the list
    // has a control.
    EXPECT_EQ(Expand(std::string{char(0xFF), 1, 6, char(0xFF)}, kTemplateRun, {100}).second,
              (std::string{char(27), 1, char(27), 6}));
}

TEST_F(Templates, TextIdsAndKeywordsComeFromTheResourceTexts) {
    Fake& box = Control(100);
    box.value = 1;
    // The letters ab are only skipped; %X takes its two texts from the list words behind the
    // control.
    std::string t = "{" + Token(kKwRangeName) + " %X(ab)}";
    std::vector<uint16_t> list = {100, kTextOn, kTextOff};
    EXPECT_EQ(Expand(t, kTemplateRecord, list).second, "{RANGE-NAME \"Yes\"}");
    EXPECT_EQ(Expand(t, kTemplateRun, list).second, "{" + Token(kKwRangeName) + " \"Yes\"}")
        << "the run form keeps the token";
    box.value = 0;
    EXPECT_EQ(Expand(t, kTemplateRecord, list).second, "{RANGE-NAME \"No \"\"really\"\"\"}")
        << "a stored text is quoted as an argument too";
    box.value = 2;
    EXPECT_EQ(Expand(t, kTemplateRecord, list).second, "{RANGE-NAME }") << "a grey box writes nothing";
    // The same value of 2 is counted by %X but not by %Xi, so here one code seen stands against
    // none produced.
    EXPECT_EQ(Expand("{" + Token(kKwRangeName) + " %Xi(ab)}", kTemplateRecord, list).first, 0)
        << "with i a grey box drops the template";
    // A token whose high byte has 0x40 names a multiple of 256 whatever its low byte.
    EXPECT_EQ(Expand(std::string{char(27), char(0xC0 | 0), 'x'}, kTemplateRecord).first, 1);
    // The list names the off text first, so index 1 reaches "Yes" only if the ids are used in list
    // order.
    Control(160).index = 1;
    EXPECT_EQ(Expand("{X %L(ab)}", kTemplateRun, {160, kTextOff, kTextOn}).second, "{X \"Yes\"}");
}

TEST_F(Templates, UserTextCannotEndTheCommandOrStartAnother) {
    // Each typed text goes through the real expansion, so the expected strings show where the
    // template's own braces and separators end and the user's text begins.
    Fake& c = Control(100);
    struct Case {
        const char* typed;
        const char* tmpl;
        const char* text;
    } cases[] = {
        // Inside a brace command the text is one argument.
        {"A1\"}{BEEP}", "{X %e}", "{X \"A1\"\"}{BEEP}\"}"},
        {"A1\"}{BEEP}", "{X %E}", "{X \"A1\"\"}{BEEP}\"}"},
        {"A1;B2", "{X %e;1}", "{X \"A1;B2\";1}"},
        {"A1..B2", "{X %e}", "{X A1..B2}"},
        {"say \"hi\"", "{X %E}", "{X \"say \"\"hi\"\"\"}"},
        // Outside braces it is typed: {, } and ~ by their brace commands.
        {"a{b}~c", "%e~", "a{{}b{}}{~}c~"},
        {"A1\"}{BEEP}", "%e", "A1\"{}}{{}BEEP{}}"},
        {"x;y", "%e", "x;y"},
    };
    // The changed text is read afresh on each pass, as the fake answers from the same record.
    for (const Case& k : cases) {
        c.text = k.typed;
        EXPECT_EQ(Expand(k.tmpl, kTemplateRun, {100}).second, k.text) << k.typed << " in " << k.tmpl;
    }
    // Even the code that forces quotes leaves them out for an empty text.
    c.text = "";
    EXPECT_EQ(Expand("{X %E}", kTemplateRun, {100}).second, "{X }") << "an empty text writes nothing";
}

TEST_F(Templates, QuoteBracesKeepsMultiByteCharactersAndItsBound) {
    char out[16];
    // Three special characters of three bytes each and one plain x make 10.
    EXPECT_EQ(MacroTextQuoteBraces("{x}~", out, sizeof out), 10);
    EXPECT_STREQ(out, "{{}x{}}{~}");
    EXPECT_EQ(MacroTextQuoteBraces("abcde", out, 6), 5) << "five bytes and the zero fit";
    EXPECT_EQ(MacroTextQuoteBraces("abcdef", out, 6), kCtlTooLong);
    // Two letters and a three-byte brace command need 5 bytes and the zero, one more than the 5
    // given.
    EXPECT_EQ(MacroTextQuoteBraces("ab~", out, 5), kCtlTooLong) << "the quoted form counts";
}

TEST_F(Templates, OneCodesTextIsBoundedByTheWorkBufferExactlyAtItsEdge) {
    Fake& c = Control(100);
    // %e outside braces writes the text as it is: 511 bytes fit, 512 do not.
    c.text = std::string(kMacroWorkSize - 1, 'a');
    auto [r, text] = Expand("%e", kTemplateRun, {100});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text.size(), kMacroWorkSize - 1u);
    // One byte more than before: 512 characters would leave no room for the zero.
    c.text = std::string(kMacroWorkSize, 'a');
    DlgMacroText block;
    // Gives the block earlier content, so a failure that wrote anything at all would show.
    ASSERT_EQ(MacroTextAppend(&block, "before", 6), 0);
    EXPECT_EQ(Expand("%e", kTemplateRun, {100}, &block).first, kCtlTooLong);
    EXPECT_EQ(std::string(block.data, block.used), "before") << "a failed template leaves the block";
    // The second closing zero must survive the failure too, since it marks the end of the lines.
    EXPECT_EQ(block.data[block.used + 1], 0);
    // Quoting counts: 170 braces become 510 bytes, 171 become 513.
    c.text = std::string(170, '~');
    EXPECT_EQ(Expand("%e", kTemplateRun, {100}).first, 1);
    // 171 characters of three bytes are 513, over the limit of 511, though the typed text itself
    // is far below it.
    c.text = std::string(171, '~');
    EXPECT_EQ(Expand("%e", kTemplateRun, {100}).first, kCtlTooLong);
    // %E's quotes and doubling count too: 509 bytes and two quotes fit.
    c.text = std::string(kMacroWorkSize - 3, 'b');
    EXPECT_EQ(Expand("{X %E}", kTemplateRun, {100}).first, 1);
    // The same 509 characters, now all quotes, double to 1018 and with the outer pair reach 1020.
    c.text = std::string(kMacroWorkSize - 3, '"');
    EXPECT_EQ(Expand("{X %E}", kTemplateRun, {100}).first, kCtlTooLong);
    // A control text longer than any buffer is read whole, not overrun.
    c.text = std::string(1500, 'c');
    // %n only tests whether there is text and writes none of it, so the work buffer's limit does
    // not apply.
    EXPECT_EQ(Expand("{X %n}", kTemplateRun, {100}).first, 1);
    MacroTextFree(&block);
}

TEST_F(Templates, MListsItemsAndTakesItsIndexWord) {
    // Three items with first index 1 leave Q2 and Q3, so the index must count from 0.
    Fake& list = Control(100);
    list.items = {"Q1", "Q2", "Q3"};
    Fake& after = Control(160);
    after.index = 4;
    // The list is control, first index, control. If %M did not take the 1, %A would use it as a
    // control offset.
    auto [r, text] = Expand("%M[\"%\";]%A", kTemplateRun, {100, 1, 160});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text, "\"Q2\";\"Q3\";4") << "the index word is not read as the next control";
    // Index 3 is just past the last of three items, the edge where nothing is left to list.
    EXPECT_EQ(Expand("%M[%]", kTemplateRun, {100, 3}).first, 0) << "no items from the index on";
    list.items = {"Q1", "", "Q3"};
    // The empty item is in the middle, so the text gathered from Q1 must be dropped as well.
    EXPECT_EQ(Expand("%M[%]", kTemplateRun, {100, 0}).first, 0) << "an empty item drops the template";
    list.items = {"A", "B"};
    // Each item is preceded by the keystroke code for byte 5, while the ~ outside the markers
    // stays plain.
    const std::string keys{char(27), 5, 'A', '~', char(27), 5, 'B', '~'};
    EXPECT_EQ(Expand(std::string("%M[") + char(0xFF) + "\x05" + char(0xFF) + "%~]", kTemplateRun, {100, 0}).second,
              keys);
}

TEST_F(Templates, QPrefixOnUnchangedControlsLeavesWellFormedLines) {
    // Both controls are unchanged but have answers ready, so anything written in the first loop
    // would come from a code that ignored its q.
    Fake& a = Control(100, false);
    a.index = 3;
    a.value = 1;
    a.word = 7;
    a.items = {"x", "y"};
    Fake& b = Control(160, false);
    b.index = 5;
    // The codes follow a fixed argument, so each case leaves only trailing separators, which the
    // expansion removes before the closing brace.
    const std::string head = "{" + Token(kKwRangeName) + " A1";
    struct Case {
        std::string tmpl;
        std::vector<uint16_t> list;
        std::string text;
    } cases[] = {
        {head + ";%qC;%qC}", {100, 160}, "{RANGE-NAME A1}"},
        {head + ";%qI(1);%qc(0)}", {100, 100}, "{RANGE-NAME A1}"},
        {head + ";%qX(ab);%qx(yn)}", {100, kTextOn, kTextOff, 160}, "{RANGE-NAME A1}"},
        {head + ";%qL(ab);%qE}", {100, kTextOn, kTextOff, 160}, "{RANGE-NAME A1}"},
        {head + ";%qr(a)}", {100}, "{RANGE-NAME A1}"},
    };
    for (const Case& k : cases) {
        auto [r, text] = Expand(k.tmpl, kTemplateRecord, k.list);
        // Each code must count as produced although it is silent, and must still pass over its
        // text ids, or the second code would take an id for its control.
        EXPECT_EQ(r, 1) << k.text;
        EXPECT_EQ(text, k.text) << k.tmpl;
    }
    // Only the second control is changed now. The first leaves its place empty, and the two
    // separators keep 5 in its own position.
    DlgWr16(At(160), kObjState, kStateBit1);
    EXPECT_EQ(Expand(head + ";%qC;%qC}", kTemplateRecord, {100, 160}).second, "{RANGE-NAME A1;;5}")
        << "a changed control writes as without q";
}

TEST_F(Templates, ModesDecideWhetherATemplateIsProduced) {
    Control(100, false).index = 1;
    DlgMacroText block;
    ASSERT_EQ(MacroTextAppend(&block, "x", 1), 0);
    // The code itself succeeds; the template is refused only because no control in the list has
    // changed.
    EXPECT_EQ(Expand("{X %A}", kTemplateRunChanged, {100}, &block).first, 0);
    EXPECT_EQ(std::string(block.data, block.used), "x");
    EXPECT_EQ(Expand("{X %A}", kTemplateRun, {100}, &block).first, 1);
    // The new text follows directly on the old, since the append adds no separator to the used
    // part.
    EXPECT_EQ(std::string(block.data, block.used), "x{X 1}");
    MacroTextFree(&block);
    DlgWr16(At(100), kObjState, kStateBit1);
    EXPECT_EQ(Expand("{X %A}", kTemplateRecordChanged, {100}).first, 1);
    // The length is given because the expected text has a zero in the middle, written by %z in the
    // run form.
    EXPECT_EQ(Expand("%A%z%B", kTemplateRun).second, std::string("A\0B", 3)) << "without a list the letters stand";
    EXPECT_EQ(Expand("{X %A}", kTemplateRun, {100, 160}).first, 1) << "unused words are harmless";
    // The list length is 1, so the second %A must fail instead of reading the word behind the
    // list.
    EXPECT_EQ(Expand("{X %A;%A}", kTemplateRun, {100}).first, kCtlNoObject)
        << "a template asking beyond its list fails";
}

// ---- The actions ---------------------------------------------------------------

namespace {

std::vector<std::string> g_run;
std::vector<std::string> g_recorded;
std::vector<std::pair<uint16_t, uint32_t>> g_methods;
std::vector<uint8_t> g_refilled;
int g_complete = 0;
int g_suspended = 0;

std::string Lines(const char* lines, uint16_t length) { return std::string(lines, length); }

int16_t RunHook(DlgWindowRecord*, const char* lines, uint16_t length, uint32_t, uint16_t) {
    g_run.push_back(Lines(lines, length));
    return 0;
}
// A call with null lines is counted apart, so the tests can tell a completion from recorded text.
int16_t RecordHook(const char* lines, uint16_t length, int, int) {
    if (lines == nullptr) {
        ++g_complete;
    } else {
        g_recorded.push_back(Lines(lines, length));
    }
    return 0;
}
int Suspended() { return g_suspended; }
void Refill(uint32_t, uint8_t binding) { g_refilled.push_back(binding); }
// Every call is logged with its first argument. Method 3 answers 77, a value a test can find again
// in the page's result.
int32_t Method(DlgWindowRecord*, uint16_t method, uint32_t a1, uint32_t) {
    g_methods.push_back({method, a1});
    return method == 3 ? 77 : 0;
}

// Adds a window record, its kind and the recording hooks to the template fixture. The actions
// reach them through the current context, so the record must be in place before a step is sent.
struct Actions : Templates {
    DlgWindowKind kindRecord;
    DlgWindowRecord windowRecord;
    DlgWindowKind* kind = &kindRecord;
    DlgWindowRecord* record = &windowRecord;

    void SetUp() override {
        // The base part runs first because the lines below write into the block it allocates.
        Templates::SetUp();
        g_run.clear();
        g_recorded.clear();
        g_methods.clear();
        g_refilled.clear();
        g_complete = 0;
        g_suspended = 0;
        DlgHooks h;
        h.macroRunText = RunHook;
        h.transcriptInsert = RecordHook;
        h.recordSuspended = Suspended;
        h.listBindingRefill = Refill;
        DlgHooksSet(h);
        kind->method = Method;
        record->kind = kind;
        DlgCtx().current = record;
        // Page at 40 whose two controls are 100 and 160.
        DlgWr8(At(40), kPageControlCount, 2);
        DlgWr16(At(40), kPageControls, 100);
    }
    void TearDown() override {
        // Cleared before the base part frees the block, so the context does not go on pointing
        // into a finished fixture.
        DlgCtx().current = nullptr;
        Templates::TearDown();
    }
    // A page action at 1000 (class 6 or 7) with entries at 1100.
    DlgFar PageAction(uint8_t slot, uint16_t count) {
        DlgWr8(At(1000), 0, 0);
        DlgWr8(At(1000), 1, slot);
        // The words are the page at 40, the number of entries, the entries at 1100, and 160.
        Words(1002, {40, count, 1100, 160});
        return At(1000);
    }
    void Entry(uint16_t n, int16_t command, uint8_t flags, uint16_t tmpl, std::vector<uint16_t> list,
               std::vector<uint8_t> refill = {}) {
        // An entry is six words, so entry n starts 12 * n further on. Its list has room for 20
        // words and its refill bytes for 8; longer ones would run into the next entry's.
        uint16_t at = static_cast<uint16_t>(1100 + 12 * n);
        uint16_t listAt = static_cast<uint16_t>(1300 + 40 * n), refillAt = static_cast<uint16_t>(1600 + 8 * n);
        Words(listAt, list);
        for (size_t i = 0; i < refill.size(); ++i) DlgWr8(At(refillAt), static_cast<uint16_t>(i), refill[i]);
        // The second word packs the flags in its low byte and the list length in its high byte:
        // flags 2 with one list word is 258.
        Words(at, {static_cast<uint16_t>(command), static_cast<uint16_t>(flags | (list.size() << 8)), tmpl, listAt,
                   static_cast<uint16_t>(refill.size()), refillAt});
    }
};

}  // namespace

TEST_F(Actions, PageCommandRunsCommandsThenHandsTheTextOverAndRefillsOnReturn) {
    Control(100).text = "Q\"1";
    Bytes(2000, "{X %E}");
    Bytes(2100, "{Y %E}");
    DlgFar action = PageAction(kSlotPageCommandAction, 3);
    // The first entry is a numbered command without a template, the next two are templates, so one
    // step covers both kinds of work.
    Entry(0, 1700, 0, 0, {100, 160});
    Entry(1, kTemplateRun, 0, 2000, {100}, {4});
    Entry(2, kTemplateRunChanged, 0, 2100, {160});   // control 160 unchanged: not produced
    Control(160, false);
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgStep, 0, 0, 0), 6) << "the loop leaves so the glue can run the text";
    ASSERT_EQ(g_run.size(), 1u);
    EXPECT_EQ(g_run[0], "{X \"Q\"\"1\"}");
    ASSERT_GE(g_methods.size(), 2u);
    // Method 6 comes before the command, so the order of the calls is fixed here along with their
    // arguments.
    EXPECT_EQ(g_methods[0].first, 6);
    EXPECT_EQ(g_methods[1], (std::pair<uint16_t, uint32_t>{3, 1700}));
    EXPECT_EQ(DlgRd16(At(40), kPageResult), 77) << "the command's answer is kept";
    EXPECT_EQ(g_complete, 1);
    // The refill belongs to the return, so after the first step only the done bit has been set.
    EXPECT_TRUE(g_refilled.empty());
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgFirstStep, 0, 0, 0), 0);
    EXPECT_EQ(g_refilled, std::vector<uint8_t>{4});
    // 1112 is the second entry, 12 bytes behind 1100; its byte 2 holds the flags, and bit 1 is the
    // done bit.
    EXPECT_EQ(DlgRd8(At(1112), 2) & 1, 0) << "refilled entries are no longer done";
}

TEST_F(Actions, PageCommandClearsChangedMarksUnlessAnEntryKeepsThem) {
    Control(100).index = 2;
    Bytes(2000, "{X %A}");
    DlgFar action = PageAction(kSlotPageCommandAction, 1);
    Entry(0, kTemplateRun, 0, 2000, {100});
    // This entry names no list to refill and the step answers 1, where the page with such an entry
    // answers 6.
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgStep, 0, 0, 0), 1);
    EXPECT_EQ(g_run, std::vector<std::string>{"{X 2}"});
    EXPECT_EQ(DlgStateOf(At(100)) & kStateBit1, 0);
    // The step above cleared the mark, so it is set again; the index of 2 is still in the record.
    Control(100);
    // Flag 2 is the only difference from the first entry, so the mark that remains is due to it.
    Entry(0, kTemplateRun, 2, 2000, {100});
    DlgSend(action, 0, kDlgMsgStep, 0, 0, 0);
    EXPECT_NE(DlgStateOf(At(100)) & kStateBit1, 0);
}

TEST_F(Actions, AFailedTemplateIsAnsweredAndNothingRuns) {
    // 600 bytes pass the 511 limit, so the error arises in the template and must come back as the
    // step's answer.
    Control(100).text = std::string(600, 'z');
    Bytes(2000, "%e");
    DlgFar action = PageAction(kSlotPageCommandAction, 1);
    Entry(0, kTemplateRun, 0, 2000, {100});
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgStep, 0, 0, 0), kCtlTooLong);
    EXPECT_TRUE(g_run.empty());
}

TEST_F(Actions, PageRecordWritesOneLinePerProducedTemplate) {
    Control(100).index = 0;
    Bytes(2000, "{" + Token(kKwRangeName) + " %A}");
    Bytes(2100, "{B}");
    DlgFar action = PageAction(kSlotPageRecordAction, 2);
    Entry(0, kTemplateRecord, 0, 2000, {100});
    Entry(1, kTemplateRecord, 0, 2100, {100});
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgStep, 0, 0, 0), 0);
    ASSERT_EQ(g_recorded.size(), 1u);
    // 14 characters and a zero, 3 characters and a zero, then the zero of the empty closing line:
    // 20 bytes. The length is spelt out because the zeros are part of the text.
    EXPECT_EQ(g_recorded[0], std::string("{RANGE-NAME 0}\0{B}\0\0", 20));
    g_suspended = 1;
    EXPECT_EQ(DlgSend(action, 0, kDlgMsgStep, 0, 0, 0), 0);
    EXPECT_EQ(g_recorded.size(), 1u) << "nothing is recorded while recording is suspended";
}

TEST_F(Actions, MenuActionsRunTheirCommandAndTemplateAndRecordIt) {
    // Record action at 1000 -> command action at 1020 -> 1040.
    Bytes(2000, "{" + Token(kKwRangeName) + " %Z(" + std::string{char(27), char(kTextOn >> 8), char(kTextOn & 0xFF)} +
                    ")}");
    // The high byte of the first word is the class slot, 3 for recording. The second word links to
    // the next action and the third is the template.
    Words(1000, {3u << 8, 1020, 2000});
    Words(1020, {2u << 8, 1040, 554, 2000, 1698});
    EXPECT_EQ(DlgSend(At(1000), 0, kDlgMsgStep, 0, 0, 0), 1);
    ASSERT_EQ(g_recorded.size(), 1u);
    // The stored text appears without quotes, because %Z writes it as it stands.
    EXPECT_EQ(g_recorded[0], "{RANGE-NAME Yes}");
    // After each step the counter points to the linked action, which is how the chain moves from
    // 1000 to 1020 and on to 1040.
    EXPECT_EQ(kind->counter, At(1020));
    EXPECT_EQ(DlgSend(At(1020), 0, kDlgMsgStep, 0, 0, 0), 1);
    EXPECT_EQ(g_methods.back(), (std::pair<uint16_t, uint32_t>{1, 1698}));
    ASSERT_EQ(g_run.size(), 1u);
    // The same template bytes as above, but the run form keeps the keyword token where the record
    // form spells it out.
    EXPECT_EQ(g_run[0], "{" + Token(kKwRangeName) + " Yes}");
    EXPECT_EQ(kind->counter, At(1040));
    // The action is written again with no template and command -1, so only the command can decide
    // the answer.
    Words(1020, {2u << 8, 1040, 554, 0, static_cast<uint16_t>(-1)});
    EXPECT_EQ(DlgSend(At(1020), 0, kDlgMsgStep, 0, 0, 0), 5) << "command -1 stops";
}
