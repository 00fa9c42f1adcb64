// The lookups of the extended set: the crossing of a column heading and a
// row heading, the position of a value in a range, the address of the
// largest or smallest number; the tests for files and add-in names; the
// link to another application and the add-in call by name; column letters,
// hexadecimal text and the national character conversions.
#include <cstring>
#include <string>

#include "base/addr.h"
#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/lookup_hooks.h"
#include "calc/functions/lookup_range.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"

namespace {

// Handlers here follow the stack layout of the other lookups, with the last argument at position
// 0. The searching ones push one cell at a time, compare or read it, and drop it again, so the
// arguments keep their positions throughout a walk. EachCell drives the position and extreme
// searches, while the crossing search has loops of its own because its headings lie on the edges
// of the range. File, add-in and link requests are passed on to the file layer or to hook tables
// whose slots may be empty. The remaining handlers turn text into numbers, numbers into text, or
// text into text.
constexpr int kTextMax = 512;

bool IsText(uint8_t tag) { return (tag & kTagStringMask) != 0; }

// Walks the cells of a range in range order (sheet by sheet, column by
// column, down each column); fn answers true to stop.
template <class F>
bool EachCell(const RangeRecord& r, F fn) {
    // The counters are plain unsigned so that they can step past 255 and end the loop. The result
    // tells whether fn stopped the walk.
    for (unsigned sh = AddrSheet(r.start); sh <= AddrSheet(r.end); ++sh)
        for (unsigned c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            for (unsigned row = AddrRow(r.start); row <= AddrRow(r.end); ++row)
                if (fn(AddrMake(c, row, sh))) return true;
    return false;
}

// Without a cellRefAt hook there is no model to read, and each cell counts as empty.
bool CellIsEmpty(CellAddr a) { return !g_calcModel.cellRefAt || CellRefIsEmpty(g_calcModel.cellRefAt(a)); }

// Heading match: the heading sits n places down; the cell is pushed, compared
// and dropped. Numbers match numbers and texts texts; a heading is found
// whatever the case of its letters, so texts compare by the collation that
// ignores case (mode 1, which orders the same as mode 0 for two values of
// one kind).
bool HeadingMatches(int headingPos, CellAddr a) {
    // The stack is left as it was found, so the caller's heading positions hold from one call to
    // the next. An empty cell matches nothing, not even the number 0, and a heading that is
    // neither number nor text matches no cell.
    uint8_t h = ValTagAt(headingPos);
    if (!(h & kTagNumber) && !IsText(h)) return false;
    if (CellIsEmpty(a)) return false;
    // The heading is picked before the cell is pushed, because the push would shift headingPos by
    // one.
    ValPick(headingPos);
    ValPushCellAt(a);
    uint8_t c = ValTopTag();
    bool same = ((c & kTagNumber) && (h & kTagNumber)) || (IsText(c) && IsText(h));
    bool match = same && ValCompare(1) == 0;
    ValDrop2();
    return match;
}

void FnCrossLookup(int n) {
    if (n < 3 || n > 4) {
        FnBadArgExit();
        return;
    }
    uint8_t masks[4] = {kMaskValue, kMaskValue, kMaskValue, kMaskValue};
    masks[n - 1] = kMaskRef;
    RangeRecord r;
    // one-cell references as headings stand for their values
    for (int i = 0; i < n - 1; ++i) FnArgScreen(i, masks[i]);
    // The first row and first column hold the headings, so a range of one row or one column has no
    // cell left to answer with.
    if (!LookupRangeAt(n - 1, &r) || AddrRow(r.end) == AddrRow(r.start) ||
        AddrColumn(r.end) == AddrColumn(r.start)) {
        FnBadArgExit();
        return;
    }
    // The range is the deepest argument, then the column heading, then the row heading. Only a
    // fourth argument puts a sheet heading on top; with three, position 0 is the row heading and
    // sheetPos goes unused.
    bool withSheet = n == 4;
    // positions of the headings on the stack
    int colPos = n - 2, rowPos = n - 3, sheetPos = 0;
    for (unsigned sh = AddrSheet(r.start); sh <= AddrSheet(r.end); ++sh) {
        CellAddr corner = AddrMake(AddrColumn(r.start), AddrRow(r.start), sh);
        // Each sheet's heading is its top left corner cell, which belongs to neither the column
        // nor the row headings.
        if (withSheet && !HeadingMatches(sheetPos, corner)) continue;
        for (unsigned c = AddrColumn(r.start) + 1u; c <= AddrColumn(r.end); ++c) {
            if (!HeadingMatches(colPos, AddrMake(c, AddrRow(r.start), sh))) continue;
            for (unsigned row = AddrRow(r.start) + 1u; row <= AddrRow(r.end); ++row) {
                if (!HeadingMatches(rowPos, AddrMake(AddrColumn(r.start), row, sh))) continue;
                // The first crossing in sheet, column and row order wins, so later duplicates of a
                // heading are not reached.
                ValPushCellAt(AddrMake(c, row, sh));
                ValCollapse(n);
                return;
            }
        }
    }
    ValDropNPushErr(n);
}

// Position of a value in a range.
void FnMatch(int n) {
    if (n < 2 || n > 3) {
        FnBadArgExit();
        return;
    }
    int type = 1;
    if (n == 3) {
        FnArgScreen(0, kMaskValue);
        // A value that is no number becomes -1 and fails the test below, as does a fraction such
        // as 1.5.
        long double t = (ValTagAt(0) & kTagNumber) ? ValNumberAt(0) : -1;
        if (t != 0 && t != 1 && t != 2) {
            FnBadArgExit();
            return;
        }
        type = static_cast<int>(t);
        // With the type gone, the range is at position 0 and the contents at 1, whether two or
        // three arguments were given.
        ValDrop();
    }
    RangeRecord r;
    if (!LookupRangeAt(0, &r)) {
        FnBadArgExit();
        return;
    }
    FnArgScreen(1, kMaskNotRef);
    uint8_t keyTag = ValTagAt(1);
    if (keyTag & kTagErrNaMask) {  // a range of several cells as the contents
        FnBadArgExit();
        return;
    }
    // Offsets count from 0 through the range in the order of EachCell, and cells that cannot be
    // compared are counted too.
    long offset = -1, result = -1;
    int lastCmp = 2;  // 2: not comparable
    bool stopped = false;
    EachCell(r, [&](CellAddr a) {
        ++offset;
        // The pick and the push put the cell at 0 and the contents at 1 for the comparison.
        ValPick(1);
        ValPushCellAt(a);
        uint8_t c = ValTopTag();
        int cmp;  // the cell against the contents
        // A blank counts as the number 0 on either side.
        bool cNum = (c & kTagNumber) || c == kTagBlank, kNum = (keyTag & kTagNumber) || keyTag == kTagBlank;
        if (cNum && kNum) {
            long double cv = (c & kTagNumber) ? ValNumberAt(0) : 0, kv = (keyTag & kTagNumber) ? ValNumberAt(1) : 0;
            cmp = cv < kv ? -1 : (cv > kv ? 1 : 0);
        } else if (IsText(c) && IsText(keyTag)) {
            cmp = ValCompare(3);
        } else if ((IsText(c) && kNum) || (cNum && IsText(keyTag))) {
            cmp = 2;
        } else {
            // NA ranks above the contents and ERR below them, so NA ends a walk of type 1 and ERR
            // a walk of type 2.
            cmp = c == kTagNa ? 1 : -1;
        }
        ValDrop2();
        lastCmp = cmp;
        if (cmp == 2) return false;
        // Type 0 stops at the first equal cell. Type 1 expects ascending cells and stops at the
        // first larger one: 10, 20, 20, 30 with contents 20 stops at offset 3 and answers 2, the
        // last equal cell. Type 2 mirrors this for descending cells: 30, 20, 10 with contents 15
        // answers 1. A stop at the very first cell gives -1, hence ERR.
        if (type == 0 && cmp == 0) {
            result = offset;
            stopped = true;
        } else if ((type == 1 && cmp == 1) || (type == 2 && cmp == -1)) {
            result = offset - 1;
            stopped = true;
        }
        return stopped;
    });
    if (!stopped) {
        // The walk ran to the end, so the last cell answers if it still satisfies the type. For
        // type 1, contents 50 against 10, 20, 30 give 2. Type 0 always ends here with -1, because
        // an equal cell would have stopped it.
        if (lastCmp == 0 || (type == 1 && lastCmp == -1) || (type == 2 && lastCmp == 1)) result = offset;
        else result = -1;
    }
    ValDropN(2);
    if (result < 0) ValPushErr();
    else ValPushLong(static_cast<int32_t>(result));
}

// Address of the largest or smallest number of a list of ranges.
void ExtremeCell(int n, bool largest) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    // All arguments are checked before any cell is read, which is why the second resolution below
    // does not test its result.
    for (int i = 0; i < n; ++i) {
        RangeRecord r;
        if (!LookupRangeAt(i, &r)) {
            FnBadArgExit();
            return;
        }
    }
    bool have = false, sawNa = false, sawErr = false;
    long double best = 0;
    CellAddr bestAt = kAddrNone;
    // from the last argument (top) to the first
    for (int pos = 0; pos < n && !sawErr; ++pos) {
        RangeRecord r;
        LookupRangeAt(pos, &r);
        // Set afresh for each range. If the first and the last argument both hold a highest 9, the
        // last is walked first and takes the lead, then the first 9 of the first argument replaces
        // it and clears the flag, so a second 9 there changes nothing.
        bool bestFromLaterRange = true;  // ties replace it until this range holds the best
        EachCell(r, [&](CellAddr a) {
            if (CellIsEmpty(a)) return false;
            ValPushCellAt(a);
            uint8_t tag = ValTopTag();
            long double v = ValNumberAt(0);
            ValDrop();
            if (tag == kTagErr) {
                sawErr = true;
                return true;
            }
            // NA does not end the walk, since an ERR further on takes precedence over it.
            if (tag == kTagNa) sawNa = true;
            if (!(tag & kTagNumber)) return false;
            bool better = largest ? v > best : v < best;
            bool equal = v == best;
            // an earlier argument wins ties; within a range the first cell does
            if (!have || better || (equal && bestFromLaterRange)) {
                best = v;
                bestAt = a;
                have = true;
                bestFromLaterRange = false;
            }
            return false;
        });
    }
    if (sawErr) {
        FnBadArgExit();
        return;
    }
    ValDropN(n);
    // One NA is enough to make the result NA, even when numbers were found. Ranges without numbers
    // give NA as well.
    if (sawNa || !have) {
        ValPushNa();
        return;
    }
    char buffer[256];
    std::string text;
    FileId file = FileOfSheet(AddrSheet(bestAt));
    CellAddr here = EvalCurrentCell();
    // The prefix is added when the cell lies in another file than the one being calculated, or
    // when there is no current cell to compare with.
    if (file >= 0 && (here == kAddrNone || FileOfSheet(AddrSheet(here)) != file)) {
        FileSpec spec;
        const char* path = FileGetPath(file);
        // the file's name and extension in the file prefix of reference text,
        // so that the answer reads back as a reference
        if (*path && FileSpecFromText(&spec, path) == kErrOk && FileSpecText(buffer, &spec, 1) > 0)
            text = std::string("<<") + buffer + ">>";
    }
    // The buffer can be used again because the file name has already been copied into text.
    AddrFormatText(bestAt, 0, bestAt, buffer, sizeof buffer, kFmtSheet);
    text += buffer;
    ValPushString(text.c_str());
}
void FnMaxCell(int n) { ExtremeCell(n, true); }
void FnMinCell(int n) { ExtremeCell(n, false); }

void FnColumnLetters(int n) {
    if (n != 1) {
        FnBadArgExit();
        return;
    }
    FnArgScreen(0, kMaskNotRef);
    uint8_t tag = ValTagAt(0);
    if (tag & kTagNumber) {
        bool ok;
        // Truncates first, so 3.7 gives C. The limit of 256 keeps the result to two letters, which
        // fit the buffer with their terminator.
        long v = LookupWhole(0, 1, 256, &ok);
        ValDrop();
        if (!ok) {
            ValPushErr();
            return;
        }
        char buffer[4];
        char* p = ColumnLettersPut(buffer, static_cast<uint32_t>(v - 1));
        *p = 0;
        ValPushString(buffer);
        return;
    }
    if (IsText(tag)) {
        long v = 0;
        // The pointer refers to the value on the stack, so the drop waits until the letters are
        // read.
        const char* s = ValStringAt(0);
        bool ok = *s != 0;
        for (const char* p = s; *p && ok; ++p) {
            char c = *p;
            int letter = (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : ((c >= 'a' && c <= 'z') ? c - 'a' + 1 : 0);
            // Testing v before it is multiplied keeps long text from overflowing it.
            if (letter == 0 || v > 256) {
                ok = false;
                break;
            }
            // Base 26 with A as 1: IV gives 9 * 26 + 22 = 256, the highest accepted, while IW
            // gives 257 and ERR.
            v = 26 * v + letter;
        }
        ValDrop();
        if (!ok || v > 256 || v < 1) ValPushErr();
        else ValPushLong(static_cast<int32_t>(v));
        return;
    }
    ValDrop();
    ValPushErr();
}

void FnIsFile(int n) {
    if (n < 1 || n > 2) {
        FnBadArgExit();
        return;
    }
    int type = 0;
    if (n == 2) {
        FnArgScreen(0, kMaskValue);
        long double t = (ValTagAt(0) & kTagNumber) ? ValNumberAt(0) : -1;
        if (t != 0 && t != 1) {
            FnBadArgExit();
            return;
        }
        // The type stays on the stack, so the name is at n - 1 and both go together at the end.
        type = static_cast<int>(t);
    }
    FnArgScreen(n - 1, kMaskString);
    if (!IsText(ValTagAt(n - 1))) {
        FnBadArgExit();
        return;
    }
    FileSpec spec;
    if (FileSpecParse(&spec, ValStringAt(n - 1), FileDefaultDir(), "CW4") != kErrOk) {
        FnBadArgExit();
        return;
    }
    bool hit;
    // Type 0 asks whether the file is open, type 1 whether it exists on disk. For type 1 a name
    // starting with a tilde answers 0 without a look at the disk.
    if (type == 0) {
        FileId id;
        hit = FileFindOpen(&spec, &id) != 0;
    } else {
        hit = spec.text[0] != '~' && FileExists(&spec) == 0;  // answers a DOS error when absent
    }
    ValDropN(n);
    ValPushLong(hit ? 1 : 0);
}

void FnAddinKnown(int n) {
    if (n != 1 || !FnArgsOk(1, kMaskString)) {
        FnBadArgExit();
        return;
    }
    // An empty hook slot answers 0, not an error.
    bool hit = g_fnLookupHooks.addinKnown && g_fnLookupHooks.addinKnown(ValStringAt(0));
    ValDrop();
    ValPushLong(hit ? 1 : 0);
}

void FnAddinCallByName(int n) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    FnArgScreen(n - 1, kMaskString);
    if (!IsText(ValTagAt(n - 1))) {
        FnBadArgExit();
        return;
    }
    // The name is the deepest value, and the n - 1 values above it are the add-in's own arguments.
    // The copy keeps the name valid while the call changes the stack.
    std::string name = ValStringAt(n - 1);
    if (g_fnLookupHooks.addinCall && g_fnLookupHooks.addinCall(name.c_str(), n - 1)) {
        // The hook has put one result in place of its arguments, directly above the name. Had it
        // refused, nothing would have changed and all n values would still need dropping.
        ValCollapse(1);  // the name goes
        return;
    }
    ValDropNPushErr(n);
}

void FnLinkData(int n) {
    if (n < 3 || n > 7) {
        FnBadArgExit();
        return;
    }
    if (!g_fnLinkHooks.linkData) {
        ValDropN(n);
        ValPushNa();
        return;
    }
    // The hook must itself replace the n arguments by one value; nothing is dropped here
    // afterwards.
    g_fnLinkHooks.linkData(n, EvalCurrentCell());
}

void FnHexToNumber(int n) {
    if (n != 1 || !FnArgsScreen(1, kMaskString)) {
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    const char* s = ValStringAt(0);
    size_t len = std::strlen(s);
    uint32_t v = 0;
    // Eight digits fill 32 bits exactly, so v cannot overflow. Empty text is refused.
    bool ok = len >= 1 && len <= 8;
    for (size_t i = 0; i < len && ok; ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
        if (c >= '0' && c <= '9') v = v * 16 + static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<uint32_t>(c - 'A' + 10);
        else ok = false;
    }
    ValDrop();
    // The cast reads the top bit as a sign: 1A gives 26, FFFFFFFF gives -1.
    if (!ok) ValPushErr();
    else ValPushLong(static_cast<int32_t>(v));
}

void FnNumberToHex(int n) {
    if (n != 1 || !ValOperandsToNumbers(1)) {
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    NumPrimTable.trunc();
    // The limits are those of the signed 32-bit range that ValPopLong is read into, tested after
    // truncation.
    if (NumPrimTable.cmpLong(INT32_MIN) < 0 || NumPrimTable.cmpLong(INT32_MAX) > 0) {
        ValDrop();
        ValPushErr();
        return;
    }
    // A negative number turns into its two's complement, so -1 is written FFFFFFFF and reads back
    // through FnHexToNumber.
    uint32_t v = static_cast<uint32_t>(ValPopLong());
    char buffer[12];
    static const char kDigits[] = "0123456789ABCDEF";
    char* p = buffer + sizeof buffer - 1;
    *p = 0;
    // Digits are written backwards from the end of the buffer. The loop body runs at least once,
    // so 0 gives one digit.
    do {
        *--p = kDigits[v & 15];
        v >>= 4;
    } while (v);
    ValPushString(p);
}

void National(int n, uint16_t mode) {
    if (n != 1 || !FnArgsScreen(1, kMaskString)) {
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    std::string out;
    const char* p = ValStringAt(0);
    while (*p) {
        const char* start = p;
        TmbcsCode c = TmbcsNextChar(p);
        char buffer[4];
        size_t len;
        // Codes below 0x80 are copied as they are; the mode affects only the others.
        if (c < 0x80) {
            buffer[0] = static_cast<char>(c);
            len = 1;
        } else {
            char* q = buffer;
            TmbcsPutChar(q, TmbcsFoldCase(c, mode));
            len = static_cast<size_t>(q - buffer);
        }
        (void)start;
        // Stops before a character that would pass the limit, so none is cut in the middle of its
        // bytes.
        if (out.size() + len > static_cast<size_t>(kTextMax)) break;
        out.append(buffer, len);
    }
    // Dropped only now, because p walked the text on the stack.
    ValDrop();
    ValPushString(out.c_str());
}
void FnNational4(int n) { National(n, 4); }
void FnNational8(int n) { National(n, 8); }

}  // namespace

// Reached through FnRegisterLookup. Some handlers go in by extended number and others by plain
// opcode, so a new entry must use the registration call that fits its kind of number.
void FnRegisterHeadingLookup() {
    FnRegisterExtended(255, FnCrossLookup);
    FnRegisterExtended(246, FnMatch);
    FnRegisterExtended(282, FnMaxCell);
    FnRegisterExtended(284, FnMinCell);
    FnRegisterExtended(261, FnColumnLetters);
    FnRegisterExtended(244, FnIsFile);
    FnRegisterExtended(266, FnAddinKnown);
    FnRegisterExtended(279, FnAddinCallByName);
    FnRegisterExtended(267, FnLinkData);
    FnRegisterOpcode(146, FnHexToNumber);
    FnRegisterOpcode(147, FnNumberToHex);
    FnRegisterOpcode(151, FnNational4);
    FnRegisterOpcode(152, FnNational8);
}
