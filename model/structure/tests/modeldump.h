// What the structure tests read of the model: the references a formula
// holds, written the way the tests name cells, and a dump of the whole
// model that two states can be compared by.
#pragma once

#include <cstdio>
#include <string>

#include "base/bytecode.h"
#include "base/cellref.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"

namespace structtest {

// "B:$C4": the sheet letter, then column and row with "$" where absolute.
inline std::string AddrText(CellAddr a, uint8_t rel) {
    char buf[32];
    char* p = buf;
    *p++ = static_cast<char>('A' + AddrSheet(a) % 26);
    *p++ = ':';
    if (!(rel & kRelColumn)) *p++ = '$';
    p = ColumnLettersPut(p, AddrColumn(a));
    if (!(rel & kRelRow)) *p++ = '$';
    std::snprintf(p, sizeof buf - static_cast<size_t>(p - buf), "%u", AddrRow(a) + 1u);
    return buf;
}

// One reference token: "A:A3", "!A:A3" for an error reference, "A:A2..A:A5"
// for a range, "!range" for a range that died.
inline std::string TokenText(const uint8_t* p) {
    switch (*p) {
    case kOpCell:
    case kOpErrRef: {
        CellAddr coded = CodeGetU32(p + 1);
        std::string t = AddrText(AddrStripRelFlags(coded), AddrRelFlags(coded));
        return *p == kOpErrRef ? "!" + t : t;
    }
    case kOpRange: {
        FarAddr node = CodeGetU32(p + 1);
        if (RefNodeKind(node) == kNodeInvalid) return "!range";
        RangeRecord r;
        if (RefNodeToRange(node, &r)) return "?range";
        return AddrText(r.start, r.flags & 7) + ".." + AddrText(r.end, (r.flags >> 3) & 7);
    }
    default:
        return "";
    }
}

// The references of the formula in a cell, separated by blanks; "-" when
// the cell holds no formula.
inline std::string Refs(CellAddr cell) {
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(cell, &length);
    if (!code) return "-";
    std::string out;
    const uint8_t* end = code + length;
    for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
        std::string t = TokenText(p);
        if (t.empty()) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// One line per stored cell (address, what it holds; formulas with every
// token and their value), then the sheets and range names of every open
// file, and for
// every sheet in use its name, tab colour and the attribute words of its
// top-left corner.
inline std::string ModelDump() {
    std::string out;
    for (uint32_t s = 0; s <= kMaxSheet; ++s) {
        RangeForEachStored(AddrMake(0, 0, s), AddrMake(kMaxColumn, kMaxRow, s), kFilterStored,
                           [](void* ctx, CellAddr a, CellRef ref) {
                               std::string& o = *static_cast<std::string*>(ctx);
                               o += AddrText(a, 3) + " ";
                               long double v = 0;
                               switch (CellKind(ref)) {
                               case kCellLabel:
                                   o += std::string("label ") + LabelPrefixAt(a) + TextCellAt(a);
                                   break;
                               case kCellFormula: {
                                   size_t n = 0;
                                   const uint8_t* code = FormulaCodeAt(a, &n);
                                   const uint8_t* end = code + n;
                                   o += "formula";
                                   for (const uint8_t* p = code; p && p < end && *p != kOpEnd;
                                        p = FormulaTokenEnd(p, end)) {
                                       std::string t = TokenText(p);
                                       o += " " + (t.empty() ? std::to_string(*p) : t);
                                   }
                                   o += CellNumberAt(a, &v) ? " = " + std::to_string(static_cast<double>(v)) : " = ?";
                                   break;
                               }
                               default:
                                   o += "kind " + std::to_string(CellKind(ref));
                                   if (CellNumberAt(a, &v)) o += " " + std::to_string(static_cast<double>(v));
                                   break;
                               }
                               o += "\n";
                               return 0;
                           },
                           &out);
    }
    for (int i = 0; i < FileCount(); ++i) {
        int first = -1, last = -1;
        FileSheetRange(FileNumberAt(i), &first, &last);
        out += "file " + std::to_string(FileNumberAt(i)) + " sheets " + std::to_string(first) + ".." +
               std::to_string(last) + "\n";
        // The file's range names: kind, range (or a collection's ranges) and note.
        RangeNameWalk(FileNumberAt(i), [](FarAddr n, void* ctx) {
            std::string& o = *static_cast<std::string*>(ctx);
            RangeRecord r;
            std::string range = RangeNameCollectionText(n);
            if (range.empty() && RangeNameRange(n, &r) == kErrOk) {
                char buf[100];
                RangeFormatText(r, kAddrNone, RangeNameOwner(n), buf, sizeof buf, kFmtSheet);
                range = buf;
            }
            const char* note = RangeNameNoteText(n);
            o += std::string("name ") + RangeNameText(n) + " kind " + std::to_string(RangeNameKind(n)) + " " + range +
                 (note ? std::string(" note ") + note : std::string()) + "\n";
            return 0;
        }, &out);
    }
    for (int s = 0; s <= SheetLastInUse(); ++s) {
        const char* name = SheetNameGet(s);
        out += "sheet " + std::to_string(s) + " name " + (name ? name : "") + " colour " +
               std::to_string(SheetTabColor(s)) + "\n";
        out += "attrs " + std::to_string(s) + ":";
        for (uint32_t row = 0; row < 12; ++row)
            for (uint32_t c = 0; c < 6; ++c) out += " " + std::to_string(CellAttrWordGet(AddrMake(c, row, s)));
        out += "\n";
    }
    return out;
}

}  // namespace structtest
