// The dialogs of the Query popup that change one part of the query. The
// library numbers fields from 1 in the query's order; the dialogs show
// field names, so each name is resolved to its number first.
#include "database/menu/querydlgs.h"

#include <cstring>

#include "commands/macro/recorder.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "database/menu/menu.h"
#include "database/criteria/texts.h"
#include "database/query/querylib.h"

namespace {

constexpr ErrCode kErrQueryTextTooLong = 11315;
constexpr ErrCode kErrTableName = 11286;
constexpr ErrCode kErrWorkBuffer = 11300;

constexpr uint16_t kOrdDisplayName = 24;
constexpr uint16_t kOrdAggregate = 26;
constexpr uint16_t kOrdTableName = 27;
constexpr uint16_t kOrdRefresh = 41;
constexpr uint16_t kOrdFieldResolve = 70;
constexpr uint16_t kOrdFieldAdd = 72;
constexpr uint16_t kOrdFieldNew = 73;
constexpr uint16_t kOrdTableSet = 76;
constexpr uint16_t kOrdFieldRemove = 83;
constexpr uint16_t kOrdSortKey = 92;
constexpr uint16_t kOrdSortNone = 93;

// These three limits count bytes without the closing NUL, and a text of exactly the limit passes:
// an internal field text of 46 bytes is accepted, one of 47 refused.
constexpr size_t kFieldTextMax = 46;
constexpr size_t kDisplayNameMax = 511;
constexpr size_t kTableNameMax = 15;
// Unlike the limits above, this size includes the closing NUL, so the longest text that fits is
// 687 bytes. It is also the smallest block LibText allocates.
constexpr size_t kWorkText = 688;

constexpr int kCmdSort = 3861;
constexpr int kCmdSortKey = 3862;
constexpr int kTextAscending = 7668;
constexpr int kTextDescending = 7669;

// A text in a pool block for the library, in the Windows set.
class LibText {
public:
    // The size counts the closing NUL, and a short text still gets a block of 688 bytes: "Navn"
    // copies 5 bytes into it. When no block can be had the pointer stays null, so ok() must be
    // tested before far() is used.
    explicit LibText(const std::string& text) : size_(text.size() + 1) {
        p_ = static_cast<char*>(PoolAlloc(kPoolZero, size_ < kWorkText ? kWorkText : size_, 2));
        if (p_) std::memcpy(p_, text.c_str(), size_);
    }
    // PoolFree takes the block's size, so this must work out the same size as the constructor. The
    // object has to outlive the library call that uses its far address.
    ~LibText() {
        if (p_) PoolFree(p_, size_ < kWorkText ? kWorkText : size_);
    }
    LibText(const LibText&) = delete;
    LibText& operator=(const LibText&) = delete;
    bool ok() const { return p_ != nullptr; }
    uint32_t far() const { return MemFarOf(p_); }

private:
    size_t size_;
    char* p_;
};

// Passes the number of words actually given as the argument count. There is room for eight and
// further ones are dropped; the longest call here has four.
ErrCode Call(uint16_t ordinal, std::initializer_list<uint32_t> args) {
    uint32_t words[8] = {};
    uint16_t n = 0;
    for (uint32_t a : args)
        if (n < 8) words[n++] = a;
    return QueryLibStatus(QueryLibCall(ordinal, words, n));
}

// What a dialog shows is in the Windows set; the query keeps the program's.
std::string Internal(const std::string& shown) {
    // Room for two bytes per shown byte and the closing NUL, so 10 bytes get a buffer of 21. The
    // unused tail is cut off below, which makes size() the length of the converted text.
    std::string out(shown.size() * 2 + 1, '\0');
    TmbcsFromHost(shown.c_str(), out.data(), static_cast<uint16_t>(out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Has the library turn a field name into the number that the sort key call needs. The number comes
// back through a pool cell, since the library is given far addresses. Without memory out is left
// untouched, so callers must look at the result first.
ErrCode FieldNumber(const std::string& field, uint32_t* out) {
    LibText name(Internal(field));
    auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 4, 2));
    if (!name.ok() || !cell) {
        if (cell) PoolFree(cell, 4);
        return kErrWorkBuffer;
    }
    ErrCode rc = Call(kOrdFieldResolve, {name.far(), MemFarOf(cell)});
    *out = MemRd32(cell);
    PoolFree(cell, 4);
    return rc;
}

// The dialogs that change a query table's definition are not undone.
void StopUndo() { UndoStopRecording(0); }

}  // namespace

// Sets the keys in list order and stops at the first one that fails, whether its name cannot be
// resolved or the library refuses the key. The refresh waits until all keys are in place.
ErrCode QuerySortFromDialog(const std::vector<QuerySortKeyLine>& keys) {
    if (keys.empty()) return Call(kOrdSortNone, {});
    ErrCode rc = kErrOk;
    for (size_t i = 0; i < keys.size() && rc == kErrOk; ++i) {
        uint32_t field = 0;
        if ((rc = FieldNumber(keys[i].field, &field)) != kErrOk) break;
        // The library gets the key's position counted from 0, while the macro line counts from 1:
        // the first key goes over as 0 and is recorded as 1.
        rc = Call(kOrdSortKey, {field, static_cast<uint32_t>(keys[i].ascending ? 'A' : 'D'),
                                static_cast<uint32_t>(i)});
        if (rc == kErrOk) {
            MacroRecordLine("{%m %d;\"%s\";\"%i\"}", 0, kCmdSortKey, static_cast<int>(i + 1), keys[i].field.c_str(),
                            keys[i].ascending ? kTextAscending : kTextDescending);
        }
    }
    if (rc != kErrOk) {
        // What failed leaves the query without sort keys.
        Call(kOrdSortNone, {});
        return rc;
    }
    rc = Call(kOrdRefresh, {1});
    MacroRecordLine("{%m}", 0, kCmdSort);
    return rc;
}

ErrCode QueryAggregateFromDialog(uint16_t function, const std::string& displayName, const std::string& field) {
    // The limit applies to the converted text, so the conversion comes first. Both length checks
    // stand before StopUndo, so a refused text leaves undo recording as it was.
    const std::string internal = Internal(field);
    if (internal.size() > kFieldTextMax) return kErrQueryTextTooLong;
    if (displayName.size() >= kWorkText) return kErrQueryTextTooLong;
    StopUndo();
    LibText display(displayName), name(internal);
    if (!display.ok() || !name.ok()) return kErrWorkBuffer;
    ErrCode rc = Call(kOrdAggregate, {function, display.far(), name.far()});
    if (rc == kErrOk) rc = Call(kOrdRefresh, {0});
    return rc;
}

ErrCode QueryDisplayNameFromDialog(const std::string& displayName, const std::string& field) {
    if (displayName.size() > kDisplayNameMax) return kErrQueryTextTooLong;
    StopUndo();
    LibText display(displayName), name(Internal(field));
    if (!display.ok() || !name.ok()) return kErrWorkBuffer;
    return Call(kOrdDisplayName, {display.far(), name.far()});
}

ErrCode QueryTableNameFromDialog(int position, const std::string& name) {
    if (name.empty() || name.size() > kTableNameMax) return kErrTableName;
    StopUndo();
    LibText text(name);
    if (!text.ok()) return kErrWorkBuffer;
    return Call(kOrdTableName, {static_cast<uint32_t>(position), text.far()});
}

ErrCode QueryDatabaseTableFromDialog(const std::string& table) {
    StopUndo();
    LibText text(table);
    if (!text.ok()) return kErrWorkBuffer;
    ErrCode rc = Call(kOrdTableSet, {text.far(), 1});
    if (rc == kErrOk) rc = Call(kOrdRefresh, {1});
    return rc;
}

ErrCode QueryFormulaFromDialog(const std::string& formula, const std::string& displayName, int position) {
    // A formula of 688 bytes or more is cut to 686, counted before the conversion: 700 bytes
    // become 686, then 687 with the plus, and the closing NUL makes 688.
    std::string text = formula.size() >= kWorkText ? formula.substr(0, kWorkText - 2) : formula;
    // "Lonn*2" becomes "+Lonn*2", "+Lonn" stays as it is, and an empty formula becomes a lone
    // plus.
    if (text.empty() || text[0] != '+') text.insert(text.begin(), '+');
    if (displayName.size() >= kWorkText) return kErrQueryTextTooLong;
    LibText f(Internal(text)), d(displayName);
    if (!f.ok() || !d.ok()) return kErrWorkBuffer;
    return Call(kOrdFieldNew, {f.far(), d.far(), static_cast<uint32_t>(position), 0});
}

// Adds the fields one call at a time, with the same position for each, and remembers those that
// went in. After a failure these are removed newest first, and the caller gets the error of the
// failed add, not that of a removal.
ErrCode QueryAddFieldsFromDialog(const std::vector<uint32_t>& fields, int position) {
    std::vector<uint32_t> added;
    for (uint32_t field : fields) {
        ErrCode rc = Call(kOrdFieldAdd, {field, static_cast<uint32_t>(position)});
        if (rc != kErrOk) {
            for (auto it = added.rbegin(); it != added.rend(); ++it) Call(kOrdFieldRemove, {*it, 0});
            return rc;
        }
        added.push_back(field);
    }
    return kErrOk;
}

namespace {

constexpr int kCmdNewQuery = 3855;
constexpr int kCmdFieldOne = 3851;
constexpr size_t kNewQueryFieldsOnLine = 10;
constexpr uint16_t kOptLimit = 0x0020;
constexpr uint32_t kItemLimit = 15;

// Answers 0 when there is no memory or the library fails, so the callers then see every option as
// off.
uint16_t Options() {
    auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 2, 2));
    if (!cell) return 0;
    uint16_t options = 0;
    if (Call(16, {MemFarOf(cell), 0xFFFF}) == kErrOk) options = MemRd16(cell);
    PoolFree(cell, 2);
    return options;
}

std::string LimitText() {
    auto* text = static_cast<char*>(PoolAlloc(kPoolZero, 6, 2));
    if (!text) return "";
    std::string out;
    // The library is told of 5 bytes in a block of 6, and strnlen stops at 5 even if they hold no
    // NUL. A failure gives an empty text.
    if (Call(18, {kItemLimit, 0xFFFFFFFFu, MemFarOf(text), 5}) == kErrOk) out.assign(text, strnlen(text, 5));
    PoolFree(text, 6);
    return out;
}

std::vector<std::string> ChosenFields() {
    std::vector<std::string> names;
    char* name = static_cast<char*>(PoolAlloc(kPoolZero, 256, 2));
    if (!name) return names;
    // The first refused number marks the end of the fields: with three fields, 4 is refused. At
    // most 256 names are read, all through the same block, so each is copied before the next call.
    for (uint32_t n = 1; n <= 256; ++n) {
        if (Call(25, {n, 1, MemFarOf(name)}) != kErrOk) break;
        names.emplace_back(name, strnlen(name, 255));
    }
    PoolFree(name, 256);
    return names;
}

// All of the table's fields are chosen (ordinal 88 gives how many it has)
// and stand in the table's order (ordinal 108; a library that cannot say
// keeps the table's order).
bool AllFieldsByDefault(size_t chosen) {
    auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 4, 2));
    if (!cell) return true;
    // Starts as true, so when the library cannot count the table's fields the recorder writes no
    // field list.
    bool all = true;
    if (Call(88, {MemFarOf(cell)}) == kErrOk) all = MemRd16(cell) == chosen;
    if (all) {
        const uint32_t args[1] = {MemFarOf(cell)};
        // The cell still holds the field count, so it is set to 1, meaning in order, before the
        // next call reuses it.
        MemWr16(cell, 1);
        if (QueryLibCall(108, args, 1) == 0) all = MemRd16(cell) != 0;
    }
    PoolFree(cell, 4);
    return all;
}

}  // namespace

void QueryRecordNewQuery(const std::string& location, const std::string& table) {
    char criteria[kCriteriaRecordedText] = {};
    if (CriteriaText(criteria, sizeof criteria, kCriteriaTextQuery, 0) != kErrOk) criteria[0] = 0;
    const std::vector<std::string> fields = ChosenFields();
    const bool limited = (Options() & kOptLimit) != 0;
    const std::string limit = limited ? LimitText() : "";
    // The list holds pointers into fields, which must stay unchanged until the line is recorded;
    // the null ends the list for %q.
    std::vector<const char*> listed;
    for (size_t i = 0; i < fields.size() && i < kNewQueryFieldsOnLine; ++i) listed.push_back(fields[i].c_str());
    listed.push_back(nullptr);
    // A query of all the table's fields in their own order writes no list.
    const bool withFields = !fields.empty() && !AllFieldsByDefault(fields.size());
    // Bit 0 stands for criteria, bit 1 for the limit, bit 2 for the field list. On the line the
    // criteria are the third argument, the limit the fifth, and the fields start at the sixth, so
    // each form writes empty arguments for the parts it skips: a limit alone is 2 and gives
    // location;table;;;limit.
    const int flags = (criteria[0] ? 1 : 0) | (limited ? 2 : 0) | (withFields ? 4 : 0);
    const char* l = location.c_str();
    const char* t = table.c_str();
    switch (flags) {
        case 0: MacroRecordLine("{%m %s;%s}", 0, kCmdNewQuery, l, t); break;
        case 1: MacroRecordLine("{%m %s;%s;\"%s\"}", 0, kCmdNewQuery, l, t, criteria); break;
        case 2: MacroRecordLine("{%m %s;%s;;;%s}", 0, kCmdNewQuery, l, t, limit.c_str()); break;
        case 3: MacroRecordLine("{%m %s;%s;\"%s\";;%s}", 0, kCmdNewQuery, l, t, criteria, limit.c_str()); break;
        case 4: MacroRecordLine("{%m %s;%s;;;;%q}", 0, kCmdNewQuery, l, t, listed.data()); break;
        case 5: MacroRecordLine("{%m %s;%s;\"%s\";;;%q}", 0, kCmdNewQuery, l, t, criteria, listed.data()); break;
        case 6: MacroRecordLine("{%m %s;%s;;;%s;%q}", 0, kCmdNewQuery, l, t, limit.c_str(), listed.data()); break;
        default:
            MacroRecordLine("{%m %s;%s;\"%s\";;%s;%q}", 0, kCmdNewQuery, l, t, criteria, limit.c_str(), listed.data());
            break;
    }
    // The line above took the first ten, so 12 fields give two more lines, for the 11th and the
    // 12th.
    if (withFields)
        for (size_t i = kNewQueryFieldsOnLine; i < fields.size(); ++i)
            MacroRecordLine("{%m \"%s\"}", 0, kCmdFieldOne, fields[i].c_str());
}

void QueryRecordFindOrDelete(int command, const std::string& range, const std::string& criteriaText) {
    if (criteriaText.empty()) MacroRecordLine("{%m %s}", 0, command, range.c_str());
    else MacroRecordLine("{%m %s;\"%s\"}", 0, command, range.c_str(), criteriaText.c_str());
}

// Takes the limit and the refresh from the query's options at the time of the call. With both set,
// four lines come out: refresh off, criteria, limit on with its value, refresh on. With neither,
// there are two: criteria and limit off.
void QueryRecordCriteria(const std::string& criteriaText) {
    constexpr int kCmdCriteria = 3853, kCmdOption = 3860;
    constexpr int kOff = 7172, kOn = 7173, kLimitWord = 7510, kRefreshWord = 7512;
    constexpr uint16_t kOptRefresh = 0x0008;
    const uint16_t options = Options();
    const bool refresh = (options & kOptRefresh) != 0;
    if (refresh) MacroRecordLine("{%m \"%i\";\"%i\"}", 0, kCmdOption, kRefreshWord, kOff);
    if (criteriaText.empty()) MacroRecordLine("{%m}", 0, kCmdCriteria);
    else MacroRecordLine("{%m \"%s\"}", 0, kCmdCriteria, criteriaText.c_str());
    // The limit line is written either way, so playing it back also switches off a limit that was
    // set earlier.
    if (options & kOptLimit) {
        const std::string limit = LimitText();
        MacroRecordLine("{%m \"%i\";\"%i\";%s}", 0, kCmdOption, kLimitWord, kOn, limit.c_str());
    } else {
        MacroRecordLine("{%m \"%i\";\"%i\"}", 0, kCmdOption, kLimitWord, kOff);
    }
    if (refresh) MacroRecordLine("{%m \"%i\";\"%i\"}", 0, kCmdOption, kRefreshWord, kOn);
}

// An empty join text records the bare command, without an empty pair of quotes.
void QueryRecordJoin(const std::string& joinText) {
    constexpr int kCmdJoin = 3854;
    if (joinText.empty()) MacroRecordLine("{%m}", 0, kCmdJoin);
    else MacroRecordLine("{%m \"%s\"}", 0, kCmdJoin, joinText.c_str());
}
