// Writing a range as tab-separated text.
#include "files/text/textexport.h"

#include <string>

#include "calc/engine/valstack.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "files/text/textread.h"
#include "model/cells/entry.h"
#include "model/numbers/numfmt.h"

namespace {

// The cell as text of the program's set ("" empty).
std::string CellText(CellAddr a) {
    // Label cells are answered here; otherwise the formula record is tried, and a cell with
    // neither goes on to the plain number below.
    if (const char* label = TextCellAt(a)) return label;
    if (FarAddr f = FormulaRecordAt(a)) {
        const char* text = nullptr;
        uint8_t kind = FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(f)), &text);
        if (kind == 224) return text != nullptr ? text : "";
        if (kind != 1) {
            // ValueToGeneralText is given only a buffer, so the error or NA value goes onto the
            // value stack first. Kind 1 skips this block and is read as a number by address; other
            // kinds give an empty text.
            if (kind == 192) ValPushErr();
            else if (kind == 208) ValPushNa();
            else return "";
            char buffer[64];
            ValueToGeneralText(buffer);
            return buffer;
        }
    }
    long double v = 0;
    if (!CellNumberAt(a, &v)) return "";
    ValPushLongDouble(v);
    char buffer[64];
    ValueToGeneralText(buffer);
    return buffer;
}

}  // namespace

ErrCode TextExportRange(CellAddr start, CellAddr end, const char* name, int16_t set) {
    AddrOrderCorners(&start, &end);
    FileSpec spec;
    if (name == nullptr || *name == 0) return kErrFileNoFile;
    if (FileSpecParse(&spec, name, FileDefaultDir(), nullptr) != kErrOk) return kErrFileBadPath;
    FileHandle h{};
    if (uint16_t le = FileOpenReplace(&spec, &h, false)) return FileErrorToMessage(le);
    std::string out;
    std::vector<char> converted(kTextLineMax + 1);
    ErrCode e = kErrOk;
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end) && !e; ++s) {
        for (uint32_t r = AddrRow(start); r <= AddrRow(end) && !e; ++r) {
            // Each cell is converted by itself: the tab between them is
            // the file's, not a character of the program's set.
            std::string line;
            // Length of the line up to its last filled cell. For A, empty, C, empty the line grows
            // to "A", tab, tab, "C", tab, but kept stays at 4, so the resize cuts the last tab and
            // keeps the inner ones.
            size_t kept = 0;
            for (uint32_t c = AddrColumn(start); c <= AddrColumn(end) && !e; ++c) {
                if (c > AddrColumn(start)) line += '\t';
                std::string text = CellText(AddrMake(c, r, s));
                if (text.empty()) continue;
                // The length limit holds for one cell's text, not for the joined row.
                if (!TextConvFromInternal(set, text.c_str(), converted.data(), kTextLineMax)) e = kErrTextTooLong;
                line += converted.data();
                kept = line.size();
            }
            if (e) break;
            line.resize(kept);
            out = line;
            out += "\r\n";
            if (uint16_t le = FileWrite(&h, out.data(), static_cast<uint32_t>(out.size()))) e = FileErrorToMessage(le);
        }
    }
    // Only an export without error is finished, but the file is closed either way. A failed close
    // is reported only when no earlier error is there to return.
    if (!e) e = FileFinish(&h);
    uint16_t le = FileClose(&h);
    return e == kErrOk && le != 0 ? kErrFileCloseFailed : e;
}
