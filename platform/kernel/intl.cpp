// Reading the user's locale into the [intl] values of a new WIN.INI.
#include "platform/kernel/intl.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <utility>
#include <vector>

namespace {

// The program's own values, in the order WIN.INI lists them (a locale adds
// sDate after them).
const std::pair<const char*, const char*> kDefaults[] = {
    {"sCountry", "United States"},
    {"iCountry", "1"},
    {"sLanguage", "enu"},
    {"sDecimal", "."},
    {"sThousand", ","},
    {"sCurrency", "$"},
    {"iCurrDigits", "2"},
    {"iCurrency", "0"},
    {"iNegCurr", "0"},
    {"iDigits", "2"},
    {"sList", ","},
    {"sShortDate", "M/d/yy"},
    {"sLongDate", "dddd, MMMM dd, yyyy"},
    {"iDate", "0"},
    {"iTime", "0"},
    {"s1159", "AM"},
    {"s2359", "PM"},
    {"sTime", ":"},
    {"iTLZero", "0"},
    {"iLZero", "0"},
    {"iMeasure", "1"},
};

using Values = std::vector<std::pair<std::string, std::string>>;

// Replacing in place keeps the order of kDefaults; a key not listed there, such as sDate, goes to
// the end. No key can appear twice.
void Set(Values* v, const char* key, const std::string& value) {
    for (auto& kv : *v) {
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    }
    v->emplace_back(key, value);
}

// Code points of 0x80-0x9F in the Windows set (0: unused).
const uint16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF have the same value in both sets. The rest is searched in kHigh1252,
// where the index gives the byte: 0x20AC stands at index 0 and becomes 0x80. Code points 0x80 to
// 0x9F are in neither and become a space.
unsigned char To1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<unsigned char>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] != 0 && kHigh1252[i] == cp) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return ' ';
}

// UTF-8 (as the locales here are) to the Windows set; a broken sequence is
// a space, like a character the set lacks.
std::string Utf8To1252(const char* s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    // The first byte tells how many follow, and each adds 6 bits: E2 82 AC starts as 2, grows to
    // 0x82 and then to 0x20AC, which To1252 turns into 0x80.
    while (*p != 0) {
        uint32_t cp = *p;
        int more = 0;
        if (cp >= 0xF0 && cp < 0xF8) {
            cp &= 0x07;
            more = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            more = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            more = 1;
        } else if (cp >= 0x80) {
            // A continuation byte with no first byte before it gives one space of its own.
            out += ' ';
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            // The byte that breaks a sequence is not consumed, so it is read again as the start of
            // the next character. The terminating zero breaks a sequence too, which keeps the loop
            // inside the string.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        out += static_cast<char>(ok ? To1252(cp) : ' ');
    }
    return out;
}

// The locale name a category takes from the environment, as the C library
// chooses it.
std::string EnvName(const char* categoryVar) {
    // The first variable that is set and not empty wins, so LC_ALL overrides the category's own
    // variable, and LANG serves last.
    for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            return v;
        }
    }
    return "";
}

bool IsPlainC(const std::string& name) {
    // Names such as "C.UTF-8" count as plain too. They say nothing about a country, so the values
    // of kDefaults stay.
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Opens one category of the user's locale; nullptr for C, POSIX or a locale
// that is not installed.
class UserLocale {
public:
    // The mask names the one category wanted, and codeset must be that category's own code set
    // item, because each category may come from a different locale. Callers test ok() before they
    // ask for an item.
    UserLocale(int mask, const char* categoryVar, nl_item codeset) {
        if (!IsPlainC(EnvName(categoryVar))) {
            loc_ = newlocale(mask, "", static_cast<locale_t>(nullptr));
        }
        if (ok()) {
            std::string cs = Text(codeset);
            // Letters are raised to capitals first, so that "utf-8" and "UTF-8" compare equal.
            for (char& c : cs) {
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            }
            utf8_ = cs == "UTF-8" || cs == "UTF8";
            latin1_ = cs == "ISO-8859-1" || cs == "ISO8859-1" || cs == "CP1252";
        }
    }
    ~UserLocale() {
        if (loc_ != static_cast<locale_t>(nullptr)) {
            freelocale(loc_);
        }
    }
    // A copy would free the same locale a second time.
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    bool ok() const { return loc_ != static_cast<locale_t>(nullptr); }
    const char* Text(nl_item item) const {
        const char* s = nl_langinfo_l(item, loc_);
        return s != nullptr ? s : "";
    }
    // A text item in the Windows set, from the category's own code set: a
    // character the set lacks is a space.
    std::string Win(nl_item item) const {
        const char* s = Text(item);
        if (utf8_) {
            return Utf8To1252(s);
        }
        std::string out;
        for (const char* p = s; *p != '\0'; ++p) {
            auto c = static_cast<unsigned char>(*p);
            // In a code set that is neither UTF-8 nor one of the Latin ones named above, only
            // ASCII comes through; other bytes become spaces.
            out += static_cast<char>(c < 0x80 || (latin1_ && c >= 0xA0) ? c : ' ');
        }
        return out;
    }
    // A one-byte number item; CHAR_MAX (or a missing item) is -1.
    int Number(nl_item item) const {
        const char* s = nl_langinfo_l(item, loc_);
        if (s == nullptr || static_cast<unsigned char>(*s) == CHAR_MAX) {
            return -1;
        }
        // The item is a single byte holding a number, not digits as text. Callers take -1 as "not
        // given" and keep their default.
        return static_cast<signed char>(*s);
    }

private:
    locale_t loc_ = static_cast<locale_t>(nullptr);
    bool utf8_ = false;
    bool latin1_ = false;
};

// Replaces the composite conversions by what they stand for.
std::string Expand(const std::string& fmt, const UserLocale& loc) {
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        char c = fmt[i + 1];
        if (c == 'D') {
            out += "%m/%d/%y";
        } else if (c == 'F') {
            out += "%Y-%m-%d";
        } else if (c == 'T') {
            out += "%H:%M:%S";
        } else if (c == 'R') {
            out += "%H:%M";
        } else if (c == 'r') {
            std::string ampm = loc.Text(T_FMT_AMPM);
            // A 12-hour format that itself contains %r would leave the conversion unresolved, so
            // the usual form replaces it.
            out += ampm.find("%r") == std::string::npos ? ampm : "%I:%M:%S %p";
        } else {
            // Both characters are copied and skipped together, so the second sign of "%%" is not
            // taken for the start of a conversion.
            out += '%';
            out += c;
        }
        ++i;
    }
    return out;
}

// A separator between the fields of a date or time: a sign of plain ASCII.
bool IsSeparator(char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'));
}

// One conversion of a format: its letter and whether it pads with a zero.
struct Conv {
    char letter = 0;
    // Stays true unless a "-" or "_" flag, or one of the letters e, k and l, says otherwise.
    bool zero = true;
    size_t end = 0;   // index after it
};

// The conversion at fmt[i] == '%': flags and the E and O modifiers skipped.
Conv ReadConv(const std::string& fmt, size_t i) {
    // "%-d" gives the letter d without a zero, and "%Ey" gives y. The end lies at least one past
    // the percent sign, so the callers' loops move on even when the format stops right there and
    // the letter stays 0.
    Conv c;
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-_0^#", fmt[j]) != nullptr) {
        if (fmt[j] == '-' || fmt[j] == '_') {
            c.zero = false;
        }
        ++j;
    }
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
        ++j;
    }
    if (j < fmt.size() && (fmt[j] == 'E' || fmt[j] == 'O')) {
        ++j;
    }
    if (j < fmt.size()) {
        c.letter = fmt[j];
        if (c.letter == 'e' || c.letter == 'k' || c.letter == 'l') {
            c.zero = false;
        }
        ++j;
    }
    c.end = j;
    return c;
}

// Derives the order, the separator and the padding from the locale's date format. For "%d.%m.%Y"
// the order is "dmy" and the separator ".", which gives "dd.MM.yy", iDate 1 and the long form "d.
// MMMM yyyy". Nothing is set until the whole format has proved usable, so the defaults never mix
// with half a locale.
void ReadDates(const UserLocale& loc, Values* v) {
    std::string fmt = Expand(loc.Text(D_FMT), loc);
    std::string order;   // 'd', 'm', 'y' as they come
    bool dayZero = true;
    bool monthZero = true;
    std::string sep;
    for (size_t i = 0; i < fmt.size();) {
        if (fmt[i] != '%') {
            // Only the first sign after the first field counts. Non-ASCII text between the fields
            // is no separator, and without a sign the fields are parted by a space.
            if (sep.empty() && !order.empty() && IsSeparator(fmt[i])) {
                sep = fmt[i];
            }
            ++i;
            continue;
        }
        Conv c = ReadConv(fmt, i);
        i = c.end;
        char kind = 0;
        if (c.letter == 'd' || c.letter == 'e') {
            kind = 'd';
            dayZero = c.zero;
        } else if (c.letter == 'm' || c.letter == 'b' || c.letter == 'B' || c.letter == 'h') {
            kind = 'm';
            // A month given by name has no padding to read, so it becomes "MM" like a zero-padded
            // number.
            monthZero = c.zero || c.letter != 'm';
        } else if (c.letter == 'y' || c.letter == 'Y' || c.letter == 'G' || c.letter == 'g') {
            kind = 'y';
        }
        // A field that comes again does not lengthen the order, so three entries mean that day,
        // month and year are all there.
        if (kind != 0 && order.find(kind) == std::string::npos) {
            order += kind;
        }
    }
    if (order.size() != 3) {
        return;   // not a date the short form can say
    }
    if (sep.empty()) {
        sep = " ";
    }
    std::string shortDate;
    for (char k : order) {
        if (!shortDate.empty()) {
            shortDate += sep;
        }
        shortDate += k == 'd' ? (dayZero ? "dd" : "d") : k == 'm' ? (monthZero ? "MM" : "M") : "yy";
    }
    // Day first is 1 and year first is 2, whatever follows; month first is 0 only as "mdy". The
    // order "myd" has no number and leaves the defaults.
    int iDate = order == "mdy" ? 0 : order[0] == 'd' ? 1 : order[0] == 'y' ? 2 : -1;
    if (iDate < 0) {
        return;
    }
    Set(v, "sShortDate", shortDate);
    Set(v, "sDate", sep);
    Set(v, "iDate", std::to_string(iDate));
    const char* longDate = iDate == 0 ? "dddd, MMMM dd, yyyy"
                           : iDate == 2 ? "yyyy MMMM d"
                           : sep == "." ? "d. MMMM yyyy"
                                        : "d MMMM yyyy";
    Set(v, "sLongDate", longDate);
}

// Takes the hour form and the sign after it: "%H:%M:%S" gives iTime 1 and ":", "%I:%M:%S %p" gives
// 0 and ":". If there is no hour, or no ASCII sign after it, all four time values keep their
// defaults.
void ReadTimes(const UserLocale& loc, Values* v) {
    std::string fmt = Expand(loc.Text(T_FMT), loc);
    int iTime = -1;
    std::string sep;
    bool afterHour = false;
    for (size_t i = 0; i < fmt.size();) {
        if (fmt[i] != '%') {
            if (afterHour && sep.empty() && IsSeparator(fmt[i])) {
                sep = fmt[i];
            }
            ++i;
            continue;
        }
        Conv c = ReadConv(fmt, i);
        i = c.end;
        // Only the first hour conversion decides. Conversions before it, such as a leading %p, are
        // passed over because afterHour is still false.
        if (iTime < 0 && (c.letter == 'H' || c.letter == 'k')) {
            iTime = 1;
            afterHour = true;
        } else if (iTime < 0 && (c.letter == 'I' || c.letter == 'l')) {
            iTime = 0;
            afterHour = true;
        } else if (afterHour) {
            break;   // the separator lies between the hour and what follows
        }
    }
    if (iTime < 0 || sep.empty()) {
        return;
    }
    Set(v, "iTime", std::to_string(iTime));
    Set(v, "sTime", sep);
    // A locale without such marks may give empty text here, which then replaces AM and PM.
    Set(v, "s1159", loc.Win(AM_STR));
    Set(v, "s2359", loc.Win(PM_STR));
}

void ReadNumbers(const UserLocale& loc, Values* v) {
    std::string dec = loc.Win(RADIXCHAR);
    // Without a decimal sign the other two values cannot be chosen, so all three keep their
    // defaults.
    if (dec.empty()) {
        return;
    }
    std::string thou = loc.Win(THOUSEP);
    // The two signs must differ, or a number could not be read back. A missing or equal thousands
    // sign becomes a space beside a decimal comma, and a comma otherwise.
    if (thou.empty() || thou == dec) {
        thou = dec == "," ? " " : ",";
    }
    Set(v, "sDecimal", dec);
    Set(v, "sThousand", thou);
    // With a decimal comma the list is parted by ";", since "1,5" could otherwise mean one number
    // or two.
    Set(v, "sList", dec == "," ? ";" : ",");
}

// The negative currency form: the sign's place (posn as C gives it) and the
// symbol's, with or without a space between symbol and number.
int NegativeForm(int precedes, bool space, int posn) {
    switch (posn) {
    case 0: return precedes ? 0 : 4;                               // (1 $)
    case 1: return precedes ? (space ? 9 : 1) : (space ? 8 : 5);   // -$1, -1$
    case 2: return precedes ? 3 : (space ? 10 : 7);                // $1-, 1$-
    case 3: return precedes ? (space ? 9 : 1) : 6;                 // -$1, 1-$
    case 4: return precedes ? 2 : (space ? 10 : 7);                // $-1, 1$-
    default: return -1;
    }
}

void ReadMoney(const UserLocale& loc, Values* v) {
    std::string symbol = loc.Win(CURRENCY_SYMBOL);
    if (!symbol.empty()) {
        Set(v, "sCurrency", symbol);
    }
    int pre = loc.Number(P_CS_PRECEDES);
    int sep = loc.Number(P_SEP_BY_SPACE);
    if (pre >= 0 && sep >= 0) {
        // The place adds 1 when the symbol follows and a space adds 2: 0 is "$1", 1 is "1$", 2 is
        // "$ 1" and 3 is "1 $". Only the value 1 of the item counts as a space between symbol and
        // number.
        Set(v, "iCurrency", std::to_string((pre ? 0 : 1) + (sep == 1 ? 2 : 0)));
    }
    int npre = loc.Number(N_CS_PRECEDES);
    int nsep = loc.Number(N_SEP_BY_SPACE);
    int posn = loc.Number(N_SIGN_POSN);
    if (npre >= 0 && nsep >= 0) {
        int form = NegativeForm(npre, nsep == 1, posn);
        // A form of -1 leaves the default in place; the other money values do not depend on it.
        if (form >= 0) {
            Set(v, "iNegCurr", std::to_string(form));
        }
    }
    int digits = loc.Number(FRAC_DIGITS);
    // The range keeps the value to a single digit and drops the -1 of a missing item.
    if (digits >= 0 && digits <= 9) {
        Set(v, "iCurrDigits", std::to_string(digits));
    }
}

// Opens three categories one by one, each by its own variable, so one that is plain or not
// installed leaves only its own value at the default.
void ReadCountry(Values* v) {
    UserLocale tel(LC_TELEPHONE_MASK, "LC_TELEPHONE", _NL_TELEPHONE_CODESET);
    if (tel.ok()) {
        const char* prefix = tel.Text(_NL_TELEPHONE_INT_PREFIX);
        char* end = nullptr;
        long code = std::strtol(prefix, &end, 10);
        // The prefix must be digits to its end and lie between 1 and 999: "49" is taken, while an
        // empty or mixed text is not.
        if (end != prefix && *end == '\0' && code > 0 && code < 1000) {
            Set(v, "iCountry", std::to_string(code));
        }
    }
    UserLocale addr(LC_ADDRESS_MASK, "LC_ADDRESS", _NL_ADDRESS_CODESET);
    if (addr.ok()) {
        std::string name = addr.Win(_NL_ADDRESS_COUNTRY_NAME);
        if (!name.empty()) {
            Set(v, "sCountry", name);
        }
    }
    UserLocale meas(LC_MEASUREMENT_MASK, "LC_MEASUREMENT", _NL_MEASUREMENT_CODESET);
    if (meas.ok()) {
        int m = meas.Number(_NL_MEASUREMENT_MEASUREMENT);
        if (m == 1 || m == 2) {
            // The numbering differs: the locale's 1 (metric) is 0 in WIN.INI, and its 2 (US) is 1.
            Set(v, "iMeasure", m == 1 ? "0" : "1");
        }
    }
}

}  // namespace

// Starts from a full set of defaults and lets each category overwrite what it can tell, so every
// key of kDefaults is written even when no locale can be opened.
std::string KrnIntlSection() {
    Values v;
    for (const auto& kv : kDefaults) {
        v.emplace_back(kv.first, kv.second);
    }
    {
        // Each category is opened in a block of its own, so its locale is freed before the next
        // one is opened.
        UserLocale time(LC_TIME_MASK, "LC_TIME", _NL_TIME_CODESET);
        if (time.ok()) {
            ReadDates(time, &v);
            ReadTimes(time, &v);
        }
    }
    {
        UserLocale num(LC_NUMERIC_MASK, "LC_NUMERIC", _NL_NUMERIC_CODESET);
        if (num.ok()) {
            ReadNumbers(num, &v);
        }
    }
    {
        UserLocale money(LC_MONETARY_MASK, "LC_MONETARY", _NL_MONETARY_CODESET);
        if (money.ok()) {
            ReadMoney(money, &v);
        }
    }
    ReadCountry(&v);
    std::string out = "[intl]\r\n";
    for (const auto& kv : v) {
        // Profile values are read trimmed: a value with a space at either
        // end (a space as thousands separator) is quoted to keep it.
        const std::string& val = kv.second;
        // A thousands sign of one space is written as sThousand=" " with its quotes, while an
        // empty value stays unquoted.
        bool quote = !val.empty() && (val.front() == ' ' || val.back() == ' ');
        out += kv.first + "=" + (quote ? "\"" + val + "\"" : val) + "\r\n";
    }
    return out;
}
