#include "model/formula/keywords.h"

#include <cstring>
#include <strings.h>

#include "core/app/restext.h"
#include "base/bytecode.h"

namespace {

// Argument rules: a fixed count, or kVar | the minimum when the code carries
// a count byte; kRange: a single cell written as the last fixed argument is
// compiled as a range.
constexpr uint8_t kVar = kArgCountByte;
constexpr uint8_t kRange = kArgRangeArgs;
constexpr uint8_t kVol = kArgVolatile;
constexpr uint8_t kClock = kArgClock;

struct FnRow {
    uint16_t number;
    const char* name;   // the built-in copy of text 5376 + number - 31
    uint8_t spec;
};

// Every function number with its name and argument rules. Numbers that are
// no @function of their own (114 and 165 answer ERR and NA, 122 is the
// add-in call, 166 the extended call) and 269-275 have no name and take any
// number of arguments.
const FnRow kFunctions[] = {
    // Basic functions of the dispatch.
    {31, "NA", 0}, {32, "ERR", 0}, {33, "ABS", 1}, {34, "INT", 1}, {35, "SQRT", 1},
    {36, "LOG", 1}, {37, "LN", 1}, {38, "PI", 0}, {39, "SIN", 1}, {40, "COS", 1},
    {41, "TAN", 1}, {42, "ATAN2", 2}, {43, "ATAN", 1}, {44, "ASIN", 1}, {45, "ACOS", 1},
    {46, "EXP", 1}, {47, "MOD", 2}, {48, "CHOOSE", kVar | 2}, {49, "ISNA", 1}, {50, "ISERR", 1},
    {51, "FALSE", 0}, {52, "TRUE", 0}, {53, "RAND", kVol}, {59, "IF", 3}, {63, "ROUND", 2},
    {68, "ISNUMBER", 1}, {69, "ISSTRING", 1}, {128, "VOLATILE", kVar | kVol | 1}, {138, "BLANK", 0},
    {139, "ISADDIN", 1}, {140, "ISADDINFN", 1}, {281, "ISEMPTY", 1}, {292, "MODULO", 2},
    // Date and time.
    {54, "DATE", 3}, {55, "NOW", kVol | kClock}, {60, "DAY", 1}, {61, "MONTH", 1}, {62, "YEAR", 1},
    {64, "TIME", 3}, {65, "HOUR", 1}, {66, "MINUTE", 1}, {67, "SECOND", 1}, {77, "DATEVALUE", 1},
    {78, "TIMEVALUE", 1}, {131, "TODAY", kVol | kClock}, {137, "D360", 2}, {214, "DAYS360", kVar | 2},
    {286, "ADDMONTHS", kVar | 2},
    {141, "WEEKDAY", 1}, {142, "DATEDIF", 3}, {144, "NUMTEXT", 2}, {145, "DATETEXT", 1},
    {240, "DATEINFO", 2}, {254, "WORKDAY", kVar | 2}, {285, "WORKDAYS", kVar | 2},
    // Annuities, depreciation, cash flows, securities.
    {56, "PMT", 3}, {57, "PV", 3}, {58, "FV", 3}, {86, "NPV", kRange | 2}, {89, "IRR", kRange | 2},
    {116, "RATE", 3}, {117, "TERM", 3}, {118, "CTERM", 3}, {119, "SLN", 3}, {120, "SYD", 4},
    {121, "DDB", 4}, {132, "VDB", kVar | 5},
    {148, "DB", 4}, {149, "IPMT", 4}, {150, "ISPMT", 4}, {161, "PMTDUE", 3}, {162, "PVDUE", 3},
    {163, "FVDUE", 3}, {164, "TERMDUE", 3}, {168, "FVEX", kVar | 3}, {169, "PVEX", kVar | 3},
    {189, "ACCRUED", kVar | 4}, {224, "CUMIPMT", kVar | 4}, {225, "RATEEX", kVar | 3},
    {227, "MIRR", 3}, {228, "NPER", kVar | 3}, {229, "CUMPRINC", kVar | 4}, {231, "PRICE", kVar | 4},
    {232, "YIELD", kVar | 4}, {241, "DAYS", kVar | 2}, {247, "PMTEX", kVar | 3},
    {268, "MORTGAGE", 3}, {276, "COUPONINT", kVar | 3}, {277, "PRICEMAT", kVar | 4},
    {278, "YIELDMAT", kVar | 4}, {280, "DURATION", kVar | 4}, {283, "MDURATION", kVar | 4},
    {290, "NPVEX", kVar | 2}, {291, "MIRREX", 4},
    // Text.
    {70, "LENGTH", 1}, {71, "VALUE", 1}, {72, "STRING", 2}, {73, "MID", 3}, {74, "CHAR", 1},
    {75, "CODE", 1}, {76, "FIND", 3}, {101, "REPEAT", 2}, {102, "UPPER", 1}, {103, "LOWER", 1},
    {104, "LEFT", 2}, {105, "RIGHT", 2}, {106, "REPLACE", 4}, {107, "PROPER", 1}, {109, "TRIM", 1},
    {110, "CLEAN", 1}, {111, "S", kRange | 1}, {112, "N", kRange | 1}, {113, "EXACT", 2},
    {130, "EQUAL", 2}, {287, "PADTEXT", kVar | 2},
    // Lists and databases.
    {80, "SUM", kVar | 1}, {81, "AVG", kVar | 1}, {82, "COUNT", kVar | 1}, {83, "MIN", kVar | 1},
    {84, "MAX", kVar | 1}, {87, "VAR", kVar | 1}, {88, "STD", kVar | 1}, {125, "SUMPRODUCT", kVar | 1},
    {135, "VARS", kVar | 1}, {136, "STDS", kVar | 1}, {153, "NAVG", kVar | 1}, {154, "NCOUNT", kVar | 1},
    {155, "NMAX", kVar | 1}, {156, "NMIN", kVar | 1}, {157, "NSTD", kVar | 1}, {158, "NVAR", kVar | 1},
    {159, "NSTDS", kVar | 1}, {160, "NVARS", kVar | 1}, {288, "SUMPOS", kVar | 1},
    {289, "SUMNEG", kVar | 1},
    {91, "DSUM", 3}, {92, "DAVG", 3}, {93, "DCOUNT", 3}, {94, "DMIN", 3}, {95, "DMAX", 3},
    {96, "DVAR", 3}, {97, "DSTD", 3}, {127, "DGET", 3}, {133, "DVARS", 3}, {134, "DSTDS", 3},
    {243, "DCOUNTN", kVar | 2},
    // Lookup and references.
    {85, "VLOOKUP", 3}, {90, "HLOOKUP", 3}, {98, "INDEX", kVar | 3}, {99, "COLS", kRange | 1},
    {100, "ROWS", kRange | 1}, {123, "SHEETS", kRange | 1}, {115, "INDIRECT", 1},
    {126, "ISRANGE", kRange | 1}, {129, "ADDRESS", 4},
    {146, "HEXTONUM", 1}, {147, "NUMTOHEX", 1}, {151, "NATTEXT4", 1}, {152, "NATTEXT8", 1},
    {244, "ISFILE", kVar | 1}, {246, "MATCH", kVar | 2}, {255, "CROSSLOOKUP", kVar | 3},
    {261, "COLLETTER", 1}, {266, "ADDINKNOWN", 1}, {267, "LINKDATA", kVar | 3},
    {279, "ADDINCALL", kVar | 1}, {282, "MAXCELL", kVar | 1}, {284, "MINCELL", kVar | 1},
    // Information.
    {79, "CURCELL", 1}, {108, "CELL", kRange | 2}, {124, "INFO", 1},
    // Mathematics.
    {167, "FACT", 1}, {170, "SINH", 1}, {171, "ASINH", 1}, {172, "ROUNDUP", kVar | 1},
    {173, "ROUNDDOWN", kVar | 1}, {174, "MROUND", kVar | 2}, {175, "GAMMALN", 1}, {176, "GAMMA", 1},
    {177, "COMBIN", 2}, {178, "FACTLN", 1}, {179, "BETA", 2}, {180, "COSH", 1}, {181, "TANH", 1},
    {182, "SECH", 1}, {183, "COTH", 1}, {184, "ACOSH", 1}, {185, "ATANH", 1}, {186, "ASECH", 1},
    {187, "ACSCH", 1}, {188, "ACOTH", 1}, {191, "BESSELI", 2}, {192, "BESSELJ", 2},
    {193, "BESSELK", 2}, {194, "BESSELY", 2}, {195, "BETAI", 3}, {203, "ERF", kVar | 1},
    {204, "ERFC", 1}, {205, "ERFD", 1}, {206, "GAUSSEXP", 1}, {216, "PERMUT", 2}, {220, "SQRTPI", 1},
    {233, "PRODUCT", kVar | 1}, {234, "ACOT", 1}, {235, "ACSC", 1}, {236, "ASEC", 1}, {237, "COT", 1},
    {238, "CSC", 1}, {239, "CSCH", 1}, {242, "RADIANS", 1}, {248, "DEGREES", 1}, {249, "SEC", 1},
    {250, "SIGN", 1}, {251, "SUMSQ", kVar | 1}, {252, "TRUNC", kVar | 1}, {257, "EVEN", 1},
    {259, "ODD", 1}, {260, "QUOTIENT", 2}, {263, "SERIESSUM", 4}, {265, "SUMXMY2", 2},
    // Order statistics, distributions and tests.
    {143, "RANK", kVar | 2}, {190, "AVEDEV", kVar | 1}, {196, "BINOMIAL", kVar | 3},
    {197, "CHIDIST", kVar | 2}, {198, "CHITEST", kVar | 1}, {199, "CORREL", 2}, {200, "COVAR", kVar | 2},
    {201, "CRITBINOM", 3}, {202, "DEVSQ", kVar | 1}, {207, "FDIST", kVar | 3}, {208, "FTEST", 2},
    {209, "GAMMAI", kVar | 2}, {210, "GEOMEAN", kVar | 1}, {211, "HARMEAN", kVar | 1},
    {212, "KURTOSIS", kVar | 1}, {213, "NORMAL", kVar | 1}, {215, "PERCENTILE", 2},
    {217, "PRANK", kVar | 2}, {218, "REGRESSION", kVar | 3}, {219, "SKEWNESS", kVar | 1},
    {221, "TDIST", kVar | 2}, {222, "TTEST", kVar | 2}, {223, "ZTEST", kVar | 3},
    {226, "MEDIAN", kVar | 1}, {230, "POISSON", kVar | 2}, {245, "GRANDTOTAL", kVar | 1},
    {253, "WEIGHTAVG", kVar | 2}, {256, "SUBTOTAL", kVar | 1}, {258, "LARGE", 2}, {262, "SEMEAN", kVar | 1},
    {264, "SMALL", 2},
};

// The built-in copy of the logical-operator texts.
const char* const kLogicalBuiltIn[3] = {"#AND#", "#OR#", "#NOT#"};

constexpr uint32_t kTableSize = kFunctionCount + kFunctionCount / 10;
constexpr size_t kNameMax = 50;   // the compiler reads at most 50 characters
constexpr size_t kWordMax = 16;

struct KeywordTable {
    bool built = false;
    char storage[kFunctionCount][kNameMax + 1];
    const char* names[kFunctionCount];
    int16_t table[kTableSize];
    char logical[3][kWordMax + 1];
};

KeywordTable gKeywords;

// A text longer than the room can never be typed in full: it names nothing.
void CopyText(char* dest, size_t room, const char* text) {
    size_t n = std::strlen(text);
    if (n > room) n = 0;
    std::memcpy(dest, text, n);
    dest[n] = 0;
}

// From the texts of `source`, or the built-in copy when there is none.
void Build(KeywordTable& k, ResTextFile* source) {
    for (uint16_t i = 0; i < kFunctionCount; ++i) {
        const char* text = source ? ResTextByIdIn(static_cast<ResTextId>(kTextFunctionNames + i), source)
                                  : FunctionNameBuiltIn(static_cast<uint16_t>(31 + i));
        CopyText(k.storage[i], kNameMax, text);
        k.names[i] = k.storage[i];
    }
    KeywordTableBuild(k.names, kFunctionCount, k.table, kTableSize);
    for (int i = 0; i < 3; ++i) {
        const char* text = source ? ResTextByIdIn(static_cast<ResTextId>(kTextLogicalAnd + i), source)
                                  : kLogicalBuiltIn[i];
        CopyText(k.logical[i], kWordMax, text);
    }
    k.built = true;
}

// Built on first use from whatever main table is loaded by then.
KeywordTable& Current() {
    if (!gKeywords.built) Build(gKeywords, ResTextMain());
    return gKeywords;
}

struct SpecInit {
    SpecInit() {
        for (auto& b : FnArgSpec) b = kVar;
        for (const auto& f : kFunctions) FnArgSpec[f.number - 31] = f.spec;
    }
};

}  // namespace

uint8_t FnArgSpec[kFunctionCount];
static SpecInit gSpecInit;

ErrCode FunctionKeywordsBuild() { return FunctionKeywordsBuildFrom(ResTextMain()); }

ErrCode FunctionKeywordsBuildFrom(ResTextFile* table) {
    Build(gKeywords, table);
    return kErrOk;
}

const char* FunctionNameBuiltIn(uint16_t number) {
    for (const auto& f : kFunctions)
        if (f.number == number) return f.name;
    return "";
}

const char* FunctionName(uint16_t number) {
    if (number < 31 || number >= 31 + kFunctionCount) return nullptr;
    return Current().names[number - 31];
}

uint32_t KeywordHash(const char* name, size_t length, uint32_t tableSize) {
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint8_t>(name[i]);
        h = h * c + c;
    }
    return tableSize ? h % tableSize : 0;
}

void KeywordTableBuild(const char* const* names, uint16_t count, int16_t* table, uint32_t tableSize) {
    for (uint32_t i = 0; i < tableSize; ++i) table[i] = -1;
    if (tableSize < count) return;
    for (uint16_t i = 0; i < count; ++i) {
        if (!names[i] || !names[i][0]) continue;
        uint32_t slot = KeywordHash(names[i], std::strlen(names[i]), tableSize);
        while (table[slot] != -1) slot = (slot + 1) % tableSize;
        table[slot] = static_cast<int16_t>(i);
    }
}

int KeywordFind(const char* name, size_t length, const int16_t* table, uint32_t tableSize,
                const char* const* names) {
    if (tableSize == 0) return -1;
    uint32_t slot = KeywordHash(name, length, tableSize);
    for (uint32_t probes = 0; probes < tableSize && table[slot] != -1; ++probes) {
        const char* candidate = names[table[slot]];
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return table[slot];
        slot = (slot + 1) % tableSize;
    }
    return -1;
}

int FunctionKeywordFind(const char* upperName, size_t length) {
    if (length == 0) return -1;
    KeywordTable& k = Current();
    return KeywordFind(upperName, length, k.table, kTableSize, k.names);
}

const char* LogicalOperatorWord(int i) {
    if (i < 0 || i > 2) return "";
    return Current().logical[i];
}

size_t LogicalOperatorMatch(const char* text, int* which) {
    KeywordTable& k = Current();
    for (int i = 0; i < 3; ++i) {
        // The text less its first character (the "#" the caller has read).
        if (!k.logical[i][0] || !k.logical[i][1]) continue;
        const char* word = k.logical[i] + 1;
        size_t wl = std::strlen(word);
        if (strncasecmp(text, word, wl) == 0) {
            if (which) *which = i;
            return wl;
        }
    }
    return 0;
}
