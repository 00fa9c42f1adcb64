#include "model/structure/copyformula.h"

#include <cstring>

#include "base/bytecode.h"
#include "base/cellref.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/memory/farmem.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/formula/compiler.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

// Marks a range operand that stands for a named range of another file.
constexpr uint8_t kRangeFormMark = 0x40;

bool InSource(const CopyContext& cx, CellAddr a) {
    int s = static_cast<int>(AddrSheet(a));
    return s >= cx.sourceFirst && s <= cx.sourceLast;
}

// An address moved for the copy: relative parts by the copy's offset
// (rows wrap at 8192, columns and sheets at 256); an absolute sheet of the
// source file by the distance between the files. A sheet of the source
// file, or one reached by moving, ends up inside the target file, within
// one file too: a sheet past the file's last would be another file's.
CellAddr Rebased(const CopyContext& cx, CellAddr a, uint8_t rel, int dc, int dr, int ds) {
    int column = static_cast<int>(AddrColumn(a)), row = static_cast<int>(AddrRow(a) & 0x1FFF);
    int sheet = static_cast<int>(AddrSheet(a));
    const bool ours = InSource(cx, a);
    if (rel & kRelColumn) column = (column + dc) & 0xFF;
    if (rel & kRelRow) row = (row + dr) & 0x1FFF;
    if (rel & kRelSheet) sheet = (sheet + ds) & 0xFF;
    else if (ours) sheet += cx.sheetOffset;
    if (ours || (rel & kRelSheet)) {
        if (sheet < cx.targetFirst) sheet = cx.targetFirst;
        if (sheet > cx.targetLast) sheet = cx.targetLast;
    }
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// The sheets a linked file has, counted in its own numbering: the open
// file's, else what its first record said; 256 when nothing is known.
int LinkSheetsKnown(FileId link) {
    int last = 0;
    const int first = LinkSheetRange(link, &last);
    if (LinkIdIsOpen(link) && last >= first) return last - first + 1;
    const uint16_t counted = LinkEntrySheetCount(LinkIndexOf(link));
    return counted > 0 && counted <= 256 ? counted : 256;
}

// A named range of the source file, for a copy in another file: a range of
// the link to the source, counted in that file's own sheets, so that the
// copy keeps its prefix and last values when the source is closed, as a
// link typed with its prefix does. A source never saved has no name a link
// could hold: its own range then stands, read while it is open.
FarAddr SourceNamedRange(const CopyContext& cx, RangeRecord r) {
    const char* path = FileGetPath(cx.source);
    FileSpec spec;
    FileId link = 0;
    if (path == nullptr || *path == 0 || FileSpecFromText(&spec, path) != kErrOk ||
        LinkFindOrAdd(&link, &spec) != kErrOk || !LinkIdIsOpen(link)) {
        return RefNodeForRange(r, cx.source);
    }
    const uint32_t first = static_cast<uint32_t>(cx.sourceFirst);
    r.start = AddrMake(AddrColumn(r.start), AddrRow(r.start), AddrSheet(r.start) - first);
    r.end = AddrMake(AddrColumn(r.end), AddrRow(r.end), AddrSheet(r.end) - first);
    return RefNodeForRange(r, link);
}

// The node a range operand gets in the copy; 0 when out of memory (or, for
// a reference to a name, when the name cannot be had in the target). *dead
// for an operand of no kind a copy can carry.
FarAddr RangeOperand(const CopyContext& cx, FarAddr node, int dc, int dr, int ds, bool* dead) {
    const uint8_t* n = CellFarPtr(node);
    uint8_t kind = n ? (n[0] & 0x0F) : 0;
    *dead = kind != kNodeNameRef && kind != kNodeInvalid && kind != kNodeFormulaRange && kind != kNodePlain;
    if (*dead) return 0;
    if (kind == kNodeNameRef) {
        // Still the name of that text: the source's own, or the target's.
        FarAddr name = RefNodeTarget(node);
        if (cx.Across()) {
            const char* text = RangeNameText(name);
            name = text ? RangeNameDeclare(text, cx.target) : 0;
        }
        return name ? FormulaNameRefCopy(node, name, cx.target) : 0;
    }
    RangeRecord r;
    r.flags = n ? n[1] : 0;
    r.start = n ? MemRd32(n + 2) : kAddrNone;
    r.end = n ? MemRd32(n + 6) : kAddrNone;
    if (kind == kNodeInvalid) return RefNodeMake(kNodeInvalid, r, cx.target);
    int16_t id = kind == kNodeFormulaRange ? static_cast<int16_t>(MemRd16(n + 10)) : cx.source;
    const uint8_t relStart = r.flags & 7, relEnd = (r.flags >> 3) & 7;
    if (id < 0) {
        // A linked file's range stays in that file; only its relative parts
        // move, and stay within the file's sheets where they are known.
        CopyContext link = cx;
        link.sourceFirst = link.sourceLast = -1;
        link.targetFirst = 0;
        link.targetLast = LinkSheetsKnown(id) - 1;
        r.start = Rebased(link, r.start, relStart, dc, dr, ds);
        r.end = Rebased(link, r.end, relEnd, dc, dr, ds);
        return RefNodeForRange(r, id);
    }
    if (cx.Across() && relStart == 0 && relEnd == 0 && InSource(cx, r.start)) {
        RangeRecord ordered = r;
        RangeRecordNormalize(&ordered);
        if (RangeFindName(ordered)) {
            r.flags = static_cast<uint8_t>(r.flags | kRangeFormMark);
            return SourceNamedRange(cx, r);
        }
    }
    r.start = Rebased(cx, r.start, relStart, dc, dr, ds);
    r.end = Rebased(cx, r.end, relEnd, dc, dr, ds);
    return RefNodeForRange(r, cx.target);
}

}  // namespace

bool CopyContextBegin(int sourceSheet, int targetSheet, CopyContext* out) {
    CopyContext cx;
    cx.source = FileOfSheet(sourceSheet);
    cx.target = FileOfSheet(targetSheet);
    if (cx.source < 0 || cx.target < 0) return false;
    cx.sourceFirst = FileFirstSheet(cx.source);
    cx.sourceLast = FileLastSheetIndex(cx.source);
    cx.targetFirst = FileFirstSheet(cx.target);
    cx.targetLast = FileLastSheetIndex(cx.target);
    cx.sheetOffset = cx.targetFirst - cx.sourceFirst;
    *out = cx;
    return true;
}

namespace {

// Stores at dest the formula of source with its references moved by
// (dc, dr, ds); source and dest may be one cell.
ErrCode StoreRebased(const CopyContext& cx, CellAddr source, CellAddr dest, int dc, int dr, int ds) {
    FarAddr recFar = FormulaRecordAt(source);
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(source, &length);
    if (!recFar || !code) return kErrBadRef;
    uint8_t out[kFormulaCodeBuffer];
    if (length > sizeof out) return kErrMemFull;
    std::memcpy(out, code, length);
    const uint8_t flags = FormulaFlagsOf(reinterpret_cast<const FormulaRecord*>(CellFarPtr(recFar)));
    const uint8_t* end = out + length;
    // On failure the code is cut where it failed, so that only the nodes
    // made so far are given back.
    auto cut = [&](uint8_t* at) {
        *at = kOpEnd;
        FormulaCodeRelease(out, static_cast<size_t>(at - out) + 1);
        return kErrMemFull;
    };
    for (uint8_t* p = out; p && p < end && *p != kOpEnd; p = const_cast<uint8_t*>(FormulaTokenEnd(p, end))) {
        if (p + 5 > end) break;
        if (*p == kOpCell) {
            CellAddr coded = CodeGetU32(p + 1);
            uint8_t rel = AddrRelFlags(coded);
            CellAddr a = AddrStripRelFlags(coded);
            if (cx.Across() && rel == 0 && InSource(cx, a) && RangeFindName(RangeMake(a, a))) {
                // A named cell stays the source file's: a range operand on it.
                RangeRecord one = RangeMake(a, a);
                one.flags = kRangeFormMark;
                FarAddr node = SourceNamedRange(cx, one);
                if (!node) return cut(p);
                *p = kOpRange;
                CodePutU32(p + 1, node);
                continue;
            }
            CodePutU32(p + 1, AddrWithRelFlags(Rebased(cx, a, rel, dc, dr, ds), rel));
        } else if (*p == kOpRange) {
            bool dead = false;
            FarAddr node = RangeOperand(cx, CodeGetU32(p + 1), dc, dr, ds, &dead);
            if (dead) {
                *p = kOpInvalidRef;
                CodePutU32(p + 1, 0);
                continue;
            }
            if (!node) return cut(p);
            CodePutU32(p + 1, node);
        }
    }
    ErrCode err = FormulaCellStore(dest, out, length, flags);
    if (err) FormulaCodeRelease(out, length);
    return err;
}

}  // namespace

ErrCode FormulaCopyRebased(const CopyContext& cx, CellAddr source, CellAddr dest) {
    const int dc = static_cast<int>(AddrColumn(dest)) - static_cast<int>(AddrColumn(source));
    const int dr = static_cast<int>(AddrRow(dest)) - static_cast<int>(AddrRow(source));
    const int ds = static_cast<int>(AddrSheet(dest)) - static_cast<int>(AddrSheet(source));
    return StoreRebased(cx, source, dest, dc, dr, ds);
}

ErrCode FormulaRebaseInPlace(const CopyContext& cx, CellAddr at, int rowShift) {
    FarAddr recFar = FormulaRecordAt(at);
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(at, &length);
    if (!recFar || !code) return kErrBadRef;
    // A formula without a relative part reads the same wherever it stands:
    // it keeps its record and its value.
    bool relative = false;
    const uint8_t* end = code + length;
    for (const uint8_t* p = code; p && p + 5 <= end && *p != kOpEnd && !relative; p = FormulaTokenEnd(p, end)) {
        if (*p == kOpCell) {
            relative = AddrRelFlags(CodeGetU32(p + 1)) != 0;
        } else if (*p == kOpRange) {
            const uint8_t* n = CellFarPtr(CodeGetU32(p + 1));
            relative = n != nullptr && (n[1] & 0x3F) != 0;
        }
    }
    if (!relative) return kErrOk;
    // A number, ERR or NA stays shown until the formula is recalculated
    // (a text value lives with the old record and goes with it).
    uint8_t value[sizeof FormulaRecord::value];
    std::memcpy(value, reinterpret_cast<const FormulaRecord*>(CellFarPtr(recFar))->value, sizeof value);
    if (ErrCode err = StoreRebased(cx, at, at, 0, rowShift, 0)) return err;
    if (FormulaValueTag(value) != kFormulaValueText)
        if (FarAddr now = FormulaRecordAt(at))
            std::memcpy(reinterpret_cast<FormulaRecord*>(CellFarPtr(now))->value, value, sizeof value);
    return kErrOk;
}
