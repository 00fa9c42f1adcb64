/*
 * Works out which sequence a cell or a sheet name begins and computes the item at a given distance
 * from it. Classifying fills a pattern with kind, start, step 1 or a default step, and the text
 * around the changing part; matching a second cell replaces that step, and the item lookup then
 * needs nothing but the pattern and a position. Position 0 is the start itself, and negative
 * positions lead up to it. Texts are tried as custom list items, then as numbers, then as letters
 * or names. The custom lists are the shared state: they are kept between calls while a hold
 * exists, and otherwise read anew from the file.
 */
#include "charts/fill/pattern.h"

#include <cmath>
#include <cstring>

#include "calc/functions/date_serial.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "platform/kernel/profile.h"

namespace {

constexpr ResTextId kTextListFile = 11776;
constexpr ResTextId kTextListSection = 11777;
constexpr ResTextId kTextListKey = 11778;
constexpr ResTextId kTextListCaseKey = 11779;
constexpr ResTextId kTextListCaseKeep = 11780;
// The three quarter words are read from consecutive ids, 11781 to 11783, so the alphabet has to
// follow at 11784 or later.
constexpr ResTextId kTextQuarterFirst = 11781;
constexpr int kQuarterWords = 3;
constexpr ResTextId kTextAlphabet = 11784;

// The built-in name lists, in the order a label is compared with them:
// short month names as the date functions write them, the months as
// numbers are shown, short and long weekday names, the seasons.
struct NameList {
    ResTextId first;
    int count;
};
// Each entry is a first id and a count, so {1840, 7} covers 1840 to 1846. A word that stands in
// two lists is taken from the earlier one.
constexpr NameList kNameLists[] = {{1828, 12}, {1792, 12}, {1840, 7}, {1847, 7}, {11785, 4}};

constexpr int kCustomLists = 100;
constexpr int kCustomItems = 100;
// Room for one item with its end zero; the profile call cuts a longer value to fit.
constexpr int kValueBytes = 513;
// The limit is exclusive: 65535 is still a number, 65536 makes the text no number.
constexpr int32_t kTextNumberLimit = 65536;
// Five digits give at most 99999, so the conversion to an int cannot overflow before the limit is
// tested.
constexpr int kTextNumberDigits = 5;
// An exclusive end, so that a time of day on the last date still belongs to the calendar.
constexpr long double kDateEnd = kDateSerialLast + 1;   // the day after 31 December 2099

bool IsBlank(char c) { return c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLabelPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\'; }

// The test for the end zero comes first, so a pointer at the end of a text is simply no letter.
bool IsLetterAt(const char* p) { return *p && TmbcsCharClass(TmbcsPeekChar(p), kTmbcsLetter) != 0; }

// The characters of a text, each as its own bytes.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (const char* p = text.c_str(); *p;) {
        int n = TmbcsCharLenAt(p);
        // A length of zero would keep the loop on the same character for good.
        if (n <= 0) break;
        out.emplace_back(p, static_cast<size_t>(n));
        p += n;
    }
    return out;
}

// Modes other than upper and lower, the keep mode among them, give the text back unchanged.
std::string CaseConverted(const std::string& text, uint16_t mode) {
    if (mode != kTmbcsUpperMode && mode != kTmbcsLowerMode) return text;
    // The conversion works in place and may lengthen the text, so the buffer has three bytes for
    // each one and a zero at the end: 4 bytes of text get 13.
    std::vector<char> buf(text.size() * 3 + 1, 0);
    std::memcpy(buf.data(), text.c_str(), text.size());
    int n = TmbcsConvertCase(buf.data(), mode, static_cast<int>(buf.size()));
    return std::string(buf.data(), static_cast<size_t>(n));
}

bool EqualNoCase(const std::string& a, const std::string& b) { return TmbcsCompareNoCase(a.c_str(), b.c_str()) == 0; }

std::string TextOf(ResTextId id) { return ResTextById(id); }

// The label split into its leading blanks, its core and its trailing blanks.
struct Split {
    // The three parts joined in order give the original text again, which lets a fill keep the
    // blanks around the item.
    std::string lead, core, trail;
};
Split SplitBlanks(const std::string& text) {
    Split s;
    size_t a = 0;
    while (a < text.size() && IsBlank(text[a])) ++a;
    // This scan stops where the leading one ended, so a text of blanks goes wholly into lead and
    // leaves core and trail empty.
    size_t b = text.size();
    while (b > a && IsBlank(text[b - 1])) --b;
    s.lead = text.substr(0, a);
    s.core = text.substr(a, b - a);
    s.trail = text.substr(b);
    return s;
}

// One case is chosen only when the letters that have a case all share it: ITEM 1 is upper, item 1
// lower, while Item 1 and a text without letters keep what they have.
uint8_t CaseModeOf(const std::string& core) {
    bool upper = false, lower = false;
    for (const char* p = core.c_str(); *p;) {
        TmbcsCode c = TmbcsNextChar(p);
        if (TmbcsCharClass(c, kTmbcsUpper)) upper = true;
        if (TmbcsCharClass(c, kTmbcsLower)) lower = true;
    }
    if (upper && !lower) return kFillCaseUpper;
    if (lower && !upper) return kFillCaseLower;
    return kFillCaseKeep;
}

std::string TrimBlanks(const std::string& text) { return SplitBlanks(text).core; }

// The text is what stands beside the number. With nothing beside it, a bare 3 stays an ordinary
// number in a text, and numbers outside 1 to 4 are no quarters whatever the word.
bool IsQuarterWord(const std::string& text, int32_t number) {
    if (number < 1 || number > 4) return false;
    std::string word = TrimBlanks(text);
    if (word.empty()) return false;
    for (int i = 0; i < kQuarterWords; ++i) {
        std::string q = TextOf(static_cast<ResTextId>(kTextQuarterFirst + i));
        if (!q.empty() && EqualNoCase(word, q)) return true;
    }
    return false;
}

// The custom lists: the sections of the file, then each one's keys in
// order up to the first missing one.
bool ProfileValue(const std::string& section, const std::string& key, const std::string& file, std::string* out) {
    char host[kValueBytes] = {};
    GetPrivateProfileString(section.c_str(), key.c_str(), "", host, sizeof host, file.c_str());
    // A missing key and an empty value look the same here, so an empty item ends its list as a
    // missing one does.
    if (!host[0]) return false;
    char value[2 * kValueBytes] = {};
    TmbcsFromHost(host, value, sizeof value);
    *out = value;
    return true;
}

std::string WithoutLabelPrefix(const std::string& item) {
    return !item.empty() && IsLabelPrefix(item[0]) ? item.substr(1) : item;
}

// The lists of the file, in the order of their sections.
struct CustomListData {
    // Items are kept with the label prefix they were written with; it is taken off only for
    // comparing, so a fill can still store it.
    std::vector<std::string> items;
    bool keepCase = false;
};

std::vector<CustomListData> ReadLists() {
    std::vector<CustomListData> lists;
    std::string file = FillListFileName();
    std::vector<char> names(8192, 0);
    // Without a section name the call returns all section names, each ended by a zero, with an
    // empty one after the last.
    int used = GetPrivateProfileString(nullptr, nullptr, "", names.data(), static_cast<int>(names.size()), file.c_str());
    if (used <= 0) return lists;
    std::vector<std::string> sections;
    for (const char* s = names.data(); *s; s += std::strlen(s) + 1) sections.emplace_back(s);
    const std::string sectionStem = TextOf(kTextListSection), keyStem = TextOf(kTextListKey);
    if (sectionStem.empty() || keyStem.empty()) return lists;
    // Lists come in the order of their numbers, wherever they stand in the file, and gaps are
    // passed over: sections 1 and 3 alone give two lists. The keys inside a section allow no gap.
    for (int n = 1; n <= kCustomLists; ++n) {
        std::string section = sectionStem + std::to_string(n);
        bool present = false;
        for (const std::string& s : sections) present = present || EqualNoCase(s, section);
        if (!present) continue;
        CustomListData list;
        for (int k = 1; k <= kCustomItems; ++k) {
            std::string value;
            if (!ProfileValue(section, keyStem + std::to_string(k), file, &value)) break;
            list.items.push_back(std::move(value));
        }
        std::string caseValue;
        list.keepCase = ProfileValue(section, TextOf(kTextListCaseKey), file, &caseValue) &&
                        EqualNoCase(caseValue, TextOf(kTextListCaseKeep));
        // A section without items is dropped, so a custom pattern has at least one item to count
        // around.
        if (!list.items.empty()) lists.push_back(std::move(list));
    }
    return lists;
}

// While a fill holds them the lists are read once.
int g_listHolds = 0;
// Set only by a read made under a hold; what was read without one is not used again.
bool g_listsRead = false;
std::vector<CustomListData> g_lists;

// The reference is to the shared lists, so it holds until the next read or the end of the last
// hold. Callers copy what they need from it.
const std::vector<CustomListData>& Lists() {
    if (g_listHolds > 0 && g_listsRead) return g_lists;
    g_lists = ReadLists();
    g_listsRead = g_listHolds > 0;
    return g_lists;
}

// Writes to the pattern only when an item equals the core exactly, case included. The first list
// with the item wins, and within it the first of equal items. Prefix and suffix stay as the caller
// set them.
ErrCode CustomList(FillPattern* p, const std::string& core, bool* found) {
    *found = false;
    for (const CustomListData& list : Lists()) {
        int index = -1;
        for (size_t k = 0; k < list.items.size() && index < 0; ++k)
            if (WithoutLabelPrefix(list.items[k]) == core) index = static_cast<int>(k);
        if (index < 0) continue;
        p->kind = kFillKindCustom;
        // The pattern takes its own copy of the items and so outlives the shared lists.
        p->items = list.items;
        p->startIndex = p->currentIndex = index;
        p->step = 1;
        if (list.keepCase) p->caseMode = kFillCaseKeep;
        *found = true;
        return kErrOk;
    }
    return kErrOk;
}

// A number of at most five digits below 65536 at the start (followed by a
// blank or the end) or at the end of the core.
bool TextNumber(FillPattern* p, const Split& s) {
    // Tries the start of the core first: 5 days gives number 5 and suffix " days". In 12abc7 the
    // leading digits run into a letter, so the end is tried and gives number 7 with prefix 12abc.
    const std::string& core = s.core;
    if (core.empty()) return false;
    if (IsDigit(core[0])) {
        size_t n = 0;
        while (n < core.size() && IsDigit(core[n])) ++n;
        // Too many digits at the start refuse the whole text; its end is not tried any more.
        if (n > kTextNumberDigits) return false;
        if (n == core.size() || IsBlank(core[n])) {
            int32_t number = std::stoi(core.substr(0, n));
            if (number >= kTextNumberLimit) return false;
            p->startIndex = p->currentIndex = number;
            p->step = 1;
            p->prefix = s.lead;
            p->suffix = core.substr(n) + s.trail;
            // The number alone does not tell a quarter from a count; the word beside it decides
            // whether the sequence wraps after 4.
            p->kind = IsQuarterWord(core.substr(n), number) ? kFillKindQuarter : kFillKindTextNumber;
            return true;
        }
    }
    size_t first = core.size();
    while (first > 0 && IsDigit(core[first - 1])) --first;
    size_t digits = core.size() - first;
    if (digits == 0 || digits > kTextNumberDigits) return false;
    int32_t number = std::stoi(core.substr(first));
    if (number >= kTextNumberLimit) return false;
    p->startIndex = p->currentIndex = number;
    p->step = 1;
    p->prefix = s.lead + core.substr(0, first);
    p->suffix = s.trail;
    p->kind = IsQuarterWord(core.substr(0, first), number) ? kFillKindQuarter : kFillKindTextNumber;
    return true;
}

// The alphabet in the case of a letter, and the letter's place in it.
bool AlphabetPlace(const std::string& letter, std::vector<std::string>* alphabet, int* index) {
    // The alphabet itself is put into the letter's case, since a mixed text such as Item b keeps
    // its case and would otherwise go on with a capital. It also lets the letter be compared
    // exactly.
    bool lower = TmbcsCharClass(TmbcsPeekChar(letter.c_str()), kTmbcsLower) != 0;
    *alphabet = Characters(CaseConverted(TextOf(kTextAlphabet), lower ? kTmbcsLowerMode : kTmbcsUpperMode));
    for (size_t i = 0; i < alphabet->size(); ++i)
        if ((*alphabet)[i] == letter) {
            *index = static_cast<int>(i);
            return true;
        }
    return false;
}

bool LetterOrName(FillPattern* p, const Split& s) {
    const std::string& core = s.core;
    if (core.empty()) return false;
    const char* begin = core.c_str();
    const char* end = begin + core.size();
    // A letter at the end after something that is no letter.
    const char* last = end;
    // Steps back by a whole character, as the last one may take several bytes.
    TmbcsBackChar(last, begin);
    if (IsLetterAt(last)) {
        const char* before = last;
        // A core of one letter counts as alone, and so does the A of Item A; the last letter of
        // Data follows another letter and does not.
        bool alone = before == begin;
        if (!alone) {
            TmbcsBackChar(before, begin);
            alone = !IsLetterAt(before);
        }
        std::vector<std::string> alphabet;
        int index = 0;
        if (alone && AlphabetPlace(std::string(last, end), &alphabet, &index)) {
            p->kind = kFillKindLetter;
            p->items = std::move(alphabet);
            p->startIndex = p->currentIndex = index;
            p->prefix = s.lead + std::string(begin, last);
            p->suffix = s.trail;
            return true;
        }
    }
    // A letter alone at the start, before a blank and more text.
    if (IsLetterAt(begin)) {
        int n = TmbcsCharLenAt(begin);
        std::vector<std::string> alphabet;
        int index = 0;
        // The blank is required, so A team goes on as B team while a word such as Apple is left
        // for the name lists.
        if (n > 0 && static_cast<size_t>(n) < core.size() && IsBlank(begin[n]) &&
            AlphabetPlace(std::string(begin, static_cast<size_t>(n)), &alphabet, &index)) {
            p->kind = kFillKindLetter;
            p->items = std::move(alphabet);
            p->startIndex = p->currentIndex = index;
            p->prefix = s.lead;
            p->suffix = core.substr(static_cast<size_t>(n)) + s.trail;
            return true;
        }
    }
    // The name lists: the item written as typed first, then one that
    // differs only in case (the case mode then writes the rest alike).
    for (int pass = 0; pass < 2; ++pass)
        for (const NameList& list : kNameLists)
            for (int i = 0; i < list.count; ++i) {
                std::string item = TextOf(static_cast<ResTextId>(list.first + i));
                if (item.empty()) continue;
                // The exact pass runs over all lists before the other begins, so a name in its own
                // spelling beats an earlier list's name that differs in case. With an item Jan, a
                // typed JAN matches in the second pass and its upper case mode turns the next item
                // to capitals.
                if (pass == 0 ? item != core : !EqualNoCase(item, core)) continue;
                p->kind = kFillKindName;
                p->items.clear();
                // The whole list is copied, not just the items after the match, because the
                // sequence wraps around at its end.
                for (int k = 0; k < list.count; ++k) p->items.push_back(TextOf(static_cast<ResTextId>(list.first + k)));
                p->startIndex = p->currentIndex = i;
                return true;
            }
    return false;
}

// The order decides between readings: a custom list can claim a text that would also read as a
// number or a name. The helpers write to the pattern only on success, so a failed try leaves the
// defaults set here for the next.
ErrCode AnalyseText(FillPattern* p, const std::string& text) {
    Split s = SplitBlanks(text);
    p->prefix = s.lead;
    p->suffix = s.trail;
    p->caseMode = CaseModeOf(s.core);
    // Letters and names set no step of their own and rely on this one.
    p->step = 1;
    p->kind = kFillKindPlain;
    if (s.core.empty()) return kErrOk;
    bool found = false;
    if (ErrCode e = CustomList(p, s.core, &found)) return e;
    if (found) return kErrOk;
    if (TextNumber(p, s)) return kErrOk;
    if (LetterOrName(p, s)) return kErrOk;
    p->kind = kFillKindPlain;
    p->prefix = s.lead;
    p->suffix = s.trail;
    return kErrOk;
}

// The format number is cut out of the resolved type; the attribute word from the same call goes
// back through the pointer.
uint8_t FormatOf(CellAddr a, uint32_t* word) {
    AttrWord w = 0;
    int currency = 0;
    uint32_t type = CellAttrResolve(a, &w, &currency);
    *word = w;
    return static_cast<uint8_t>(type & kAttrFormatMask);
}

// The remainder in C++ takes the sign of a, so a negative one is lifted into 0..n-1: -1 with n 12
// gives 11. n must be above 0.
int32_t Mod(int64_t a, int32_t n) {
    int64_t m = a % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}

// The step between two dates: whole months (or years) when both fall on
// the same day of the month or both on a month's last day, else days.
void DateStep(FillPattern* p, long double second) {
    DateParts a, b;
    int32_t sa = 0, sb = 0;
    // A value that is no date has no month to count in, so the plain difference serves.
    if (!DateOfValue(Real(p->startValue), &a, &sa) || !DateOfValue(Real(second), &b, &sb)) {
        p->stepValue = second - p->startValue;
        return;
    }
    bool ends = DateIsMonthEnd(sa) && DateIsMonthEnd(sb);
    // The same day in the same month and year is left to the difference below, as a month step
    // would be 0 and lose a change in the time of day.
    if ((a.day == b.day || ends) && (a.month != b.month || a.year != b.year)) {
        // Two month ends: every month takes its last day.
        p->monthEnds = ends;
        // 29 February 2024 and 28 February 2025 are both month ends in the same month, which makes
        // a step of one year.
        if (a.month == b.month) {
            p->dateUnit = kFillYearsUnit;
            p->step = b.year - a.year;
        } else {
            p->dateUnit = kFillMonthsUnit;
            // November 2023 to February 2024 is 12 + (2 - 11) = 3 months; an earlier second date
            // gives a negative step.
            p->step = (b.year - a.year) * 12 + (b.month - a.month);
        }
        return;
    }
    p->stepValue = second - p->startValue;
}

// The kind is tested first, so a label never counts as a number; a formula counts when it has a
// numeric value.
bool NumberAt(CellAddr a, long double* v) {
    CellRef r = CellRefGet(a);
    uint8_t kind = CellKind(r);
    if (kind != kCellNumber && kind != kCellFormula) return false;
    return CellNumberAt(a, v);
}

}  // namespace

FillListsHold::FillListsHold() { ++g_listHolds; }
FillListsHold::~FillListsHold() {
    // Holds nest, and the last one to go drops the lists, so a later fill sees changes made to the
    // file meanwhile.
    if (--g_listHolds == 0) {
        g_listsRead = false;
        g_lists.clear();
    }
}

// The class steers the fill: dates may step by months and stop at the calendar's end, times start
// with a step of an hour, and a formula of class other is not continued at all.
uint8_t FillFormatClassOf(uint8_t format) {
    switch (format) {
        case 114: case 115: case 116: case 121: case 122:
            return kFillClassDate;
        case 119: case 120: case 123: case 124:
            return kFillClassTime;
        case 125:
            return kFillClassLabel;
        default:
            return kFillClassOther;
    }
}

int FillDaysInMonth(int year, int month) { return DateMonthLength(year, month); }

std::string FillListFileName() { return TextOf(kTextListFile); }

// Success with *fillable false means the cell begins no sequence, and the caller copies it
// instead. The pattern is reset first, so nothing of an earlier use remains.
ErrCode FillClassify(FillPattern* p, CellAddr start, bool* fillable) {
    *p = FillPattern{};
    *fillable = false;
    CellRef ref = CellRefGet(start);
    uint8_t kind = CellKind(ref);
    uint32_t word = 0;
    uint8_t format = FormatOf(start, &word);
    p->formatClass = FillFormatClassOf(format);
    switch (kind) {
        case kCellBlank:
            p->kind = kFillKindBlank;
            return kErrOk;
        case kCellNumber:
        case kCellFormula: {
            long double v = 0;
            if (!CellNumberAt(start, &v)) {
                p->kind = kFillKindOther;
                return kErrOk;
            }
            bool dated = p->formatClass != kFillClassOther;
            // A formula is continued from its value only under a date, time or label format;
            // otherwise it is left to be copied.
            if (kind == kCellFormula && !dated) {
                p->kind = kFillKindOther;
                return kErrOk;
            }
            if (kind == kCellNumber && p->formatClass == kFillClassLabel) dated = false;
            p->kind = dated ? kFillKindDate : kFillKindNumber;
            p->startValue = v;
            // A lone time goes on by the hour, 9:00 to 10:00; dates and numbers go on by 1.
            p->stepValue = p->formatClass == kFillClassTime ? 1.0L / 24 : 1;
            if (p->kind == kFillKindDate) {
                DateParts d;
                // The parts matter only for month and year steps, which are chosen only when the
                // start value is a date, so they may stay unset here.
                if (DateOfValue(Real(v), &d)) {
                    p->year = d.year;
                    p->month = d.month;
                    p->day = d.day;
                }
            }
            break;
        }
        case kCellLabel: {
            const char* text = TextCellAt(start);
            p->labelPrefix = LabelPrefixAt(start);
            if (ErrCode e = AnalyseText(p, text ? text : "")) return e;
            if (!FillKindFillable(p->kind)) return kErrOk;
            break;
        }
        default:
            p->kind = kFillKindOther;
            return kErrOk;
    }
    p->attribute = word;
    *fillable = true;
    return kErrOk;
}

// For names that stand in no cell, so format and attribute keep their reset values. A null text is
// treated as an empty one and comes out plain.
ErrCode FillClassifyText(FillPattern* p, const char* text) {
    *p = FillPattern{};
    p->kind = kFillKindPlain;
    return AnalyseText(p, text ? text : "");
}

// Expects the pattern as classifying left it and replaces its step. A second cell that does not
// fit is no error: *matched stays false and the pattern is unchanged.
ErrCode FillMatchSecond(CellAddr start, CellAddr second, FillPattern* p, bool* matched) {
    (void)start;
    *matched = false;
    switch (p->kind) {
        case kFillKindNumber:
        case kFillKindDate: {
            long double v = 0;
            if (!NumberAt(second, &v)) return kErrOk;
            // Only the date class looks for months and years; times take the difference, so 9:00
            // and 9:30 give 1/48 of a day.
            if (p->kind == kFillKindDate && p->formatClass == kFillClassDate)
                DateStep(p, v);
            else
                p->stepValue = v - p->startValue;
            *matched = true;
            return kErrOk;
        }
        case kFillKindLetter:
        case kFillKindName:
        case kFillKindCustom: {
            if (CellKind(CellRefGet(second)) != kCellLabel) return kErrOk;
            const std::string text = TextCellAt(second);
            int len = static_cast<int>(p->items.size());
            // Written as the fill would write it, then in any case (not for
            // the custom lists, which are compared exactly).
            for (int pass = 0; pass < 2 && !*matched; ++pass) {
                if (pass == 1 && p->kind == kFillKindCustom) break;
                for (int i = 0; i < len; ++i) {
                    // The label prefix is stored apart from a cell's text, so it must come off
                    // before the two are compared.
                    std::string item = p->kind == kFillKindCustom ? WithoutLabelPrefix(p->items[static_cast<size_t>(i)])
                                                                  : p->items[static_cast<size_t>(i)];
                    std::string expected = CaseConverted(p->prefix + item + p->suffix, p->caseMode);
                    if (pass == 0 ? expected != text : !EqualNoCase(expected, text)) continue;
                    // The step is brought into 0..len-1: in a list of 7, going from index 5 to 3
                    // is stored as 5 forward, which reaches the same items as 2 back.
                    p->step = Mod(i - p->startIndex, len);
                    p->currentIndex = Mod(static_cast<int64_t>(p->startIndex) + p->step, len);
                    *matched = true;
                    break;
                }
            }
            return kErrOk;
        }
        case kFillKindQuarter:
        case kFillKindTextNumber: {
            if (CellKind(CellRefGet(second)) != kCellLabel) return kErrOk;
            FillPattern q;
            Split s = SplitBlanks(TextCellAt(second));
            // What surrounds the number must be the same to the byte: Item 1 and Item 3 give step
            // 2, Item 1 and Part 2 give none.
            if (!TextNumber(&q, s) || q.prefix != p->prefix || q.suffix != p->suffix) return kErrOk;
            // A quarter outside 1 to 4 is refused here; the drag fill then tries the line again as
            // a text with a number.
            if (p->kind == kFillKindQuarter && (q.startIndex < 1 || q.startIndex > 4)) return kErrOk;
            p->step = q.startIndex - p->startIndex;
            p->currentIndex = q.startIndex;
            *matched = true;
            return kErrOk;
        }
        default:
            return kErrOk;
    }
}

// False means the sequence has no item at that position, and the range and drag fills stop writing
// there. Numbers are computed from the start and k, not from the item before, so rounding errors
// do not add up.
bool FillItemAt(const FillPattern& p, int64_t k, long double* number, std::string* text, bool* isText) {
    *isText = FillKindIsLabel(p.kind);
    switch (p.kind) {
        case kFillKindNumber:
            *number = p.startValue + p.stepValue * static_cast<long double>(k);
            return true;
        case kFillKindDate: {
            if (p.dateUnit == kFillDays) {
                long double v = p.startValue + p.stepValue * static_cast<long double>(k);
                // The calendar ends with 2099: a date fill stops there, as
                // the range fill does.
                if (p.formatClass == kFillClassDate && (v < 1 || v >= kDateEnd)) return false;
                *number = v;
                return true;
            }
            // Months are counted from January of the start year as 0. November with a step of 3
            // gives 10 + 3 = 13 at position 1: one year on, month 2.
            int64_t months = static_cast<int64_t>(p.month - 1) +
                             static_cast<int64_t>(p.step) * k * (p.dateUnit == kFillYearsUnit ? 12 : 1);
            // Division rounded down, for sequences that run backwards: month count -1 gives year
            // -1 and then month -1 + 12 + 1 = 12, December of the year before.
            int64_t years = months >= 0 ? months / 12 : -((11 - months) / 12);
            int64_t year = p.year + years;
            if (year < 0 || year > kDateYearLast) return false;
            int month = static_cast<int>(months - years * 12) + 1;
            int length = FillDaysInMonth(static_cast<int>(year), month);
            // The day is taken from the start each time, so 30 January gives the last day of
            // February and then 30 March again. With month ends, 28 February goes on to 31 March.
            int day = p.monthEnds || p.day > length ? length : p.day;
            int32_t serial = DateSerialFrom(static_cast<int>(year), month, day);
            if (serial < 1 || serial > kDateSerialLast) return false;
            *number = serial + (p.startValue - std::floor(p.startValue));
            return true;
        }
        case kFillKindLetter:
        case kFillKindName:
        case kFillKindCustom: {
            int32_t len = static_cast<int32_t>(p.items.size());
            if (len <= 0) return false;
            int32_t i = Mod(static_cast<int64_t>(p.startIndex) + static_cast<int64_t>(p.step) * k, len);
            *text = CaseConverted(p.prefix + p.items[static_cast<size_t>(i)] + p.suffix, p.caseMode);
            return true;
        }
        case kFillKindQuarter: {
            // Shifted to 0..3 for the wrap and back again: after quarter 4 with step 1 comes (3 +
            // 1) mod 4 + 1 = 1. A step of -3, from 4 to 1, works out the same.
            int32_t n = Mod(static_cast<int64_t>(p.startIndex) - 1 + static_cast<int64_t>(p.step) * k, 4) + 1;
            *text = p.prefix + std::to_string(n) + p.suffix;
            return true;
        }
        case kFillKindTextNumber: {
            // A count going down turns at 0 and comes up again.
            int64_t n = static_cast<int64_t>(p.startIndex) + static_cast<int64_t>(p.step) * k;
            *text = p.prefix + std::to_string(n < 0 ? -n : n) + p.suffix;
            return true;
        }
        default:
            return false;
    }
}

bool FillMatchAt(const FillPattern& p, CellAddr cell, int64_t position) {
    long double v = 0;
    std::string text;
    bool isText = false;
    if (!FillItemAt(p, position, &v, &text, &isText)) return false;
    if (isText) {
        if (CellKind(CellRefGet(cell)) != kCellLabel) return false;
        const char* t = TextCellAt(cell);
        std::string have = t ? t : "";
        // Storing a generated text takes these prefixes off and keeps the backslash, so the
        // comparison has to do likewise.
        if (!text.empty() && IsLabelPrefix(text[0]) && text[0] != '\\') text = text.substr(1);
        return p.kind == kFillKindCustom ? have == text : EqualNoCase(have, text);
    }
    long double w = 0;
    if (!NumberAt(cell, &w)) return false;
    // The tolerance absorbs rounding in steps such as 1/24. It is 1e-9 for values up to 1 and
    // grows with larger ones: about 0.001 at 1000000.
    return std::fabs(static_cast<double>(w - v)) <= 1e-9 * std::fmax(1.0, std::fabs(static_cast<double>(v)));
}
