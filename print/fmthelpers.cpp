/*
 * Turns typed lengths into thousandths of an inch and back into text, writes column letters, and
 * widens a range to its whole file when that file is grouped. The functions keep no state between
 * calls; each works from its arguments, and the sheet functions also ask the open-file tables.
 * Results go into the caller's buffer or range, and a null pointer is answered without writing.
 */
#include "print/fmthelpers.h"

#include <cctype>
#include <cstdio>

#include "base/muldiv.h"
#include "core/files/openfiles.h"
#include "print/print.h"

int FmtMulDivRound(int a, int b, int c) { return MulDivRound(a, b, c); }

int FmtHypot(int x, int y) { return IntHypot(x, y); }

int FmtLengthParse(const char* text, bool metric) {
    if (text == nullptr) return -1;
    const char* p = text;
    while (*p == ' ') ++p;
    long long whole = 0;
    long long fraction = 0;
    long long scale = 1;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        whole = whole * 10 + (*p++ - '0');
        // Checked at each digit, this bound keeps whole * scale * num at or below 10^17, well
        // inside 64 bits.
        if (whole > 1000000) return -1;
        ++digits;
    }
    if (*p == '.' || *p == ',') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Decimals past the sixth are read but dropped. They still count as digits, so ".5"
            // and "5." are lengths while "." alone is not.
            if (scale < 1000000) {
                fraction = fraction * 10 + (*p - '0');
                scale *= 10;
            }
            ++p;
            ++digits;
        }
    }
    if (digits == 0) return -1;
    while (*p == ' ') ++p;
    // Thousandths of an inch per unit, as numerator / denominator.
    long long num = metric ? 100000 : 1000;
    long long den = metric ? 254 : 1;
    auto unit = [&](char a, char b) {
        return std::tolower(static_cast<unsigned char>(p[0])) == a && std::tolower(static_cast<unsigned char>(p[1])) == b;
    };
    if (unit('i', 'n')) {
        num = 1000, den = 1, p += 2;
    } else if (unit('m', 'm')) {
        num = 10000, den = 254, p += 2;
    } else if (unit('c', 'm')) {
        num = 100000, den = 254, p += 2;
    }
    while (*p == ' ') ++p;
    if (*p != 0) return -1;
    // (whole + fraction / scale) * num / den, rounded.
    long long top = (whole * scale + fraction) * num;
    long long bottom = scale * den;
    long long value = (top + bottom / 2) / bottom;
    return value > 65535 ? -1 : static_cast<int>(value);
}

char* FmtLengthTextFixed(int thousandths, char* out, bool metric) {
    if (out == nullptr) return out;
    if (thousandths < 0) thousandths = 0;
    if (metric) {
        // Hundredths of a centimetre.
        long long h = (static_cast<long long>(thousandths) * 254 + 500) / 1000;
        std::snprintf(out, 16, "%lld.%02lldcm", h / 100, h % 100);
    } else {
        int h = (thousandths + 5) / 10;
        std::snprintf(out, 16, "%d.%02din", h / 100, h % 100);
    }
    return out;
}

char* FmtColumnLetters(int n, char* out) {
    if (out == nullptr) return out;
    if (n < 0 || n > 255) {
        out[0] = 0;
        return out;
    }
    *ColumnLettersPut(out, static_cast<uint32_t>(n)) = 0;
    return out;
}

int FmtSheetFileGrouped(int sheet) { return sheet >= 0 && sheet <= 255 && FileOfSheetWord8(sheet) != 0 ? 1 : 0; }

void FmtRangeWidenToFile(RangeRect* range) {
    // The start sheet alone decides the file. Both ends are replaced together at the bottom, so a
    // failed lookup leaves the range as it came.
    if (range == nullptr || range->startSheet == 0xFF || !FmtSheetFileGrouped(range->startSheet)) return;
    FileId file = -1;
    if (!FileOfSheetOut(range->startSheet, &file)) return;
    int first = FileFirstSheet(file);
    int last = FileLastSheetIndex(file);
    if (first < 0 || last < first) return;
    range->startSheet = static_cast<uint8_t>(first);
    range->endSheet = static_cast<uint8_t>(last);
}

const char* FmtTextRefOf(const char* text, int id) { return text != nullptr ? text : FmtTextById(id); }
