/*
 * Answers the small requests the formula translation makes: texts by number, positions that carry
 * rows over to further sheets, cached results as 10-byte native values, and calls to the host.
 * NeedsHostInstall copies the host's table into one global that the host services consult, with a
 * fallback where an entry is null. Numbers pass through a single slot, not a real stack, so a push
 * must be followed by its pop before the next push. FormulaResultToValue builds on this through
 * NativeRealFromDouble, and on NativeValueTag for whatever is not a finite number.
 */
#include "translator/formula/needs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

NeedsHost gHost;
const uint8_t* gAttrTable = nullptr;
uint16_t gAttrCount = 0;
int32_t gPackedInt = 0;
long double gReal = 0;

struct TextRow {
    uint16_t id;
    const char* text;
};

// The texts the formulas use, until the translator's text file serves them.
// Texts that end up in formula code are names the host can read: the error
// constants become names that are never defined (so they evaluate to ERR).
// Like every text inside the program they are in the Windows character set,
// so the log shows them as written.
const TextRow kTexts[] = {
    {773, "XLA"},
    {1024, "@"},
    {1025, "("},
    {1028, "OMRADE"},
    {1029, "UNION"},
    {1030, "SNITT"},
    {1031, "MANGLER"},
    {1032, "DDE"},
    {1550, "FAST"},
    {1647, "TEGN"},
    {1791, "UKJENT"},
    {2560, "_IT_"},
    {2561, "_FEIL_"},
    {2562, "_NAVN_"},
    {2563, "_VERDI_"},
    {2564, "_DIV0_"},
    {2565, "_NULL_"},
    {2566, "_NUM_"},
    {2567, "_REF_"},
    {2568, "USANN"},
    {2569, "SANN"},
    {3087, " Lenke til en annen fil: "},
    {3088, " Merk: "},
    {3089, " Verdi i den andre versjonen: "},
    {3090, " For f\xE5 argumenter: "},
    {3091, " Feil antall argumenter: "},
    {3092, " trenger en konstant"},
    {3093, " argument %d har verdien %s"},
    {3094, " argumentene ble ikke skrevet i celler"},
    {3095, "Formelen kan ikke oversettes"},
    {3096, " Referanseoperator som funksjon: "},
    {3109, "XLAFUNK"},
    {3110, "XLANAVN"},
    {3116, " (tilleggsprogram)"},
    {3117, " (ekstern navn)"},
    {3118, " krysser arkgrensen"},
    {3119, " DDE-lenke"},
    {3125, " %s: argument %d m\xE5 v\xE6re en konstant"},
    {3126, " %s: for mange argumenter"},
    {3127, " %s: for f\xE5 argumenter"},
    {3128, " %s: verdien av argument %d kan ikke uttrykkes"},
    {3129, " %s: argument %d faller bort"},
    {3130, " %s: argumentene %d og %d passer ikke sammen"},
    {3131, " %s: funksjonen finnes ikke i det andre formatet"},
    {3132, " %s: navnet st\xE5r ikke for et omr\xE5" "de"},
    {3138, " antall desimaler"},
    {3139, " %s: argument %d m\xE5 v\xE6re et tall, ikke en referanse"},
    {3140, " ukjent modus"},
    {3881, "TABELL"},
};

}  // namespace

// The table is searched first, so 1550 gives "FAST" although it lies in the range that would
// otherwise make "XL14". Table texts last for the whole run. A generated one sits in one of eight
// rotating buffers, so it must be used or copied before eight further lookups miss the table.
const char* XlatorTextGet(uint16_t id) {
    for (const TextRow& r : kTexts)
        if (r.id == id) return r.text;
    // Function and command names: a name the host can call by, and say.
    static char scratch[8][24];
    static int next = 0;
    char* t = scratch[next++ & 7];
    if (id >= 1536 && id < 1791) {
        std::snprintf(t, 24, "XL%u", id - 1536u);
    } else if (id >= 4352 && id < 4352 + 101) {
        // This range carries the numbering on from 256: 4352 gives "XL256" and 4452 gives "XL356".
        std::snprintf(t, 24, "XL%u", id - 4352u + 256u);
    } else if (id >= 3840 && id < 3840 + 303) {
        std::snprintf(t, 24, "XLKMD%u", id - 3840u);
    } else if (id >= 4864 && id <= 4889) {
        std::snprintf(t, 24, "XLTILLEGG%u", id - 4864u);
    } else if (id >= 4864 + 512 && id <= 4889 + 512) {
        // The file an add-in function lives in, and the cell its name stands for.
        std::snprintf(t, 24, "XLTILLEGG%u.XLA", id - 4864u - 512u);
    } else if (id >= 4864 + 768 && id <= 4889 + 768) {
        std::snprintf(t, 24, "$A$1");
    } else if (id >= 0x1400 && id < 0x1400 + 32) {
        std::snprintf(t, 24, " Merknad %u", id - 0x1400u);
    } else {
        return "";
    }
    return t;
}

CellPos CellPosFromForeign(uint16_t sheet, uint16_t column, uint32_t foreignRow) {
    CellPos p;
    p.sheet = sheet;
    p.column = column;
    CellPosAddRows(&p, foreignRow);
    return p;
}

// The low 13 bits stay as the row and the rest counts sheets: row 8190 plus 5 is 8195, which
// becomes row 3 one sheet further on.
void CellPosAddRows(CellPos* pos, uint32_t rows) {
    const uint32_t r = pos->row + rows;
    pos->row = static_cast<uint16_t>(r & 0x1FFF);
    pos->sheet = static_cast<uint16_t>(pos->sheet + (r >> 13));
}

std::string ColumnLetters(uint16_t column) {
    std::string s;
    // The first letter counts from 1, hence the minus 1: column 26 gives "AA", and 255 gives 9 and
    // 21, so "IV".
    if (column >= 26) s += static_cast<char>('A' + column / 26 - 1);
    s += static_cast<char>('A' + column % 26);
    return s;
}

std::string CellPosText(const CellPos& pos) {
    return ColumnLetters(pos.sheet) + ":$" + ColumnLetters(pos.column) + "$" + std::to_string(pos.row + 1);
}

// The cached attribute table belongs to the previous host, so it is dropped here and fetched again
// on the next FnAttrOf.
void NeedsHostInstall(const NeedsHost& host) {
    gHost = host;
    gAttrTable = nullptr;
    gAttrCount = 0;
}

// A null table also clears the count, and the next FnAttrOf then asks the host again.
void NeedsHostAttrTableSet(const uint8_t* table, uint16_t count) {
    gAttrTable = table;
    gAttrCount = table ? count : 0;
}

namespace host {

void ValPushInt(int16_t v) { gPackedInt = v; }
// The packed form is the integer shifted left by one with the low bit clear: 5 becomes 10 and -1
// becomes 0xFFFE. The top bit is lost, so only -16384 to 16383 survive.
uint16_t ValPopPacked() { return static_cast<uint16_t>(static_cast<uint16_t>(gPackedInt) << 1); }

void ValPushZero() { gReal = 0; }
void ValPushReal(double v) { gReal = v; }
void ValPopReal(uint8_t out[10]) {
    // The host's real is the 80-bit extended format, stored little-endian.
    std::memset(out, 0, 10);
    long double v = gReal;
    // Copying ten bytes relies on long double being the x87 extended type, whose value fills the
    // first ten bytes.
    std::memcpy(out, &v, 10);
}

uint8_t FnAttrOf(uint16_t native) {
    // The table is asked for once: every function token looks at it.
    if (!gAttrTable && gHost.fnAttrTableGet) gAttrTable = gHost.fnAttrTableGet(&gAttrCount);
    // Byte 0 of the table belongs to function 31, so a count of 10 covers 31 to 40.
    if (!gAttrTable || native < 31 || native >= 31 + gAttrCount) return 0xFF;
    return gAttrTable[native - 31];
}

ErrCode FormulaCodeFromFileForm(const uint8_t* code, size_t length, uint16_t sheet, uint16_t column, uint16_t row) {
    // Without a host reader every code counts as accepted.
    return gHost.formulaCodeFromFileForm ? gHost.formulaCodeFromFileForm(code, length, sheet, column, row) : kErrOk;
}

uint16_t TmbcsFromHost(uint16_t code) { return gHost.tmbcsFromHost ? gHost.tmbcsFromHost(code) : code; }

}  // namespace host

void NativeRealFromDouble(double v, uint8_t out[10]) {
    // Negative zero compares equal to 0 as well, so it is stored as plain zero without its sign.
    if (v == 0) {
        host::ValPushZero();
    } else {
        host::ValPushReal(v);
    }
    host::ValPopReal(out);
}

// The last two bytes hold the sign and exponent of an 80-bit real. All ones there cannot occur in
// a finite number, so a tag is never mistaken for one.
void NativeValueTag(uint8_t tag, uint8_t out[10]) {
    std::memset(out, 0, 10);
    out[7] = tag;
    out[8] = 0xFF;
    out[9] = 0xFF;
}

uint8_t FormulaResultToValue(const uint8_t r[8], uint8_t value[10], double* number, uint8_t* error) {
    *number = 0;
    *error = 0;
    // As a double, 0xFFFF in the top two bytes would be a NaN, which leaves the other bytes free
    // to hold a kind in r[0] and its detail in r[2].
    if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
        case 1:
            *number = r[2] ? 1 : 0;
            NativeRealFromDouble(*number, value);
            return 240;
        case 2:
            *error = r[2];
            // Error 42 is "not available" and has a kind of its own; the other codes share 192 and
            // differ only in `error`.
            NativeValueTag(r[2] == 42 ? 208 : 192, value);
            return r[2] == 42 ? 208 : 192;
        default:
            NativeValueTag(224, value);
            return 224;
        }
    }
    uint64_t bits = 0;
    // Assembled from the highest byte down, so the result does not depend on the machine's byte
    // order.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | r[i];
    double d = 0;
    std::memcpy(&d, &bits, 8);
    // An infinity or NaN becomes an error value, with `error` and `number` both left at 0.
    if (!std::isfinite(d)) {
        NativeValueTag(192, value);
        return 192;
    }
    *number = d;
    NativeRealFromDouble(d, value);
    return 241;
}
