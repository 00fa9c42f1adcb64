/*
 * Holds the current international settings in IntlBlockCur and the currency texts in g_cur, and
 * converts dates and times to and from serial numbers. A block setter records the old block
 * through SaveBlock, writes the new fields and, for settings that change what is displayed, ends
 * with NotifyChanged. Currency texts are loaded one form at a time on first use: defaults from the
 * text store, then the user's own texts from the configuration file, which CurrencySaveModified
 * writes back. EnsureCurrencies has to fill the table before it is read, and IntlReset makes it
 * start over. The serial functions use none of this state; some of them take or leave their values
 * on the value stack.
 */
#include "model/numbers/intl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "base/addr.h"
#include "model/numbers/nflist.h"
#include "model/numbers/numberlist.h"
#include "platform/kernel/profile.h"

namespace {

// The values are positional and must follow the field order of IntlBlock. They agree with row 0 of
// kPunct and of kDateForms, so the block starts out as if form 0 had been set everywhere.
constexpr IntlBlock kInitialBlock = {
    0, '.', ',', ',', 0, {'$'}, 1, 1, kTextTimeIntl0, 10, 0, '/', 0, 0, 0, 0,
};

struct Punct {
    char decimal, thousands, argument;
};
// Indexed by the punctuation choice. Odd rows have a decimal comma, rows 2, 3, 6 and 7 separate
// arguments with a semicolon, and rows 4 to 7 group thousands with a blank. In each row the
// decimal sign differs from both other signs, so a number stays readable inside an argument list.
constexpr Punct kPunct[8] = {
    {'.', ',', ','}, {',', '.', '.'}, {'.', ',', ';'}, {',', '.', ';'},
    {'.', ' ', ','}, {',', ' ', '.'}, {'.', ' ', ';'}, {',', ' ', ';'},
};
struct DateForm {
    uint16_t flags;
    char separator;
};
constexpr DateForm kDateForms[4] = {{10, '/'}, {6, '/'}, {6, '.'}, {9, '-'}};

struct CurrencyDef {
    int16_t country;
    uint8_t decimals;
    uint8_t symbolPos;
    uint16_t symbolId;
};
// Currency n is row n - 1, and the user's texts are saved under n, so rows must not be reordered.
// Country -1 marks a currency that no country selects. Country 42 occurs twice, at 9 and 34, and
// the ascending search in IntlDefaultCurrencyChoose settles on 9.
constexpr CurrencyDef kCurrencyDefs[kCurrencyCount] = {
    {54, 2, 0, 14080},  {61, 2, 0, 14081},  {43, 2, 1, 14082},  {32, 2, 1, 14083},  {55, 2, 0, 14084},
    {44, 2, 0, 14085},  {2, 2, 0, 14086},   {86, 2, 0, 14087},  {42, 2, 1, 14089},  {45, 2, 0, 14090},
    {-1, 2, 1, 14091},  {358, 2, 1, 14092}, {33, 2, 1, 14093},  {49, 2, 1, 14094},  {30, 0, 1, 14095},
    {852, 2, 0, 14096}, {36, 2, 1, 14097},  {91, 2, 0, 14098},  {62, 2, 0, 14099},  {353, 2, 0, 14100},
    {39, 0, 0, 14101},  {81, 0, 0, 14102},  {352, 2, 1, 14103}, {60, 2, 0, 14104},  {52, 2, 0, 14105},
    {31, 2, 0, 14106},  {64, 2, 0, 14108},  {47, 2, 0, 14109},  {48, 2, 1, 14110},  {351, 2, 1, 14111},
    {40, 2, 1, 14112},  {7, 2, 1, 14113},   {65, 2, 0, 14114},  {42, 2, 1, 14115},  {386, 2, 0, 14116},
    {27, 2, 0, 14117},  {82, 2, 0, 14118},  {34, 0, 1, 14119},  {46, 2, 1, 14120},  {41, 2, 0, 14121},
    {886, 2, 0, 14107}, {66, 2, 1, 14122},  {1, 2, 0, 14123},   {-1, 2, 0, 14124},
};

// One half of a currency entry: the symbol form (0) or the ISO form (1).
struct CurrencyHalf {
    uint8_t defaultPos = 0;
    uint8_t pos = 0;
    // Text id that LoadDefaultText reads; LoadForm may replace it for the home currency.
    uint16_t defaultId = 0;
    char text[kCurrencyTextMax + 1] = {};
    // Set to 1 for a text of the user's; only these halves are written by CurrencySaveModified.
    uint8_t modified = 0;
    uint8_t length = 0;
};
struct CurrencyEntry {
    CurrencyHalf half[2];
    uint16_t decimals = 2;
    int16_t country = -1;
};

// Indexed directly by currency number 1 to 44; element 0 is unused.
CurrencyEntry g_cur[kCurrencyCount + 1];
int g_form = -1;               // 1 symbols, 0 ISO codes, -1 unset
bool g_loaded[2] = {false, false};
int g_defaultCurrency = 0;     // 0 until chosen
IntlHooks g_hooks;
NumTextFn g_textFn = nullptr;

const char* const kSections[2] = {"SYM_CURRENCIES", "ISO_CURRENCIES"};

// Half index of a form: symbols (form 1) are half 0.
int HalfOf(int form) { return form == 1 ? 0 : 1; }

// Builds the entries from the constant table but leaves the texts empty; LoadForm fills those
// later. The g_loaded flags have to be cleared along with a new call, or the empty texts would
// count as loaded.
void InitCurrencies() {
    for (int n = 1; n <= kCurrencyCount; ++n) {
        const CurrencyDef& d = kCurrencyDefs[n - 1];
        CurrencyEntry& e = g_cur[n];
        e = CurrencyEntry{};
        e.decimals = d.decimals;
        e.country = d.country;
        e.half[0].defaultPos = e.half[0].pos = d.symbolPos;
        e.half[0].defaultId = d.symbolId;
        e.half[1].defaultPos = e.half[1].pos = 0;
        // The ISO text of a currency lies 50 ids above its symbol: 14080 for the symbol gives
        // 14130 for the code.
        e.half[1].defaultId = static_cast<uint16_t>(d.symbolId + 50);
    }
}

bool g_currenciesReady = false;
void EnsureCurrencies() {
    if (!g_currenciesReady) {
        InitCurrencies();
        g_currenciesReady = true;
    }
}

// Before any change of the block: record it for undo. 9491 counts as success.
ErrCode SaveBlock() {
    ErrCode e = UndoRecordGlobal(&IntlBlockCur, sizeof IntlBlockCur);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// Called after the block holds its new values, so that a hook reading IntlBlockCur sees them.
// Formulas are marked before the repaint is asked for.
void NotifyChanged() {
    if (g_hooks.formulasMarkFlagged) g_hooks.formulasMarkFlagged();
    if (g_hooks.notifyFiles) g_hooks.notifyFiles();
    if (g_hooks.repaintAll) g_hooks.repaintAll();
}

// Leading blanks skipped, cut at the first blank.
void Word(const char* s, char* out, size_t size) {
    while (*s == ' ') ++s;
    size_t n = 0;
    // The n + 1 keeps room for the terminator, so a longer word is cut rather than written past
    // out.
    while (s[n] && s[n] != ' ' && n + 1 < size) {
        out[n] = s[n];
        ++n;
    }
    out[n] = 0;
}

bool SameSymbol(const char* a, const char* b) {
    char wa[kCurrencyTextMax + 1], wb[kCurrencyTextMax + 1];
    Word(a, wa, sizeof wa);
    Word(b, wb, sizeof wb);
    // An empty or blank text matches nothing, so currencies without a text do not count as
    // duplicates of each other.
    if (!*wa || !*wb) return false;
    return IntlCompareNoCase(wa, wb) == 0;
}

// Checks a candidate text of currency n in half h against the others.
ErrCode CheckUnique(int n, int h, const char* text, int position) {
    for (int k = 1; k <= kCurrencyCount; ++k) {
        // Symbols clash only when they stand on the same side of the number: "kr" before and "kr"
        // after can coexist.
        if (k == n || g_cur[k].half[h].pos != position) continue;
        if (SameSymbol(text, g_cur[k].half[h].text)) return kErrCurrencyNotUnique;
    }
    return kErrOk;
}

void SetHalfText(CurrencyHalf& half, const char* text) {
    size_t n = std::strlen(text);
    // Texts from the store are cut to 15 characters here. The user's texts have had their length
    // checked by the callers and arrive whole.
    if (n > kCurrencyTextMax) n = kCurrencyTextMax;
    std::memcpy(half.text, text, n);
    half.text[n] = 0;
    half.length = static_cast<uint8_t>(n);
}

// Serves both the first load and the return to the default in CurrencySymbolSet. Clearing modified
// keeps the restored text out of the saved list.
void LoadDefaultText(int n, int h) {
    CurrencyHalf& half = g_cur[n].half[h];
    SetHalfText(half, NumText(half.defaultId));
    half.pos = half.defaultPos;
    half.modified = 0;
}

// Reads the user's texts of one form from the configuration file.
void ReadModified(int h) {
    char list[257] = {};
    IniGetString(kSections[h], "Modified_Sym", "", list, sizeof list);
    const char* p = list;
    int n = 0;
    while (numlist::Next(p, 4, &n)) {
        if (n < 1 || n > kCurrencyCount) continue;
        char key[32];
        char text[101] = {};
        std::snprintf(key, sizeof key, "Country%d_Sym", n);
        IniGetString(kSections[h], key, "", text, sizeof text);
        std::snprintf(key, sizeof key, "Country%d_Pos", n);
        // The default of -1 makes a missing position fail the range check below.
        int pos = IniGetInt(kSections[h], key, -1);
        size_t tl = std::strlen(text);
        // CurrencySaveModified writes the text in quotes, and they come off here. For a quoted kr
        // the length is 4: the closing quote becomes the terminator, three bytes move down
        // including that terminator, and the length drops to 2. A lone quote is shorter than 2 and
        // stays as text.
        if (tl >= 2 && text[0] == '"' && text[tl - 1] == '"') {
            text[tl - 1] = 0;
            std::memmove(text, text + 1, tl - 1);
            tl -= 2;
        }
        if ((pos != 0 && pos != 1) || tl < 1 || tl > kCurrencyTextMax) continue;
        if (CheckUnique(n, h, text, pos) != kErrOk) continue;
        CurrencyHalf& half = g_cur[n].half[h];
        SetHalfText(half, text);
        half.pos = static_cast<uint8_t>(pos);
        half.modified = 1;
    }
}

// Loads the texts of one form once; later calls return at once until IntlReset clears the flag. A
// default currency chosen after the load therefore does not change the symbols already read.
void LoadForm(int form) {
    EnsureCurrencies();
    int h = HalfOf(form);
    if (g_loaded[h]) return;
    if (h == 0) {
        // The home currency of a dollar or pound country keeps the plain
        // symbol; the other dollar or pound takes a qualified one.
        int d = IntlDefaultCurrency();
        // The swap has to precede the loop that reads the texts. Text 14123 is normally that of
        // currency 43 and 14085 that of currency 6; the home currency takes it over and the usual
        // owner gets another id, so the two do not end up with the same symbol.
        if (d == 2 || d == 7 || d == 16 || d == 27 || d == 33) {
            g_cur[d].half[0].defaultId = 14123;
            g_cur[kCurrencyUs].half[0].defaultId = 14125;
        } else if (d == 20) {
            g_cur[d].half[0].defaultId = 14085;
            g_cur[6].half[0].defaultId = 14126;
        }
    }
    for (int n = 1; n <= kCurrencyCount; ++n) LoadDefaultText(n, h);
    g_loaded[h] = true;
    ReadModified(h);
}

const char* StoreText(uint16_t id) { return ResTextById(id); }

const char* const kMonthFallback[12] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Des"};
// Built-in texts for ids whose store text is missing or empty. An id not listed gives an empty
// string, so NumText does not return null.
const char* Fallback(uint16_t id) {
    if (id >= kTextMonth1 && id < kTextMonth1 + 12) return kMonthFallback[id - kTextMonth1];
    switch (id) {
        case kTextTimeAm: return ":: AM";
        case kTextTimePm: return ":: PM";
        case kTextTimeIntl0: return "::";
        case kTextTimeIntl0 + 1: return "..";
        case kTextTimeIntl0 + 2: return ",,";
        case kTextTimeIntl0 + 3: return "tms";
        case kTextErr: return "ERR";
        case kTextNa: return "NA";
        default: return "";
    }
}

}  // namespace

IntlBlock IntlBlockCur = kInitialBlock;

// Currency texts already copied into g_cur are not read again when the source changes; they follow
// after IntlReset or when a default is restored.
void NumTextSourceSet(NumTextFn fn) { g_textFn = fn; }

const char* NumText(uint16_t id) {
    const char* t = g_textFn ? g_textFn(id) : StoreText(id);
    if (t == nullptr || *t == 0) return Fallback(id);
    return t;
}

void IntlSetHooks(const IntlHooks& hooks) { g_hooks = hooks; }

int IntlCompareNoCase(const char* a, const char* b) {
    // With a country driver loaded its collation order decides equality, so which currency symbols
    // count as duplicates can depend on the driver.
    if (CtyLoaded()) return CtyCollate(kCtyCollateIgnoreCase, a, b);
    return TmbcsCompareNoCase(a, b);
}

// Works without an undo record and without notifying. The hooks and the text source stay
// installed.
void IntlReset() {
    IntlBlockCur = kInitialBlock;
    // The binding passes the address of the field in the block, not the character alone.
    ArgSeparatorBind(&IntlBlockCur.argument);
    g_form = -1;
    g_loaded[0] = g_loaded[1] = false;
    g_defaultCurrency = 0;
    // Without this EnsureCurrencies would return at once and keep the user's texts and the ids
    // swapped by LoadForm.
    g_currenciesReady = false;
    EnsureCurrencies();
}

ErrCode IntlPunctuationSet(int choice) {
    // A choice out of range is ignored and still answers success; the check comes first so that no
    // undo record is made for it.
    if (choice < 0 || choice > 7) return kErrOk;
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.punctuation = static_cast<uint8_t>(choice);
    // Choice 1, for example, gives a decimal comma with a point for both thousands and arguments.
    IntlBlockCur.decimal = kPunct[choice].decimal;
    IntlBlockCur.thousands = kPunct[choice].thousands;
    IntlBlockCur.argument = kPunct[choice].argument;
    ArgSeparatorBind(&IntlBlockCur.argument);
    NotifyChanged();
    return kErrOk;
}

ErrCode IntlNegativeStyleSet(int parentheses) {
    if (ErrCode e = SaveBlock()) return e;
    // The sense is inverted: the block stores 0 for parentheses and 1 for the minus sign.
    IntlBlockCur.negative = parentheses ? 0 : 1;
    NotifyChanged();
    return kErrOk;
}

ErrCode IntlCurrencyStringSet(const char* text, int length, int prefix) {
    if (length < 0 || length > kCurrencyTextMax) return kErrTextTooLong;
    if (text == nullptr) length = 0;
    if (ErrCode e = SaveBlock()) return e;
    // Clearing all 16 bytes leaves no rest of a longer old string and, with at most 15 copied,
    // always a terminator.
    std::memset(IntlBlockCur.currency, 0, sizeof IntlBlockCur.currency);
    if (length) std::memcpy(IntlBlockCur.currency, text, static_cast<size_t>(length));
    IntlBlockCur.currencyLength = static_cast<uint16_t>(length);
    IntlBlockCur.currencyPrefix = prefix ? 1 : 0;
    NotifyChanged();
    return kErrOk;
}

ErrCode IntlDateFormSet(int form) {
    if (form < 0 || form > 3) return kErrOk;
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.dateForm = static_cast<uint8_t>(form);
    IntlBlockCur.dateFlags = kDateForms[form].flags;
    IntlBlockCur.dateSeparator = kDateForms[form].separator;
    // Some list names depend on the date form and are cached. They are dropped after the block has
    // changed and before the repaint, so the names are fetched again for the new form.
    NumFmtListDropIntlNames(0);
    if (g_hooks.dropListNames) g_hooks.dropListNames(0);
    NotifyChanged();
    return kErrOk;
}

ErrCode IntlTimeFormSet(int form) {
    if (form < 0 || form > 3) return kErrOk;
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.timeForm = static_cast<uint8_t>(form);
    // The pattern is a text id, not a text: form 2 gives 1810, which NumText turns into ",," when
    // the store has nothing.
    IntlBlockCur.timePattern = static_cast<uint16_t>(kTextTimeIntl0 + form);
    // Kind 1 drops the cached time names, again ahead of the repaint.
    NumFmtListDropIntlNames(1);
    if (g_hooks.dropListNames) g_hooks.dropListNames(1);
    NotifyChanged();
    return kErrOk;
}

// Records for undo but does not notify, so a caller that needs a repaint has to ask for it.
ErrCode IntlInternationalSet(int on) {
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.international = on ? 1 : 0;
    return kErrOk;
}

ErrCode IntlFlagASet(int value) {
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.flagA = static_cast<uint16_t>(value);
    return kErrOk;
}

ErrCode IntlFlagBSet(int value) {
    if (ErrCode e = SaveBlock()) return e;
    IntlBlockCur.flagB = static_cast<uint16_t>(value);
    // The flag is what chooses the text layer's Windows-set table.
    CtySetActiveTable(value ? 1 : 0);
    return kErrOk;
}

// ---- currencies ----

int IntlDefaultCurrency() {
    // Reading the default can make the choice, and that choice is also written to the
    // configuration file.
    if (g_defaultCurrency < 1 || g_defaultCurrency > kCurrencyCount) IntlDefaultCurrencyChoose(0);
    return g_defaultCurrency;
}

// Unlike IntlDefaultCurrencyChoose this refuses a number out of range and leaves the configuration
// file alone.
ErrCode IntlDefaultCurrencySet(int n) {
    if (n < 1 || n > kCurrencyCount) return kErrCurrencyNumber;
    g_defaultCurrency = n;
    // Mode 2 finds the currency's position among the currency formats, or -1 if it has none.
    // Enabling its format makes the new default available in the list.
    int p = NumFmtListCurrencyMap(2, n);
    if (p >= 0) NumFmtListEnable(13 + p, true);
    return kErrOk;
}

// A valid n is taken as it is. Any other value starts a search by the system's country, then by
// the country driver, and ends at currency 43. Each loop stops at its first match because n is
// then no longer 0.
int IntlDefaultCurrencyChoose(int n) {
    EnsureCurrencies();
    if (n < 1 || n > kCurrencyCount) {
        n = 0;
        // A missing setting gives -1, which is also the country of currencies 11 and 44; the test
        // for country >= 0 keeps it from selecting 11.
        int country = GetProfileInt("intl", "iCountry", -1);
        for (int k = 1; k <= kCurrencyCount && !n; ++k)
            if (country >= 0 && g_cur[k].country == country) n = k;
        int driver = CtyCountry();
        for (int k = 1; k <= kCurrencyCount && !n; ++k)
            if (driver > 0 && g_cur[k].country == driver) n = k;
        if (!n) n = kCurrencyUs;
    }
    g_defaultCurrency = n;
    IniPutInt(kCfgSection, "currency_default", n);
    return n;
}

// The unset state -1 reads as 1, so symbols are the form in use until one is set.
int CurrencyFormGet() { return g_form == 0 ? 0 : 1; }

ErrCode CurrencyFormSet(int form) {
    if (form != 0 && form != 1) return kErrOk;
    if (form == g_form) return kErrOk;
    // The first setting after a reset loads the texts silently; only a later change of form
    // notifies.
    bool wasSet = g_form != -1;
    g_form = form;
    LoadForm(form);
    if (wasSet) {
        if (g_hooks.formulasMarkFlagged) g_hooks.formulasMarkFlagged();
        if (g_hooks.notifyFiles) g_hooks.notifyFiles();
        if (g_hooks.repaintAll) g_hooks.repaintAll();
        if (g_hooks.refreshLinks) g_hooks.refreshLinks();
    }
    return kErrOk;
}

namespace {
// Loads the current form on demand, so callers get filled texts without a set-up call. Null means
// n is out of range.
CurrencyHalf* CurrentHalf(int n) {
    if (n < 1 || n > kCurrencyCount) return nullptr;
    int form = CurrencyFormGet();
    LoadForm(form);
    return &g_cur[n].half[HalfOf(form)];
}
}  // namespace

// The pointer leads into the table: CurrencySymbolSet and IntlReset change the text behind it, so
// copy it to keep it.
const char* CurrencySymbolText(int n) {
    CurrencyHalf* h = CurrentHalf(n);
    return h ? h->text : "";
}

int CurrencySymbolPos(int n) {
    CurrencyHalf* h = CurrentHalf(n);
    return h ? h->pos : 0;
}

// Decimals belong to the currency, not to a form, so no texts are loaded. An unknown number gives
// 2.
int CurrencyDecimals(int n) {
    EnsureCurrencies();
    return n >= 1 && n <= kCurrencyCount ? g_cur[n].decimals : 2;
}

int CurrencyCountry(int n) {
    EnsureCurrencies();
    return n >= 1 && n <= kCurrencyCount ? g_cur[n].country : -1;
}

bool CurrencyIsModified(int n) {
    CurrencyHalf* h = CurrentHalf(n);
    return h && h->modified;
}

// Changes only the half of the form in use. An empty text restores the default text and position,
// ignoring the position passed and skipping the uniqueness check.
ErrCode CurrencySymbolSet(int n, const char* text, int position) {
    if (n < 1 || n > kCurrencyCount) return kErrCurrencyNumber;
    // This also loads the form, which the check below needs: against texts not yet loaded nothing
    // would clash.
    CurrencyHalf* half = CurrentHalf(n);
    if (text == nullptr || *text == 0) {
        LoadDefaultText(n, HalfOf(CurrencyFormGet()));
        return kErrOk;
    }
    if (std::strlen(text) > kCurrencyTextMax) return kErrTextTooLong;
    int pos = position ? 1 : 0;
    if (ErrCode e = CheckUnique(n, HalfOf(CurrencyFormGet()), text, pos)) return e;
    SetHalfText(*half, text);
    half->pos = static_cast<uint8_t>(pos);
    half->modified = 1;
    return kErrOk;
}

void CurrencySaveModified() {
    EnsureCurrencies();
    for (int h = 0; h < 2; ++h) {
        // A form not loaded in this session has no changes to write, and skipping it leaves its
        // section as it was.
        if (!g_loaded[h]) continue;
        IniPutString(kSections[h], nullptr, nullptr);
        // Large enough for all 44 numbers: 9 of two characters and 35 of three, semicolons
        // included, make 123.
        char list[256] = {};
        size_t used = 0;
        for (int n = 1; n <= kCurrencyCount; ++n) {
            const CurrencyHalf& half = g_cur[n].half[h];
            if (!half.modified) continue;
            char key[32], value[40];
            std::snprintf(key, sizeof key, "Country%d_Sym", n);
            std::snprintf(value, sizeof value, "\"%s\"", half.text);
            IniPutString(kSections[h], key, value);
            std::snprintf(key, sizeof key, "Country%d_Pos", n);
            IniPutInt(kSections[h], key, half.pos);
            used += static_cast<size_t>(std::snprintf(list + used, sizeof list - used, "%d;", n));
        }
        // ReadModified visits only the numbers in this list; a symbol key whose number is missing
        // from it is not read.
        if (used) IniPutString(kSections[h], "Modified_Sym", list);
    }
}

// ---- serials ----

namespace {
// Days before each month in a leap year; DateSerialOf takes the extra day back for common years.
constexpr int kMonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

// Day 1 is 1 January of year 0, and y = 199, m = 12, d = 31 gives 73050, which is kDateSerialMax.
// On a wrong date *serial is left untouched.
int DateSerialOf(int y, int m, int d, int32_t* serial) {
    if (y < 0 || y > 199 || m < 1 || m > 12 || d < 1) return 1;
    int len = kMonthLength[m - 1];
    // Each year divisible by 4 counts as a leap year, year 0 included, so 29 February of year 0 is
    // valid and has serial 60.
    if (m == 2 && y % 4 != 0) len = 28;
    if (d > len) return 1;
    // Every year is first counted as 366 days, then one day is taken back per common year: 3 for
    // each full group of four, and r within the current group. In January and February the current
    // year's missing day has not come yet, so r drops by 1. For 1 March of year 1: 366 + 1 + 60 -
    // 1 - 0 = 426.
    int q = y / 4, r = y % 4;
    *serial = 366 * y + d + kMonthStart[m - 1] - (r - ((r != 0 && m < 3) ? 1 : 0)) - 3 * q;
    return 0;
}

// Either way one value is pushed, so the stack depth does not depend on the date being valid.
int DateToSerial(int y, int m, int d) {
    int32_t s = 0;
    if (DateSerialOf(y, m, d, &s)) {
        ValPushErr();
        return 1;
    }
    ValPushLong(s);
    return 0;
}

bool DateFromSerial(int32_t serial, int* year, int* month, int* day) {
    if (serial < 1 || serial > kDateSerialMax) return false;
    int y = 0;
    int32_t start = 0;
    // Moves on while the next 1 January is not after serial. Serial 366 stays in year 0, because
    // year 1 starts at 367.
    while (y < 199) {
        int32_t next = 0;
        DateSerialOf(y + 1, 1, 1, &next);
        if (next > serial) break;
        ++y;
    }
    int m = 12;
    // Finds the last month that starts on or before serial; for serial 60 that is February, which
    // starts at 32, so the day is 29.
    for (; m > 1; --m) {
        if (DateSerialOf(y, m, 1, &start) == 0 && start <= serial) break;
    }
    DateSerialOf(y, m, 1, &start);
    *year = y;
    *month = m;
    *day = static_cast<int>(serial - start) + 1;
    return true;
}

int TimeToFraction(int h, int m, int s) {
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        ValPushErr();
        return 1;
    }
    // Dividend first, then divisor, as the division works on the two values just pushed. For
    // 12:00:00 that is 43200 / 86400 = 0.5.
    ValPushLong(3600 * h + 60 * m + s);
    ValPushLong(86400);
    NumPrimTable.div();
    return 0;
}

void FractionToTimeValue(long double v, int* hour, int* minute, int* second) {
    // Rounding down, not toward zero, gives a fraction from 0 up to 1 for negative values too:
    // -0.25 becomes 0.75, or 18:00:00.
    long double f = v - std::floor(v);
    long double secs = std::floor(f * 86400.0L + 0.5L);
    long t = static_cast<long>(secs);
    // Rounding to the nearest second can reach 86400 just before midnight; it wraps to 00:00:00
    // instead of giving hour 24.
    if (t >= 86400) t -= 86400;
    if (t < 0) t = 0;
    *hour = static_cast<int>(t / 3600);
    *minute = static_cast<int>(t / 60 % 60);
    *second = static_cast<int>(t % 60);
}

void FractionToTime(int* hour, int* minute, int* second) {
    long double v = ValPopLongDouble();
    FractionToTimeValue(v, hour, minute, second);
}
