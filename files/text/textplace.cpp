// Storing imported text in cells, and moving on to the next sheet.
#include "files/text/textplace.h"

#include <cstring>

#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/numbers/parse.h"
#include "model/structure/structure.h"

TextTarget TextTargetAt(CellAddr start, bool intoCurrent) {
    TextTarget t;
    t.sheet = static_cast<int>(AddrSheet(start));
    t.row = static_cast<int>(AddrRow(start));
    t.column = static_cast<int>(AddrColumn(start));
    // Kept apart from column, which moves along a line, so that TextImportNextSheet can return to
    // it.
    t.startColumn = t.column;
    t.intoCurrent = intoCurrent;
    t.file = FileOfSheet(t.sheet);
    return t;
}

ErrCode TextImportNextSheet(TextTarget& t) {
    int next = t.sheet + 1;
    if (next > kMaxSheet) return kErrStylePoolFull;
    // A following sheet is reused only if it belongs to the same file. The test for a negative
    // file keeps two sheets without a file from counting as a match.
    bool exists = t.intoCurrent && FileOfSheet(next) == t.file && t.file >= 0;
    if (!exists) {
        if (ErrCode e = SheetsInsert(t.sheet, 1, true)) return e;
    }
    // The target moves only after the insert succeeded; on an error it still names the old sheet.
    t.sheet = next;
    t.row = 0;
    t.column = t.startColumn;
    return kErrOk;
}

char* TextTrim(char* text) {
    char* p = text;
    while (*p == ' ') ++p;
    size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    p[n] = 0;
    return p;
}

int TextValueScan(bool keep, uint8_t* cls, const char* text) {
    *cls = kTextClassLabel;
    if (text[0] == 0 || IsLabelPrefix(text[0])) return 0;
    uint32_t format = 0;
    int length = static_cast<int>(std::strlen(text));
    int depth = ValDepth();
    int used = TextToNumber(text, length, &format);
    // The depth shows whether the parser really pushed a value. If not, nothing may be dropped
    // here, or the caller's own stack entry would go.
    if (used <= 0 || ValDepth() == depth) return 0;
    if (ValTopTag() != kTagNumber) {
        ValDrop();
        return 0;
    }
    // The low seven bits are the class. Code 122 becomes kTextClassNotNumber but the length is
    // still answered, so with keep the caller has a value to drop.
    uint8_t c = static_cast<uint8_t>(format & 0x7F);
    *cls = c == 122 ? kTextClassNotNumber : c;
    if (!keep) ValDrop();
    return used;
}

namespace {

char PrefixOf(uint8_t flags) {
    if (flags & kTextAlignLeft) return '\'';
    if (flags & kTextAlignRight) return '"';
    if (flags & kTextAlignCentre) return '^';
    return '\'';
}

}  // namespace

ErrCode TextCellStore(char* text, uint8_t flags, CellAddr cell, uint8_t* cls, bool trim) {
    // A label is stored from this pointer, so it keeps its leading blanks and loses the trailing
    // ones: "  ab  " is stored as "  ab".
    char* untrimmed = text;
    if (trim) {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ') --n;
        text[n] = 0;
        while (*text == ' ') ++text;
    }
    if (*text == 0) return kErrOk;
    if (ErrCode e = CellCheckProtected(cell)) return e;
    uint8_t c = kTextClassLabel;
    int used = TextValueScan(true, &c, text);
    if (cls != nullptr) *cls = c;
    if (used > 0) {
        // The number must use up the text. If the scan takes 2 of the 5 bytes of "12 ab", the
        // value is dropped and the piece becomes a label.
        if (static_cast<size_t>(used) == std::strlen(text) && c != kTextClassNotNumber) {
            if (CellStoreNumber(cell) == kErrOk) {
                // The cell shows the number the way the file wrote it.
                if (c != 0) return RangeSetAttr(RangeMake(cell, cell), 0x7F, c);
                return kErrOk;
            }
        } else {
            ValDrop();
        }
        if (cls != nullptr) *cls = kTextClassLabel;
    }
    return CellStoreText(cell, untrimmed, PrefixOf(flags));
}
