/*
 * Turns numbers, labels and error values into the text shown in a cell. The public entry points
 * mostly take their operand from the value stack; FormatNumber then picks a layout from the low
 * seven bits of the format word, and FormatAndFit adds parentheses, computes the offset, or falls
 * back to asterisks. Among the helpers that build number text, an empty string means "cannot be
 * shown", so zero must always produce text. Digits come from the numeric engine through Digits,
 * which pushes a value and leaves the stack as it found it. The separators, the currency and the
 * date and time patterns are read from IntlBlockCur at the time of the call.
 */
#include "model/numbers/numfmt.h"

#include <cmath>
#include <cstring>
#include <string>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "model/numbers/intl.h"

namespace {

// Shared by all date texts: DateTextByFlags reads it for years below 100, so a change shows at the
// next formatting, not in texts already made.
bool g_longYear = false;

// ---- digits through the engine ----

// value = digits x 10^scale: the 18 digits of the record, rounded as the
// engine rounds; false when more than ndig digits would be needed.
bool Digits(long double v, int scale, int ndig, uint8_t* rec) {
    // The scale travels to the engine in one signed byte of the record, so the range is checked
    // before the cast below. The value has not been pushed yet, so returning here leaves the stack
    // balanced.
    if (scale > kPow10Max || scale < -kPow10Max) return false;
    ValPushLongDouble(v);
    // Byte 19 is an input and must be set before the call. On return byte 0 holds the sign and
    // bytes 1 to 18 the digits, right-aligned with leading zeros.
    rec[19] = static_cast<uint8_t>(static_cast<int8_t>(scale));
    if (NumPrimTable.popDecimal(rec, ndig) != 0) {
        // On failure the operand is still to be removed; callers retry in loops, and each retry
        // would otherwise leave one more value on the stack.
        ValDrop();
        return false;
    }
    return true;
}

// Decimal exponent (floor of log10 |v|); -128 for zero, -127 out of range.
int DecExp(long double v) {
    ValPushLongDouble(v);
    int e = NumPrimTable.decimalExponent();
    ValDrop();
    return e;
}

long double TruncNudged(long double v) {
    ValPushLongDouble(v);
    NumPrimTable.trunc();
    return ValPopLongDouble();
}

char Sep() { return IntlBlockCur.decimal; }

// A fixed number split for layout.
struct Fixed {
    bool neg = false;
    std::string intPart;
    std::string frac;
    bool sep = false;
};

// Digits of v x 10^shift with `decimals` places; the digits are asked at
// scale (-decimals - shift) and raised while they need more than 18 digits.
bool FixedParts(long double v, int width, int decimals, int shift, Fixed& out) {
    uint8_t rec[kDecimalRecordBytes];
    // For a percentage of 0.125 with one decimal, shift is 2 and s is -3: the digits are 125, e
    // becomes -1, and the split gives "12" and "5".
    int s = -decimals - shift;
    int raises = 0;
    while (!Digits(v, s, kDecimalDigits, rec)) {
        ++raises;
        // Giving up precision is allowed only in wide columns: the first raise needs a width of
        // 21, the second 22, and so on. Narrower columns get false, which FormatAndFit turns into
        // asterisks.
        if (width < 20 + raises) return false;
        ++s;
        if (s > kPow10Max) return false;
    }
    std::string d(reinterpret_cast<const char*>(rec + 1), kDecimalDigits);
    size_t nz = d.find_first_not_of('0');
    d = nz == std::string::npos ? std::string() : d.substr(nz);
    int e = s + shift;   // shown value = d x 10^e
    int len = static_cast<int>(d.size());
    int i = len + e;
    out.neg = rec[0] != '+';
    // The value is below 1, so the zeros between the separator and the first digit are put back.
    // For 0.05 with two decimals, d is "5", e is -2 and i is -1, which gives "0" and "05". For
    // zero d is empty and the fraction becomes "00".
    if (i <= 0) {
        out.intPart = "0";
        out.frac = std::string(static_cast<size_t>(-i), '0') + d;
    } else if (i < len) {
        out.intPart = d.substr(0, static_cast<size_t>(i));
        out.frac = d.substr(static_cast<size_t>(i));
    } else {
        // The digits end to the left of the units place after more raises than there are decimals;
        // the lost places are filled with zeros.
        out.intPart = d + std::string(static_cast<size_t>(i - len), '0');
        if (out.intPart.empty()) out.intPart = "0";
    }
    out.sep = !out.frac.empty();
    // Each raise cost one decimal place, and zeros restore the requested count. For 1E17 with two
    // decimals, 20 digits are needed, two raises bring it to 18, and the fraction is refilled with
    // "00". Raises beyond the decimals were already made up in the integer part.
    int dropped = raises < decimals ? raises : decimals;
    if (dropped > 0) {
        out.sep = true;
        out.frac += std::string(static_cast<size_t>(dropped), '0');
    }
    return true;
}

std::string FixedJoin(const Fixed& f) {
    std::string t = f.neg ? "-" : "";
    t += f.intPart;
    if (f.sep) {
        t += Sep();
        t += f.frac;
    }
    return t;
}

std::string FixedText(long double v, int width, int decimals) {
    Fixed f;
    if (!FixedParts(v, width, decimals, 0, f)) return {};
    return FixedJoin(f);
}

std::string TwoDigits(int n) {
    std::string t(2, '0');
    t[0] = static_cast<char>('0' + (n / 10) % 10);
    t[1] = static_cast<char>('0' + n % 10);
    return t;
}

std::string ScientificText(long double v, int n) {
    // Format codes carry at most 15 decimals; the General fallback asks for
    // up to 17 (18 digits, all the engine gives).
    if (n < 0) n = 0;
    if (n > kDecimalDigits - 1) n = kDecimalDigits - 1;
    std::string t;
    // Zero has no decimal exponent (DecExp gives -128), so it is written out here before the range
    // test would reject it.
    if (v == 0) {
        t = "0";
        if (n) {
            t += Sep();
            t += std::string(static_cast<size_t>(n), '0');
        }
        return t + "E+00";
    }
    int x = DecExp(v);
    // The exponent has room for two digits only. The special answers of DecExp lie below -99 and
    // are refused by the same test.
    if (x < -99 || x > 99) return {};
    uint8_t rec[kDecimalRecordBytes];
    // Rounding can carry into an extra digit. For 9.996 with n = 2, scale -2 would give 1000, one
    // digit too many; x goes up to 1, scale -1 gives 100, and the text is 1.00E+01.
    while (!Digits(v, x - n, n + 1, rec)) {
        ++x;
        if (x > 99) return {};
    }
    // The digits are right-aligned in the record, so the n + 1 wanted ones are the last of the 18.
    const char* d = reinterpret_cast<const char*>(rec + 1) + (kDecimalDigits - (n + 1));
    if (rec[0] != '+') t += '-';
    t += d[0];
    if (n) {
        t += Sep();
        t.append(d + 1, static_cast<size_t>(n));
    }
    t += 'E';
    t += x < 0 ? '-' : '+';
    t += TwoDigits(x < 0 ? -x : x);
    return t;
}

std::string Grouped(const std::string& digits) {
    char th = IntlBlockCur.thousands;
    std::string out;
    size_t n = digits.size();
    for (size_t k = 0; k < n; ++k) {
        // A separator goes in wherever a multiple of three digits remains: for 1234567 that is
        // before the 2 and before the 5. Only integer digits may be passed in, without sign or
        // fraction.
        if (k > 0 && (n - k) % 3 == 0) out += th;
        out += digits[k];
    }
    return out;
}

// currency: 1..44 (0 or above 44: the default one), negative: none (Comma).
std::string CurrencyText(long double v, int width, int n, int currency) {
    Fixed f;
    if (!FixedParts(v, width, n, 0, f)) return {};
    std::string sym;
    int pos = 0;
    if (currency >= 0) {
        if (currency < 1 || currency > kCurrencyCount) currency = IntlDefaultCurrency();
        sym = CurrencySymbolText(currency);
        pos = CurrencySymbolPos(currency);
    }
    bool minus = IntlBlockCur.negative == 1;
    std::string t;
    // The sign or opening parenthesis stands outside the currency symbol, and the closing one is
    // added after a trailing symbol. Any setting of negative other than 1 gives parentheses.
    if (f.neg) t += minus ? "-" : "(";
    if (!sym.empty() && pos == 0) t += sym;
    t += Grouped(f.intPart);
    if (f.sep) {
        t += Sep();
        t += f.frac;
    }
    if (!sym.empty() && pos == 1) t += sym;
    if (f.neg && !minus) t += ")";
    return t;
}

std::string PercentText(long double v, int width, int n, bool trim) {
    Fixed f;
    // Shift 2 multiplies by 100 within the digit scale, so the value itself is not multiplied and
    // rounded a second time.
    if (!FixedParts(v, width, n, 2, f)) return {};
    if (trim) {
        while (!f.frac.empty() && f.frac.back() == '0') f.frac.pop_back();
        // Once the whole fraction is trimmed the separator goes too: 0.5 with two decimals becomes
        // "50%".
        if (f.frac.empty()) f.sep = false;
    }
    return FixedJoin(f) + "%";
}

std::string PlusMinusText(long double v, int width) {
    // The range test comes before the cast and limits the string to width characters: with width
    // 9, 9.5 gives nine signs and 10 is refused. It is written as a negation so that a NaN is
    // refused as well.
    if (!(v > -(width + 1) && v < width + 1)) return {};
    long k = static_cast<long>(TruncNudged(v));
    // Anything that truncates to zero shows a single dot, since an empty string would be taken as
    // a failure.
    if (k == 0) return ".";
    return std::string(static_cast<size_t>(k < 0 ? -k : k), k < 0 ? '-' : '+');
}

// General in a column of w characters; empty when it gives up.
std::string GeneralFixed(long double v, int w) {
    if (v == 0) return "0";
    bool neg = v < 0;
    // r is the number of digits there is room for: the width less one margin character, one
    // separator and a minus sign. For 123.456789 in 9 characters r is 7, giving 123.4568 with the
    // margin left free.
    int r = w - 2 - (neg ? 1 : 0);
    int x = DecExp(v);
    if (x < -99 || x > 99) return {};
    if (x < 0) {
        // Below 1, the leading zeros use up room. For 0.00123 in 9 characters x is -3, so r falls
        // from 7 to 4.
        r += x;
        // In columns under 7 characters a small number is rounded to what can be seen instead of
        // going to scientific form. With w = 4, 0.06 has x = -2 and r = 0; x becomes -1 and r 1,
        // and the text is 0.1. With the same width 0.001 becomes 0.
        if (r <= 0 && w < 7) {
            x = x + 1 - r;
            if (x > 0) {
                x = 0;
                r = 0;
            } else {
                r = 1;
            }
        }
    }
    // The fewest digits worth showing; with fewer, the caller turns to scientific form. At w = 9
    // it is 2, so a positive number with exponent -5 still appears as a decimal (r = 2) and one
    // with exponent -6 does not (r = 1).
    int minSig = w >= 26 ? 18 : w >= 8 ? w - 7 : w == 7 ? 1 : 0;
    if (r < minSig) return {};
    if (x > r) return {};
    // A number whose integer digits fill the column needs no separator, which frees one more
    // place: 12345678 in 9 characters has x = r = 7 and gets all 8 digits.
    int c = x == r ? r + 1 : r;
    if (c > kDecimalDigits) c = kDecimalDigits;
    if (c < 1) c = 1;
    uint8_t rec[kDecimalRecordBytes];
    while (!Digits(v, x + 1 - c, c, rec)) {
        ++x;
        // Rounding carried into a new digit that the column has no room
        // for: scientific form takes over.
        if (x > 99 || x > r) return {};
    }
    std::string d(reinterpret_cast<const char*>(rec + 1) + (kDecimalDigits - c), static_cast<size_t>(c));
    int i = x + 1;   // integer digits
    // Trailing zeros of the decimal places go.
    while (static_cast<int>(d.size()) > (i > 0 ? i : 0) && !d.empty() && d.back() == '0') d.pop_back();
    std::string t = rec[0] != '+' ? "-" : "";
    int len = static_cast<int>(d.size());
    // The number rounded to nothing at this scale; the sign is left out with the digits.
    if (len == 0) return "0";
    if (i <= 0) {
        t += '0';
        t += Sep();
        t += std::string(static_cast<size_t>(-i), '0');
        t += d;
    } else if (i < len) {
        t += d.substr(0, static_cast<size_t>(i));
        t += Sep();
        t += d.substr(static_cast<size_t>(i));
    } else {
        t += d;
        t += std::string(static_cast<size_t>(i - len), '0');
    }
    return t;
}

// ---- fitting ----

int Measure(const NumTextMetrics* m, const char* s, int n) {
    if (m && m->measure) return m->measure(s, n);
    return n * (m ? m->unit : 1);
}
int Unit(const NumTextMetrics* m) { return m && m->unit ? m->unit : 1; }

// Whether text fits into width characters; the x offset of a fitting text.
bool Fits(const std::string& t, int width, const NumTextMetrics* m, bool bar, int* x) {
    // Widths in characters are converted to metric units here; the offset answered is in those
    // units too.
    int W = width * Unit(m);
    int n = static_cast<int>(t.size());
    int margin = bar ? 0 : Unit(m);
    int body = n;
    // A closing parenthesis or percent sign hangs in the right margin, so the digits line up with
    // those of plain numbers. In width 9 both "12.5%" and "12.5" start at offset 4. The margin
    // grows if the sign is wider than one unit.
    if (!bar && n > 0 && (t.back() == ')' || t.back() == '%')) {
        int tw = Measure(m, t.c_str() + n - 1, 1);
        if (tw > margin) margin = tw;
        body = n - 1;
    }
    int bw = Measure(m, t.c_str(), body);
    if (bw + margin > W) return false;
    if (x) *x = W - margin - bw;
    return true;
}

int Asterisks(int width, const NumTextMetrics* m, char* buffer) {
    int W = width * Unit(m);
    int star = Measure(m, "*", 1);
    // The row fills the cell without a margin. A star measured as zero wide would divide by zero,
    // so the character width is used instead.
    int n = star > 0 ? W / star : width;
    if (n > kNumTextMax) n = kNumTextMax;
    if (n < 0) n = 0;
    std::memset(buffer, '*', static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// Longer text is cut at kNumTextMax and a terminator follows, so the buffer must hold kNumTextMax
// + 1 bytes.
int Put(const std::string& t, char* buffer) {
    size_t n = t.size() > static_cast<size_t>(kNumTextMax) ? kNumTextMax : t.size();
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string DateCodeText(long double v, uint8_t code) {
    long double fl = std::floor(v);
    // The range is checked on the floating value, before the cast to a 32-bit integer. An empty
    // answer appears as asterisks.
    if (fl < 1 || fl > kDateSerialMax) return {};
    int y = 0, m = 0, d = 0;
    if (!DateFromSerial(static_cast<int32_t>(fl), &y, &m, &d)) return {};
    char buf[kNumTextMax + 1];
    int n = 0;
    switch (code) {
        case kFmtDayMonthYear: n = DateTextByFlags(y, m, d, 22, '-', buf); break;
        case kFmtDayMonth: n = DateTextByFlags(y, m, d, 20, '-', buf); break;
        case kFmtMonthYear: n = DateTextByFlags(y, m, d, 18, '-', buf); break;
        case kFmtDateIntlLong:
            n = DateTextByFlags(y, m, d, IntlBlockCur.dateFlags, IntlBlockCur.dateSeparator, buf);
            break;
        default:
            // The short form drops the year by clearing bits 0 and 1, the two places where
            // DateTextByFlags would put it.
            n = DateTextByFlags(y, m, d, static_cast<uint16_t>(IntlBlockCur.dateFlags & ~3u),
                                IntlBlockCur.dateSeparator, buf);
            break;
    }
    // DateTextByFlags refuses flag words with too many parts and leaves buf unwritten; a negative
    // length must not reach the string constructor.
    if (n < 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string TimeCodeText(long double v, uint8_t code) {
    int h = 0, mi = 0, s = 0;
    FractionToTimeValue(v, &h, &mi, &s);
    char buf[kNumTextMax + 1];
    int n = 0;
    switch (code) {
        case kFmtTime12Sec: n = TimeTextByPattern(h, mi, s, true, true, kTextTimeAm, buf); break;
        case kFmtTime12: n = TimeTextByPattern(h, mi, s, true, false, kTextTimeAm, buf); break;
        case kFmtTimeIntlLong: n = TimeTextByPattern(h, mi, s, false, true, IntlBlockCur.timePattern, buf); break;
        default: n = TimeTextByPattern(h, mi, s, false, false, IntlBlockCur.timePattern, buf); break;
    }
    return std::string(buf, static_cast<size_t>(n));
}

// Formats v; *silent is set for the codes that show nothing without
// asterisks; *bar for the +/- bar.
std::string FormatNumber(long double v, int width, bool trim, int currency, uint32_t word,
                         const NumTextMetrics* metrics, bool* silent, bool* bar) {
    uint8_t code = word & 0x7F;
    int n = code & 0x0F;
    *silent = false;
    *bar = false;
    // Codes below 0x50 carry the kind in the high bits and the decimals in the low four: 0x22 is
    // currency with two decimals.
    if (code < 0x50) {
        switch (code & 0x70) {
            case kFmtFixed: return FixedText(v, width, n);
            case kFmtScientific: return ScientificText(v, n);
            // Out-of-range numbers, negative ones included, become 0 here, because a negative
            // currency would select the Comma layout in CurrencyText.
            case kFmtCurrency: return CurrencyText(v, width, n, currency >= 1 && currency <= kCurrencyCount ? currency : 0);
            case kFmtPercent: return PercentText(v, width, n, trim);
            default: return CurrencyText(v, width, n, -1);
        }
    }
    if (code < 0x70 || code == kFmtHidden || code == kFmtDefault) {
        *silent = true;
        return {};
    }
    switch (code) {
        case kFmtPlusMinus: *bar = true; return PlusMinusText(v, width);
        case kFmtDayMonthYear:
        case kFmtDayMonth:
        case kFmtMonthYear:
        case kFmtDateIntlLong:
        case kFmtDateIntlShort: return DateCodeText(v, code);
        case kFmtTime12Sec:
        case kFmtTime12:
        case kFmtTimeIntlLong:
        case kFmtTimeIntlShort: return TimeCodeText(v, code);
        default: break;
    }
    // General, Text, Label, Automatic.
    int w = width - ((word & 0x200) ? 1 : 0);
    std::string t = GeneralFixed(v, w);
    if (!t.empty()) return t;
    // Scientific form starts with as many decimals as the width suggests and loses one at a time
    // until it fits: w = 12 starts at 4. At 0 the result is returned whether it fits or not, and
    // FormatAndFit decides on asterisks.
    int k = w > 25 ? 17 : w >= 9 ? w - 8 : 0;
    for (;; --k) {
        t = ScientificText(v, k);
        // The text is measured with the parentheses FormatAndFit will add; the two places must
        // agree, or a text accepted here could be replaced by asterisks there.
        std::string shown = (word & 0x200) ? "(" + t + ")" : t;
        if (k == 0 || (!t.empty() && Fits(shown, width, metrics, false, nullptr))) break;
    }
    return t;
}

int FormatAndFit(long double v, int* xOffset, int width, char* buffer, bool trim, int currency, uint32_t word,
                 const NumTextMetrics* metrics) {
    bool silent = false, bar = false;
    std::string t = FormatNumber(v, width, trim, currency, word, metrics, &silent, &bar);
    if (xOffset) *xOffset = 0;
    // Empty text has two meanings: codes with nothing to show clear the buffer, while a number
    // that could not be formatted fills the cell with asterisks.
    if (t.empty()) {
        if (silent) {
            buffer[0] = 0;
            return 0;
        }
        return Asterisks(width, metrics, buffer);
    }
    if ((word & 0x200) && !bar) t = "(" + t + ")";
    int x = 0;
    if (!Fits(t, width, metrics, bar, &x)) return Asterisks(width, metrics, buffer);
    if (xOffset) *xOffset = x;
    return Put(t, buffer);
}

std::string GeneralTextOf(long double v) {
    if (v == 0) return "0";
    int x = DecExp(v);
    if (x < -99 || x > 99) return "********";
    uint8_t rec[kDecimalRecordBytes];
    // Starts with all 18 digits the engine gives; a carry out of the top digit raises the scale by
    // one.
    int s = x - 17;
    while (!Digits(v, s, kDecimalDigits, rec)) {
        ++s;
        if (s > 83) return "********";
    }
    x = s + 17;
    std::string d(reinterpret_cast<const char*>(rec + 1), kDecimalDigits);
    size_t nz = d.find_first_not_of('0');
    if (nz == std::string::npos) return "0";
    d = d.substr(nz);
    // The exponent of the first digit is taken before trailing zeros are removed, since it depends
    // on the digit count. For 1500, s is -14 and d has 18 digits, so x is 3; d then shrinks to
    // "15" and p = 4 pads it back to 1500.
    x = s + static_cast<int>(d.size()) - 1;
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    std::string t = rec[0] != '+' ? "-" : "";
    int p = x + 1;
    int len = static_cast<int>(d.size());
    // p counts the integer digits. 0.0001 (p = -3) and 1E19 (p = 20) are still written out in
    // full; 0.00001 becomes 1E-05 and 1E20 becomes 1E+20, with the separator left out after a lone
    // digit.
    if (p >= -3 && p <= 20) {
        if (p <= 0) {
            t += '0';
            t += Sep();
            t += std::string(static_cast<size_t>(-p), '0') + d;
        } else if (p < len) {
            t += d.substr(0, static_cast<size_t>(p));
            t += Sep();
            t += d.substr(static_cast<size_t>(p));
        } else {
            t += d + std::string(static_cast<size_t>(p - len), '0');
        }
        return t;
    }
    t += d[0];
    if (len > 1) {
        t += Sep();
        t += d.substr(1);
    }
    t += 'E';
    t += p - 1 < 0 ? '-' : '+';
    t += TwoDigits(p - 1 < 0 ? 1 - p : p - 1);
    return t;
}

}  // namespace

void NumFmtLongYearSet(bool on) { g_longYear = on; }
bool NumFmtLongYear() { return g_longYear; }

int NumberFormatText(int* xOffset, int width, char* buffer, bool trim, int currency, uint32_t word,
                     const NumTextMetrics* metrics) {
    long double v = ValPopLongDouble();
    return FormatAndFit(v, xOffset, width, buffer, trim, currency, word, metrics);
}

// Here scale is the power of ten of the last digit asked for, and decimals only places the
// separator: 1234 with scale 0 and two decimals gives 12.34. With scale equal to -decimals the
// value appears unshifted. Failure gives an empty text, not asterisks.
int NumFmtFixed(int width, int decimals, char* buffer, int scale) {
    long double v = ValPopLongDouble();
    Fixed f;
    if (decimals < 0) decimals = 0;
    if (!FixedParts(v, width, decimals, -scale - decimals, f)) {
        buffer[0] = 0;
        return 0;
    }
    return Put(FixedJoin(f), buffer);
}

// This and the General and currency routines below do no fitting: text may be wider than the
// column, and a value that cannot be formatted gives length 0.
int NumFmtScientific(int decimals, char* buffer) { return Put(ScientificText(ValPopLongDouble(), decimals), buffer); }

int NumFmtGeneral(int width, char* buffer) { return Put(GeneralFixed(ValPopLongDouble(), width), buffer); }

int NumFmtCurrency(int width, int decimals, char* buffer, int currency) {
    return Put(CurrencyText(ValPopLongDouble(), width, decimals, currency), buffer);
}

int NumFmtFixedText(char* buffer, int width, int decimals, int scale) {
    return NumFmtFixed(width, decimals, buffer, scale);
}
int NumFmtScientificText(char* buffer, int decimals) { return NumFmtScientific(decimals, buffer); }
int NumFmtGeneralText(char* buffer, int width) { return NumFmtGeneral(width, buffer); }
int NumFmtCurrencyText(char* buffer, int width, int decimals, int currency) {
    return NumFmtCurrency(width, decimals, buffer, currency);
}

int DateTextByFlags(int y, int m, int d, uint16_t flags, char separator, char* buffer) {
    std::string year;
    // Years count from 1900: 125 gives 2025 whatever the long-year switch says, while 99 gives 99
    // or 1999 depending on it.
    if (y >= 100) year = "20" + TwoDigits(y - 100);
    else year = (g_longYear ? "19" : "") + TwoDigits(y);
    // Month names must have consecutive text ids from kTextMonth1, and m must be 1 to 12.
    std::string month = (flags & 16) ? std::string(NumText(static_cast<uint16_t>(kTextMonth1 - 1 + m))) : TwoDigits(m);
    std::string day = TwoDigits(d);
    std::string parts[kDateTextPartsMax];
    // Bits 0-3 may each add a part beside the month: a word asking for the
    // year and the day twice over has more than there is room for.
    int wanted = 1 + ((flags & 1) != 0) + ((flags & 2) != 0) + ((flags & 4) != 0) + ((flags & 8) != 0);
    if (wanted > kDateTextPartsMax) return -1;
    int n = 0;
    if (flags & 1) parts[n++] = year;
    if (flags & 4) parts[n++] = day;
    parts[n++] = month;
    if (flags & 8) parts[n++] = day;
    if (flags & 2) parts[n++] = year;
    std::string t;
    for (int i = 0; i < n; ++i) {
        if (i) t += separator;
        t += parts[i];
    }
    return Put(t, buffer);
}

int TimeTextByPattern(int h, int m, int s, bool twelve, bool seconds, uint16_t patternId, char* buffer) {
    // Callers pass the morning pattern and the switch to the afternoon one happens here. Noon
    // becomes 0 and then 12 in the next step, as midnight does, so the order of the two tests
    // matters.
    if (twelve && h >= 12) {
        patternId = kTextTimePm;
        h -= 12;
    }
    if (twelve && h == 0) h = 12;
    // The first pattern character stands between hours and minutes, the second between minutes and
    // seconds, and the rest follows the time. Padding to two characters keeps the indexing and
    // substr(2) valid for short patterns.
    std::string p = NumText(patternId);
    while (p.size() < 2) p += ':';
    std::string t = TwoDigits(h) + p[0] + TwoDigits(m);
    if (seconds) t += p[1] + TwoDigits(s);
    if (twelve || seconds) {
        t += p.substr(2);
    } else if (p.size() == 3) {
        // In the 24-hour form without seconds, a three-character pattern closes with its second
        // character: "hms" gives 13h05m here and 13h05m09s with seconds. Patterns of other lengths
        // add nothing.
        t += p[1];
    }
    return Put(t, buffer);
}

int DateToText(int y, int m, int d, char* buffer) {
    if (IntlBlockCur.international) return DateTextByFlags(y, m, d, IntlBlockCur.dateFlags, IntlBlockCur.dateSeparator, buffer);
    return DateTextByFlags(y, m, d, 22, '-', buffer);
}

int TimeToText(int h, int m, int s, char* buffer) {
    if (IntlBlockCur.international) return TimeTextByPattern(h, m, s, false, true, IntlBlockCur.timePattern, buffer);
    return TimeTextByPattern(h, m, s, true, true, kTextTimeAm, buffer);
}

int ValueToGeneralText(char* buffer) {
    if (ValDepth() == 0) {
        buffer[0] = 0;
        return 0;
    }
    uint8_t tag = ValTopTag();
    // The error and missing-value tags are tested before the string and number ones, and each
    // branch removes exactly one value from the stack.
    if (tag & kTagErr) {
        ValDrop();
        return Put(NumText(kTextErr), buffer);
    }
    if (tag & kTagNa) {
        ValDrop();
        return Put(NumText(kTextNa), buffer);
    }
    if (tag & kTagStringMask) {
        // The text is copied before the drop, since it belongs to the stack entry.
        std::string s = ValStringAt(0);
        ValDrop();
        return Put(s, buffer);
    }
    if (tag != kTagNumber) {
        ValDrop();
        buffer[0] = 0;
        return 0;
    }
    return Put(GeneralTextOf(ValPopLongDouble()), buffer);
}

int ValueToDisplayText(NumDisplayRequest* r) {
    uint32_t word = r->word;
    int flags = static_cast<int>((word >> 10) & 1) | ((word & 0x80) ? 0 : 2);
    // The outputs are set before the first early return, so an empty stack or a hidden cell leaves
    // an empty, valid result.
    r->length = 0;
    r->xOffset = 0;
    r->repeat = 1;
    r->buffer[0] = 0;
    if (ValDepth() == 0) return flags;
    uint8_t rawTag = ValRawTagAt(0);
    uint8_t tag = ValTopTag();
    const NumTextMetrics* m = r->metrics;
    int W = r->cellWidth * Unit(m);
    if ((word & 0x7F) == kFmtHidden) {
        ValDrop();
        return flags;
    }
    std::string label;
    char prefix = '\'';
    if (tag == kTagNumber) {
        long double v = ValPopLongDouble();
        if ((word & 0x100) && v < 0) flags |= 4;
        // A zero is replaced only when the label is switched on and present; it then takes the
        // label path below, and its first character serves as the alignment prefix. An empty label
        // shows nothing.
        if (!(v == 0 && r->zeroLabelOn && r->zeroLabel)) {
            r->length = FormatAndFit(v, &r->xOffset, r->cellWidth, r->buffer, r->trim, r->currency, word, m);
            return flags;
        }
        label = r->zeroLabel;
        if (!label.empty()) {
            prefix = label[0];
            label.erase(0, 1);
        }
    } else if (tag & kTagErrNaMask) {
        ValDrop();
        std::string t = NumText((tag & kTagErr) ? kTextErr : kTextNa);
        if (t.size() > 8) t.resize(8);
        int x = 0;
        // Unlike numbers, these texts do not turn into asterisks when too wide; they start at the
        // left edge instead.
        if (!Fits(t, r->cellWidth, m, false, &x)) x = 0;
        r->xOffset = x;
        r->length = Put(t, r->buffer);
        return flags;
    } else if (tag & kTagStringMask) {
        const char* s = ValStringAt(0);
        // A label from a cell has its prefix character stored just before the text, so s[-1] is
        // valid only for that tag. Both it and the text must be read before the drop.
        if ((rawTag & ~kTagFromCell) == kTagCellLabel && *s) prefix = s[-1];
        label = s;
        ValDrop();
    } else {
        ValDrop();
        return flags;
    }
    // Labels.
    int cont = r->continuation > 1536 ? 1536 : (r->continuation < 0 ? 0 : r->continuation);
    if (cont > 0) {
        // The offset is in average character widths; the caller's metrics
        // tell how many characters of this text that covers.
        size_t skip = static_cast<size_t>(cont);
        if (m && m->fitCount) {
            int k = m->fitCount(label.c_str(), cont * Unit(m));
            skip = k < 0 ? 0 : static_cast<size_t>(k);
        }
        label.erase(0, skip < label.size() ? skip : label.size());
    }
    int avail = (r->labelWidth > r->cellWidth ? r->labelWidth : r->cellWidth) * Unit(m);
    // Shortens the label from the end, measuring the whole remaining text each time because
    // character widths may differ.
    auto cutTo = [&](int width) {
        int n = static_cast<int>(label.size());
        while (n > 0 && Measure(m, label.c_str(), n) > width) --n;
        label.resize(static_cast<size_t>(n));
    };
    if (prefix == '\\') {
        int one = Measure(m, label.c_str(), static_cast<int>(label.size()));
        if (one > 0 && !label.empty()) {
            // The buffer gets one copy of the text and repeat tells how often to draw it: "ab" in
            // a 9-character cell gives 4. Text wider than the cell is cut and drawn once.
            int times = W / one;
            if (times < 1) times = 1;
            r->repeat = times;
        }
        cutTo(W);
        r->length = Put(label, r->buffer);
        return flags;
    }
    int tw = Measure(m, label.c_str(), static_cast<int>(label.size()));
    if (prefix == '"') {
        // Right-aligned text keeps one unit free on the right: "abc" in 9 characters starts at
        // offset 5. If that does not fit, the margin is given up and the text is cut to the cell.
        if (tw + Unit(m) > W) {
            cutTo(W);
            r->xOffset = 0;
        } else {
            r->xOffset = W - Unit(m) - tw;
        }
    } else if (prefix == '^') {
        // Four characters in a 9-character cell start at offset 2; the odd unit goes to the right.
        if (tw <= W) r->xOffset = (W - tw) / 2;
        else cutTo(W);
    } else {
        // Only left-aligned labels may use the wider labelWidth. The rest of a continued label is
        // not cut to a width here.
        if (cont == 0 && tw > avail) cutTo(avail);
    }
    r->length = Put(label, r->buffer);
    return flags;
}

// The value comes as an argument, so nothing is taken from the caller's value stack. Without
// metrics, each character counts as one unit.
int NumFmtValueText(char* buffer, uint32_t word, int width, int16_t value, int currency) {
    return FormatAndFit(value, nullptr, width, buffer, false, currency, word, nullptr);
}

int FormatDescription(int flags, uint32_t word, char* buffer) {
    std::string t;
    uint8_t code = word & 0x7F;
    // A default format without any of bits 8 to 10 gets no abbreviation, unless bit 31 forces one.
    bool plainDefault = code == kFmtDefault && (word & 0x700) == 0;
    if (!plainDefault || (word & 0x80000000u)) {
        std::string abbr;
        if (code < 0x70) {
            const char* letters = NumText(kTextFormatLetters);
            // The high bits index the letter list and the low four give the decimals, so 0x0C
            // gives the first letter and "12". The length test covers kinds the list has no letter
            // for.
            size_t type = (code >> 4) & 7;
            if (type < std::strlen(letters)) abbr += letters[type];
            int n = code & 0x0F;
            if (n >= 10) abbr += static_cast<char>('0' + n / 10);
            abbr += static_cast<char>('0' + n % 10);
        } else {
            const char* pairs = NumText(kTextSpecialLetters);
            // Special codes have two characters each, starting at 0x70: 0x72 uses positions 4 and
            // 5. A blank second character is left out.
            size_t at = static_cast<size_t>(code - 0x70) * 2;
            if (at < std::strlen(pairs)) abbr += pairs[at];
            if (at + 1 < std::strlen(pairs) && pairs[at + 1] != ' ') abbr += pairs[at + 1];
        }
        if (word & 0x100) abbr += NumText(kTextNegativeFlag);
        if (word & 0x200) abbr += NumText(kTextParenFlag);
        t = "(" + abbr + ") ";
    }
    if (flags & 1) t += NumText(kTextProtected);
    if (flags & 2) t += NumText(kTextUnprotected);
    return Put(t, buffer);
}

int ValueToCellLayout(NumCellLayout* l) {
    NumDisplayRequest r;
    r.metrics = l->metrics;
    r.buffer = l->text;
    // Both widths are the cell's own, so a label is cut at the cell edge. trim and continuation
    // keep their defaults: percentages keep their zeros and labels start at their first character.
    r.labelWidth = l->width;
    r.cellWidth = l->width;
    r.zeroLabel = l->zeroLabel;
    r.zeroLabelOn = l->zeroLabelOn;
    r.currency = l->currency;
    r.word = l->word;
    int flags = ValueToDisplayText(&r);
    l->start = 0;
    l->length = r.length;
    l->xOffset = r.xOffset;
    l->repeat = r.repeat;
    return flags;
}
