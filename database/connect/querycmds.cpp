// The query-table commands: the query library keeps the current query
// (its table, fields, options, sort keys and criteria text) and refreshes
// the query table by asking the program for the records; the program's
// query settings say where the records come from and go. A table named by
// the range name of an outside table is that table.
#include "database/connect/querycmds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/runner/runner.h"
#include "core/files/openfiles.h"
#include "database/connect/registry.h"
#include "database/find/find.h"
#include "database/query/ops.h"
#include "database/query/querylib.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "platform/kernel/memory.h"

namespace {

constexpr ErrCode kErrModifyPendingState = 11270;
constexpr ErrCode kErrNoFieldNames = 9312;
constexpr uint16_t kOptionStateBit = 0x0001;
constexpr uint16_t kItemTextMax = 1100;

// Texts and out words of a library call, in memory the library can read.
class FarBlock {
public:
    explicit FarBlock(size_t bytes) : handle_(GlobalAlloc(GHND, static_cast<DWORD>(bytes ? bytes : 1))) {
        if (handle_) far_ = GlobalLockFar(handle_);
    }
    ~FarBlock() {
        if (handle_) {
            GlobalUnlock(handle_);
            GlobalFree(handle_);
        }
    }
    FarBlock(const FarBlock&) = delete;
    FarBlock& operator=(const FarBlock&) = delete;
    bool ok() const { return far_ != 0; }
    uint32_t far() const { return far_; }
    uint8_t* bytes() const { return static_cast<uint8_t*>(FarPtr(far_)); }

private:
    HGLOBAL handle_ = 0;
    uint32_t far_ = 0;
};

// A text copied into a block of its own.
struct FarText {
    FarBlock block;
    explicit FarText(const std::string& text) : block(text.size() + 1) {
        if (block.ok()) std::memcpy(block.bytes(), text.c_str(), text.size() + 1);
    }
};

ErrCode Lib(uint16_t ordinal, std::vector<uint32_t> args) {
    return QueryLibStatus(QueryLibCall(ordinal, args.data(), static_cast<uint16_t>(args.size())));
}

ErrCode OptionsGet(uint16_t* out) {
    FarBlock word(2);
    if (!word.ok()) return kErrMemFull;
    ErrCode rc = Lib(kDqaOptionsGet, {word.far(), 0xFFFF});
    const uint8_t* b = static_cast<const uint8_t*>(FarPtr(word.far()));
    *out = rc == kErrOk && b ? static_cast<uint16_t>(b[0] | b[1] << 8) : 0;
    return rc;
}

ErrCode ItemSet(uint16_t item, const std::string& text) {
    FarText t(text);
    if (!t.block.ok()) return kErrMemFull;
    return Lib(kDqaItemSet, {item, 0, t.block.far(), static_cast<uint32_t>(text.size() + 1)});
}

// The table an argument names: an outside table under a range name of the
// current file, else a range of the sheet.
struct TableArg {
    bool present = false;
    TableEntry* outside = nullptr;
    FarAddr node = 0;
    RangeRecord range;
    std::string text;
};

TableArg TableOf(const ArgSlot* a, const std::string& text) {
    TableArg t;
    if (a == nullptr) return t;
    t.present = true;
    t.text = text;
    if (!t.text.empty()) {
        if (TableEntry* e = ConnTableOfName(t.text.c_str(), FileCurrent())) {
            t.outside = e;
            t.node = e->node;
            return t;
        }
    }
    t.range = a->range;
    t.present = a->range.start != kAddrNone;
    return t;
}

// A query table's records come from its table into its range.
ErrCode SettingsFor(const TableArg& table, const TableArg& range) {
    std::vector<RangeRecord> inputs = {table.range};
    ErrCode rc = QueryRangesSet(&inputs, nullptr, range.present ? &range.range : nullptr);
    if (rc == kErrOk && table.outside) QueryInputTablesSet({table.node});
    return rc;
}

// The request form of a command that works on a table with criteria
// texts.
QueryRequest TableRequest(const TableArg& table, const std::string& criteria) {
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {table.range};
    q.external = {table.outside};
    q.criteriaForm = kCriteriaTexts;
    q.texts.records = criteria;
    return q;
}

// The field steps of 3851, 3852 and 3857: each name resolved; 3857 adds a
// name the query does not know, 3851 removes what it resolves.
ErrCode FieldSteps(uint16_t command, const std::vector<std::string>& fields, bool pendingOrder, bool* added) {
    for (const std::string& name : fields) {
        FarText text(name);
        FarBlock out(4);
        if (!text.block.ok() || !out.ok()) return kErrMemFull;
        ErrCode rc = Lib(kDqaFieldResolve, {text.block.far(), out.far()});
        const uint8_t* b = static_cast<const uint8_t*>(FarPtr(out.far()));
        const uint32_t field = b ? static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) : 0;
        if (command == 3851) {
            if (rc == kErrOk) rc = Lib(kDqaFieldRemove, {field});
            if (rc != kErrOk) return rc;
            continue;
        }
        if (rc != kErrOk) {
            // A name new to the query is added as its own field.
            rc = Lib(kDqaFieldNew, {text.block.far(), 0, 0, 0});
            if (rc != kErrOk) return rc;
            *added = true;
            continue;
        }
        rc = Lib(kDqaFieldAdd, {field, pendingOrder ? 1u : 0u});
        if (rc != kErrOk) return rc;
    }
    return kErrOk;
}

// The closing sequence of a change of fields.
ErrCode CloseChange(uint16_t command, bool added, ErrCode rc) {
    if (rc == kErrOk && added) rc = Lib(kDqaChange, {0, 0, 0, 0});
    if (rc == kErrOk) rc = Lib(kDqaApply, {});
    if (rc == kErrOk) return Lib(command == 3855 || command == 3859 ? kDqaApplied : kDqaAppliedOther, {});
    if (Lib(kDqaTakeBack, {}) != kErrOk) Lib(kDqaApply, {});
    return rc;
}

ErrCode Fields(uint16_t command, const std::vector<std::string>& fields) {
    if (ErrCode rc = Lib(kDqaChange, {0, 0, 1, 0})) return rc;
    bool added = false;
    bool pendingOrder = false;
    ErrCode rc = kErrOk;
    if (command == 3852) {
        pendingOrder = QueryLibCall(kDqaChangeRun, nullptr, 0) == kDqaOrderPending;
        if (fields.empty()) {
            rc = Lib(kDqaChangeComplete, {});
            return CloseChange(command, added, rc);
        }
    }
    rc = FieldSteps(command, fields, pendingOrder, &added);
    return CloseChange(command, added, rc);
}

ErrCode Refresh(uint32_t flag) { return Lib(kDqaRefresh, {flag}); }

// 3855 and 3859: a query table over the table, its records in the range.
ErrCode NewQueryTable(const QueryTableArgs& a, const TableArg& table, const TableArg& range) {
    if (!table.present || !range.present) return kErrDbInput;
    if (ErrCode rc = SettingsFor(table, range)) return rc;
    const std::string rangeText = a.secondText.empty() ? "range" : a.secondText;
    const std::string tableText = table.text.empty() ? "table" : table.text;
    FarText t(tableText), r(rangeText);
    if (!t.block.ok() || !r.block.ok()) return kErrMemFull;
    ErrCode rc = Lib(kDqaQueryTableMake, {t.block.far(), r.block.far()});
    if (rc == kErrOk && a.limit > 0) rc = QueryOptionSet(2, 1, a.limit);
    if (rc == kErrOk && !a.fields.empty()) rc = Fields(a.command, a.fields);
    if (rc == kErrOk) rc = ItemSet(kDqaItemCriteriaText, a.criteria);
    if (rc == kErrOk) rc = Refresh(1);
    if (rc == kErrOk) rc = Lib(kDqaMade, {1});
    if (rc != kErrOk) Lib(kDqaDiscard, {1});
    return rc;
}

// 3859 reads its fields and record limit from the range of criteria: the
// labels of its first row, a formula standing as its text.
ErrCode FieldsOfRange(const ArgSlot* criteria, std::vector<std::string>* fields, int32_t* limit) {
    if (criteria == nullptr || criteria->range.start == kAddrNone) return kErrNoFieldNames;
    RangeRecord r = criteria->range;
    RangeOrderCorners(&r);
    for (uint32_t col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col) {
        const CellAddr at = AddrMake(col, AddrRow(r.start), AddrSheet(r.start));
        if (const char* label = TextCellAt(at)) {
            if (*label) fields->push_back(label);
        }
    }
    if (fields->empty()) return kErrNoFieldNames;
    *limit = static_cast<int32_t>(AddrRow(r.end) - AddrRow(r.start) + 1);
    return kErrOk;
}

}  // namespace

ErrCode QueryCheckState() {
    uint16_t options = 0;
    if (ErrCode rc = OptionsGet(&options)) return rc;
    if (!(options & kOptionStateBit)) return kErrOk;
    if (ModifyPending()) return kErrModifyPendingState;
    return Lib(kDqaOptionsSet, {0, kOptionStateBit});
}

ErrCode QueryCommandRun(const QueryTableArgs& a) {
    const TableArg table = TableOf(a.first, a.firstText);
    const TableArg range = TableOf(a.second, a.secondText);
    switch (a.command) {
        case 3851:
        case 3852:
        case 3853:
        case 3854:
        case 3856:
        case 3857:
        case 3861:
            if (ErrCode rc = QueryCheckState()) return rc;
            break;
        default:
            break;
    }
    switch (a.command) {
        case 3848: {
            // The records of the range appended to the table.
            if (!table.present || !range.present) return kErrDbInput;
            QueryRequest q;
            q.hasInputs = true;
            q.inputs = {table.range};
            q.external = {table.outside};
            q.hasOutput = true;
            q.output = range.range;
            q.criteriaForm = kCriteriaFromSetting;
            return ModifyInsert(&q);
        }
        case 3849:
        case 3850: {
            if (!table.present) return kErrDbInput;
            QueryRequest q = TableRequest(table, a.criteria);
            return QueryOperation(a.command == 3849 ? QueryOpWord(kQueryFindTexts, kLastQueryFind)
                                                    : QueryOpWord(kQueryDeleteTexts, kLastQueryDelete),
                                  &q);
        }
        case 3851:
        case 3852:
        case 3857:
            return Fields(a.command, a.fields);
        case 3853: {
            if (a.criteria.size() > kItemTextMax) return kErrDbCriteria;
            ErrCode rc = ItemSet(kDqaItemCriteriaText, a.criteria);
            return rc == kErrOk ? Refresh(0) : rc;
        }
        case 3855:
            return NewQueryTable(a, table, range);
        case 3859: {
            QueryTableArgs b = a;
            b.fields.clear();
            if (ErrCode rc = FieldsOfRange(a.criteriaRange, &b.fields, &b.limit)) return rc;
            return NewQueryTable(b, table, range);
        }
        case 3856:
            return Refresh(1);
        case 3858:
            return Lib(kDqaQueryTableRemove, {});
        default:
            // Joins between the query's tables need the query dialogs'
            // join grid.
            return kErrDbNotSupported;
    }
}

ErrCode QueryOptionSet(uint16_t option, int32_t value, int32_t number) {
    static const uint8_t kBits[] = {0, 1, 5, 2, 3};
    const unsigned bit = option < sizeof kBits ? kBits[option] : option;
    if (bit > 15) return kErrDbNotAllowed;
    uint16_t options = 0;
    if (ErrCode rc = OptionsGet(&options)) return rc;
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    options = static_cast<uint16_t>(value ? (options | mask) : (options & ~mask));
    if (ErrCode rc = Lib(kDqaOptionsSet, {options, 0xFFFF})) return rc;
    if (option == 2 && value != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
        return ItemSet(kDqaItemLimit, text);
    }
    return kErrOk;
}

ErrCode QuerySortKey(uint16_t command, const char* field, int32_t ascending, int32_t position) {
    if (ErrCode rc = QueryCheckState()) return rc;
    if (command == 3863) return Lib(kDqaSortKeysClear, {});
    FarText text(field ? field : "");
    FarBlock out(4);
    if (!text.block.ok() || !out.ok()) return kErrMemFull;
    if (ErrCode rc = Lib(kDqaFieldResolve, {text.block.far(), out.far()})) return rc;
    const uint8_t* b = static_cast<const uint8_t*>(FarPtr(out.far()));
    const uint32_t id = b ? static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) : 0;
    return Lib(kDqaSortKeyAdd, {id, ascending ? uint32_t{'A'} : uint32_t{'D'}, static_cast<uint32_t>(position < 0 ? 0 : position)});
}

ErrCode QueryTableRename(const char* name) {
    FarText text(name ? name : "");
    if (!text.block.ok()) return kErrMemFull;
    return Lib(kDqaQueryTableRename, {0xFFFFFFFFu, text.block.far()});
}

ErrCode QueryExternalRequest(const char* text, uint32_t tableNode, const ArgSlot* a2, const ArgSlot* a3) {
    TableEntry* t = ConnTableOfNode(tableNode);
    if (t == nullptr) return kErrDbInput;
    if (a2 == nullptr || a2->range.start == kAddrNone) return kErrDbOutput;
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {RangeRecord{}};
    q.external = {t};
    q.hasOutput = true;
    q.output = a2->range;
    q.criteriaForm = kCriteriaNative;
    q.native = text ? text : "";
    ErrCode rc = QueryOperation(QueryOpWord(kQueryExtractHeader, 0), &q);
    // The status cell receives the driver's status as a number.
    if (a3 != nullptr) {
        const CellAddr cell = a3->range.start != kAddrNone ? a3->range.start : a3->cell;
        if (cell != kAddrNone) CellStoreNumberValue(cell, rc);
    }
    return rc;
}
