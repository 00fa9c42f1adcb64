#include "model/formula/keywords.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/formula/bytecode.h"

namespace {

struct NamedFn {
    uint16_t number;
    const char* name;
};

// Names of the functions built so far; the others carry a placeholder name
// until their family is built, so that file code keeps working.
const NamedFn kNames[] = {
    {31, "NA"}, {32, "ERR"}, {33, "ABS"}, {34, "INT"}, {35, "SQRT"}, {36, "LOG"}, {37, "LN"},
    {38, "PI"}, {39, "SIN"}, {40, "COS"}, {41, "TAN"}, {42, "ATAN2"}, {43, "ATAN"}, {44, "ASIN"},
    {45, "ACOS"}, {46, "EXP"}, {47, "MOD"}, {48, "CHOOSE"}, {49, "ISNA"}, {50, "ISERR"},
    {51, "FALSE"}, {52, "TRUE"}, {53, "RAND"}, {54, "DATE"}, {55, "NOW"}, {56, "PMT"}, {57, "PV"},
    {58, "FV"}, {59, "IF"}, {60, "DAY"}, {61, "MONTH"}, {62, "YEAR"}, {63, "ROUND"}, {64, "TIME"},
    {65, "HOUR"}, {66, "MINUTE"}, {67, "SECOND"}, {68, "ISNUMBER"}, {69, "ISSTRING"},
    {70, "LENGTH"}, {71, "VALUE"}, {72, "STRING"}, {73, "MID"}, {74, "CHAR"}, {75, "CODE"},
    {76, "FIND"}, {77, "DATEVALUE"}, {78, "TIMEVALUE"}, {79, "CELLPOINTER"}, {80, "SUM"},
    {81, "AVG"}, {82, "COUNT"}, {83, "MIN"}, {84, "MAX"}, {85, "VLOOKUP"}, {86, "NPV"},
    {87, "VAR"}, {88, "STD"}, {89, "IRR"}, {90, "HLOOKUP"}, {91, "DSUM"}, {92, "DAVG"},
    {93, "DCOUNT"}, {94, "DMIN"}, {95, "DMAX"}, {96, "DVAR"}, {97, "DSTD"}, {98, "INDEX"},
    {99, "COLS"}, {100, "ROWS"}, {101, "REPEAT"}, {102, "UPPER"}, {103, "LOWER"}, {104, "LEFT"},
    {105, "RIGHT"}, {106, "REPLACE"}, {107, "PROPER"}, {108, "CELL"}, {109, "TRIM"},
    {110, "CLEAN"}, {111, "S"}, {112, "N"}, {113, "EXACT"}, {125, "SUMPRODUCT"}, {128, "SOLVER"},
    {135, "VARS"}, {136, "STDS"}, {138, "BLANK"}, {153, "PURESUM"}, {154, "PUREAVG"},
    {155, "PURECOUNT"}, {156, "PUREMIN"}, {157, "PUREMAX"}, {158, "PUREVAR"}, {159, "PURESTD"},
    {160, "PUREVARS"}, {281, "ISEMPTY"}, {292, "MODULO"},
};

struct Attr {
    uint16_t number;
    uint8_t spec;
};

// Attribute bytes of the functions whose argument rules are known; every
// other function takes a variable number of arguments (at least none).
const Attr kAttrs[] = {
    {31, 0}, {32, 0}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 1}, {38, 0}, {39, 1}, {40, 1},
    {41, 1}, {42, 2}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {47, 2}, {48, 0x80 | 2}, {49, 1},
    {50, 1}, {51, 0}, {52, 0}, {53, 0x40}, {54, 3}, {55, 0x40 | 0x20}, {56, 3}, {57, 3}, {58, 3},
    {59, 3}, {60, 1}, {61, 1}, {62, 1}, {63, 2}, {64, 3}, {65, 1}, {66, 1}, {67, 1}, {68, 1},
    {69, 1}, {70, 1}, {71, 1}, {72, 2}, {73, 3}, {74, 1}, {75, 1}, {76, 3}, {77, 1}, {78, 1},
    {79, 1}, {80, 0x80 | 1}, {81, 0x80 | 1}, {82, 0x80 | 1}, {83, 0x80 | 1}, {84, 0x80 | 1},
    {85, 3}, {86, 2}, {87, 0x80 | 1}, {88, 0x80 | 1}, {89, 2}, {90, 3}, {91, 3}, {92, 3},
    {93, 3}, {94, 3}, {95, 3}, {96, 3}, {97, 3}, {98, 0x80 | 3}, {99, 0x10 | 1}, {100, 0x10 | 1},
    {101, 2}, {102, 1}, {103, 1}, {104, 2}, {105, 2}, {106, 4}, {107, 1}, {108, 2}, {109, 1},
    {110, 1}, {111, 1}, {112, 1}, {113, 2}, {125, 0x80 | 1}, {128, 0x80 | 0x40 | 1},
    {135, 0x80 | 1}, {136, 0x80 | 1}, {138, 0}, {153, 0x80 | 1}, {154, 0x80 | 1},
    {155, 0x80 | 1}, {156, 0x80 | 1}, {157, 0x80 | 1}, {158, 0x80 | 1}, {159, 0x80 | 1},
    {160, 0x80 | 1}, {281, 1}, {292, 2},
};

struct Names {
    std::vector<std::string> storage;
    std::vector<const char*> names;
    std::vector<int16_t> table;
    Names() : storage(kFunctionCount), names(kFunctionCount) {
        for (uint16_t i = 0; i < kFunctionCount; ++i) storage[i] = "F" + std::to_string(i + 31);
        for (const auto& n : kNames) storage[n.number - 31] = n.name;
        for (uint16_t i = 0; i < kFunctionCount; ++i) names[i] = storage[i].c_str();
        uint32_t size = kFunctionCount + kFunctionCount / 10;
        table.assign(size, -1);
        KeywordTableBuild(names.data(), kFunctionCount, table.data(), size);
    }
};

Names& TheNames() {
    static Names n;
    return n;
}

struct SpecInit {
    SpecInit() {
        for (auto& b : FnArgSpec) b = 0x80;
        for (const auto& a : kAttrs) FnArgSpec[a.number - 31] = a.spec;
    }
};

}  // namespace

uint8_t FnArgSpec[kFunctionCount];
static SpecInit gSpecInit;

const char* FunctionName(uint16_t number) {
    if (number < 31 || number >= 31 + kFunctionCount) return nullptr;
    return TheNames().names[number - 31];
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
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t slot = KeywordHash(names[i], std::strlen(names[i]), tableSize);
        while (table[slot] != -1) slot = (slot + 1) % tableSize;
        table[slot] = static_cast<int16_t>(i);
    }
}

int KeywordFind(const char* name, size_t length, const int16_t* table, uint32_t tableSize,
                const char* const* names) {
    uint32_t slot = KeywordHash(name, length, tableSize);
    for (uint32_t probes = 0; probes < tableSize && table[slot] != -1; ++probes) {
        const char* candidate = names[table[slot]];
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return table[slot];
        slot = (slot + 1) % tableSize;
    }
    return -1;
}

int FunctionKeywordFind(const char* upperName, size_t length) {
    Names& n = TheNames();
    return KeywordFind(upperName, length, n.table.data(), static_cast<uint32_t>(n.table.size()), n.names.data());
}
