// The cell attributes of a companion. The current form (kind 0) keeps, per
// sheet, a sheet start with the sheet's column page breaks and then one
// record per row that holds styles: runs of equal classic codes over the
// row's 256 columns. The sheet form (kind 1) keeps a table of up to 255
// codes and the sheet in blocks of 16 rows whose rows are pairs {extra
// columns, table index}.
//
// Every body is read whole and checked before any cell changes, so a
// damaged record changes nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "files/companion/cellcodes.h"
#include "files/companion/drawnstate.h"
#include "files/companion/heldstore.h"
#include "files/companion/records.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "print/fmtfile.h"

namespace fmtcells {

namespace {

constexpr int kRowBlockRows = 16;
constexpr int kRowBlocks = 512;
constexpr int kAttrRowMaxBytes = 4 + 5 * kColumns;   // 1,284
constexpr int kAttrTableMax = 255;
constexpr int kAttrTableMaxBytes = 4 * kAttrTableMax;  // 1,020
constexpr int kAttrTableStylesOnlyBytes = 64;
constexpr int kBlockHeadBytes = 4 + 2 * kRowBlockRows + kRowBlockRows;   // 52

// Codes of the style indexes of one pool under one layer.
struct CodeCache {
    const StylePool* pool = nullptr;
    const FmtLayerRecord* layer = nullptr;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> known;
    std::unordered_map<uint32_t, uint16_t> indexes;
};
CodeCache g_cache;

CodeCache& CacheFor(int sheet) {
    const StylePool* pool = SheetStylePool(sheet);
    const FmtLayerRecord* layer = FmtLayerCurrent();
    if (pool != g_cache.pool || layer != g_cache.layer || g_cache.known.empty()) {
        g_cache.pool = pool;
        g_cache.layer = layer;
        g_cache.codes.assign(0x10000, 0);
        g_cache.known.assign(0x10000, 0);
        g_cache.indexes.clear();
    }
    return g_cache;
}

uint32_t CodeIn(CodeCache& cache, int sheet, AttrWord word) {
    uint16_t idx = AttrStyleIndex(word);
    if (idx <= 16) idx = 0;
    if (!cache.known[idx]) {
        uint8_t style[kStyleRecordSize];
        AttrWordStyleGet(sheet, word, style);
        cache.codes[idx] = CellAttrWord(style);
        cache.known[idx] = 1;
    }
    return cache.codes[idx];
}

// The table of the sheet form being read: the codes of indexes 1..count.
struct AttrTable {
    uint32_t codes[kAttrTableMax] = {};
    int count = 0;
};
AttrTable g_readTable;
// The row records of one block of the current form, framed.
std::vector<uint8_t> g_blockRows;

// Selects a sheet of the file being read; false for any other.
bool SheetOfFile(int sheet) {
    if (sheet < FmtIo().first || sheet > FmtIo().last) return false;
    FmtSheetSelect(sheet);
    return FmtCurrentSheet() == sheet;
}

bool ReadBody(int length, std::vector<uint8_t>* body) {
    body->resize(static_cast<size_t>(length));
    return length == 0 || FmtFileRead(body->data(), length) == length;
}

// The sheets the cell records of a save cover: every sheet of the file that
// the format layer selects in the current form, the first alone otherwise.
int LastSheetWritten() { return FmtIo().kind == kFmtKindCurrent ? FmtIo().last : FmtIo().first; }

// The runs of a row's 256 words: codes and column counts. Answers the run
// count, or 0 when the row holds no style of its own.
int RowRuns(int sheet, const AttrWord* words, uint32_t* codes, int* counts) {
    bool styled = false;
    for (int c = 0; c < kColumns && !styled; ++c) styled = WordHasStyle(words[c]);
    if (!styled) return 0;
    CodeCache& cache = CacheFor(sheet);
    int runs = 0;
    for (int c = 0; c < kColumns; ++c) {
        if (runs > 0 && AttrStyleIndex(words[c]) == AttrStyleIndex(words[c - 1])) {
            ++counts[runs - 1];
            continue;
        }
        uint32_t code = CodeIn(cache, sheet, words[c]);
        if (runs > 0 && codes[runs - 1] == code) {
            ++counts[runs - 1];
        } else {
            codes[runs] = code;
            counts[runs] = 1;
            ++runs;
        }
    }
    return runs;
}

// The runs of the rows of a sheet. Rows with equal words share one row
// record, so the runs are made once per record (nothing changes the cells
// while a companion is written).
struct RowWalk {
    int sheet = -1;
    const RowAttrRecord* last = nullptr;
    int runs = 0;
    uint32_t codes[kColumns] = {};
    int counts[kColumns] = {};
    AttrWord words[kColumns] = {};
    struct Made {
        int runs;
        std::vector<uint32_t> codes;
        std::vector<int> counts;
    };
    std::unordered_map<const RowAttrRecord*, Made> made;

    int Runs(int row) {
        const RowAttrRecord* record = AttrRowRecord(sheet, row);
        if (record == AttrEmptyRowRecord()) return 0;
        if (record == last && record != nullptr) return runs;
        last = record;
        auto found = made.find(record);
        if (found != made.end() && record != nullptr) {
            runs = found->second.runs;
            std::copy(found->second.codes.begin(), found->second.codes.end(), codes);
            std::copy(found->second.counts.begin(), found->second.counts.end(), counts);
            return runs;
        }
        RowHeader header;
        RowAttrExpand(sheet, row, words, &header);
        runs = RowRuns(sheet, words, codes, counts);
        if (record != nullptr)
            made[record] = Made{runs, std::vector<uint32_t>(codes, codes + runs), std::vector<int>(counts, counts + runs)};
        return runs;
    }
};

// Rows read into cells without attributes of their own that are given the
// same runs end up with one row record: it is made once and shared. Kept
// for one sheet of one load, and forgotten when a row is read twice (its
// first record may then go).
struct RowsRead {
    int sheet = -1;
    std::vector<uint8_t> seen = std::vector<uint8_t>(kMaxRow + 1, 0);
    std::unordered_map<std::string, const RowAttrRecord*> made;

    void Sheet(int s) {
        if (s == sheet) return;
        sheet = s;
        std::fill(seen.begin(), seen.end(), 0);
        made.clear();
    }
};
RowsRead g_rowsRead;

// The table of the sheet form: the codes of the styled rows in the order
// met, at most 255; code 0 is the default and takes no entry.
void TableBuild(AttrTable* table) {
    table->count = 0;
    std::unordered_map<uint32_t, int> seen;
    for (int sheet = FmtIo().first; sheet <= LastSheetWritten(); ++sheet) {
        FmtSheetSelect(sheet);
        if (FmtCurrentSheet() != sheet) continue;
        RowWalk walk;
        walk.sheet = sheet;
        for (int row = 0; row <= kMaxRow; ++row) {
            int runs = walk.Runs(row);
            for (int i = 0; i < runs; ++i) {
                uint32_t code = walk.codes[i];
                if (code == 0 || seen.count(code) != 0 || table->count == kAttrTableMax) continue;
                seen[code] = table->count;
                table->codes[table->count++] = code;
            }
        }
    }
}

int TableIndex(const AttrTable& table, uint32_t code) {
    if (code == 0) return 0;
    for (int i = 0; i < table.count; ++i) {
        if (table.codes[i] == code) return i + 1;
    }
    return 0;
}

}  // namespace

void WriteRecord(int type, const std::vector<uint8_t>& body) {
    FmtFileWriteWord(type);
    FmtFileWriteWord(static_cast<int>(body.size()));
    if (!body.empty()) FmtFileWrite(body.data(), static_cast<int>(body.size()));
}

uint32_t CodeOfWord(int sheet, AttrWord word) { return CodeIn(CacheFor(sheet), sheet, word); }

bool IndexOfCode(int sheet, uint32_t code, uint16_t* index) {
    *index = 0;
    if (code == 0) return true;
    CodeCache& cache = CacheFor(sheet);
    auto found = cache.indexes.find(code);
    if (found != cache.indexes.end()) {
        *index = found->second;
        return true;
    }
    uint8_t style[kStyleRecordSize];
    uint8_t second[kStyleRecordSize];
    FmtAttrsForCell(style, second, code);
    StylePool* pool = SheetStylePool(sheet);
    if (pool == nullptr || StylePoolAdd(pool, style, index) != kErrOk) return false;
    cache.indexes[code] = *index;
    return true;
}

bool ApplyCodeRuns(int sheet, int row, const uint32_t* codes, const int* counts, int runs) {
    AttrWord words[kColumns];
    RowHeader header;
    RowAttrExpand(sheet, row, words, &header);
    CodeCache& cache = CacheFor(sheet);
    bool changed = false;
    int column = 0;
    for (int i = 0; i < runs; ++i) {
        uint16_t index = 0;
        bool resolved = false;
        // Neighbours with one style index get one answer.
        int lastStyle = -1;
        bool lastKept = false;
        for (int c = column; c < column + counts[i]; ++c) {
            int style = AttrStyleIndex(words[c]);
            if (style != lastStyle) {
                lastStyle = style;
                lastKept = CodeIn(cache, sheet, words[c]) == codes[i];
            }
            if (lastKept) continue;
            if (!resolved) {
                if (!IndexOfCode(sheet, codes[i], &index)) return false;
                resolved = true;
            }
            words[c] = AttrWithStyle(words[c], index);
            changed = true;
        }
        column += counts[i];
    }
    return !changed || RowAttrWordsSet(sheet, row, words, header) == kErrOk;
}

void CodesReset() {
    g_cache = CodeCache{};
    g_rowsRead.Sheet(-1);
    g_readTable = AttrTable{};
}

}  // namespace fmtcells

using namespace fmtcells;

void FmtRecordsBegin() {
    CodesReset();
    if (FmtIo().writing) return;
    const uint16_t flags = FmtIo().flags;
    FmtHeldBegin(FmtIo().file, flags);
    fmtdrawn::GraphicsBegin((flags & kFmtGroupGraphics) != 0);
    fmtdrawn::DrawnBegin((flags & kFmtGroupView) != 0);
}

int FmtRecordsEnd(int answer) {
    if (FmtIo().writing) return answer;
    answer = fmtdrawn::DrawnEnd(answer);
    return fmtdrawn::GraphicsEnd(answer);
}

// ---- the current form: 195, 196, 197 ----

int FmtReadSheetStart(int length, int) {
    std::vector<uint8_t> body;
    if (!ReadBody(length, &body)) return Damaged();
    if (length < 2) return 0;
    int sheet = FmtIo().first + Get16(body.data());
    if (sheet > FmtIo().last) sheet = FmtIo().last;
    FmtIo().sheet = sheet;
    if (length >= 2 + 32) {
        FmtSheetSelect(sheet);
        if (SheetLayerGet(sheet) == nullptr) FmtSheetLayersCreate(sheet, 1, FmtLayerCurrent());
        if (SheetLayerRecord* layer = SheetLayerGet(sheet)) std::memcpy(layer->pageBreaks, body.data() + 2, 32);
    }
    return 0;
}

int FmtReadRowHint(int length, int) {
    if (length != 0 && length != 4) return Damaged();
    FmtFileSkip(length);
    return 0;
}

int FmtReadAttrRow(int length, int) {
    if (length < 4 || length > kAttrRowMaxBytes || (length - 4) % 5 != 0) return Damaged();
    std::vector<uint8_t> body;
    if (!ReadBody(length, &body)) return Damaged();
    int row = Get16(body.data());
    if (row > kMaxRow) return Damaged();
    uint32_t codes[kColumns];
    int counts[kColumns];
    int runs = (length - 4) / 5;
    int column = 0;
    for (int i = 0; i < runs; ++i) {
        const uint8_t* run = body.data() + 4 + 5 * i;
        codes[i] = Get32(run);
        counts[i] = run[4] + 1;
        column += counts[i];
        if (column > kColumns) return Damaged();
    }
    int sheet = FmtIo().sheet;
    if (!SheetOfFile(sheet)) return 0;
    RowsRead& read = g_rowsRead;
    read.Sheet(sheet);
    if (read.seen[static_cast<size_t>(row)]) read.made.clear();
    read.seen[static_cast<size_t>(row)] = 1;
    if (AttrRowRecord(sheet, row) != AttrEmptyRowRecord()) return ApplyCodeRuns(sheet, row, codes, counts, runs) ? 0 : kErrMemFull;
    std::string key(reinterpret_cast<const char*>(body.data()) + 4, static_cast<size_t>(length - 4));
    auto found = read.made.find(key);
    if (found != read.made.end()) return AttrRowRecordStore(sheet, row, found->second) == kErrOk ? 0 : kErrMemFull;
    if (!ApplyCodeRuns(sheet, row, codes, counts, runs)) return kErrMemFull;
    read.made.emplace(std::move(key), AttrRowRecord(sheet, row));
    return 0;
}

int FmtWriteSheetAttrs(int, int) {
    FmtCompanionIo& io = FmtIo();
    if (io.kind != kFmtKindCurrent) return 0;
    RowWalk walk;
    for (int sheet = io.first; sheet <= io.last; ++sheet) {
        FmtSheetSelect(sheet);
        if (FmtCurrentSheet() != sheet) continue;
        const SheetLayerRecord* layer = SheetLayerGet(sheet);
        bool breaks = false;
        if (layer != nullptr) {
            for (int i = 0; i < 32; ++i) breaks = breaks || layer->pageBreaks[i] != 0;
        }
        // Inside a container the record only carries the page breaks, all
        // of them: a break among the last eight columns is one too.
        if (io.container && !breaks) continue;
        std::vector<uint8_t> body;
        Put16(&body, static_cast<uint32_t>(sheet - io.first));
        if (breaks) body.insert(body.end(), layer->pageBreaks, layer->pageBreaks + 32);
        WriteRecord(195, body);
        // Inside a container the worksheet keeps its cells' styles itself.
        if (io.container) continue;
        walk = RowWalk{};
        walk.sheet = sheet;
        for (int block = 0; block < kRowBlocks; ++block) {
            // The hint comes first and counts the block's runs: the rows'
            // records are made before any is written.
            int total = 0;
            std::vector<uint8_t>& rows = g_blockRows;
            rows.clear();
            for (int r = 0; r < kRowBlockRows; ++r) {
                int row = block * kRowBlockRows + r;
                int n = walk.Runs(row);
                if (n == 0) continue;
                total += n;
                Put16(&rows, 197);
                Put16(&rows, static_cast<uint32_t>(4 + 5 * n));
                Put16(&rows, static_cast<uint32_t>(row));
                Put16(&rows, RowHeightGet(sheet, row));
                for (int i = 0; i < n; ++i) {
                    Put32(&rows, walk.codes[i]);
                    rows.push_back(static_cast<uint8_t>(walk.counts[i] - 1));
                }
            }
            if (total == 0) continue;
            std::vector<uint8_t> hint;
            Put16(&hint, static_cast<uint32_t>(block));
            Put16(&hint, total < 21 ? 92u : static_cast<uint32_t>(108 + 16 * ((total - 21) / 8)));
            WriteRecord(196, hint);
            FmtFileWrite(rows.data(), static_cast<int>(rows.size()));
        }
    }
    return 0;
}

// ---- the sheet form: 178, 179, 181 ----

int FmtReadAttrTable(int length, int) {
    if (length > kAttrTableMaxBytes || length % 4 != 0) {
        FmtFileSkip(length);
        return Damaged();
    }
    std::vector<uint8_t> body;
    if (!ReadBody(length, &body)) return Damaged();
    int used = FmtIo().flags == kFmtGroupStyles && length > kAttrTableStylesOnlyBytes ? kAttrTableStylesOnlyBytes : length;
    g_readTable = AttrTable{};
    g_readTable.count = used / 4;
    for (int i = 0; i < g_readTable.count; ++i) g_readTable.codes[i] = Get32(body.data() + 4 * i);
    return 0;
}

int FmtReadAttrBlock(int length, int) {
    if (length < kBlockHeadBytes) return Damaged();
    std::vector<uint8_t> body;
    if (!ReadBody(length, &body)) return Damaged();
    int block = Get16(body.data());
    if (block >= kRowBlocks) return Damaged();
    const uint8_t* pairCounts = body.data() + 4 + 2 * kRowBlockRows;
    int pairs = 0;
    for (int r = 0; r < kRowBlockRows; ++r) pairs += pairCounts[r];
    if (kBlockHeadBytes + 2 * pairs > length) return Damaged();
    // Check every row before one cell changes.
    const uint8_t* p = body.data() + kBlockHeadBytes;
    for (int r = 0; r < kRowBlockRows; ++r) {
        int column = 0;
        for (int i = 0; i < pairCounts[r]; ++i, p += 2) {
            column += p[0] + 1;
            if (column > kColumns || p[1] > g_readTable.count) return Damaged();
        }
    }
    int sheet = FmtIo().sheet;
    if (!SheetOfFile(sheet)) return 0;
    p = body.data() + kBlockHeadBytes;
    uint32_t codes[kColumns];
    int counts[kColumns];
    for (int r = 0; r < kRowBlockRows; ++r) {
        // The block's height words: a row whose height differs from the one
        // it has takes it.
        const int row = block * kRowBlockRows + r;
        const uint16_t height = static_cast<uint16_t>(Get16(body.data() + 4 + 2 * r));
        if ((height & 0xFF) != 0 && height != RowHeightGet(sheet, row) &&
            RowHeightSet(sheet, row, height, 0) != kErrOk) {
            return kErrMemFull;
        }
        int n = pairCounts[r];
        for (int i = 0; i < n; ++i, p += 2) {
            counts[i] = p[0] + 1;
            codes[i] = p[1] == 0 ? 0 : g_readTable.codes[p[1] - 1];
        }
        // A row without attributes ({255, 0}) leaves its cells as they are.
        if (n == 1 && counts[0] == kColumns && codes[0] == 0) continue;
        if (n > 0 && !ApplyCodeRuns(sheet, block * kRowBlockRows + r, codes, counts, n)) return kErrMemFull;
    }
    return 0;
}

int FmtWriteAttrTable(int, int) {
    if (FmtIo().kind != kFmtKindSheet) return 0;
    AttrTable table;
    TableBuild(&table);
    if (table.count == 0) return 0;
    std::vector<uint8_t> body;
    for (int i = 0; i < table.count; ++i) Put32(&body, table.codes[i]);
    WriteRecord(178, body);
    return 0;
}

int FmtWriteAttrBlocks(int, int) {
    if (FmtIo().kind == kFmtKindCurrent) return 0;
    AttrTable table;
    TableBuild(&table);
    int sheet = FmtIo().first;
    FmtSheetSelect(sheet);
    if (FmtCurrentSheet() != sheet) return 0;
    RowWalk walk;
    walk.sheet = sheet;
    std::vector<uint8_t> body;
    std::vector<uint8_t> pairs;
    for (int block = 0; block < kRowBlocks; ++block) {
        uint8_t pairCounts[kRowBlockRows] = {};
        pairs.clear();
        bool any = false;
        for (int r = 0; r < kRowBlockRows; ++r) {
            int n = walk.Runs(block * kRowBlockRows + r);
            if (n == 0) {
                pairs.push_back(255);
                pairs.push_back(0);
                pairCounts[r] = 1;
                continue;
            }
            any = true;
            // Neighbouring runs whose codes share a table index are one pair.
            int count = 0;
            int lastIndex = -1;
            for (int i = 0; i < n; ++i) {
                int index = TableIndex(table, walk.codes[i]);
                int columns = walk.counts[i];
                if (index == lastIndex && pairs[pairs.size() - 2] + 1 + columns <= kColumns) {
                    pairs[pairs.size() - 2] = static_cast<uint8_t>(pairs[pairs.size() - 2] + columns);
                    continue;
                }
                // A count byte holds 255 pairs: the last one takes the rest
                // of the row (only a row of 256 alternating styles has more).
                if (count == 255) {
                    pairs[pairs.size() - 2] = static_cast<uint8_t>(pairs[pairs.size() - 2] + columns);
                    continue;
                }
                pairs.push_back(static_cast<uint8_t>(columns - 1));
                pairs.push_back(static_cast<uint8_t>(index));
                lastIndex = index;
                ++count;
            }
            pairCounts[r] = static_cast<uint8_t>(count);
        }
        // A block of rows that only have heights of their own is written
        // too: the older worksheet keeps no row heights, this is their place.
        for (int r = 0; r < kRowBlockRows && !any; ++r) {
            any = RowRecordGet(sheet, block * kRowBlockRows + r).height != RowHeader{}.height;
        }
        if (!any) continue;
        body.clear();
        Put16(&body, static_cast<uint32_t>(block));
        Put16(&body, 0);
        for (int r = 0; r < kRowBlockRows; ++r) Put16(&body, RowHeightGet(sheet, block * kRowBlockRows + r));
        body.insert(body.end(), pairCounts, pairCounts + kRowBlockRows);
        body.insert(body.end(), pairs.begin(), pairs.end());
        WriteRecord(181, body);
    }
    return 0;
}
