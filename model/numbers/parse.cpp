/*
 * Turns typed text into a value on the value stack and returns the bytes used. TextToValue runs
 * the number reader first and then, if text is left over or a context cell is set, the date and
 * time readers; the longer reading stays on the stack and the other is dropped. The public readers
 * fold multi-byte digits and signs first and map the used count back. Number separators, numeric
 * date order and negative style come from IntlBlockCur. Entry format, currency, context cell and
 * default year are file-wide state, so fetch the results before the next parse.
 */
#include "model/numbers/parse.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "model/numbers/intl.h"
#include "model/numbers/nflist.h"
#include "model/numbers/numfmt.h"

namespace {

// Written by a reader when it succeeds. After a failed reading it still holds the previous format,
// so check the returned byte count first.
uint32_t g_entryFormat = 0;
int g_currency = kNoCurrency;
CellAddr g_context = kAddrNone;
// Counted from 1900; a negative value makes DefaultYear ask the system clock.
int g_defaultYear = -1;

// Plain range test, so the answer does not depend on the C locale and a negative char is simply no
// digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The multi-byte forms of the digits and of "+" and "-" count as those
// characters. The readers below work on a copy where each such form is its
// one-byte character; at[i] is the byte of the typed text where byte i of
// the copy comes from (at[size] is the typed length).
struct FoldedText {
    std::string text;
    // One entry longer than text, so a reading that uses the whole copy still maps to a typed
    // position.
    std::vector<int> at;
};

// Fills f and answers whether a character was really replaced. On false the caller reads the typed
// text itself, and whatever f holds is ignored.
bool FoldDigits(const char* t, int len, FoldedText& f) {
    bool plain = true;
    // Text made up of bytes 0x20 to 0x7F cannot hold a multi-byte form, so the usual entry returns
    // here without building a copy.
    for (int i = 0; i < len && plain; ++i) {
        uint8_t b = static_cast<uint8_t>(t[i]);
        plain = b >= 0x20 && b < 0x80;
    }
    if (plain) return false;
    bool changed = false;
    int pos = 0;
    while (pos < len) {
        int n = TmbcsCharLen(static_cast<uint8_t>(t[pos]));
        // A length below 1 would stall the loop, and one past the end would read beyond the text
        // when the last character is cut short. Both are clamped.
        if (n < 1) n = 1;
        if (n > len - pos) n = len - pos;
        if (n == 2) {
            TmbcsCode code = static_cast<TmbcsCode>(static_cast<uint8_t>(t[pos]) << 8 | static_cast<uint8_t>(t[pos + 1]));
            TmbcsCode u = TmbcsUpperCode(code);
            if ((u >= '0' && u <= '9') || u == '+' || u == '-') {
                f.text += static_cast<char>(u);
                f.at.push_back(pos);
                pos += n;
                changed = true;
                continue;
            }
        }
        // Other characters are copied byte for byte, so symbols and month names still match in the
        // copy.
        for (int i = 0; i < n; ++i) {
            f.text += t[pos + i];
            f.at.push_back(pos + i);
        }
        pos += n;
    }
    f.at.push_back(len);
    return changed;
}

// Runs a reader on the folded copy when the text holds multi-byte digits or
// signs; answers the bytes used of the typed text.
template <typename Reader>
int WithFoldedDigits(const char* t, int len, Reader read) {
    FoldedText f;
    if (t == nullptr || len <= 0 || !FoldDigits(t, len, f)) return read(t, len);
    int used = read(f.text.c_str(), static_cast<int>(f.text.size()));
    // With a two-byte "1" followed by a plain "5", text is "15" and at is {0, 2, 3}: a reader that
    // used 1 byte answers 2, and one that used 2 answers 3.
    return used > 0 && used < static_cast<int>(f.at.size()) ? f.at[static_cast<size_t>(used)] : used;
}

// A number read from text: value = digits x 10^exp.
struct DecNum {
    bool neg = false;
    std::string digits;   // significant digits, at most 18
    // Power of ten of the last digit: 12.5 is digits "125" with exp -1.
    int exp = 0;
    int type = 0;         // 0 plain, 0x10 exponent, 0x30 percent
    // Digits typed after the separator, capped at 15 because the count is stored in the low four
    // bits of the entry format.
    int decimals = 0;
    // Stays 0 unless ReadNumber succeeds.
    int used = 0;
};

// The plain number syntax; decimal is the separator to accept.
bool ReadNumber(const char* t, int len, bool allowSign, char decimal, DecNum& n) {
    int pos = 0;
    n = DecNum{};
    if (allowSign && pos < len && (t[pos] == '+' || t[pos] == '-')) {
        n.neg = t[pos] == '-';
        ++pos;
    }
    bool seen = false;
    // Leading zeros count as typed digits but are not stored, so they take up none of the 18
    // significant places.
    while (pos < len && t[pos] == '0') {
        seen = true;
        ++pos;
    }
    std::string all;
    while (pos < len && IsDigit(t[pos])) {
        all += t[pos++];
        seen = true;
    }
    int fracCount = 0;
    if (pos < len && t[pos] == decimal) {
        ++pos;
        while (pos < len && IsDigit(t[pos])) {
            // Zeros right after the separator only move the exponent while no significant digit
            // has come: .05 gives digits "5", a count of 2 and exp -2.
            if (!(all.empty() && t[pos] == '0')) all += t[pos];
            ++fracCount;
            ++pos;
            seen = true;
        }
    }
    if (!seen) return false;
    n.decimals = fracCount > 15 ? 15 : fracCount;
    n.exp = -fracCount;
    // Cuts to kDecimalDigits, rounding half up on the first dropped digit. Each dropped digit
    // raises the exponent by one, so the size of the number is kept.
    if (all.size() > static_cast<size_t>(kDecimalDigits)) {
        bool up = all[kDecimalDigits] >= '5';
        n.exp += static_cast<int>(all.size()) - kDecimalDigits;
        all.resize(kDecimalDigits);
        if (up) {
            int k = kDecimalDigits - 1;
            while (k >= 0 && all[static_cast<size_t>(k)] == '9') all[static_cast<size_t>(k--)] = '0';
            if (k >= 0) {
                ++all[static_cast<size_t>(k)];
            } else {
                // The carry ran through a row of nines: nineteen nines become a 1 with seventeen
                // zeros, and exp goes from 1 to 2, which is 10^19.
                all = "1" + std::string(kDecimalDigits - 1, '0');
                ++n.exp;
            }
        }
    }
    // Zero is always the single digit "0" with exponent 0. The exponent and percent steps below
    // test for it and leave it so.
    if (all.empty()) {
        all = "0";
        n.exp = 0;
    }
    n.digits = all;
    if (pos < len && (t[pos] == 'E' || t[pos] == 'e')) {
        int q = pos + 1;
        // An E that ends the text is consumed without effect, so "5E" reads as a plain 5.
        if (q == len) {
            pos = q;
        } else {
            int sign = 1;
            if (t[q] == '+' || t[q] == '-') {
                sign = t[q] == '-' ? -1 : 1;
                ++q;
            }
            int k = 0, e = 0;
            // Looks at up to three digits so that a three-digit exponent is recognised and
            // refused. The number then ends before the E.
            while (q + k < len && IsDigit(t[q + k]) && k < 3) {
                e = e * 10 + (t[q + k] - '0');
                ++k;
            }
            if (k >= 1 && k <= 2) {
                pos = q + k;
                if (n.digits != "0") n.exp += sign * e;
                n.type = kFmtScientific;
            }
        }
    }
    if (pos < len && t[pos] == '%') {
        ++pos;
        // Percent is a shift of two places: 12% is digits "12" with exp -2. After an exponent the
        // scientific type is kept.
        if (n.digits != "0") n.exp -= 2;
        if (n.type == 0) n.type = kFmtPercent;
    }
    // Exponent of the leading digit: "125" with exp -1 gives 1. Checking it along with exp itself
    // keeps the value within the power range and the exponent small enough for the record's single
    // byte.
    int magnitude = n.exp + static_cast<int>(n.digits.size()) - 1;
    if (magnitude < -kPow10Max || magnitude > kPow10Max || n.exp < -kPow10Max) return false;
    n.used = pos;
    return true;
}

// Builds the engine's record: sign character, 18 digits padded on the left with zeros, then a
// signed exponent byte. The digits must not exceed kDecimalDigits or the padding length would
// wrap; ReadNumber guarantees that.
void Push(const DecNum& n) {
    uint8_t rec[kDecimalRecordBytes];
    rec[0] = n.neg ? '-' : '+';
    std::string d = std::string(kDecimalDigits - n.digits.size(), '0') + n.digits;
    std::memcpy(rec + 1, d.data(), kDecimalDigits);
    rec[19] = static_cast<uint8_t>(static_cast<int8_t>(n.exp));
    ValPushDecimal(rec);
}

// Guards the fractions against a zero denominator.
bool IsZeroNum(const DecNum& n) { return n.digits.find_first_not_of('0') == std::string::npos; }

// Case-insensitive prefix match through the collation; answers the length of
// word when text begins with it.
int MatchWord(const char* t, int len, const char* word) {
    int wl = static_cast<int>(std::strlen(word));
    // An empty word never matches; otherwise an empty currency text would match everywhere.
    if (wl == 0 || wl > len) return 0;
    std::string a(t, static_cast<size_t>(wl));
    return IntlCompareNoCase(a.c_str(), word) == 0 ? wl : 0;
}

// A currency symbol's first word (leading blanks skipped) at the text's start.
int MatchSymbol(const char* t, int len, const char* symbol) {
    while (*symbol == ' ') ++symbol;
    // One byte more than the longest word copied, for the terminator. A symbol such as "US D" is
    // matched by "US" alone.
    char word[kCurrencyTextMax + 1];
    size_t k = 0;
    while (symbol[k] && symbol[k] != ' ' && k < kCurrencyTextMax) {
        word[k] = symbol[k];
        ++k;
    }
    word[k] = 0;
    return MatchWord(t, len, word);
}

// A currency that has no place in the format list counts as enabled.
bool CurrencyEnabled(int c) {
    int p = NumFmtListCurrencyMap(2, c);
    return p < 0 ? true : NumFmtListIsEnabled(kNumFmtListFirstCurrency + p) != 0;
}

}  // namespace

int CurrencyParseTry(const char* t, int len, int position, int* currency) {
    int best = 0;
    for (int c = 1; c <= kCurrencyCount; ++c) {
        if (CurrencySymbolPos(c) != position) continue;
        int m = MatchSymbol(t, len, CurrencySymbolText(c));
        // The strict comparison gives a tie to the lower currency number, and the enabled check is
        // made only for a symbol that would win.
        if (m > best && CurrencyEnabled(c)) {
            best = m;
            *currency = c;
        }
    }
    // The country settings' own currency string is always read, on its side
    // of the number: as the default currency when that is its symbol, else
    // as the first currency whose symbol it is (kroner typed stay kroner
    // whatever country Windows names), else as the default currency.
    if (best == 0 && IntlBlockCur.currencyLength > 0 && (IntlBlockCur.currencyPrefix ? 0 : 1) == position) {
        int m = MatchSymbol(t, len, IntlBlockCur.currency);
        if (m > 0) {
            best = m;
            *currency = IntlDefaultCurrency();
            // The condition is tested again after each step, so the loop ends as soon as *currency
            // has a symbol matching the same length. If the default already does, the body never
            // runs, and if none does, the default stays.
            for (int c = 1; c <= kCurrencyCount && MatchSymbol(t, len, CurrencySymbolText(*currency)) != m; ++c) {
                if (MatchSymbol(t, len, CurrencySymbolText(c)) == m) *currency = c;
            }
        }
    }
    return best;
}

namespace {

// The number part with groups and fractions; pushes the value.
int NumberPart(const char* t, int len, bool simple, bool mixed, int* format) {
    const char dec = IntlBlockCur.decimal;
    DecNum n;
    if (!ReadNumber(t, len, true, dec, n)) return 0;
    int p = n.used;
    *format = n.type | n.decimals;
    bool hasSep = false;
    // A separator without digits, as in "5.", leaves decimals at 0, so the typed text itself is
    // searched. Such a number takes neither groups nor a fraction.
    for (int i = 0; i < p; ++i) hasSep |= t[i] == dec;
    if (n.type == 0 && n.decimals == 0 && !hasSep && len - p >= 2) {
        if (simple && t[p] == '/') {
            DecNum d;
            // The denominator may not be zero, signed, or carry an exponent or percent sign. If it
            // does not fit, the whole number alone is pushed and the reading ends before the
            // slash.
            if (ReadNumber(t + p + 1, len - p - 1, false, dec, d) && d.type == 0 && !IsZeroNum(d)) {
                Push(n);
                Push(d);
                NumPrimTable.div();
                *format = kFmtDefault;
                return p + 1 + d.used;
            }
            Push(n);
            return p;
        }
        const char th = IntlBlockCur.thousands;
        // The typed digits are collected again without the sign, because the groups must be joined
        // to them before rounding.
        std::string intDigits(t + (t[0] == '+' || t[0] == '-' ? 1 : 0), t + p);
        bool grouped = false;
        // A group is the separator and exactly three digits: "1,234,567" takes two groups, while
        // "1,2345" takes none and reads as 1. Groups are tried before mixed fractions, so with a
        // blank as separator "1 234" is 1234.
        while (p < len && t[p] == th && len - p > 3 && IsDigit(t[p + 1]) && IsDigit(t[p + 2]) &&
               IsDigit(t[p + 3]) && !(p + 4 < len && IsDigit(t[p + 4]))) {
            intDigits.append(t + p + 1, 3);
            p += 4;
            grouped = true;
        }
        if (grouped) {
            std::string canon = (n.neg ? "-" : "") + intDigits;
            int decimals = 0;
            if (p < len && t[p] == dec) {
                if (p + 1 >= len || !IsDigit(t[p + 1])) {
                    ++p;
                } else {
                    DecNum f;
                    // Reading starts at the separator, so f holds the fraction alone. An exponent
                    // or percent sign after a grouped fraction refuses the whole number.
                    if (!ReadNumber(t + p, len - p, false, dec, f) || f.type != 0) return 0;
                    canon.append(t + p + 1, static_cast<size_t>(f.used - 1));
                    // Puts a point before the digits just added: for "1,234.5" the text goes from
                    // "12345" to "1234.5". The point is fixed, whatever the user's separator,
                    // because the call below reads with '.'.
                    canon.insert(canon.size() - static_cast<size_t>(f.used - 1), 1, '.');
                    decimals = f.decimals;
                    p += f.used;
                }
            }
            DecNum all;
            ReadNumber(canon.c_str(), static_cast<int>(canon.size()), true, '.', all);
            Push(all);
            *format = kFmtComma | decimals;
            return p;
        }
        if (mixed && t[p] == ' ') {
            int q = p;
            while (q < len && t[q] == ' ') ++q;
            DecNum num, den;
            if (ReadNumber(t + q, len - q, false, dec, num) && num.type == 0 && num.decimals == 0 &&
                len - (q + num.used) >= 2 && t[q + num.used] == '/' &&
                ReadNumber(t + q + num.used + 1, len - q - num.used - 1, false, dec, den) && den.type == 0 &&
                !IsZeroNum(den)) {
                Push(n);
                Push(num);
                Push(den);
                NumPrimTable.div();
                // The fraction takes the sign of the whole part: "-1 1/2" is -1 minus 0.5. Testing
                // the typed sign and not the value makes "-0 1/2" come out as -0.5.
                if (n.neg) NumPrimTable.sub();
                else NumPrimTable.add();
                *format = kFmtDefault;
                return q + num.used + 1 + den.used;
            }
        }
    }
    Push(n);
    return p;
}

int DefaultYear() {
    if (g_defaultYear >= 0) return g_defaultYear;
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    return tmv.tm_year;
}

// Leaves the stack as deep as it was: a number is popped and anything else dropped. False means no
// context cell or a cell without a number.
bool ContextValue(long double* v) {
    if (g_context == kAddrNone) return false;
    ValPushCellAt(g_context);
    bool number = ValTopTag() == kTagNumber;
    *v = number ? ValPopLongDouble() : 0;
    if (!number) ValDrop();
    return number;
}

// 1-2 digits of a day or month.
int Field(const char* t, int len, int pos, int* value) {
    int k = 0, v = 0;
    while (pos + k < len && IsDigit(t[pos + k]) && k < 3) v = v * 10 + (t[pos + k++] - '0');
    if (k < 1 || k > 2) return 0;
    *value = v;
    return k;
}

// A year field, counted from 1900.
int YearField(const char* t, int len, int pos, int* value) {
    int k = 0;
    while (pos + k < len && IsDigit(t[pos + k]) && k < 5) ++k;
    auto d = [&](int i) { return t[pos + i] - '0'; };
    if (k == 1 || k == 2) {
        *value = k == 1 ? d(0) : d(0) * 10 + d(1);
        return k;
    }
    if (k == 3 && t[pos] == '1') {
        *value = 100 + d(1) * 10 + d(2);
        return 3;
    }
    if (k == 4 && t[pos] == '1' && t[pos + 1] == '9') {
        *value = d(2) * 10 + d(3);
        return 4;
    }
    if (k == 4 && t[pos] == '2' && t[pos + 1] == '0') {
        *value = 100 + d(2) * 10 + d(3);
        return 4;
    }
    return 0;
}

int MonthName(const char* t, int len, int pos, int* month) {
    // Counts down, so when one month's text begins with another's, the higher month wins.
    for (int m = 12; m >= 1; --m) {
        int n = MatchWord(t + pos, len - pos, NumText(static_cast<uint16_t>(kTextMonth1 + m - 1)));
        if (n) {
            *month = m;
            return n;
        }
    }
    return 0;
}

bool EndOrBlank(const char* t, int len, int pos) { return pos >= len || t[pos] == ' '; }

// Last step of every date form. An impossible date answers 0 before anything is pushed.
int FinishDate(int y, int m, int d, int used, uint32_t format) {
    int32_t serial = 0;
    if (DateSerialOf(y, m, d, &serial)) return 0;
    ValPushLong(serial);
    long double cv = 0;
    if (ContextValue(&cv)) {
        // Adds the time of day in the context cell, so typing a date over 34334.75 keeps the .75.
        ValPushLongDouble(cv - std::floor(cv));
        NumPrimTable.add();
    }
    g_entryFormat = format;
    return used;
}

// Defaults of fields not typed: the context cell's date, else this year,
// January and day 1.
void DateDefaults(int* y, int* m, int* d) {
    *y = DefaultYear();
    *m = 1;
    *d = 1;
    long double cv = 0;
    if (ContextValue(&cv)) {
        long double fl = std::floor(cv);
        // Numbers outside the serial range are no dates and leave the defaults alone.
        if (fl >= 1 && fl <= kDateSerialMax) DateFromSerial(static_cast<int32_t>(fl), y, m, d);
    }
}

// Reads a time by the pattern p: p[0] stands between hours and minutes, p[1] before the seconds,
// and from p[2] on comes the ending. The stack depth is unchanged; out receives hour, minute and
// second.
int TryTime(const char* t, int len, const std::string& p, bool am, bool pm, double* out, bool* withSeconds) {
    int pos = 0;
    while (pos < len && t[pos] == ' ') ++pos;
    if (p.size() < 1) return 0;
    int h = 0, mi = 0, s = 0;
    int k = Field(t, len, pos, &h);
    if (!k) return 0;
    pos += k;
    if (pos >= len || t[pos] != p[0]) return 0;
    ++pos;
    k = Field(t, len, pos, &mi);
    if (!k) return 0;
    pos += k;
    *withSeconds = false;
    // A time without seconds in a pattern of three characters is written
    // with the seconds' mark after the minutes ("23t59m"): read back the
    // same way, it ends there.
    bool shortForm = false;
    if (p.size() >= 2 && pos < len && t[pos] == p[1]) {
        int k2 = Field(t, len, pos + 1, &s);
        if (k2) {
            pos += 1 + k2;
            *withSeconds = true;
        } else if (p.size() == 3) {
            ++pos;
            shortForm = true;
        }
    }
    if (p.size() >= 3 && !shortForm) {
        // A blank in third place means the rest of the pattern is a word. Blanks before it are
        // optional in the typed text, but the word itself is required.
        if (p[2] == ' ') {
            while (pos < len && t[pos] == ' ') ++pos;
            std::string rest = p.substr(3);
            int m = MatchWord(t + pos, len - pos, rest.c_str());
            if (!rest.empty() && !m) return 0;
            pos += m;
        } else {
            if (pos >= len || t[pos] != p[2]) return 0;
            ++pos;
        }
    }
    // 12 is the first hour of its half day: 12:30 AM becomes 0:30 and 1:05 PM becomes 13:05, while
    // 12 PM stays 12.
    if (am && h == 12) h = 0;
    if (pm && h < 12) h += 12;
    if (h > 23 || mi > 59 || s > 59) return 0;
    // Seconds that were not typed are taken from the context cell's time, or stay 0 without one.
    if (!*withSeconds) {
        long double cv = 0;
        if (ContextValue(&cv)) {
            int ch = 0, cm = 0;
            FractionToTimeValue(cv, &ch, &cm, &s);
        }
    }
    out[0] = h;
    out[1] = mi;
    out[2] = s;
    return pos;
}

}  // namespace

void DateContextCellSet(CellAddr cell) { g_context = cell; }
CellAddr DateContextCell() { return g_context; }
void ParseDefaultYearSet(int year) { g_defaultYear = year; }
int NumParseCurrency() { return g_currency; }
uint32_t EntryFormatGet() { return g_entryFormat; }

namespace {

// The bare number syntax, without groups, fractions or currency. Decimals fill the low four bits
// of the format and the type lies above them.
int ParseNumberPlain(int length, const char* text) {
    DecNum n;
    if (text == nullptr || length <= 0 || !ReadNumber(text, length, true, IntlBlockCur.decimal, n)) return 0;
    Push(n);
    g_entryFormat = static_cast<uint32_t>(n.type | n.decimals);
    return n.used;
}

// Reads, in order, an outer negative mark, a currency before the number, the number, a currency
// after it and the closing parenthesis.
int ParseWithCurrencyPlain(int len, bool simple, bool mixed, const char* t) {
    g_currency = kNoCurrency;
    if (t == nullptr || len <= 0) return 0;
    int depth = ValDepth();
    // Two styles exclude each other: with 1 a minus sign marks negatives, otherwise parentheses do
    // and a leading minus is refused.
    bool minus = IntlBlockCur.negative == 1;
    int pos = 0;
    bool negate = false, paren = false;
    if (minus && t[0] == '-') {
        negate = true;
        pos = 1;
    } else if (!minus && t[0] == '(') {
        negate = paren = true;
        pos = 1;
    } else if (!minus && t[0] == '-') {
        return 0;
    }
    int currency = kNoCurrency;
    bool before = false;
    if (pos < len && !IsDigit(t[pos])) {
        int m = CurrencyParseTry(t + pos, len - pos, 0, &currency);
        if (m) {
            before = true;
            pos += m;
            while (pos < len && t[pos] == ' ') ++pos;
        }
    }
    // One negative mark at most. In minus style "$-5" is read, but "-$-5" and "-+5" are not; in
    // parenthesis style no minus is accepted here either.
    if (pos < len && (t[pos] == '-' || (negate && t[pos] == '+'))) {
        if (negate || !minus) return 0;
    }
    int format = 0;
    int n = NumberPart(t + pos, len - pos, simple, mixed, &format);
    if (!n) return 0;
    pos += n;
    if (!before && pos < len) {
        int q = pos;
        while (q < len && t[q] == ' ') ++q;
        int m = CurrencyParseTry(t + q, len - q, 1, &currency);
        // Blanks before the symbol are used up only if a symbol follows; otherwise the reading
        // ends at the number.
        if (m) pos = q + m;
    }
    // From here the number is already on the stack, so a refusal must drop back to the depth found
    // on entry.
    auto fail = [&]() {
        while (ValDepth() > depth) ValDrop();
        return 0;
    };
    if (paren) {
        if (pos >= len || t[pos] != ')') return fail();
        ++pos;
    }
    if (negate) {
        if (NumPrimTable.sign() < 0) return fail();
        NumPrimTable.neg();
    }
    if (currency != kNoCurrency) {
        g_currency = currency;
        // The currency type replaces comma, percent or exponent type but keeps the decimals:
        // "$1,234.50" is currency with 2.
        format = kFmtCurrency | (format & 0x0F);
    }
    g_entryFormat = static_cast<uint32_t>(format);
    return pos;
}

// Tries a long year in front, then a leading number, then a leading month name. The first field
// decides the branch, and a branch that fails may answer 0 without trying the others.
int ParseDatePlain(int len, const char* t) {
    if (t == nullptr || len <= 0) return 0;
    int pos = 0;
    while (pos < len && t[pos] == ' ') ++pos;
    char sep = IntlBlockCur.dateSeparator;
    uint16_t flags = IntlBlockCur.dateFlags;
    int y = 0, m = 0, d = 0;
    DateDefaults(&y, &m, &d);
    // Year first (flag 1) may have three or four digits.
    if (flags & 1) {
        int year = 0;
        int yk = YearField(t, len, pos, &year);
        int p2 = pos + yk;
        // Two-digit years are left to the general path below, which reads all three fields by the
        // flags.
        if (yk > 2 && p2 < len && t[p2] == sep) {
            int b = 0, c = 0;
            int kb = Field(t, len, p2 + 1, &b);
            int q = p2 + 1 + kb;
            if (kb && q < len && t[q] == sep) {
                int kc = Field(t, len, q + 1, &c);
                if (kc) return FinishDate(year, b, c, q + 1 + kc, kFmtDateIntlLong);
            }
            return 0;
        }
    }
    int a = 0;
    int k = Field(t, len, pos, &a);
    if (k) {
        int p = pos + k;
        // Month names use a hyphen whatever the date separator is. This comes before the separator
        // test, so with '-' as separator an all-digit date still gets through to it.
        if (p < len && t[p] == '-') {
            int month = 0;
            int mk = MonthName(t, len, p + 1, &month);
            if (mk) {
                int q = p + 1 + mk;
                if (q < len && t[q] == '-') {
                    int year = 0;
                    int yk = YearField(t, len, q + 1, &year);
                    if (yk && EndOrBlank(t, len, q + 1 + yk)) return FinishDate(year, month, a, q + 1 + yk, kFmtDayMonthYear);
                    return 0;
                }
                if (EndOrBlank(t, len, q)) return FinishDate(y, month, a, q, kFmtDayMonth);
                return 0;
            }
        }
        if (p < len && t[p] == sep) {
            int b = 0;
            int kb = Field(t, len, p + 1, &b);
            if (!kb) return 0;
            int q = p + 1 + kb;
            if (q < len && t[q] == sep) {
                int c = 0, kc = 0;
                // Flag 4 is day first, flag 1 year first, neither is month first: "31.12.93" and
                // "93.12.31" and "12.31.93" name the same day under the three orders.
                if (flags & 4) {
                    kc = YearField(t, len, q + 1, &c);
                    if (!kc) return 0;
                    return FinishDate(c, b, a, q + 1 + kc, kFmtDateIntlLong);
                }
                if (flags & 1) {
                    kc = Field(t, len, q + 1, &c);
                    if (!kc) return 0;
                    return FinishDate(a, b, c, q + 1 + kc, kFmtDateIntlLong);
                }
                kc = YearField(t, len, q + 1, &c);
                if (!kc) return 0;
                return FinishDate(c, a, b, q + 1 + kc, kFmtDateIntlLong);
            }
            // Two fields are day and month in the set order, with the year from the defaults.
            // Something other than a blank after them refuses the date.
            if (EndOrBlank(t, len, q)) {
                if (flags & 4) return FinishDate(y, b, a, q, kFmtDateIntlShort);
                return FinishDate(y, a, b, q, kFmtDateIntlShort);
            }
        }
        return 0;
    }
    int month = 0;
    int mk = MonthName(t, len, pos, &month);
    if (!mk) return 0;
    int q = pos + mk;
    if (q < len && t[q] == '-') {
        int year = 0;
        int yk = YearField(t, len, q + 1, &year);
        if (!yk) return 0;
        // No day is typed, so it comes from the defaults: 1, or the day of the context cell's
        // date.
        return FinishDate(year, month, d, q + 1 + yk, kFmtMonthYear);
    }
    // A month name alone is a heading, not a date: only a blank after it
    // (the default year) makes it one.
    if (q < len && t[q] == ' ') return FinishDate(y, month, d, q, kFmtMonthYear);
    return 0;
}

int ParseTimePlain(const char* t, int len) {
    if (t == nullptr || len <= 0) return 0;
    struct Try {
        uint16_t id;
        bool am, pm;
        uint32_t withSec, noSec;
    };
    // The 12-hour patterns come first. The international one could otherwise accept the "3:15" of
    // "3:15 PM" and stop before the suffix.
    const Try tries[3] = {
        {kTextTimeAm, true, false, kFmtTime12Sec, kFmtTime12},
        {kTextTimePm, false, true, kFmtTime12Sec, kFmtTime12},
        {IntlBlockCur.timePattern, false, false, kFmtTimeIntlLong, kFmtTimeIntlShort},
    };
    for (const Try& tr : tries) {
        double f[3];
        bool sec = false;
        int used = TryTime(t, len, NumText(tr.id), tr.am, tr.pm, f, &sec);
        if (used) {
            TimeToFraction(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]));
            g_entryFormat = sec ? tr.withSec : tr.noSec;
            return used;
        }
    }
    return 0;
}

}  // namespace

int TextParseNumber(int length, const char* text) {
    return WithFoldedDigits(text, length, [](const char* t, int n) { return ParseNumberPlain(n, t); });
}

int NumParseWithCurrency(int len, bool simple, bool mixed, const char* t) {
    g_currency = kNoCurrency;
    return WithFoldedDigits(t, len, [&](const char* f, int n) { return ParseWithCurrencyPlain(n, simple, mixed, f); });
}

int TextParseDate(int len, const char* t) {
    return WithFoldedDigits(t, len, [](const char* f, int n) { return ParseDatePlain(n, f); });
}

int TextParseTime(const char* t, int len) {
    return WithFoldedDigits(t, len, [](const char* f, int n) { return ParseTimePlain(f, n); });
}

int TextToValue(TextValueRequest* r) {
    int len = r->length;
    const char* t = r->text;
    int n = NumParseWithCurrency(len, r->simpleFractions, r->mixedFractions, t);
    uint32_t numFormat = g_entryFormat;
    int numCurrency = g_currency;
    // A number with nothing but decimals in its format, such as 12.50 with format 2, does not
    // impose a format on the cell.
    if ((numFormat & 0x70) == 0 && numFormat < 0x10) numFormat = kFmtDefault;
    bool context = g_context != kAddrNone;
    uint32_t fmt = numFormat;
    // A number that uses the whole text stands, unless a context cell makes a date of equal length
    // preferable.
    if (n < len || context) {
        int d = TextParseDate(len, t);
        if (!d) d = TextParseTime(t, len);
        uint32_t dateFormat = g_entryFormat;
        // With slash dates, month first, "12/31/93" reads as the fraction 12/31 over 5 bytes and
        // as a date over 8, so the date wins. "12/31" ties at 5 and is a date only with a context
        // cell.
        if (d > n || (d == n && d > 0 && context)) {
            if (n > 0) {
                // The date was pushed above the number, so the two are swapped and the number
                // dropped.
                ValSwap();
                ValDrop();
            }
            n = d;
            fmt = dateFormat;
            numCurrency = kNoCurrency;
        } else if (d > 0) {
            ValDrop();
        }
    }
    g_currency = numCurrency;
    // The date and time readers may have overwritten the global format, so the winner's is put
    // back; no reading at all gives 0.
    g_entryFormat = n ? fmt : 0;
    r->entryFormat = g_entryFormat;
    return n;
}

int TextToNumber(const char* text, int length, uint32_t* entryFormat) {
    TextValueRequest r;
    r.text = text;
    r.length = length;
    int n = TextToValue(&r);
    if (entryFormat) *entryFormat = r.entryFormat;
    return n;
}

bool InputStartsValue(char c) {
    if (IsDigit(c) || c == IntlBlockCur.decimal) return true;
    // strchr also finds the terminating zero, so a zero character has to be excluded.
    if (std::strchr("+-=@#(", c) && c != 0) return true;
    // A one-character symbol counts only if it is no letter, since a letter may just as well begin
    // a label.
    if (IntlBlockCur.currencyLength == 1 && IntlBlockCur.currencyPrefix && c == IntlBlockCur.currency[0] &&
        !std::isalpha(static_cast<unsigned char>(c)))
        return true;
    return false;
}

bool InputStartsCurrencyOrMonth(const char* text) {
    if (text == nullptr) return false;
    int len = static_cast<int>(std::strlen(text));
    int c = 0, m = 0;
    // Looks only for symbols placed before the number, as the text has only begun.
    return CurrencyParseTry(text, len, 0, &c) > 0 || MonthName(text, len, 0, &m) > 0;
}

bool IsLabelPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }
