/*
 * Turns typed words into function numbers and function numbers back into names. One shared table
 * is filled from the resource texts, or from the names written here, and hashed; a filled slot
 * holds an index, which is the function number less 31. Lookups reach the table through one
 * accessor that builds it on first use, while the explicit build calls refill it each time. A
 * lookup made while no texts are loaded therefore keeps the built-in names in use until an
 * explicit build runs. The hashing routines work on arrays passed to them, so they depend on none
 * of this shared state.
 */
#include "model/formula/keywords.h"

#include <cstring>
#include <strings.h>

#include "core/app/restext.h"
#include "base/bytecode.h"

namespace {

struct FnRow {
    uint16_t number;
    const char* name;   // the built-in copy of text 5376 + number - 31
};

// Every function number with its name (the argument rules are the byte
// code's). Numbers that are no @function of their own (114 and 165 answer
// ERR and NA, 122 is the add-in call, 166 the extended call) and 269-275
// have no name.
const FnRow kFunctions[] = {
    // Basic functions of the dispatch.
    {31, "NA"}, {32, "ERR"}, {33, "ABS"}, {34, "INT"}, {35, "SQRT"},
    {36, "LOG"}, {37, "LN"}, {38, "PI"}, {39, "SIN"}, {40, "COS"},
    {41, "TAN"}, {42, "ATAN2"}, {43, "ATAN"}, {44, "ASIN"}, {45, "ACOS"},
    {46, "EXP"}, {47, "MOD"}, {48, "CHOOSE"}, {49, "ISNA"}, {50, "ISERR"},
    {51, "FALSE"}, {52, "TRUE"}, {53, "RAND"}, {59, "IF"}, {63, "ROUND"},
    {68, "ISNUMBER"}, {69, "ISSTRING"}, {128, "VOLATILE"}, {138, "BLANK"},
    {139, "ISADDIN"}, {140, "ISADDINFN"}, {281, "ISEMPTY"}, {292, "MODULO"},
    // Date and time.
    {54, "DATE"}, {55, "NOW"}, {60, "DAY"}, {61, "MONTH"}, {62, "YEAR"},
    {64, "TIME"}, {65, "HOUR"}, {66, "MINUTE"}, {67, "SECOND"}, {77, "DATEVALUE"},
    {78, "TIMEVALUE"}, {131, "TODAY"}, {137, "D360"}, {214, "DAYS360"},
    {286, "ADDMONTHS"},
    {141, "WEEKDAY"}, {142, "DATEDIF"}, {144, "NUMTEXT"}, {145, "DATETEXT"},
    {240, "DATEINFO"}, {254, "WORKDAY"}, {285, "WORKDAYS"},
    // Annuities, depreciation, cash flows, securities.
    {56, "PMT"}, {57, "PV"}, {58, "FV"}, {86, "NPV"}, {89, "IRR"},
    {116, "RATE"}, {117, "TERM"}, {118, "CTERM"}, {119, "SLN"}, {120, "SYD"},
    {121, "DDB"}, {132, "VDB"},
    {148, "DB"}, {149, "IPMT"}, {150, "ISPMT"}, {161, "PMTDUE"}, {162, "PVDUE"},
    {163, "FVDUE"}, {164, "TERMDUE"}, {168, "FVEX"}, {169, "PVEX"},
    {189, "ACCRUED"}, {224, "CUMIPMT"}, {225, "RATEEX"},
    {227, "MIRR"}, {228, "NPER"}, {229, "CUMPRINC"}, {231, "PRICE"},
    {232, "YIELD"}, {241, "DAYS"}, {247, "PMTEX"},
    {268, "MORTGAGE"}, {276, "COUPONINT"}, {277, "PRICEMAT"},
    {278, "YIELDMAT"}, {280, "DURATION"}, {283, "MDURATION"},
    {290, "NPVEX"}, {291, "MIRREX"},
    // Text.
    {70, "LENGTH"}, {71, "VALUE"}, {72, "STRING"}, {73, "MID"}, {74, "CHAR"},
    {75, "CODE"}, {76, "FIND"}, {101, "REPEAT"}, {102, "UPPER"}, {103, "LOWER"},
    {104, "LEFT"}, {105, "RIGHT"}, {106, "REPLACE"}, {107, "PROPER"}, {109, "TRIM"},
    {110, "CLEAN"}, {111, "S"}, {112, "N"}, {113, "EXACT"},
    {130, "EQUAL"}, {287, "PADTEXT"},
    // Lists and databases.
    {80, "SUM"}, {81, "AVG"}, {82, "COUNT"}, {83, "MIN"},
    {84, "MAX"}, {87, "VAR"}, {88, "STD"}, {125, "SUMPRODUCT"},
    {135, "VARS"}, {136, "STDS"}, {153, "NAVG"}, {154, "NCOUNT"},
    {155, "NMAX"}, {156, "NMIN"}, {157, "NSTD"}, {158, "NVAR"},
    {159, "NSTDS"}, {160, "NVARS"}, {288, "SUMPOS"},
    {289, "SUMNEG"},
    {91, "DSUM"}, {92, "DAVG"}, {93, "DCOUNT"}, {94, "DMIN"}, {95, "DMAX"},
    {96, "DVAR"}, {97, "DSTD"}, {127, "DGET"}, {133, "DVARS"}, {134, "DSTDS"},
    {243, "DCOUNTN"},
    // Lookup and references.
    {85, "VLOOKUP"}, {90, "HLOOKUP"}, {98, "INDEX"}, {99, "COLS"},
    {100, "ROWS"}, {123, "SHEETS"}, {115, "INDIRECT"},
    {126, "ISRANGE"}, {129, "ADDRESS"},
    {146, "HEXTONUM"}, {147, "NUMTOHEX"}, {151, "NATTEXT4"}, {152, "NATTEXT8"},
    {244, "ISFILE"}, {246, "MATCH"}, {255, "CROSSLOOKUP"},
    {261, "COLLETTER"}, {266, "ADDINKNOWN"}, {267, "LINKDATA"},
    {279, "ADDINCALL"}, {282, "MAXCELL"}, {284, "MINCELL"},
    // Information.
    {79, "CURCELL"}, {108, "CELL"}, {124, "INFO"},
    // Mathematics.
    {167, "FACT"}, {170, "SINH"}, {171, "ASINH"}, {172, "ROUNDUP"},
    {173, "ROUNDDOWN"}, {174, "MROUND"}, {175, "GAMMALN"}, {176, "GAMMA"},
    {177, "COMBIN"}, {178, "FACTLN"}, {179, "BETA"}, {180, "COSH"}, {181, "TANH"},
    {182, "SECH"}, {183, "COTH"}, {184, "ACOSH"}, {185, "ATANH"}, {186, "ASECH"},
    {187, "ACSCH"}, {188, "ACOTH"}, {191, "BESSELI"}, {192, "BESSELJ"},
    {193, "BESSELK"}, {194, "BESSELY"}, {195, "BETAI"}, {203, "ERF"},
    {204, "ERFC"}, {205, "ERFD"}, {206, "GAUSSEXP"}, {216, "PERMUT"}, {220, "SQRTPI"},
    {233, "PRODUCT"}, {234, "ACOT"}, {235, "ACSC"}, {236, "ASEC"}, {237, "COT"},
    {238, "CSC"}, {239, "CSCH"}, {242, "RADIANS"}, {248, "DEGREES"}, {249, "SEC"},
    {250, "SIGN"}, {251, "SUMSQ"}, {252, "TRUNC"}, {257, "EVEN"},
    {259, "ODD"}, {260, "QUOTIENT"}, {263, "SERIESSUM"}, {265, "SUMXMY2"},
    // Order statistics, distributions and tests.
    {143, "RANK"}, {190, "AVEDEV"}, {196, "BINOMIAL"},
    {197, "CHIDIST"}, {198, "CHITEST"}, {199, "CORREL"}, {200, "COVAR"},
    {201, "CRITBINOM"}, {202, "DEVSQ"}, {207, "FDIST"}, {208, "FTEST"},
    {209, "GAMMAI"}, {210, "GEOMEAN"}, {211, "HARMEAN"},
    {212, "KURTOSIS"}, {213, "NORMAL"}, {215, "PERCENTILE"},
    {217, "PRANK"}, {218, "REGRESSION"}, {219, "SKEWNESS"},
    {221, "TDIST"}, {222, "TTEST"}, {223, "ZTEST"},
    {226, "MEDIAN"}, {230, "POISSON"}, {245, "GRANDTOTAL"},
    {253, "WEIGHTAVG"}, {256, "SUBTOTAL"}, {258, "LARGE"}, {262, "SEMEAN"},
    {264, "SMALL"},
};

// The built-in copy of the logical-operator texts.
const char* const kLogicalBuiltIn[3] = {"#AND#", "#OR#", "#NOT#"};

// With 262 functions this is 262 + 26 = 288 slots. The spare tenth guarantees free slots, which is
// where the search for an unknown word stops.
constexpr uint32_t kTableSize = kFunctionCount + kFunctionCount / 10;
constexpr size_t kNameMax = 50;   // the compiler reads at most 50 characters
constexpr size_t kWordMax = 16;

// names[i] points into storage[i] of the same object, so a plain copy of the struct would still
// refer to the original's text. The extra byte in each text array is for the terminator, so a name
// of exactly 50 characters still fits.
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
    // Index i stands for function 31 + i and text 5376 + i: index 7 is function 38, "PI", text
    // 5383. A function without a name still takes its index, as an empty string, so the numbering
    // has no gaps.
    for (uint16_t i = 0; i < kFunctionCount; ++i) {
        const char* text = source ? ResTextByIdIn(static_cast<ResTextId>(kTextFunctionNames + i), source)
                                  : FunctionNameBuiltIn(static_cast<uint16_t>(31 + i));
        CopyText(k.storage[i], kNameMax, text);
        k.names[i] = k.storage[i];
    }
    // Must follow the loop above, because hashing reads the finished names. The table is cleared
    // first, so a second build leaves no entries from the earlier names.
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
    // The flag is tested on each call, so later lookups cost no rebuild. Texts loaded after this
    // point are not noticed until FunctionKeywordsBuild is called.
    if (!gKeywords.built) Build(gKeywords, ResTextMain());
    return gKeywords;
}

}  // namespace

ErrCode FunctionKeywordsBuild() { return FunctionKeywordsBuildFrom(ResTextMain()); }

// Refills the shared table in place even when it is already built. Pointers handed out earlier by
// FunctionName or LogicalOperatorWord stay valid but then show the new texts.
ErrCode FunctionKeywordsBuildFrom(ResTextFile* table) {
    Build(gKeywords, table);
    return kErrOk;
}

// A linear scan, so the rows of kFunctions may stand in any order. It does not touch the keyword
// table, which lets Build call it while that table is still being filled.
const char* FunctionNameBuiltIn(uint16_t number) {
    for (const auto& f : kFunctions)
        if (f.number == number) return f.name;
    return "";
}

const char* FunctionName(uint16_t number) {
    if (number < 31 || number >= 31 + kFunctionCount) return nullptr;
    return Current().names[number - 31];
}

// Each character c turns h into h * c + c, with unsigned wrap-around on long names. "PI" gives 80,
// then 80 * 73 + 73 = 5913, and 5913 % 288 is slot 153. Building and finding must use the same
// table size, or names land in one slot and are sought in another.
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
    // With fewer slots than names the probing below could run round a full table forever. The
    // table is left all -1 instead, so each lookup in it fails.
    if (tableSize < count) return;
    for (uint16_t i = 0; i < count; ++i) {
        if (!names[i] || !names[i][0]) continue;
        uint32_t slot = KeywordHash(names[i], std::strlen(names[i]), tableSize);
        while (table[slot] != -1) slot = (slot + 1) % tableSize;
        // Collisions go to the next free slot, wrapping at the end. Names are placed in index
        // order, so of two equal names the one with the lower index is found first.
        table[slot] = static_cast<int16_t>(i);
    }
}

// Returns the index of the name or -1. `name` needs no terminator, as its length is given; the
// comparison is exact, so the caller must supply the same case as the table.
int KeywordFind(const char* name, size_t length, const int16_t* table, uint32_t tableSize,
                const char* const* names) {
    if (tableSize == 0) return -1;
    uint32_t slot = KeywordHash(name, length, tableSize);
    // A free slot ends the search: entries are never removed singly, so a stored name has no gap
    // between its hash slot and its place. The probe count ends the search when the table is
    // completely full.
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

// The stored word keeps its closing "#", so "and#B1" matches "AND#" and returns 4 with *which 0,
// while "andy" does not match. When nothing matches, *which is left as it was.
size_t LogicalOperatorMatch(const char* text, int* which) {
    KeywordTable& k = Current();
    for (int i = 0; i < 3; ++i) {
        // The text less its first character (the "#" the caller has read).
        if (!k.logical[i][0] || !k.logical[i][1]) continue;
        // The test above keeps out words with nothing after the first character. Such a word would
        // compare equal over zero characters, end the loop with length 0 and hide the operators
        // after it.
        const char* word = k.logical[i] + 1;
        size_t wl = std::strlen(word);
        if (strncasecmp(text, word, wl) == 0) {
            if (which) *which = i;
            return wl;
        }
    }
    return 0;
}
