// The @function attribute table: one byte per function number 31..292
// saying how many arguments the function takes and when it must run again.
// The compiler, the file reader, the evaluator and the code walkers all
// read it, so it sits with the byte code below them; the compiler and the
// file reader add kArgUsed at run time.
#include "base/bytecode.h"

namespace {

// Argument rules: a fixed count, or kVar | the minimum when the code carries
// a count byte; kRange: a single cell written as the last fixed argument is
// compiled as a range.
constexpr uint8_t kVar = kArgCountByte;
constexpr uint8_t kRange = kArgRangeArgs;
constexpr uint8_t kVol = kArgVolatile;
constexpr uint8_t kClock = kArgClock;

struct FnArgsRow {
    uint16_t number;
    uint8_t rules;
};

// Numbers that are no @function of their own (114 and 165 answer ERR and
// NA, 122 is the add-in call, 166 the extended call) and 269-275 are not
// listed: they take any number of arguments.
constexpr FnArgsRow kArgRules[] = {
    // Basic functions of the dispatch.
    {31, 0}, {32, 0}, {33, 1}, {34, 1}, {35, 1},                  // NA ERR ABS INT SQRT
    {36, 1}, {37, 1}, {38, 0}, {39, 1}, {40, 1},                  // LOG LN PI SIN COS
    {41, 1}, {42, 2}, {43, 1}, {44, 1}, {45, 1},                  // TAN ATAN2 ATAN ASIN ACOS
    {46, 1}, {47, 2}, {48, kVar | 2}, {49, 1}, {50, 1},           // EXP MOD CHOOSE ISNA ISERR
    {51, 0}, {52, 0}, {53, kVol}, {59, 3}, {63, 2},               // FALSE TRUE RAND IF ROUND
    {68, 1}, {69, 1}, {128, kVar | kVol | 1}, {138, 0},           // ISNUMBER ISSTRING VOLATILE BLANK
    {139, 1}, {140, 1}, {281, 1}, {292, 2},                       // ISADDIN ISADDINFN ISEMPTY MODULO
    // Date and time.
    {54, 3}, {55, kVol | kClock}, {60, 1}, {61, 1}, {62, 1},      // DATE NOW DAY MONTH YEAR
    {64, 3}, {65, 1}, {66, 1}, {67, 1}, {77, 1},                  // TIME HOUR MINUTE SECOND DATEVALUE
    {78, 1}, {131, kVol | kClock}, {137, 2}, {214, kVar | 2},     // TIMEVALUE TODAY D360 DAYS360
    {286, kVar | 2},                                              // ADDMONTHS
    {141, 1}, {142, 3}, {144, 2}, {145, 1},                       // WEEKDAY DATEDIF NUMTEXT DATETEXT
    {240, 2}, {254, kVar | 2}, {285, kVar | 2},                   // DATEINFO WORKDAY WORKDAYS
    // Annuities, depreciation, cash flows, securities.
    {56, 3}, {57, 3}, {58, 3}, {86, kRange | 2}, {89, kRange | 2},// PMT PV FV NPV IRR
    {116, 3}, {117, 3}, {118, 3}, {119, 3}, {120, 4},             // RATE TERM CTERM SLN SYD
    {121, 4}, {132, kVar | 5},                                    // DDB VDB
    {148, 4}, {149, 4}, {150, 4}, {161, 3}, {162, 3},             // DB IPMT ISPMT PMTDUE PVDUE
    {163, 3}, {164, 3}, {168, kVar | 3}, {169, kVar | 3},         // FVDUE TERMDUE FVEX PVEX
    {189, kVar | 4}, {224, kVar | 4}, {225, kVar | 3},            // ACCRUED CUMIPMT RATEEX
    {227, 3}, {228, kVar | 3}, {229, kVar | 4}, {231, kVar | 4},  // MIRR NPER CUMPRINC PRICE
    {232, kVar | 4}, {241, kVar | 2}, {247, kVar | 3},            // YIELD DAYS PMTEX
    {268, 3}, {276, kVar | 3}, {277, kVar | 4},                   // MORTGAGE COUPONINT PRICEMAT
    {278, kVar | 4}, {280, kVar | 4}, {283, kVar | 4},            // YIELDMAT DURATION MDURATION
    {290, kVar | 2}, {291, 4},                                    // NPVEX MIRREX
    // Text.
    {70, 1}, {71, 1}, {72, 2}, {73, 3}, {74, 1},                  // LENGTH VALUE STRING MID CHAR
    {75, 1}, {76, 3}, {101, 2}, {102, 1}, {103, 1},               // CODE FIND REPEAT UPPER LOWER
    {104, 2}, {105, 2}, {106, 4}, {107, 1}, {109, 1},             // LEFT RIGHT REPLACE PROPER TRIM
    {110, 1}, {111, kRange | 1}, {112, kRange | 1}, {113, 2},     // CLEAN S N EXACT
    {130, 2}, {287, kVar | 2},                                    // EQUAL PADTEXT
    // Lists and databases.
    {80, kVar | 1}, {81, kVar | 1}, {82, kVar | 1}, {83, kVar | 1},// SUM AVG COUNT MIN
    {84, kVar | 1}, {87, kVar | 1}, {88, kVar | 1}, {125, kVar | 1},// MAX VAR STD SUMPRODUCT
    {135, kVar | 1}, {136, kVar | 1}, {153, kVar | 1}, {154, kVar | 1},// VARS STDS NAVG NCOUNT
    {155, kVar | 1}, {156, kVar | 1}, {157, kVar | 1}, {158, kVar | 1},// NMAX NMIN NSTD NVAR
    {159, kVar | 1}, {160, kVar | 1}, {288, kVar | 1},            // NSTDS NVARS SUMPOS
    {289, kVar | 1},                                              // SUMNEG
    {91, 3}, {92, 3}, {93, 3}, {94, 3}, {95, 3},                  // DSUM DAVG DCOUNT DMIN DMAX
    {96, 3}, {97, 3}, {127, 3}, {133, 3}, {134, 3},               // DVAR DSTD DGET DVARS DSTDS
    {243, kVar | 2},                                              // DCOUNTN
    // Lookup and references.
    {85, 3}, {90, 3}, {98, kVar | 3}, {99, kRange | 1},           // VLOOKUP HLOOKUP INDEX COLS
    {100, kRange | 1}, {123, kRange | 1}, {115, kVol | 1},        // ROWS SHEETS INDIRECT
    {126, kRange | 1}, {129, 4},                                  // ISRANGE ADDRESS
    {146, 1}, {147, 1}, {151, 1}, {152, 1},                       // HEXTONUM NUMTOHEX NATTEXT4 NATTEXT8
    {244, kVar | 1}, {246, kVar | 2}, {255, kVar | 3},            // ISFILE MATCH CROSSLOOKUP
    {261, 1}, {266, 1}, {267, kVar | 3},                          // COLLETTER ADDINKNOWN LINKDATA
    {279, kVar | 1}, {282, kVar | 1}, {284, kVar | 1},            // ADDINCALL MAXCELL MINCELL
    // Information.
    {79, 1}, {108, kRange | 2}, {124, 1},                         // CURCELL CELL INFO
    // Mathematics.
    {167, 1}, {170, 1}, {171, 1}, {172, kVar | 1},                // FACT SINH ASINH ROUNDUP
    {173, kVar | 1}, {174, kVar | 2}, {175, 1}, {176, 1},         // ROUNDDOWN MROUND GAMMALN GAMMA
    {177, 2}, {178, 1}, {179, 2}, {180, 1}, {181, 1},             // COMBIN FACTLN BETA COSH TANH
    {182, 1}, {183, 1}, {184, 1}, {185, 1}, {186, 1},             // SECH COTH ACOSH ATANH ASECH
    {187, 1}, {188, 1}, {191, 2}, {192, 2},                       // ACSCH ACOTH BESSELI BESSELJ
    {193, 2}, {194, 2}, {195, 3}, {203, kVar | 1},                // BESSELK BESSELY BETAI ERF
    {204, 1}, {205, 1}, {206, 1}, {216, 2}, {220, 1},             // ERFC ERFD GAUSSEXP PERMUT SQRTPI
    {233, kVar | 1}, {234, 1}, {235, 1}, {236, 1}, {237, 1},      // PRODUCT ACOT ACSC ASEC COT
    {238, 1}, {239, 1}, {242, 1}, {248, 1}, {249, 1},             // CSC CSCH RADIANS DEGREES SEC
    {250, 1}, {251, kVar | 1}, {252, kVar | 1}, {257, 1},         // SIGN SUMSQ TRUNC EVEN
    {259, 1}, {260, 2}, {263, 4}, {265, 2},                       // ODD QUOTIENT SERIESSUM SUMXMY2
    // Order statistics, distributions and tests.
    {143, kVar | 2}, {190, kVar | 1}, {196, kVar | 3},            // RANK AVEDEV BINOMIAL
    {197, kVar | 2}, {198, kVar | 1}, {199, 2}, {200, kVar | 2},  // CHIDIST CHITEST CORREL COVAR
    {201, 3}, {202, kVar | 1}, {207, kVar | 3}, {208, 2},         // CRITBINOM DEVSQ FDIST FTEST
    {209, kVar | 2}, {210, kVar | 1}, {211, kVar | 1},            // GAMMAI GEOMEAN HARMEAN
    {212, kVar | 1}, {213, kVar | 1}, {215, 2},                   // KURTOSIS NORMAL PERCENTILE
    {217, kVar | 2}, {218, kVar | 3}, {219, kVar | 1},            // PRANK REGRESSION SKEWNESS
    {221, kVar | 2}, {222, kVar | 2}, {223, kVar | 3},            // TDIST TTEST ZTEST
    {226, kVar | 1}, {230, kVar | 2}, {245, kVar | 1},            // MEDIAN POISSON GRANDTOTAL
    {253, kVar | 2}, {256, kVar | 1}, {258, 2}, {262, kVar | 1},  // WEIGHTAVG SUBTOTAL LARGE SEMEAN
    {264, 2},                                                     // SMALL
};

struct ArgRulesInit {
    ArgRulesInit() {
        for (auto& b : FnArgSpec) b = kVar;
        for (const auto& f : kArgRules) FnArgSpec[f.number - 31] = f.rules;
        FormulaTokenBytesFill();   // the lengths of function tokens follow the counts
    }
};

}  // namespace

uint8_t FnArgSpec[kFunctionCount];
static ArgRulesInit gArgRulesInit;
