/*
 * Keeps one global record of the bound country driver and routes the text calls through it.
 * CtyAttach checks the entry table, fills a new record and only then makes it current; CtyDetach
 * puts the default record back. The text calls test the loaded flag and either call the driver's
 * entry or use a plain fallback, so callers need not check first. The record has no lock, and the
 * driver pointers in it stay in use until the next detach or attach.
 */
#include "core/text/country.h"

#include <cstring>

#include "core/text/plaincopy.h"

namespace {

// The default values are the detached state: no driver, native set 1, zero lead ranges. Assigning
// a fresh record is therefore all that detaching takes.
struct CtyState {
    bool loaded = false;
    CtyInfoFn info = nullptr;
    CtyTableFn tableA = nullptr;
    CtyTableFn tableB = nullptr;
    CtyCharClassFn charClass = nullptr;
    CtyFoldCaseFn foldCase = nullptr;
    CtyCollateFn collate = nullptr;
    CtyCodeToTextFn codeToText = nullptr;
    CtyTextToCodeFn textToCode = nullptr;
    CtyNumberTextFn numberText = nullptr;
    CtyConvertFn toHost = nullptr;
    CtyConvertFn fromHost = nullptr;
    CtyCollateAltFn collateAlt = nullptr;
    // Borrowed from the driver and not freed here, so it must not be read once the driver is gone;
    // the lead ranges below are a copy.
    const uint8_t* infoBlock = nullptr;
    uint8_t leadRanges[10] = {};
    uint8_t nativeSet = 1;
    const void* winTable[2] = {nullptr, nullptr};
    const void* tableC = nullptr;
    const void* tableD = nullptr;
    const void* hostTable = nullptr;
    // Both table choices live in this record, so attaching or detaching sets them back to 0; make
    // them after CtyAttach.
    uint16_t activeTable = 0;
    uint16_t altDos = 0;
};

CtyState g_cty;

template <typename F>
F Entry(void* const* entries, int ordinal) {
    return reinterpret_cast<F>(entries[ordinal - 1]);
}

using textcopy::PlainCopy;

// Null counts as empty. Reducing the result to -1, 0 or 1 keeps its sign, which narrowing strcmp's
// int to 16 bits could lose: 0x10000 would become 0.
int16_t Bytewise(const char* a, const char* b) {
    int r = std::strcmp(a ? a : "", b ? b : "");
    return static_cast<int16_t>(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

}  // namespace

ErrCode CtyAttach(void* const* entries, uint16_t count) {
    // Detaching before the checks means that a failed attach leaves no driver bound, rather than
    // the earlier one.
    CtyDetach();
    if (entries == nullptr || count < kCtyEntryCount) {
        return 9222;
    }
    // Ordinals 10, 11 and 13 are not used; every other one must be there.
    for (int ord = 1; ord <= kCtyEntryCount; ++ord) {
        if (ord == 10 || ord == 11 || ord == 13) {
            continue;
        }
        if (entries[ord - 1] == nullptr) {
            return 9222;
        }
    }
    // Filled locally, so the return for a missing information block leaves g_cty detached and not
    // half set.
    CtyState s;
    s.info = Entry<CtyInfoFn>(entries, 1);
    s.tableA = Entry<CtyTableFn>(entries, 2);
    s.charClass = Entry<CtyCharClassFn>(entries, 5);
    s.foldCase = Entry<CtyFoldCaseFn>(entries, 6);
    s.collate = Entry<CtyCollateFn>(entries, 7);
    s.codeToText = Entry<CtyCodeToTextFn>(entries, 8);
    s.textToCode = Entry<CtyTextToCodeFn>(entries, 9);
    s.numberText = Entry<CtyNumberTextFn>(entries, 12);
    s.toHost = Entry<CtyConvertFn>(entries, 14);
    s.fromHost = Entry<CtyConvertFn>(entries, 15);
    s.collateAlt = Entry<CtyCollateAltFn>(entries, 16);
    s.tableB = Entry<CtyTableFn>(entries, 17);
    s.infoBlock = s.info();
    if (s.infoBlock == nullptr) {
        return 9222;
    }
    std::memcpy(s.leadRanges, s.infoBlock + kCtyInfoLeadBytes, sizeof s.leadRanges);
    s.nativeSet = s.infoBlock[kCtyInfoNativeSet];
    s.winTable[0] = s.tableA(0);
    s.winTable[1] = s.tableB(0);
    s.tableC = Entry<CtyTable0Fn>(entries, 3)();
    s.tableD = Entry<CtyTable0Fn>(entries, 4)();
    s.hostTable = Entry<CtyTable0Fn>(entries, 18)();
    s.loaded = true;
    g_cty = s;
    return kErrOk;
}

void CtyDetach() { g_cty = CtyState{}; }
bool CtyLoaded() { return g_cty.loaded; }
const uint8_t* CtyInfoBlock() { return g_cty.infoBlock; }
const uint8_t* CtyLeadRanges() { return g_cty.leadRanges; }
uint8_t CtyNativeSetId() { return g_cty.nativeSet; }

uint16_t CtyCountry() {
    if (g_cty.infoBlock == nullptr) {
        return 0;
    }
    // Low byte first, put together from single bytes, so neither alignment nor the machine's byte
    // order matters: 0x2C then 0x01 gives 300.
    return static_cast<uint16_t>(g_cty.infoBlock[kCtyInfoCountry] | (g_cty.infoBlock[kCtyInfoCountry + 1] << 8));
}

// Any nonzero value becomes 1, because the result indexes the two-element winTable.
void CtySetActiveTable(uint16_t which) { g_cty.activeTable = which ? 1 : 0; }
uint16_t CtyActiveTable() { return g_cty.activeTable; }
void CtySetAltDosTable(uint16_t which) { g_cty.altDos = which ? 1 : 0; }
const void* CtyWindowsTable() { return g_cty.winTable[g_cty.activeTable]; }
const void* CtyHostTable() { return g_cty.hostTable; }
const void* CtyTableC() { return g_cty.tableC; }
const void* CtyTableD() { return g_cty.tableD; }
const void* CtyAltDosTable() { return g_cty.altDos ? g_cty.tableD : g_cty.tableC; }

uint16_t CtyCharClass(uint16_t code, uint16_t mask) {
    if (!g_cty.loaded) {
        return static_cast<uint16_t>(0x08 & mask);
    }
    // Masking again keeps bits the caller did not ask for out of the result, whatever the driver
    // returns.
    return static_cast<uint16_t>(g_cty.charClass(code, mask) & mask);
}

uint16_t CtyFoldCase(uint16_t code, uint16_t mode) {
    return g_cty.loaded ? g_cty.foldCase(code, mode) : code;
}

int16_t CtyCollate(uint16_t mode, const char* first, const char* second) {
    // The fallback ignores mode, so without a driver "a" and "A" differ even under
    // kCtyCollateIgnoreCase.
    return g_cty.loaded ? g_cty.collate(mode, first ? first : "", second ? second : "") : Bytewise(first, second);
}

int16_t CtyCollateAlt(const char* first, const char* second) {
    return g_cty.loaded ? g_cty.collateAlt(first ? first : "", second ? second : "") : Bytewise(first, second);
}

const char* CtyCodeToText(uint16_t code) { return g_cty.loaded ? g_cty.codeToText(code) : nullptr; }

uint16_t CtyTextToCode(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // The unsigned cast stops sign extension where char is signed: without a driver, byte 0xE9
    // gives 233, not 0xFFE9.
    return g_cty.loaded ? g_cty.textToCode(text) : static_cast<uint8_t>(text[0]);
}

uint16_t CtyNumberText(const char* digits, uint16_t style, char* dest, uint16_t limit) {
    if (g_cty.loaded) {
        return g_cty.numberText(digits, style, dest, limit);
    }
    PlainCopy(digits, dest, limit);
    return 1;
}

uint16_t CtyToHost(const void* table, const char* source, char* dest, uint16_t limit) {
    // A null table or source takes the plain copy even with a driver attached, so the driver's
    // converter gets neither.
    if (!g_cty.loaded || table == nullptr || source == nullptr) {
        return PlainCopy(source, dest, limit);
    }
    return g_cty.toHost(table, source, dest, limit);
}

uint16_t CtyFromHost(const void* table, const char* source, char* dest, uint16_t limit) {
    if (!g_cty.loaded || table == nullptr || source == nullptr) {
        return PlainCopy(source, dest, limit);
    }
    return g_cty.fromHost(table, source, dest, limit);
}
