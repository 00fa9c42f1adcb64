/*
 * Keeps the list of number formats with their ids, decimals, currencies and enabled state. The
 * list is loaded on first use: most queries go through At or Ensure, which call NumFmtListLoad,
 * and that reads a binary resource and then the enabled numbers from the configuration file.
 * Display names are fetched when first asked for and cached; those that follow the date or time
 * form have to be dropped when the form changes. NumFmtListFree saves the enabled numbers and
 * empties the list, after which the next query loads it again.
 */
#include "model/numbers/nflist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "model/numbers/intl.h"
#include "model/numbers/numberlist.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

namespace {

struct NumFmtListEntry {
    uint16_t id = 0;
    uint16_t description = 0;
    int16_t decimals = -1;
    uint16_t second = 0;
    uint16_t currency = 0;
    bool enabled = false;
    bool hasName = false;
    std::string name;
};

struct NumFmtList {
    bool loaded = false;
    // Number of entries with enabled set; kept in step by NumFmtListEnable, so the flag should not
    // be changed elsewhere.
    int enabled = 0;
    std::vector<NumFmtListEntry> entries;
};
NumFmtList g_list;
NumFmtListSourceFn g_source = nullptr;
NumFmtListStringFn g_strings = nullptr;
NumFmtListFormFn g_forms = nullptr;
int g_dialogKind = 0;

// Returns a static copy, because the resource is unlocked and freed before the caller reads the
// data. The next successful call overwrites it.
const uint8_t* LibrarySource(uint32_t* size) {
    static std::vector<uint8_t> copy;
    HINSTANCE lib = GetModuleHandle("QZWHEAP");
    if (lib == 0) lib = LoadLibrary("QZWHEAP.DLL");
    // Handles below 32 are error codes in 16-bit Windows, not modules.
    if (lib < 32) return nullptr;
    HRSRC r = FindResource(lib, MAKEINTRESOURCE(kNumFmtListResource), RT_RCDATA);
    if (r == 0) return nullptr;
    HGLOBAL mem = LoadResource(lib, r);
    if (mem == 0) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(mem));
    DWORD n = SizeofResource(lib, r);
    if (p == nullptr) {
        FreeResource(mem);
        return nullptr;
    }
    copy.assign(p, p + n);
    UnlockResource(mem);
    FreeResource(mem);
    *size = static_cast<uint32_t>(copy.size());
    return copy.data();
}

int LibraryString(uint16_t id, char* buffer, int size) {
    HINSTANCE lib = GetModuleHandle("QZWHEAP");
    if (lib == 0) lib = LoadLibrary("QZWHEAP.DLL");
    if (lib < 32) return 0;
    return LoadString(lib, id, buffer, size);
}

int DefaultForm(int times) { return times ? IntlBlockCur.timeForm : IntlBlockCur.dateForm; }

// A failed load leaves loaded false, so the next query tries again.
bool Ensure() { return g_list.loaded || NumFmtListLoad() == 0; }
NumFmtListEntry* At(int n) {
    if (!Ensure() || n < 0 || n >= static_cast<int>(g_list.entries.size())) return nullptr;
    return &g_list.entries[static_cast<size_t>(n)];
}

// Needs loaded to be true already, since NumFmtListEnable goes through At and would otherwise
// start another load.
void ReadEnabled() {
    char value[257] = {};
    IniGetString("NFORMAT", "nflist", "", value, sizeof value);
    const char* p = value;
    int count = static_cast<int>(g_list.entries.size());
    int n = 0;
    while (g_list.enabled < count && numlist::Next(p, 5, &n)) {
        // Entries 1 to 3 are not enabled from the file: of the numbers 0, 2 and 5 only 0 and 5
        // take effect.
        if (n >= 0 && n < count && (n == 0 || n > 3)) NumFmtListEnable(n, true);
    }
}

}  // namespace

// Used at the next load; a list already loaded stays until NumFmtListFree.
void NumFmtListSourceSet(NumFmtListSourceFn fn) { g_source = fn; }
void NumFmtListStringSourceSet(NumFmtListStringFn fn) { g_strings = fn; }
// Names already cached keep the old form until NumFmtListDropIntlNames clears them.
void NumFmtListFormSourceSet(NumFmtListFormFn fn) { g_forms = fn; }
void NumFmtListDialogKindSet(int kind) { g_dialogKind = kind; }

// Answers 0 on success or if already loaded, and -4 when the data is missing, empty or too short.
// A failure is also shown to the user.
int NumFmtListLoad() {
    if (g_list.loaded) return 0;
    uint32_t size = 0;
    const uint8_t* data = (g_source ? g_source : LibrarySource)(&size);
    int result = 0;
    if (data == nullptr || size < 2) {
        result = -4;
    } else {
        uint16_t count = MemRd16(data);
        // The data is a 16-bit count followed by the items; the size must cover all of them before
        // the first is read.
        if (count == 0 || size < 2u + count * static_cast<uint32_t>(kNumFmtListItemBytes)) {
            result = -4;
        } else {
            g_list.entries.assign(count, NumFmtListEntry{});
            for (uint16_t i = 0; i < count; ++i) {
                const uint8_t* item = data + 2 + i * kNumFmtListItemBytes;
                NumFmtListEntry& e = g_list.entries[i];
                e.id = MemRd16(item);
                e.description = MemRd16(item + 2);
                e.decimals = static_cast<int16_t>(MemRd16(item + 4));
                e.second = MemRd16(item + 6);
                e.currency = MemRd16(item + 8);
            }
            g_list.enabled = 0;
            // Has to come before ReadEnabled, which reaches the entries through At.
            g_list.loaded = true;
            ReadEnabled();
        }
    }
    if (result != 0) {
        g_list = NumFmtList{};
        ErrReport(result);
        ErrShowBox();
    }
    return result;
}

bool NumFmtListIsLoaded() { return g_list.loaded; }

int NumFmtListCount() { return Ensure() ? static_cast<int>(g_list.entries.size()) : 0; }
int NumFmtListEnabledCount() { return Ensure() ? g_list.enabled : 0; }

// A number outside the list counts as enabled. Dialog kind 1 hides ids 35 and 47 without touching
// their stored state, so the enabled count and the saved list still include them.
int NumFmtListIsEnabled(int n) {
    NumFmtListEntry* e = At(n);
    if (!e) return 1;
    if (g_dialogKind == 1 && (e->id == 35 || e->id == 47)) return 0;
    return e->enabled ? 1 : 0;
}

void NumFmtListEnable(int n, bool on) {
    NumFmtListEntry* e = At(n);
    // Leaving when nothing changes keeps the count right if an entry is enabled twice.
    if (!e || e->enabled == on) return;
    e->enabled = on;
    g_list.enabled += on ? 1 : -1;
}

int NumFmtListId(int n) {
    NumFmtListEntry* e = At(n);
    return e ? e->id : 0;
}

int NumFmtListCurrency(int n) {
    NumFmtListEntry* e = At(n);
    return e ? e->currency : 0;
}

int NumFmtListDecimals(int n) {
    NumFmtListEntry* e = At(n);
    if (!e) return 2;
    // A currency format takes its decimals from the currency table, not from the list: currency 15
    // gives 0.
    if (e->currency >= 1 && e->currency <= kCurrencyCount) return CurrencyDecimals(e->currency);
    return e->decimals;
}

void NumFmtListTexts(int n, uint16_t* description, uint16_t* second) {
    NumFmtListEntry* e = At(n);
    if (description) *description = e ? e->description : 0;
    if (second) *second = e ? e->second : 0;
}

// Size includes the terminator, so size 5 yields at most 4 characters. The cache holds the name as
// fetched; only the copy is cut.
int NumFmtListDisplayName(int n, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    out[0] = 0;
    NumFmtListEntry* e = At(n);
    if (!e || e->id == 0) return 0;
    if (!e->hasName) {
        int id = e->id;
        NumFmtListFormFn forms = g_forms ? g_forms : DefaultForm;
        // A form outside 0 to 3 is treated as 0, so the id computed below stays within its group
        // of four. Id 51 with date form 2 becomes 80, and id 56 with time form 3 becomes 93.
        auto form = [&](int times) {
            int f = forms(times);
            return f < 0 || f > 3 ? 0 : f;
        };
        if (id == 51) id = 78 + form(0);
        else if (id == 52) id = 86 + form(0);
        else if (id == 55) id = 82 + form(1);
        else if (id == 56) id = 90 + form(1);
        char buffer[257] = {};
        int len = (g_strings ? g_strings : LibraryString)(static_cast<uint16_t>(id), buffer, sizeof buffer);
        if (len < 0) len = 0;
        e->name.assign(buffer, static_cast<size_t>(len));
        // Set even for an empty name, so a missing text is not looked up on every call.
        e->hasName = true;
    }
    int len = static_cast<int>(e->name.size());
    if (len > size - 1) len = size - 1;
    std::memcpy(out, e->name.data(), static_cast<size_t>(len));
    out[len] = 0;
    return len;
}

// Mode 1 turns a position among the currency formats into a currency number; other modes search
// the reverse way. Both give -1 when there is no match, and currency 0 never matches.
int NumFmtListCurrencyMap(int mode, int value) {
    if (!Ensure()) return -1;
    int count = static_cast<int>(g_list.entries.size());
    if (mode == 1) {
        int n = kNumFmtListFirstCurrency + value;
        return value >= 0 && n < count ? g_list.entries[static_cast<size_t>(n)].currency : -1;
    }
    for (int p = 0; kNumFmtListFirstCurrency + p < count; ++p)
        if (g_list.entries[static_cast<size_t>(kNumFmtListFirstCurrency + p)].currency == value && value != 0)
            return p;
    return -1;
}

int NumFmtListNthEnabled(int k) {
    int count = NumFmtListCount();
    // k counts from 0 and goes down only at enabled entries. With 0, 5 and 7 enabled, k = 1 gives
    // 5.
    for (int n = 0; n < count; ++n)
        if (NumFmtListIsEnabled(n) && k-- == 0) return n;
    return -1;
}

int NumFmtListEnabledIndex(int n) {
    // The count is tested as well because NumFmtListIsEnabled answers 1 beyond the end.
    if (!NumFmtListIsEnabled(n) || n >= NumFmtListCount()) return -1;
    int k = 0;
    for (int i = 0; i <= n; ++i) k += NumFmtListIsEnabled(i);
    return k - 1;
}

void NumFmtListSave() {
    // Without a loaded list there is nothing to save, and writing would empty the stored setting.
    if (!g_list.loaded) return;
    std::string value;
    for (size_t n = 0; n < g_list.entries.size(); ++n)
        if (g_list.entries[n].enabled) value += std::to_string(n) + ";";
    IniPutString("NFORMAT", "nflist", value.c_str());
}

void NumFmtListFree() {
    NumFmtListSave();
    g_list = NumFmtList{};
}

void NumFmtListDropIntlNames(int kind) {
    // Returns instead of loading: a list not loaded has no cached names.
    if (!g_list.loaded) return;
    for (NumFmtListEntry& e : g_list.entries) {
        bool hit = kind == 0 ? (e.id == 51 || e.id == 52) : (e.id == 55 || e.id == 56);
        if (hit) {
            e.hasName = false;
            e.name.clear();
        }
    }
}
