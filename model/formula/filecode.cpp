#include "model/formula/filecode.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "base/bytecode.h"
#include "model/formula/compiler.h"
#include "model/formula/keywords.h"
#include "model/names/rangenames.h"

namespace {

FileAddrTranslateFn gTranslate = nullptr;
const char kExtendedTag[] = "@<<@Qzr>>";
constexpr size_t kExtendedTagLength = 9;

// The first sheet of the base cell's file, looked up once per formula
// (on the first address that needs it), not once per address.
class FirstSheetOfBase {
public:
    explicit FirstSheetOfBase(CellAddr base) : base_(base) {}
    int operator()() {
        if (first_ < 0) {
            int first = FileFirstSheetOfSheet(AddrSheet(base_));
            first_ = first < 0 ? 0 : first;
        }
        return first_;
    }

private:
    CellAddr base_;
    int first_ = -1;
};

// Writes an address's parts as the mode asks.
CellAddr EncodeAddr(CellAddr a, CellAddr base, uint8_t mode, FirstSheetOfBase& firstSheet) {
    if (mode == 0) return a;
    uint32_t col = AddrColumn(a), row = AddrRow(a) & 0x1FFF, sheet = AddrSheet(a);
    if ((mode & 0x24) == 0x24) {
        col = (col - AddrColumn(base)) & 0xFF;
        row = (row - AddrRow(base)) & 0x1FFF;
        sheet = (sheet - AddrSheet(base)) & 0xFF;
    } else {
        sheet = (sheet - static_cast<uint32_t>(firstSheet())) & 0xFF;
    }
    return AddrMake(col, row, sheet);
}

// A file's row is a plain 13-bit number: in the file modes a row word with
// any of its top three bits set is a damaged record (*bad), not a row to
// fold onto another one.
CellAddr DecodeAddr(CellAddr a, uint8_t mode, FirstSheetOfBase& firstSheet, bool* bad) {
    if ((mode & 0x18) && (a & 0xE000u)) *bad = true;
    a &= 0xFFFF1FFFu;
    if (mode & 0x18) {
        a = AddrMake(AddrColumn(a), AddrRow(a), AddrSheet(a) + static_cast<uint32_t>(firstSheet()));
        if (gTranslate) a = gTranslate(a);
    }
    return a;
}

// A bounded little-endian byte writer: the first write that does not fit
// sets the error it was given, and every later write is refused.
struct Writer {
    uint8_t* out;
    size_t room;
    ErrCode fullError;
    size_t len = 0;
    ErrCode err = 0;
    bool Put(const void* p, size_t n) {
        if (err) return false;
        if (len + n > room) {
            err = fullError;
            return false;
        }
        CopyBytes(out + len, static_cast<const uint8_t*>(p), n);
        len += n;
        return true;
    }
    // Tokens are a few bytes each: two overlapping fixed-size copies
    // instead of a library call per token.
    static void CopyBytes(uint8_t* d, const uint8_t* s, size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else if (n > 0 && n < 4) {
            d[0] = s[0];
            d[n / 2] = s[n / 2];
            d[n - 1] = s[n - 1];
        } else if (n > 16) {
            std::memcpy(d, s, n);
        }
    }
    bool Byte(uint8_t b) { return Put(&b, 1); }
    bool Word(uint16_t w) {
        uint8_t b[2];
        CodePutU16(b, w);
        return Put(b, 2);
    }
    bool Dword(uint32_t d) {
        uint8_t b[4];
        CodePutU32(b, d);
        return Put(b, 4);
    }
};

}  // namespace

void FormulaSetFileAddrTranslate(FileAddrTranslateFn fn) { gTranslate = fn; }

ErrCode FormulaCodeToFile(const uint8_t* code, size_t codeLength, uint8_t formulaFlags, uint8_t* out, size_t* size,
                          CellAddr base, uint8_t mode) {
    if (codeLength > *size) return kErrFileCodeTooSmall;
    Writer w{out, *size, kErrFileCodeTooSmall};
    FirstSheetOfBase firstSheet(base);
    const uint8_t* p = code;
    const uint8_t* end = code + codeLength;
    // Tokens that travel as they are (most of a formula) are copied a run
    // at a time, when a token that changes form comes or the code ends.
    const uint8_t* run = nullptr;
    auto flushRun = [&w, &run](const uint8_t* upTo) {
        if (run) w.Put(run, static_cast<size_t>(upTo - run));
        run = nullptr;
    };
    while (p && p < end) {
        const uint8_t* next = FormulaTokenEnd(p, end);
        if (!next) return kErrFileCodeTooSmall;
        uint8_t op = *p;
        const bool asItIs = op != kOpCell && op != kOpTypedRef && op != kOpRange && op != kOpErrRef &&
                            op != kOpAddinCall && op != kOpEnd && (op != kOpPacked || next >= end || *next != kOpExtended);
        if (asItIs) {
            if (!run) run = p;
            p = next;
            continue;
        }
        flushRun(p);
        switch (op) {
        case kOpCell:
        case kOpTypedRef: {
            CellAddr coded = CodeGetU32(p + 1);
            w.Byte(kOpCell);
            w.Byte(AddrRelFlags(coded));
            w.Dword(EncodeAddr(AddrStripRelFlags(coded), base, mode, firstSheet));
            break;
        }
        case kOpRange: {
            FarAddr node = CodeGetU32(p + 1);
            uint8_t kind = RefNodeKind(node);
            const uint8_t* n = CellFarPtr(node);
            // A reference to a name travels as the name's text (behind
            // "$" when it was written so), found or declared again when it
            // is read. The own form (the undo log's) keeps the node and the
            // name's owner instead of a file prefix, so that it stays short.
            if (kind == kNodeNameRef) {
                const FarAddr named = RefNodeTarget(node);
                const char* name = named ? RangeNameText(named) : nullptr;
                if (name != nullptr && *name != 0) {
                    // A linked file's name goes behind the file's prefix.
                    char text[kFilePrefixMax + 8 + 64];
                    char* t = text;
                    const int16_t owner = RangeNameOwner(named);
                    if (LinkIdIsLink(owner) && mode != 0) t = FilePrefixFormat(owner, t);
                    const bool absolute = FormulaNameRefIsAbsolute(node);
                    if (absolute) *t++ = '$';
                    const size_t n = std::min(std::strlen(name), sizeof text - 1 - static_cast<size_t>(t - text));
                    std::memcpy(t, name, n);
                    t[n] = '\0';
                    w.Byte(absolute ? kOpRefNameAbs : kOpRefName);
                    if (mode == 0) {
                        w.Dword(node);
                        w.Word(static_cast<uint16_t>(owner));
                    }
                    w.Put(text, static_cast<size_t>(t - text) + n + 1);
                    break;
                }
            }
            // Only the own form can carry a range whose corners were lost
            // (it revives the very node); written out in place it would read
            // back as a range that resolves to whatever its corners hold.
            if ((kind != kNodeFormulaRange && kind != kNodeInvalid) || (kind == kNodeInvalid && mode != 0)) {
                w.Byte(kOpInvalidRef);
                w.Dword(0);
                break;
            }
            const int16_t nodeFile = RefNodeFileId(node);
            if (mode != 0 && kind == kNodeFormulaRange && LinkIdIsLink(nodeFile)) {
                // Outside the own form no file id travels: a linked range
                // goes as its text with the link's file prefix.
                RangeRecord r;
                r.flags = n[1];
                r.start = CodeGetU32(n + 2);
                r.end = CodeGetU32(n + 6);
                char text[400];
                size_t tl = 0;
                // A range the linked file names goes as that name, as the
                // formula shows it ("$" before an absolute one), and is read
                // back as a reference to the name.
                const uint8_t rel = r.flags & 0x3F;
                const FarAddr name = rel == 0x3F || rel == 0 ? RangeFindLinkedName(nodeFile, r) : 0;
                const char* nameText = name ? RangeNameText(name) : nullptr;
                if (nameText && *nameText && nameText[0] != 25 && std::strlen(nameText) <= kRangeNameMax) {
                    char* t = FilePrefixFormat(nodeFile, text);
                    if (rel == 0) *t++ = '$';
                    const size_t nl = std::strlen(nameText);
                    std::memcpy(t, nameText, nl + 1);
                    tl = static_cast<size_t>(t - text) + nl;
                } else {
                    tl = RangeFormatText(r, base, nodeFile, text, sizeof text, kFmtBothCorners | kFmtNameCorners);
                }
                w.Byte(rel ? kOpRefName : kOpRefNameAbs);
                w.Put(text, tl + 1);
                break;
            }
            if (w.len + 15 > w.room) return kErrFileCodeTooSmall;
            w.Byte(kOpRange);
            if (mode == 0) {
                w.Dword(node);
                w.Word(static_cast<uint16_t>(RefNodeFileId(node)));
            }
            w.Byte(n[1]);
            w.Dword(EncodeAddr(CodeGetU32(n + 2), base, mode, firstSheet));
            w.Dword(EncodeAddr(CodeGetU32(n + 6), base, mode, firstSheet));
            break;
        }
        case kOpErrRef:
            w.Put(p, 5);
            if (mode != 0) w.Byte(0);
            break;
        case kOpPacked:
            if (next < end && *next == kOpExtended) {
                // An extended function travels as an add-in call naming it.
                uint16_t number = static_cast<uint16_t>(CodeGetU16(p + 1) >> 1);
                const char* name = FunctionName(number);
                if (!name) name = "";
                size_t nl = std::strlen(name);
                uint8_t count = next[1];
                w.Byte(kOpAddinCall);
                w.Byte(static_cast<uint8_t>(count ? count - 1 : 0));
                w.Word(static_cast<uint16_t>(nl + 13));
                w.Byte(24);
                w.Byte(1);
                w.Put(kExtendedTag, kExtendedTagLength);
                w.Put(name, nl);
                w.Byte('(');
                w.Byte(0);
                next = FormulaTokenEnd(next, end);
                break;
            }
            w.Put(p, static_cast<size_t>(next - p));
            break;
        case kOpAddinCall: {
            bool bare = (formulaFlags & 0x20) && !(formulaFlags & 0x40);
            uint16_t n = CodeGetU16(p + 2);
            w.Byte(kOpAddinCall);
            w.Byte(p[1]);
            if (bare) {
                w.Word(n);
            } else {
                w.Word(static_cast<uint16_t>(n + 2));
                w.Byte(24);
                w.Byte((formulaFlags & 0x40) ? 1 : 2);
            }
            w.Put(p + 4, n);
            break;
        }
        case kOpEnd:
            // The end and the note behind it.
            w.Put(p, static_cast<size_t>(end - p));
            next = end;
            break;
        default:
            w.Put(p, static_cast<size_t>(next - p));
            break;
        }
        if (w.err) return w.err;
        if (op == kOpEnd) break;
        p = next;
    }
    flushRun(p && p < end ? p : end);
    if (w.err) return w.err;
    *size = w.len;
    return kErrOk;
}

namespace {

struct Converter : Writer {
    std::vector<FarAddr> nodes;
    explicit Converter(uint8_t* o) : Writer{o, kFormulaCodeFileLimit, kErrFormulaTooLong} {}
    bool Fail(ErrCode e) {
        if (!err) err = e;
        return false;
    }
    // A range operand on a node of its own (kept to be freed should the
    // conversion fail); false when there was no memory for the node.
    bool RangeNode(FarAddr node) {
        if (!node) return Fail(kErrMemFull);
        nodes.push_back(node);
        Byte(kOpRange);
        Dword(node);
        return true;
    }
};

// Operand bytes of a file-form token after its opcode; -1 when unknown.
long FileOperandBytes(const uint8_t* p, const uint8_t* end, uint8_t mode) {
    uint8_t op = *p;
    switch (op) {
    case kOpNumber: case kOpConstant: case kOpDbReal: return 10;
    case kOpCell: return 5;
    case kOpRange: return mode == 0 ? 15 : 9;
    case kOpRefName: case kOpRefNameAbs: {
        const uint8_t* s = p + 1 + (mode == 0 ? 6 : 0);
        if (s > end) return -1;
        const void* nul = std::memchr(s, 0, static_cast<size_t>(end - s));
        return nul ? static_cast<const uint8_t*>(nul) - p : -1;
    }
    case kOpErrRef: return mode == 0 ? 4 : 5;
    case kOpInvalidRef: case kOpTypedRef: case kOpReserved: case kOpDbField: case kOpDbRange: return 4;
    case kOpPacked: return 2;
    case kOpAddinCall: return end - p >= 4 ? 3 + CodeGetU16(p + 2) : -1;
    default: return -2;  // handled by the memory walker
    }
}

}  // namespace

ErrCode FormulaCodeConvert(const uint8_t* file, size_t length, uint8_t* out, size_t* outLength, uint8_t* formulaFlags,
                           CellAddr base, uint8_t mode, FileCodeSheets* sheets) {
    Converter c(out);
    FileCodeSheets span;
    auto counted = [&span](CellAddr a) {
        int sheet = static_cast<int>(AddrSheet(a));
        span.lowest = std::min(span.lowest, sheet);
        span.highest = std::max(span.highest, sheet);
    };
    uint8_t flags = 0;
    const uint8_t* p = file;
    const uint8_t* end = file + length;
    int16_t fileId = FileOfSheet(AddrSheet(base));
    FirstSheetOfBase firstSheet(base);
    bool ended = false;
    while (!c.err && p < end) {
        uint8_t op = *p;
        long bytes = FileOperandBytes(p, end, mode);
        if (bytes == -1 || (bytes >= 0 && p + 1 + bytes > end)) {
            c.Fail(kErrFormulaTooComplex);
            break;
        }
        if (op == kOpEnd) {
            // The end and its note, at most to the end of the file code.
            const uint8_t* note = p + 1;
            c.Byte(kOpEnd);
            if (note < end) {
                const void* nul = std::memchr(note, 0, static_cast<size_t>(end - note));
                size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - note) : static_cast<size_t>(end - note);
                c.Put(note, n);
                c.Byte(0);
            }
            ended = true;
            break;
        }
        if (mode != 0 && (op == kOpTypedRef || op == kOpReserved)) {
            // Their operand is an address in this program's memory: only the
            // own form may carry one, never a file.
            c.Fail(kErrFormulaTooComplex);
            break;
        }
        switch (op) {
        case kOpCell: {
            uint8_t rel = p[1] & 7;
            bool bad = false;
            CellAddr a = DecodeAddr(CodeGetU32(p + 2), mode, firstSheet, &bad);
            if (bad) {
                c.Fail(kErrLinkNotWorksheet);
                break;
            }
            counted(a);
            c.Byte(kOpCell);
            c.Dword(AddrWithRelFlags(a, rel));
            break;
        }
        case kOpRange: {
            const uint8_t* q = p + 1;
            int16_t id = fileId;
            if (mode == 0) {
                RefNodeRevive(CodeGetU32(q));
                id = static_cast<int16_t>(CodeGetU16(q + 4));
                q += 6;
            }
            RangeRecord r;
            r.flags = q[0];
            bool bad = false;
            r.start = DecodeAddr(CodeGetU32(q + 1), mode, firstSheet, &bad);
            r.end = DecodeAddr(CodeGetU32(q + 5), mode, firstSheet, &bad);
            if (bad) {
                c.Fail(kErrLinkNotWorksheet);
                break;
            }
            // The own form keeps an invalid range's lost corners as row -1.
            bool invalid = mode == 0 && CodeGetU16(q + 1) == 0xFFFF;
            if (invalid || id != fileId) span.known = false;
            counted(r.start);
            counted(r.end);
            c.RangeNode(RefNodeMake(invalid ? kNodeInvalid : kNodeFormulaRange, r, id));
            break;
        }
        case kOpRefName:
        case kOpRefNameAbs: {
            span.known = false;
            const char* text = reinterpret_cast<const char*>(p + 1 + (mode == 0 ? 6 : 0));
            if (mode == 0) {
                RefNodeRevive(CodeGetU32(p + 1));
                const auto owner = static_cast<int16_t>(CodeGetU16(p + 5));
                if (LinkIdIsLink(owner)) {
                    const char* cur = text;
                    FarAddr name = 0;
                    bool absolute = false;
                    if (!RangeNameLinkedParse(&cur, owner, &name, nullptr, false, &absolute) || *cur) {
                        c.Fail(kErrBadRef);
                        break;
                    }
                    c.RangeNode(FormulaNameRefNode(name, fileId, absolute));
                    break;
                }
            }
            const char* cur = text;
            // A linked file's range comes with its file prefix; its sheets
            // count within that file.
            FileSpec spec;
            int prefix = RefParseFilePrefix(&cur, &spec);
            int16_t id = fileId;
            int defaultSheet = AddrSheet(base);
            if (prefix == 0) {
                FileId link = 0;
                if (LinkFindOrAdd(&link, &spec) != kErrOk) {
                    c.Fail(kErrBadRef);
                    break;
                }
                id = link;
                defaultSheet = -1;
            } else if (prefix != 1) {
                c.Fail(kErrBadRef);
                break;
            }
            RangeRecord r;
            const char* start = cur;
            int st = RangeParseText(&cur, defaultSheet, &r, id);
            if ((st != kParseRange && st != kParseCell) || *cur) {
                // A name of a linked file is the link's name of that text
                // (its range comes when the file's names are read).
                cur = start;
                FarAddr name = 0;
                bool absolute = false;
                if (prefix == 0) {
                    if (!RangeNameLinkedParse(&cur, id, &name, nullptr, false, &absolute) || *cur) {
                        c.Fail(kErrBadRef);
                        break;
                    }
                    c.RangeNode(FormulaNameRefNode(name, fileId, absolute));
                    break;
                }
                // A range name of the formula's own file: defined by now, or
                // declared (again) as not defined yet.
                absolute = cur[*cur == '!' ? 1 : 0] == '$';
                int kind = prefix == 1 ? RangeNameParse(&cur, id, true, &r, &name) : 0;
                if (kind == 3 && *cur == 0) {
                    c.RangeNode(FormulaNameRefNode(name, id, absolute));
                    break;
                }
                if ((kind != 1 && kind != 2) || *cur) {
                    c.Fail(kErrBadRef);  // names of other files are not known here
                    break;
                }
                st = kind == 1 ? kParseCell : kParseRange;
            }
            if (st == kParseCell && id == fileId) {
                c.Byte(kOpCell);
                c.Dword(AddrWithRelFlags(r.start, r.flags & 7));
            } else {
                c.RangeNode(RefNodeForRange(r, id));
            }
            break;
        }
        case kOpErrRef:
            c.Put(p, 5);  // the extra byte of the file form is skipped
            break;
        case kOpString: {
            const uint8_t* s = p + 1;
            const void* nul = std::memchr(s, 0, static_cast<size_t>(end - s));
            if (!nul) {
                c.Fail(kErrFormulaTooComplex);
                break;
            }
            size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - s);
            size_t keep = n > kFileStringMax ? kFileStringMax : n;
            c.Byte(kOpString);
            c.Put(s, keep);
            c.Byte(0);
            p = s + n + 1;
            continue;
        }
        case kOpAddinCall: {
            uint8_t count = p[1];
            uint16_t n = CodeGetU16(p + 2);
            const uint8_t* data = p + 4;
            const uint8_t* name = data;
            size_t nameLen = n;
            bool header = n >= 2 && data[0] == 24;
            if (!(n && data[0] == '@') && header) {
                name = data + 2;
                nameLen = n - 2;
            }
            if (nameLen > kExtendedTagLength && std::memcmp(name, kExtendedTag, kExtendedTagLength) == 0) {
                char fn[64];
                size_t k = 0;
                for (size_t i = kExtendedTagLength; i < nameLen && name[i] && name[i] != '(' && k < 63; ++i)
                    fn[k++] = static_cast<char>(name[i]);
                fn[k] = 0;
                int found = -1;
                for (uint16_t num = kExtendedFirst; num <= kExtendedLast && found < 0; ++num)
                    if (const char* known = FunctionName(num); known && known[0] && strcasecmp(known, fn) == 0)
                        found = num;
                if (found >= 0) {
                    FnArgSpec[found - 31] |= kArgUsed;
                    c.Byte(kOpPacked);
                    c.Word(static_cast<uint16_t>(found << 1));
                    c.Byte(kOpExtended);
                    c.Byte(static_cast<uint8_t>(count + 1));
                    flags |= static_cast<uint8_t>(FnArgSpecOf(static_cast<uint16_t>(found)) & (kArgClock | kArgVolatile));
                    break;
                }
            }
            c.Byte(kOpAddinCall);
            c.Byte(count);
            if (header) {
                if (data[1] == 1) flags |= 0x40;
                c.Word(static_cast<uint16_t>(n - 2));
                c.Put(data + 2, n - 2u);
            } else {
                flags |= 0x20;
                c.Word(n);
                c.Put(data, n);
            }
            break;
        }
        default: {
            if (bytes >= 0) {
                c.Put(p, static_cast<size_t>(bytes) + 1);
                break;
            }
            const uint8_t* next = FormulaTokenEnd(p, end);
            if (!next) {
                c.Fail(kErrFormulaTooComplex);
                break;
            }
            if (op >= kOpFirstFunction && op != kOpExtended && op <= kOpFunction214) {
                flags |= static_cast<uint8_t>(FnArgSpecOf(op) & (kArgClock | kArgVolatile));
                FnArgSpec[op - 31] |= kArgUsed;
            }
            c.Put(p, static_cast<size_t>(next - p));
            p = next;
            continue;
        }
        }
        p += 1 + (bytes > 0 ? bytes : 0);
    }
    if (!c.err && !ended) c.Fail(kErrFormulaTooComplex);
    if (!c.err) {
        ErrCode check = FormulaCodeCheck(out, c.len, &flags);
        if (check) c.Fail(check);
    }
    if (c.err) {
        for (FarAddr n : c.nodes) RefNodeFree(n);
        out[0] = kOpEnd;
        if (outLength) *outLength = 1;
        return c.err;
    }
    if (outLength) *outLength = c.len;
    if (formulaFlags) *formulaFlags = flags;
    if (sheets) *sheets = span;
    return kErrOk;
}
