// The query library: one current query — its database table, the fields
// it outputs, its criteria grid and join grid (handles of the criteria
// library, kept, never read here), its sort keys, its option bits and item
// texts. The program reaches cells; this library only remembers.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/outside/QZWDQA/dqa_api.h"

namespace {

// Operations answer 0 for success and one of these or another nonzero code for failure.
// JoinedTables and NeedsQuotes differ: their 1 is an answer, not an error.
constexpr uint32_t kBadArgument = 9275;
constexpr uint32_t kUnknownField = 9257;
constexpr uint32_t kNoQuery = 9228;
// The length without the terminator: the longest name and its 0 fill exactly 256 bytes, the buffer
// size FieldAt counts on.
constexpr size_t kNameMax = 255;

struct SortKey {
    // The field's number from 1, not its name or index, so whatever moves fields must renumber the
    // keys too, as FieldRemove and FieldsSwap do.
    uint32_t field;
    // Either 'A' or 'D'; SortKeyAdd lets nothing else in.
    char direction;
};

// The whole query is reset by assigning Query{}, so a member added here is cleared by Open and
// Discard unless they carry it over as they do the options.
struct Query {
    bool open = false;
    std::string table;
    std::string range;  // the query table's output range, as text
    uint16_t options = 0;
    // Texts by item number. Refresh and FieldValues take their criteria from kDqaItemCriteriaText,
    // and QueryTableRename writes kDqaItemTableName.
    std::map<uint32_t, std::string> items;
    uint32_t criteria = 0;
    // 0 stands for no join; HasJoin and JoinedTables test just that.
    uint32_t join = 0;
    std::vector<std::string> fields;  // field n is numbered n + 1
    // A field number, or 0 when no field is selected.
    uint32_t selected = 0;
    std::map<std::string, std::string> displayNames;  // by field name
    std::vector<SortKey> keys;
    bool changing = false;
};

struct Library {
    // Set by Start. Refresh and FieldValues, which call it, answer kBadArgument while it is null.
    DqaHostService host = nullptr;
    Query query;
};

Library& Lib() {
    static Library l;
    return l;
}

// Reads a caller's name. A null pointer or a name that is too long gives false and leaves out as
// it was; an empty name is accepted, so callers that need one with content test for that
// themselves.
bool Text(uint32_t far, std::string* out) {
    const char* p = static_cast<const char*>(FarPtr(far));
    if (!p) return false;
    // Looking one byte past the limit tells a name of 255 characters, which passes, from a longer
    // one, which gives 256 and is refused rather than cut. It also bounds the read when no
    // terminator comes.
    size_t n = strnlen(p, kNameMax + 1);
    if (n > kNameMax) return false;
    out->assign(p, n);
    return true;
}

bool Put32(uint32_t far, uint32_t v) {
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    if (!p) return false;
    // Low byte first and byte by byte, so the caller's address needs no alignment.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

bool Put16(uint32_t far, uint16_t v) {
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    if (!p) return false;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return true;
}

// Compares without regard to case for ASCII letters only: "Total" equals "TOTAL", while bytes from
// 128 up must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 128 && y < 128 && std::tolower(x) == std::tolower(y)) continue;
        if (x != y) return false;
    }
    return true;
}

// Gives the number of the first field with this name. Numbers start at 1, which leaves 0 free to
// mean that there is none.
uint32_t FieldNumber(const std::string& name) {
    const auto& f = Lib().query.fields;
    for (size_t i = 0; i < f.size(); ++i)
        if (SameName(f[i], name)) return static_cast<uint32_t>(i + 1);
    return 0;
}

// Returns from the function it stands in and expects a parameter called count. It must come before
// the first read of the argument array.
#define ARGS(n) \
    if (count < (n)) return kBadArgument

uint32_t Start(const uint32_t* a, uint16_t count) {
    ARGS(2);
    // The host's entry point is a 64-bit address in two arguments, low half first. The high half
    // is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t entry = static_cast<uint64_t>(a[0]) | static_cast<uint64_t>(a[1]) << 32;
    Lib().host = reinterpret_cast<DqaHostService>(static_cast<uintptr_t>(entry));
    // Here the options go too, unlike in Open and Discard, which keep them.
    Lib().query = Query{};
    return Lib().host ? 0 : kBadArgument;
}

uint32_t OptionsGet(const uint32_t* a, uint16_t count) {
    ARGS(2);
    // The second argument is a mask: bits outside it read as 0.
    return Put16(a[0], static_cast<uint16_t>(Lib().query.options & a[1])) ? 0 : kBadArgument;
}

uint32_t OptionsSet(const uint32_t* a, uint16_t count) {
    ARGS(2);
    uint16_t& o = Lib().query.options;
    // Only bits in the mask change. With options 5, value 2 and mask 3, bit 2 stays (4) and the
    // low bits become 2, which gives 6.
    o = static_cast<uint16_t>((o & ~a[1]) | (a[0] & a[1]));
    return 0;
}

uint32_t ItemGet(const uint32_t* a, uint16_t count) {
    ARGS(4);
    auto* out = static_cast<char*>(FarPtr(a[2]));
    // A size of 0 leaves no room even for the terminator, and a[3] - 1 below would wrap to a huge
    // count.
    if (!out || a[3] == 0) return kBadArgument;
    const auto& items = Lib().query.items;
    auto it = items.find(a[0]);
    // An item that was never set reads as an empty text with status 0, so callers cannot tell it
    // from one set to empty.
    const std::string text = it == items.end() ? "" : it->second;
    // Cut to the caller's buffer, never past it.
    size_t n = std::min<size_t>(text.size(), a[3] - 1);
    // A text of 10 characters in a buffer of 8 is cut to 7, and the terminator goes to out[7].
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return 0;
}

uint32_t ItemSet(const uint32_t* a, uint16_t count) {
    ARGS(4);
    const char* in = static_cast<const char*>(FarPtr(a[2]));
    if (!in) return kBadArgument;
    // The size in a[3] bounds the read, so the text may come without a terminator; an earlier 0
    // ends it. An empty text is stored as such and does not remove the item.
    Lib().query.items[a[0]] = std::string(in, strnlen(in, a[3]));
    return 0;
}

uint32_t CriteriaSet(const uint32_t* a, uint16_t count) {
    ARGS(1);
    Lib().query.criteria = a[0];
    return 0;
}

uint32_t CriteriaGet(const uint32_t* a, uint16_t count) {
    ARGS(1);
    return Put32(a[0], Lib().query.criteria) ? 0 : kBadArgument;
}

uint32_t JoinSet(const uint32_t* a, uint16_t count) {
    ARGS(1);
    Lib().query.join = a[0];
    return 0;
}

uint32_t JoinGet(const uint32_t* a, uint16_t count) {
    ARGS(1);
    return Put32(a[0], Lib().query.join) ? 0 : kBadArgument;
}

// Starts a new query on a table: fields, sort keys, items and both grid handles are dropped. The
// name is checked first, so a bad one leaves the current query untouched.
uint32_t Open(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string table;
    if (!Text(a[0], &table) || table.empty()) return kBadArgument;
    // The options belong to the session rather than to one query, so they are carried across the
    // reset.
    const uint16_t options = Lib().query.options;
    Lib().query = Query{};
    Lib().query.options = options;
    Lib().query.table = table;
    Lib().query.open = true;
    return 0;
}

// Moves the current query to another table and, unlike Open, keeps its fields, keys and items. It
// also opens a query when none is open.
uint32_t TableSet(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string table;
    if (!Text(a[0], &table) || table.empty()) return kBadArgument;
    Lib().query.table = table;
    Lib().query.open = true;
    return 0;
}

// Leaves no query open, so FieldNew answers kNoQuery until Open, TableSet or QueryTableMake opens
// one. The options and the host entry stay.
uint32_t Discard(const uint32_t*, uint16_t) {
    const uint16_t options = Lib().query.options;
    Lib().query = Query{};
    Lib().query.options = options;
    return 0;
}

// Turns a name into the number the other field operations take. The out value is written only when
// the field is found.
uint32_t FieldResolve(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string name;
    if (!Text(a[0], &name)) return kBadArgument;
    uint32_t n = FieldNumber(name);
    if (n == 0) return kUnknownField;
    return Put32(a[1], n) ? 0 : kBadArgument;
}

uint32_t FieldNew(const uint32_t* a, uint16_t count) {
    ARGS(1);
    if (!Lib().query.open) return kNoQuery;
    std::string name;
    if (!Text(a[0], &name) || name.empty()) return kBadArgument;
    // The test is SameName's, so a name differing only in ASCII case counts as present.
    if (FieldNumber(name) != 0) return kDqaFieldPresent;
    // Appending keeps the numbers of the earlier fields; the new field's number is the new size of
    // the list.
    Lib().query.fields.push_back(name);
    return 0;
}

// A field the query knows already, named by its number, is present.
uint32_t FieldAdd(const uint32_t* a, uint16_t count) {
    ARGS(1);
    if (a[0] == 0 || a[0] > Lib().query.fields.size()) return kUnknownField;
    return kDqaFieldPresent;
}

uint32_t FieldRemove(const uint32_t* a, uint16_t count) {
    ARGS(1);
    Query& q = Lib().query;
    if (a[0] == 0 || a[0] > q.fields.size()) return kUnknownField;
    q.fields.erase(q.fields.begin() + (a[0] - 1));
    // Sort keys follow the numbers of the fields after the removed one.
    std::vector<SortKey> kept;
    // Each key is a copy, so it can be renumbered before it is kept. With keys on fields 2, 3 and
    // 5, removing field 3 leaves keys on 2 and 4, in the same order.
    for (SortKey k : q.keys) {
        if (k.field == a[0]) continue;
        if (k.field > a[0]) --k.field;
        kept.push_back(k);
    }
    q.keys = kept;
    if (q.selected == a[0]) q.selected = 0;
    return 0;
}

uint32_t FieldSelect(const uint32_t* a, uint16_t count) {
    ARGS(1);
    // Unlike in the other operations 0 is accepted here: it clears the selection.
    if (a[0] > Lib().query.fields.size()) return kUnknownField;
    Lib().query.selected = a[0];
    return 0;
}

// (position, 1, out name buffer of 256 bytes): the field's name.
uint32_t FieldAt(const uint32_t* a, uint16_t count) {
    ARGS(3);
    const auto& f = Lib().query.fields;
    if (a[0] == 0 || a[0] > f.size()) return kUnknownField;
    auto* out = static_cast<char*>(FarPtr(a[2]));
    if (!out) return kBadArgument;
    const std::string& name = f[a[0] - 1];
    // Names enter the list only through FieldNew, whose limit is 255 characters, so with the
    // terminator at most 256 bytes are written.
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

// Takes the field number, the direction and a position counted from 0. A field has at most one
// key, so adding it again moves the key and sets its direction anew.
uint32_t SortKeyAdd(const uint32_t* a, uint16_t count) {
    ARGS(3);
    Query& q = Lib().query;
    if (a[0] == 0 || a[0] > q.fields.size()) return kUnknownField;
    // Tested on the full 32 bits, before the cast to char could drop high bits and make a wrong
    // value look right.
    if (a[1] != 'A' && a[1] != 'D') return kBadArgument;
    SortKey k{a[0], static_cast<char>(a[1])};
    // The old key goes first, so the position counts among the remaining keys: with keys on 1, 2,
    // 3, adding field 1 at position 2 gives 2, 3, 1.
    q.keys.erase(std::remove_if(q.keys.begin(), q.keys.end(), [&](const SortKey& s) { return s.field == a[0]; }),
                 q.keys.end());
    // A position past the end appends.
    size_t at = std::min<size_t>(a[2], q.keys.size());
    q.keys.insert(q.keys.begin() + static_cast<long>(at), k);
    return 0;
}

uint32_t SortKeysClear(const uint32_t*, uint16_t) {
    Lib().query.keys.clear();
    return 0;
}

uint32_t Change(const uint32_t* a, uint16_t count) {
    ARGS(4);
    Lib().query.changing = a[2] != 0;
    return 0;
}

// Serves the operations for which this library keeps no state. It reads no arguments, so it
// succeeds with any count.
uint32_t Nothing(const uint32_t*, uint16_t) { return 0; }

uint32_t DisplayNameSet(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string display, field;
    if (!Text(a[0], &display) || !Text(a[1], &field)) return kBadArgument;
    // Only a field already in the query can get a display name; the display text itself may be
    // empty.
    if (FieldNumber(field) == 0) return kUnknownField;
    Lib().query.displayNames[field] = display;
    return 0;
}

uint32_t QueryTableRename(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string name;
    // The name is the second argument and is limited to 15 characters, far below what Text allows.
    if (!Text(a[1], &name) || name.empty() || name.size() > 15) return kBadArgument;
    // Only the item text changes, where ItemGet can read it; the database table in query.table
    // stays.
    Lib().query.items[kDqaItemTableName] = name;
    return 0;
}

uint32_t FieldText(const uint32_t* a, uint16_t count) {
    ARGS(1);
    const Query& q = Lib().query;
    // With nothing selected there is no text to give, so FieldSelect has to come first.
    if (q.selected == 0 || q.selected > q.fields.size()) return kUnknownField;
    auto* out = static_cast<char*>(FarPtr(a[0]));
    if (!out) return kBadArgument;
    const std::string& name = q.fields[q.selected - 1];
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

uint32_t FieldsSwap(const uint32_t* a, uint16_t count) {
    ARGS(2);
    Query& q = Lib().query;
    if (a[0] == 0 || a[1] == 0 || a[0] > q.fields.size() || a[1] > q.fields.size()) return kUnknownField;
    std::swap(q.fields[a[0] - 1], q.fields[a[1] - 1]);
    // The keys trade numbers with the fields so that each still sorts by the same field: after
    // swapping 1 and 3, a key on 1 is on 3. Testing both numbers in one pass keeps a key from
    // being changed back.
    for (SortKey& k : q.keys) {
        if (k.field == a[0]) k.field = a[1];
        else if (k.field == a[1]) k.field = a[0];
    }
    return 0;
}

uint32_t FieldCount(const uint32_t* a, uint16_t count) {
    ARGS(1);
    return Put16(a[0], static_cast<uint16_t>(Lib().query.fields.size())) ? 0 : kBadArgument;
}

uint32_t HasJoin(const uint32_t* a, uint16_t count) {
    ARGS(2);
    return Put16(a[1], Lib().query.join != 0 ? 1 : 0) ? 0 : kBadArgument;
}

// Writes a 32-bit value little-endian.
void Put(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The list ordinal 14 fills: texts one after another, each ended by 0, an
// empty text last; what does not fit is left out whole.
struct ValueList {
    // Null when no listing is under way; ValueReceived then ignores what it is given.
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    // The offset of the list's closing empty text, which is where the next text goes.
    uint32_t used = 0;
};
// Shared between FieldValues, which sets it just around its call to the host, and ValueReceived,
// which fills it. There is one, so listings cannot overlap.
ValueList g_list;

// The program's record routine for ordinal 14: (context, code, kind, far
// text, type, far continue flag).
uint32_t ValueReceived(const uint8_t* args, uint16_t bytes) {
    // The last byte read below is args[17], hence the 18.
    if (!args || bytes < 18 || !g_list.buffer) return 0;
    // The top byte is widened to unsigned first, because shifting it by 24 as an int could reach
    // the sign bit.
    const uint32_t far = args[8] | args[9] << 8 | args[10] << 16 | static_cast<uint32_t>(args[11]) << 24;
    const char* text = static_cast<const char*>(FarPtr(far));
    if (!text) return 0;
    const uint32_t n = static_cast<uint32_t>(strnlen(text, 512));
    // Room for this text, its end and the empty text that ends the list.
    if (g_list.used + n + 2 > g_list.size) {
        // With size 10 and used 4, a text of four letters still fits (4 + 4 + 2 = 10) and one of
        // five does not. The continue flag is then cleared to stop the program, and the list stays
        // as it was, already ended.
        const uint32_t flag = args[14] | args[15] << 8 | args[16] << 16 | static_cast<uint32_t>(args[17]) << 24;
        Put16(flag, 0);
        return 0;
    }
    std::memcpy(g_list.buffer + g_list.used, text, n + 1);
    // The offset moves past the text and its 0, and a new empty text is put there, so the list is
    // complete after each record and the next text overwrites its end.
    g_list.used += n + 1;
    g_list.buffer[g_list.used] = 0;
    return 0;
}

// (field, buffer, size): the field's values among the records the query
// selects, each once, in order.
uint32_t FieldValues(const uint32_t* a, uint16_t count) {
    ARGS(3);
    Library& l = Lib();
    if (!l.host) return kBadArgument;
    if (a[0] == 0 || a[0] > l.query.fields.size()) return kUnknownField;
    auto* out = static_cast<uint8_t*>(FarPtr(a[1]));
    // The first and the last byte of the caller's buffer must both be reachable, and the smallest
    // size is 2.
    if (!out || a[2] < 2 || !FarPtr(a[1] + a[2] - 1)) return kBadArgument;
    // The answer is an empty list when no record arrives.
    out[0] = 0;
    const std::string& field = l.query.fields[a[0] - 1];
    const auto it = l.query.items.find(kDqaItemCriteriaText);
    const std::string criteria = it == l.query.items.end() ? "" : it->second;
    // The block holds the request at 0, the text request at 40, the field name at 64 and the
    // criteria text after it. A field name of 5 characters puts the criteria at 64 + 5 + 1 = 70.
    constexpr uint32_t kTexts = 40, kField = 64;
    const uint32_t kText = kField + static_cast<uint32_t>(field.size()) + 1;
    // GHND gives zeroed memory, so every part of the request not written below is 0.
    HGLOBAL h = GlobalAlloc(GHND, kText + criteria.size() + 1);
    if (!h) return 9218;
    const uint32_t far = GlobalLockFar(h);
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    Put(b + 4, far + kField);  // the field to report
    b[8] = 3;
    Put(b + 9, far + kTexts);
    // A null address, not the address of an empty text, tells the program that there are no
    // criteria.
    Put(b + kTexts, criteria.empty() ? 0 : far + kText);
    const auto entry = reinterpret_cast<uintptr_t>(&ValueReceived);
    // The entry point is 64 bits wide and goes into the text request as two halves, low half
    // first.
    Put(b + kTexts + 12, static_cast<uint32_t>(entry));
    Put(b + kTexts + 16, static_cast<uint32_t>(static_cast<uint64_t>(entry) >> 32));
    std::memcpy(b + kField, field.c_str(), field.size() + 1);
    std::memcpy(b + kText, criteria.c_str(), criteria.size() + 1);
    // Set last before the call, since the program calls ValueReceived while the host call below is
    // running.
    g_list = ValueList{out, a[2], 0};
    const uint32_t op = 17u << 16;
    // The host takes 16-bit words, so the operation and the far address are each split, low word
    // first: an address 0x00120040 goes as 0x0040, 0x0012.
    const uint16_t words[4] = {static_cast<uint16_t>(op), static_cast<uint16_t>(op >> 16), static_cast<uint16_t>(far),
                               static_cast<uint16_t>(far >> 16)};
    uint32_t status = l.host(kDqaServiceQuery, 4, words);
    // Cleared at once, so that a later call of ValueReceived cannot write to the caller's buffer.
    g_list = ValueList{};
    GlobalUnlock(h);
    GlobalFree(h);
    // A full list stopped the records: what it holds is the answer.
    if (status == 9226) status = 0;
    return status;
}

// Refreshes the query table: the program runs the query over its query
// ranges with the criteria text, and writes the records itself.
uint32_t Refresh(const uint32_t*, uint16_t) {
    Library& l = Lib();
    if (!l.host) return kBadArgument;
    // A criteria item that is missing and one that is empty have the same effect: the request
    // carries a null text address.
    const auto it = l.query.items.find(kDqaItemCriteriaText);
    const std::string criteria = it == l.query.items.end() ? "" : it->second;
    // The request and its texts in memory the program can read: the
    // 37-byte request, the 20-byte text request, the text.
    constexpr uint32_t kRequest = 0, kTexts = 40, kText = 64;
    HGLOBAL h = GlobalAlloc(GHND, kText + criteria.size() + 1);
    if (!h) return 9218;
    const uint32_t far = GlobalLockFar(h);
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    b[kRequest + 8] = 3;  // criteria texts
    Put(b + kRequest + 9, far + kTexts);
    Put(b + kTexts, criteria.empty() ? 0 : far + kText);
    std::memcpy(b + kText, criteria.c_str(), criteria.size() + 1);
    // The unique option only chooses the operation; the request is the same for both.
    const uint32_t op = (l.query.options & kDqaOptUnique) ? kDqaRefreshUnique : kDqaRefreshExtract;
    const uint16_t words[4] = {static_cast<uint16_t>(op), static_cast<uint16_t>(op >> 16), static_cast<uint16_t>(far),
                               static_cast<uint16_t>(far >> 16)};
    const uint32_t status = l.host(kDqaServiceQuery, 4, words);
    GlobalUnlock(h);
    GlobalFree(h);
    return status;
}

uint32_t JoinedTables(const uint32_t*, uint16_t) { return Lib().query.join != 0 ? 1 : 0; }

// (table text, range text): the current query becomes a query table
// whose records go to the range.
uint32_t QueryTableMake(const uint32_t* a, uint16_t count) {
    ARGS(2);
    std::string table, range;
    if (!Text(a[0], &table) || !Text(a[1], &range) || table.empty() || range.empty()) return kBadArgument;
    Query& q = Lib().query;
    // The same table keeps its fields, keys and items and just gets a range; another table starts
    // afresh with the options kept. The names are compared exactly, so a difference in case counts
    // as another table.
    if (!q.open || q.table != table) {
        const uint16_t options = q.options;
        q = Query{};
        q.options = options;
        q.table = table;
        q.open = true;
    }
    q.range = range;
    return 0;
}

uint32_t QueryTableRemove(const uint32_t*, uint16_t) {
    // Only the output range is forgotten; the query stays open with its table and fields.
    Lib().query.range.clear();
    return 0;
}

// (out list): the names of the query's fields, as an array of far text
// addresses ended by 0 in one block; ordinal 12 frees it.
uint32_t NameList(const uint32_t* a, uint16_t count) {
    ARGS(1);
    const auto& f = Lib().query.fields;
    // One address per field and the closing 0, then the texts. For "AB" and "C" the addresses take
    // 12 bytes, the texts start at 12 and 15, and the block is 17 bytes. The closing 0 is never
    // written, as GHND has zeroed it.
    uint32_t bytes = 4 * static_cast<uint32_t>(f.size() + 1);
    for (const std::string& n : f) bytes += static_cast<uint32_t>(n.size() + 1);
    HGLOBAL h = GlobalAlloc(GHND, bytes);
    if (!h) return 9218;
    const uint32_t far = GlobalLockFar(h);
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    uint32_t text = 4 * static_cast<uint32_t>(f.size() + 1);
    for (size_t i = 0; i < f.size(); ++i) {
        for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>((far + text) >> (8 * k));
        std::memcpy(b + text, f[i].c_str(), f[i].size() + 1);
        text += static_cast<uint32_t>(f[i].size() + 1);
    }
    // If the address cannot be handed over, nobody else could free the block, so it is freed here.
    // On success it stays locked, because the addresses in it must hold until NameListFree.
    if (!Put32(a[0], far)) {
        GlobalUnlock(h);
        GlobalFree(h);
        return kBadArgument;
    }
    return 0;
}

uint32_t NameListFree(const uint32_t* a, uint16_t count) {
    ARGS(1);
    if (a[0] == 0) return 0;
    // The high word of the far address is the selector, from which GlobalHandle finds the block;
    // the handle is in the low word of its result.
    HGLOBAL h = static_cast<HGLOBAL>(GlobalHandle(static_cast<WORD>(a[0] >> 16)) & 0xFFFF);
    if (!h) return kBadArgument;
    GlobalUnlock(h);
    GlobalFree(h);
    return 0;
}

// (text): 1 when the value must be written in double quotes to stay a
// text: it is empty, holds a blank or a quote, or starts as a number or
// formula would.
uint32_t NeedsQuotes(const uint32_t* a, uint16_t count) {
    // An unreadable text answers kBadArgument, so callers must compare with 1 and not just test
    // for nonzero.
    ARGS(1);
    std::string t;
    if (!Text(a[0], &t)) return kBadArgument;
    if (t.empty() || t.find_first_of(" \"") != std::string::npos) return 1;
    // The text is not empty here, so t[0] is never the 0 that strchr would also find. "-5" and
    // "@SUM" give 1, "Oslo" gives 0.
    return std::strchr("0123456789+-.(@#$=<>", t[0]) != nullptr ? 1 : 0;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(kDqaStart, "DQASTART", Start)
KRN_EXPORT(kDqaOptionsGet, "DQAOPTIONSGET", OptionsGet)
KRN_EXPORT(kDqaOptionsSet, "DQAOPTIONSSET", OptionsSet)
KRN_EXPORT(kDqaItemGet, "DQAITEMGET", ItemGet)
KRN_EXPORT(kDqaItemSet, "DQAITEMSET", ItemSet)
KRN_EXPORT(kDqaCriteriaSet, "DQACRITERIASET", CriteriaSet)
KRN_EXPORT(kDqaFieldAt, "DQAFIELDAT", FieldAt)
KRN_EXPORT(kDqaCriteriaGet, "DQACRITERIAGET", CriteriaGet)
KRN_EXPORT(kDqaOpen, "DQAOPEN", Open)
KRN_EXPORT(kDqaDiscard, "DQADISCARD", Discard)
KRN_EXPORT(kDqaJoinGet, "DQAJOINGET", JoinGet)
KRN_EXPORT(kDqaJoinSet, "DQAJOINSET", JoinSet)
KRN_EXPORT(kDqaChange, "DQACHANGE", Change)
KRN_EXPORT(kDqaFieldResolve, "DQAFIELDRESOLVE", FieldResolve)
KRN_EXPORT(kDqaFieldAdd, "DQAFIELDADD", FieldAdd)
KRN_EXPORT(kDqaFieldNew, "DQAFIELDNEW", FieldNew)
KRN_EXPORT(kDqaFieldSelect, "DQAFIELDSELECT", FieldSelect)
KRN_EXPORT(kDqaTableSet, "DQATABLESET", TableSet)
KRN_EXPORT(kDqaFieldRemove, "DQAFIELDREMOVE", FieldRemove)
KRN_EXPORT(kDqaChangeRun, "DQACHANGERUN", Nothing)
KRN_EXPORT(kDqaApply, "DQAAPPLY", Nothing)
KRN_EXPORT(kDqaSortKeyAdd, "DQASORTKEYADD", SortKeyAdd)
KRN_EXPORT(kDqaSortKeysClear, "DQASORTKEYSCLEAR", SortKeysClear)
KRN_EXPORT(kDqaJoinedTables, "DQAJOINEDTABLES", JoinedTables)
KRN_EXPORT(kDqaRefresh, "DQAREFRESH", Refresh)
KRN_EXPORT(kDqaFieldValues, "DQAFIELDVALUES", FieldValues)
KRN_EXPORT(kDqaNameListFree, "DQANAMELISTFREE", NameListFree)
KRN_EXPORT(kDqaNameList, "DQANAMELIST", NameList)
KRN_EXPORT(kDqaQueryTableMake, "DQAQUERYTABLEMAKE", QueryTableMake)
KRN_EXPORT(kDqaQueryTableRemove, "DQAQUERYTABLEREMOVE", QueryTableRemove)
KRN_EXPORT(kDqaNeedsQuotes, "DQANEEDSQUOTES", NeedsQuotes)
KRN_EXPORT(kDqaMade, "DQAMADE", Nothing)
KRN_EXPORT(kDqaApplied, "DQAAPPLIED", Nothing)
KRN_EXPORT(kDqaTakeBack, "DQATAKEBACK", Nothing)
KRN_EXPORT(kDqaAppliedOther, "DQAAPPLIEDOTHER", Nothing)
KRN_EXPORT(kDqaChangeComplete, "DQACHANGECOMPLETE", Nothing)
KRN_EXPORT(kDqaQueryFree, "DQAQUERYFREE", Nothing)
KRN_EXPORT(kDqaDiscardUndo, "DQADISCARDUNDO", Nothing)
KRN_EXPORT(kDqaDialogClosed, "DQADIALOGCLOSED", Nothing)
KRN_EXPORT(kDqaNamesChanged, "DQANAMESCHANGED", Nothing)
KRN_EXPORT(kDqaNotice, "DQANOTICE", Nothing)
KRN_EXPORT(kDqaJoinBegin, "DQAJOINBEGIN", Nothing)
KRN_EXPORT(kDqaJoinEnd, "DQAJOINEND", Nothing)
KRN_EXPORT(kDqaDisplayNameSet, "DQADISPLAYNAMESET", DisplayNameSet)
KRN_EXPORT(kDqaQueryTableRename, "DQAQUERYTABLERENAME", QueryTableRename)
KRN_EXPORT(kDqaFieldText, "DQAFIELDTEXT", FieldText)
KRN_EXPORT(kDqaFieldsSwap, "DQAFIELDSSWAP", FieldsSwap)
KRN_EXPORT(kDqaFieldCount, "DQAFIELDCOUNT", FieldCount)
KRN_EXPORT(kDqaHasJoin, "DQAHASJOIN", HasJoin)
KRN_EXPORTS_END
