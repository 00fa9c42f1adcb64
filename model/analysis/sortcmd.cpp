/*
 * Sorts the rows of a data range by up to kSortKeysMax keys, each sheet of the range on its own.
 * The data and key ranges are hidden names, while the order letters are a list per file with its
 * own undo record, so a key is complete only when both halves are set. A run checks protection and
 * keys, opens the range edit, and has SortRecords work out an index of rows which ApplyRows then
 * carries out on cells, formulas and attributes.
 */
#include "model/analysis/sortcmd.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calc/analysis/sortengine.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "model/structure/copyformula.h"

namespace {

constexpr ResTextId kTextAscending = 1603;
constexpr ResTextId kTextDescending = 1604;

// The data range and the key ranges are settings (hidden names); the
// orders are the file's own list.
struct SortFileState {
    // An entry is an upper-case order letter, or kSortNoKey for a key number that was skipped.
    std::vector<uint8_t> orders;   // orders[key - 1]
};

std::string KeyName(int key) { return AnalysisSettingNumbered(kSetSortKey, key); }

std::map<int, SortFileState>& Files() {
    static std::map<int, SortFileState> files;
    return files;
}

// A file seen for the first time gets an empty list. The reference stays valid while other files
// are added, as map entries do not move.
SortFileState& Current() { return Files()[FileCurrent()]; }

char LetterOf(ResTextId id, char fallback) {
    const char* t = ResTextById(id);
    if (t == nullptr || t[0] == 0) return fallback;
    char c = t[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Undo record 30: file (16 bits), count (16 bits), one 16-bit code per key.
ErrCode RecordOrders(int file, const std::vector<uint8_t>& orders) {
    // Numbers go low byte first; a list of two keys makes 4 + 2 * 2 = 8 bytes.
    std::vector<uint8_t> rec(4 + 2 * orders.size());
    rec[0] = static_cast<uint8_t>(file & 0xFF);
    rec[1] = static_cast<uint8_t>((file >> 8) & 0xFF);
    rec[2] = static_cast<uint8_t>(orders.size() & 0xFF);
    rec[3] = static_cast<uint8_t>(orders.size() >> 8);
    for (size_t k = 0; k < orders.size(); ++k) {
        rec[4 + 2 * k] = orders[k];
        rec[5 + 2 * k] = 0;
    }
    ErrCode err = UndoRecordBytes(kUndoSortKeyOrders, rec.data(), static_cast<uint16_t>(rec.size()));
    // When undo is not recording, the change itself may still go ahead, so that answer counts as
    // success.
    return err == kErrUndoNotRecording ? kErrOk : err;
}

void ReplayOrders(void* payload, uint16_t size) {
    auto* p = static_cast<const uint8_t*>(payload);
    if (size < 4) return;
    int file = static_cast<int16_t>(p[0] | (p[1] << 8));
    size_t count = static_cast<size_t>(p[2] | (p[3] << 8));
    // The count must fit the payload before anything is changed: 8 bytes hold at most two keys.
    if (4 + 2 * count > size) return;
    std::vector<uint8_t>& orders = Files()[file].orders;
    // The whole list is replaced, so keys added since the record was made disappear as well.
    orders.assign(count, kSortNoKey);
    for (size_t k = 0; k < count; ++k) orders[k] = p[4 + 2 * k];
}

// The key table: algorithm of the list check, then one entry per key.
ErrCode BuildKeys(const SortFileState& st, const RangeRecord& data, std::vector<SortKey>* keys) {
    int count = 0;
    bool gap = false;
    for (size_t k = 0; k < st.orders.size(); ++k) {
        if (st.orders[k] != kSortNoKey) {
            // A key after the hole is refused. The orders {A, none} sort by key 1 alone, while {A,
            // none, D}, {none, A} and {A, D, none} are all errors.
            if (gap) return kErrSortKeysGap;
            ++count;
        } else {
            // Only "key 1, no key 2" is a list with a hole that still counts.
            if (count != 1 || k != 1) return kErrSortKeysGap;
            gap = true;
        }
    }
    char ascending = SortAscendingLetter();
    for (int n = 1; n <= count; ++n) {
        RangeRecord r = AnalysisSettingGet(KeyName(n));
        if (!RangeIsSet(r)) return kErrSortNotRange;
        // Only the column and sheet of the key's top-left cell matter. Its row is not checked, so
        // a key may point above or below the data.
        CellAddr a = RangeOrdered(r).start;
        if (AddrColumn(a) < AddrColumn(data.start) || AddrColumn(a) > AddrColumn(data.end) ||
            AddrSheet(a) < AddrSheet(data.start) || AddrSheet(a) > AddrSheet(data.end))
            return kErrSortKeyOutside;
        SortKey key;
        // SortSetKey stores only the two order letters, so whatever is not ascending is
        // descending.
        key.descending = static_cast<char>(st.orders[n - 1]) != ascending ? 1 : 0;
        key.column = AddrColumn(a);
        keys->push_back(key);
    }
    return kErrOk;
}

// Reaches ApplyRows through the context pointer of the sort. The sheet and copy context are set
// anew for each sheet, while the lifted buffer is reused from column to column.
struct ApplyState {
    RangeRecord data;
    int sheet = 0;
    CopyContext copy;
    // Indexed by the row offset a cell had before the sort.
    std::vector<CellRef> lifted;
};

// Attribute words follow their rows when the range carries any.
ErrCode MoveAttributes(ApplyState* st, const uint16_t* index, int n) {
    RangeRecord sheetRange = RangeMake(AddrMake(AddrColumn(st->data.start), AddrRow(st->data.start), st->sheet),
                                       AddrMake(AddrColumn(st->data.end), AddrRow(st->data.end), st->sheet));
    auto any = [](void*, int, int, int, uint32_t) { return 1; };
    // The callback answers 1 for the first run it is given, so any other result means the range
    // carries no attributes and nothing has to move.
    if (RangeForEachAttrRun(sheetRange, any, nullptr, false) != 1) return kErrOk;
    std::vector<AttrWord> words(static_cast<size_t>(n)), moved(static_cast<size_t>(n));
    for (int c = AddrColumn(st->data.start); c <= AddrColumn(st->data.end); ++c) {
        CellAddr top = AddrMake(c, AddrRow(st->data.start), st->sheet);
        CellAttrWordsGet(top, n, words.data(), 1);
        // index[k] is the old offset of the row that ends up at k: {2, 0, 1} puts old row 2 first.
        // A second array is needed because writing in place would overwrite words still to be
        // read.
        for (int k = 0; k < n; ++k) moved[k] = words[index[k]];
        if (ErrCode err = CellAttrWordsSet(top, n, moved.data(), 1)) return err;
    }
    return kErrOk;
}

// Puts the rows of one sheet into the order of the index, a column at a
// time: the column's cells are lifted out and stored back in their new
// rows. A record's formula is re-based by its row shift as a copy would be,
// so that its relative references still reach the cells of its own record;
// formulas elsewhere keep pointing at the rows they named.
ErrCode ApplyRows(void* ctx, const uint16_t* index, int n) {
    auto* st = static_cast<ApplyState*>(ctx);
    bool moved = false;
    // An index that leaves every row in place ends the work here, before any cell is lifted.
    for (int k = 0; k < n && !moved; ++k) moved = index[k] != k;
    if (!moved) return kErrOk;
    st->lifted.resize(static_cast<size_t>(n));
    int firstRow = AddrRow(st->data.start);
    for (int c = AddrColumn(st->data.start); c <= AddrColumn(st->data.end); ++c) {
        // The whole column is lifted before anything is stored, since the new place of one cell is
        // the old place of another.
        for (int k = 0; k < n; ++k) {
            CellAddr a = AddrMake(c, firstRow + k, st->sheet);
            if (ErrCode err = CellTake(a, &st->lifted[k], false)) return err;
        }
        for (int k = 0; k < n; ++k) {
            CellRef ref = st->lifted[index[k]];
            // The target was emptied when the column was lifted, so a blank needs no store.
            if (ref == kCellRefEmpty) continue;
            if (ErrCode err = CellReplaceRef(AddrMake(c, firstRow + k, st->sheet), ref)) return err;
        }
        // Every cell of the column is back in the store before any formula
        // is re-based, so that a failure there loses no cell.
        for (int k = 0; k < n; ++k) {
            CellAddr to = AddrMake(c, firstRow + k, st->sheet);
            // The shift is new row minus old: a record that goes from offset 5 to offset 2 has its
            // formulas re-based by -3. Rows that stayed need nothing.
            if (index[k] != k && FormulaRecordAt(to) != 0)
                if (ErrCode err = FormulaRebaseInPlace(st->copy, to, k - index[k])) return err;
        }
    }
    return MoveAttributes(st, index, n);
}

ErrCode Run() {
    SortFileState& st = Current();
    RangeRecord set = AnalysisSettingGet(kSetSortData);
    // Without a data range or any key there is nothing to sort, and this returns before anything
    // is touched.
    if (!RangeIsSet(set) || st.orders.empty()) return kAnalysisNothing;
    RangeRecord data = RangeOrdered(set);
    if (ErrCode err = RangeCheckProtected(data)) return err;
    std::vector<SortKey> keys;
    if (ErrCode err = BuildKeys(st, data, &keys)) return err;
    RecalcIfNeeded(false);
    // Protection and keys are checked before this point, so a refused sort changes nothing. From
    // here on errors are kept in err instead of returned, because RangeEditFinish has to close the
    // edit in every case.
    if (ErrCode err = RangeChangeBegin(data, kRangeUndoSave)) return err;
    ApplyState apply;
    apply.data = data;
    ErrCode err = kErrOk;
    int rows = RangeRowCount(data);
    // The keys carry only a column, so a key named on one sheet orders every sheet of the range.
    // The first error stops the sheets that follow.
    for (int s = AddrSheet(data.start); err == kErrOk && s <= AddrSheet(data.end); ++s) {
        apply.sheet = s;
        // Within one file the re-basing needs no more than an empty context.
        if (!CopyContextBegin(s, s, &apply.copy)) apply.copy = CopyContext{};
        SortRowsContext ctx;
        ctx.firstRow = AddrMake(AddrColumn(data.start), AddrRow(data.start), s);
        ctx.keys = keys.data();
        ctx.keyCount = static_cast<int>(keys.size());
        ctx.apply = ApplyRows;
        ctx.applyCtx = &apply;
        err = SortRecords(rows, kSortModeRows, &ctx);
    }
    RangeEditFinish();
    CellStoreNoteCompaction();
    return err;
}

}  // namespace

char SortAscendingLetter() {
    // The letter is looked up once and kept, so that letters stored in the order lists go on
    // matching it.
    static char letter = 0;
    if (letter == 0) letter = LetterOf(kTextAscending, 'A');
    return letter;
}

char SortDescendingLetter() {
    static char letter = 0;
    if (letter == 0) letter = LetterOf(kTextDescending, 'D');
    return letter;
}

ErrCode SortSetDataRange(const RangeRecord* range, bool run) {
    if (range != nullptr && RangeIsSet(*range) && !RangeIsPlain(*range)) return kErrSortNotRange;
    // A null range is passed on as an unset one, which drops the setting.
    if (ErrCode err = AnalysisSettingSet(kSetSortData, range != nullptr ? *range : RangeRecord{})) return err;
    if (run) return SortRun();
    return kErrOk;
}

ErrCode SortSetKey(int key, const RangeRecord& range, char order) {
    if (key < 1 || key > kSortKeysMax || !RangeIsPlain(range)) return kErrSortNotRange;
    char up = Upper(order);
    if (up != SortAscendingLetter() && up != SortDescendingLetter()) return kErrMacroArgValue;
    SortFileState& st = Current();
    // The old list is recorded before it changes, so that undo has it to put back.
    if (ErrCode err = RecordOrders(FileCurrent(), st.orders)) return err;
    // Setting key 3 on an empty list gives {none, none, letter}, which BuildKeys refuses until
    // keys 1 and 2 are set. The list is not shortened when a lower key is set again.
    if (st.orders.size() < static_cast<size_t>(key)) st.orders.resize(static_cast<size_t>(key), kSortNoKey);
    st.orders[key - 1] = static_cast<uint8_t>(up);
    return AnalysisSettingSet(KeyName(key), range);
}

bool SortGetKey(int key, RangeRecord* range, char* order) {
    if (key < 1 || key > kSortKeysMax) return false;
    SortFileState& st = Current();
    // The answer depends on the order list alone. The range handed back can still be unset, when
    // the key's cells have been deleted.
    if (static_cast<size_t>(key) > st.orders.size() || st.orders[key - 1] == kSortNoKey) return false;
    *range = AnalysisSettingGet(KeyName(key));
    *order = static_cast<char>(st.orders[key - 1]);
    return true;
}

bool SortGetDataRange(RangeRecord* range) {
    *range = AnalysisSettingGet(kSetSortData);
    return RangeIsSet(*range);
}

int SortFurtherKeyCount() {
    // Keys beyond the first, held within 1 to 253: an empty list gives 1, and four keys give 3.
    int n = static_cast<int>(Current().orders.size()) - 1;
    if (n < 1) n = 1;
    if (n > 253) n = 253;
    return n;
}

ErrCode SortRun(uint8_t options) {
    if (options & 0x08) {
        // An answer of 1 means the sort was dealt with by the receiver and ends here as success;
        // any other nonzero answer is returned as the error.
        uint16_t r = EventNotify(kEventSortRun);
        if (r == 1) return kErrOk;
        if (r != 0) return r;
    }
    ErrCode result = Run();
    // The notification afterwards receives the result and may replace it.
    if (options & 0x04) result = EventNotifyPost(kEventSortRun, result);
    return result;
}

ErrCode SortReset() {
    return AnalysisEventBracket(kEventSortReset, nullptr, [] {
        SortFileState& st = Current();
        if (ErrCode err = RecordOrders(FileCurrent(), st.orders)) return err;
        // The names record their own undo: the ranges come back with the list.
        if (ErrCode err = AnalysisSettingDrop(kSetSortData)) return err;
        // The list's length tells which key names to drop, so the list is cleared only after this
        // loop.
        for (size_t k = 1; k <= st.orders.size(); ++k)
            if (ErrCode err = AnalysisSettingDrop(KeyName(static_cast<int>(k)))) return err;
        st.orders.clear();
        return kErrOk;
    });
}

void SortRegisterUndo() { UndoRegisterType(kUndoSortKeyOrders, ReplayOrders); }

void SortSettingsClear() {
    Files().clear();
    std::vector<std::string> names{kSetSortData};
    // Every possible key name is dropped, as each open file may have had a list of its own length.
    for (int key = 1; key <= kSortKeysMax; ++key) names.push_back(KeyName(key));
    AnalysisSettingsForget(names);
}
