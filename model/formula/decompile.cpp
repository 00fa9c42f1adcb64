#include "model/formula/decompile.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "model/formula/compiler.h"
#include "model/formula/keywords.h"
#include "model/names/rangenames.h"
#include "model/numbers/numfmt.h"
#include "model/numbers/parse.h"

namespace {

constexpr ResTextId kTextInvalidRef = 1804;

// The operator texts the compiler reads, for a process without resource
// texts (tests); index opcode - 14.
const char* const kOperatorBuiltIn[17] = {"-", "+", "-", "*", "/", "^", "=", "<>", "<=",
                                          ">=", "<", ">", "#AND#", "#OR#", "#NOT#", "+", "&"};

std::string OperatorText(uint8_t op) {
    const char* t = ResTextById(static_cast<ResTextId>(kTextOperatorBase + op));
    if (*t) return t;
    return kOperatorBuiltIn[op - kOpNeg];
}

std::string InvalidRefText() {
    const char* t = ResTextById(kTextInvalidRef);
    return *t ? t : "ERR";
}

// One operand as text, with what the walk needs to know of it.
struct Piece {
    std::string text;
    // Needs a "+" in front when it starts the formula: it begins with a
    // leaf that is no number, or with a unary plus that the compiler would
    // take for the formula's sign.
    bool leadingLeaf = false;
    int extendedNumber = 0;    // a packed number that names the extended call after it
};

std::string NumberText(const uint8_t* real10) {
    ValPushReal(real10);
    char buf[64];
    int n = ValueToGeneralText(buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string PackedText(uint16_t packed) {
    ValPushPacked(packed);
    char buf[64];
    int n = ValueToGeneralText(buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

int PackedInteger(uint16_t packed) {
    ValPushPacked(packed);
    long double v = ValPopLongDouble();
    return static_cast<int>(v);
}

std::string StringText(const char* s) {
    std::string t = "\"";
    for (; *s; ++s) {
        if (*s == '"') t += '"';
        t += *s;
    }
    t += '"';
    return t;
}

// "$" in front of a name that stands for an absolute reference.
std::string NameText(FarAddr name, bool absolute) {
    const char* t = RefNodeName(name);
    if (!t) return std::string();
    std::string s = absolute ? "$" : "";
    // A hidden name (byte 25 first) has no text a user could type.
    if (t[0] == 25) return InvalidRefText();
    return s + t;
}

// The name a range is written as. A name that reads as a cell address
// ("AB12") is never written: typed back, the text would mean the cell and
// the formula would change its meaning.
FarAddr WrittenName(const RangeRecord& r) {
    FarAddr name = RangeFindName(r);
    const char* t = name ? RangeNameText(name) : nullptr;
    return t && AddrTextIsCell(t) ? 0 : name;
}

// Whether a range's relative markers allow a name in its place: all six
// set (a name as typed) or all clear (a "$" name).
bool NameableFlags(uint8_t flags) {
    uint8_t rel = flags & 0x3F;
    return rel == 0 || rel == 0x3F;
}

struct Decompiler {
    CellAddr cell;
    uint8_t options;
    const DecompileRequest* req;

    std::string CellText(CellAddr coded) {
        uint8_t rel = AddrRelFlags(coded);
        CellAddr a = AddrStripRelFlags(coded);
        if (options & kDecompileNames) {
            uint8_t flags = static_cast<uint8_t>(rel | (rel << 3));
            if (NameableFlags(flags)) {
                RangeRecord r;
                r.start = r.end = a;
                if (FarAddr name = WrittenName(r)) return NameText(name, rel == 0);
            }
        }
        char buf[400];
        AddrFormatText(a, rel, cell, buf, sizeof buf, kFmtSheetNames);
        return buf;
    }

    std::string RangeText(FarAddr node) {
        if (!node) return InvalidRefText();
        const uint8_t* d = CellFarPtr(node);
        uint8_t kind = d[0] & 0x0F;
        if (kind == kNodeInvalid) return InvalidRefText();
        if (req->nameWriter) {
            char buf[400];
            if (char* end = req->nameWriter(node, buf, sizeof buf, req->nameWriterCtx))
                return std::string(buf, static_cast<size_t>(end - buf));
        }
        if (kind != kNodeFormulaRange && kind != kNodePlain) {
            // A name (or a reference to one): its text, behind its file's
            // prefix when it is another file's.
            FarAddr named = kind == kNodeNameRef ? RefNodeTarget(node) : node;
            const char* text = RefNodeName(node);
            const bool absolute = kind == kNodeNameRef && FormulaNameRefIsAbsolute(node);
            if (named && text && text[0] != 25 && RangeNameOwner(named) != FileOfSheet(AddrSheet(cell))) {
                char buf[400];
                size_t n = NameNodeFormatText(node, cell, buf, sizeof buf, absolute ? kFmtAbsolute : 0);
                return std::string(buf, n);
            }
            std::string t = NameText(node, absolute);
            return t.empty() ? InvalidRefText() : t;
        }
        RangeRecord r;
        r.flags = d[1];
        r.start = CodeGetU32(d + 2);
        r.end = CodeGetU32(d + 6);
        int16_t file = static_cast<int16_t>(CodeGetU16(d + 10));
        if (r.start == kAddrNone) return InvalidRefText();
        if ((options & kDecompileNames) && NameableFlags(r.flags)) {
            RangeRecord ordered = r;
            if (!RangeCornersOrdered(ordered.start, ordered.end)) RangeOrderCorners(&ordered);
            if (!LinkIdIsLink(file)) {
                if (FarAddr name = WrittenName(ordered)) {
                    const bool absolute = (r.flags & 0x3F) == 0;
                    // A range of another open file (a "$" name copied across
                    // files keeps reading its own file) is written behind that
                    // file's prefix: without it, the text typed back would name
                    // a name of the formula's own file.
                    if (RangeNameOwner(name) != FileOfSheet(AddrSheet(cell))) {
                        char buf[400];
                        size_t n = NameNodeFormatText(name, cell, buf, sizeof buf, absolute ? kFmtAbsolute : 0);
                        return std::string(buf, n);
                    }
                    return NameText(name, absolute);
                }
            } else {
                // The linked file's name of the range, behind the prefix its
                // range text would carry, with "$" when the range has no
                // relative part; a name nobody could type stays a range.
                FarAddr name = RangeFindLinkedName(file, ordered);
                const char* text = name ? RangeNameText(name) : nullptr;
                if (text && *text && text[0] != 25 && !AddrTextIsCell(text)) {
                    char prefix[kFilePrefixMax + 8];
                    char* end = FilePrefixFormat(file, prefix);
                    if ((r.flags & 0x3F) == 0) *end++ = '$';
                    return std::string(prefix, static_cast<size_t>(end - prefix)) + text;
                }
            }
        }
        // A single cell that was typed as one (a range only because its
        // function takes ranges) is written as one.
        uint16_t both = (r.flags & kRangeForm) || r.start != r.end ? kFmtBothCorners : 0;
        char buf[400];
        RangeFormatText(r, cell, file, buf, sizeof buf, static_cast<uint16_t>(kFmtSheetNames | both));
        return buf;
    }

    // 1 decompiled; 0 when the code is malformed (the text so far stands).
    bool Run(std::string* out, size_t* stopped) {
        const uint8_t* code = req->code;
        const uint8_t* end = code + req->codeLength;
        const uint8_t* p = code;
        std::vector<Piece> st;
        const std::string sep(1, ArgSeparatorChar());
        auto pushLeaf = [&](std::string t, bool number) {
            Piece pc;
            pc.text = std::move(t);
            pc.leadingLeaf = !number;
            st.push_back(std::move(pc));
        };
        while (p && p < end) {
            uint8_t op = *p;
            const uint8_t* next = FormulaTokenEnd(p, end);
            if (!next) break;
            if (op == kOpEnd) {
                // Whatever follows the end opcode is the formula's note.
                std::string text = st.empty() ? std::string() : st.back().text;
                if (!st.empty() && st.back().leadingLeaf) text = "+" + text;
                if (p + 1 < end) {
                    const char* note = reinterpret_cast<const char*>(p + 1);
                    size_t n = strnlen(note, static_cast<size_t>(end - p - 1));
                    text += ';';
                    text.append(note, n);
                }
                *out = text;
                if (stopped) *stopped = static_cast<size_t>(p - code);
                return st.size() == 1;
            }
            switch (op) {
            case kOpNumber:
                pushLeaf(NumberText(p + 1), true);
                break;
            case kOpPacked: {
                uint16_t packed = CodeGetU16(p + 1);
                if (*next == kOpExtended) {
                    Piece pc;
                    pc.extendedNumber = PackedInteger(packed);
                    st.push_back(pc);
                } else {
                    pushLeaf(PackedText(packed), true);
                }
                break;
            }
            case kOpString:
                pushLeaf(StringText(reinterpret_cast<const char*>(p + 1)), false);
                break;
            case kOpCell:
            case kOpTypedRef:
                pushLeaf(CellText(CodeGetU32(p + 1)), false);
                break;
            case kOpRange:
                pushLeaf(RangeText(CodeGetU32(p + 1)), false);
                break;
            case kOpInvalidRef:
            case kOpErrRef:
            case kOpConstant:
                pushLeaf(InvalidRefText(), false);
                break;
            case kOpRefName:
            case kOpRefNameAbs:
            case kOpReserved:
                pushLeaf(std::string(), false);
                break;
            case kOpParen: {
                if (st.empty()) return false;
                Piece& x = st.back();
                x.text = "(" + x.text + ")";
                x.leadingLeaf = false;
                break;
            }
            case kOpNeg:
            case kOpNot:
            case kOpUPlus: {
                if (st.empty()) return false;
                Piece& x = st.back();
                x.text = OperatorText(op) + x.text;
                x.leadingLeaf = op == kOpUPlus;
                break;
            }
            default:
                if (op >= kOpAdd && op <= kOpConcat) {
                    if (st.size() < 2) return false;
                    Piece right = std::move(st.back());
                    st.pop_back();
                    Piece& left = st.back();
                    left.text += OperatorText(op) + right.text;
                    break;
                }
                if (!Function(op, p, &st, sep)) return false;
                break;
            }
            p = next;
        }
        if (stopped) *stopped = static_cast<size_t>((p ? p : end) - code);
        *out = st.empty() ? std::string() : st.back().text;
        return false;
    }

    bool Function(uint8_t op, const uint8_t* p, std::vector<Piece>* st, const std::string& sep) {
        int number = op;
        int args;
        std::string name;
        if (op == kOpExtended) {
            args = p[1] - 1;
            if (args < 0 || st->size() < static_cast<size_t>(args) + 1) return false;
            number = st->back().extendedNumber;
            st->pop_back();
        } else if (op == kOpAddinCall) {
            args = p[1];
            uint16_t n = CodeGetU16(p + 2);
            const char* data = reinterpret_cast<const char*>(p + 4);
            // The call data begin with the function's name as written.
            size_t len = 0;
            while (len < n && data[len] && data[len] != '(') ++len;
            name.assign(data, len);
            if (!name.empty() && name[0] == '@') name.erase(0, 1);
        } else if (op >= kOpFirstFunction) {
            int spec = FunctionArgSpec(static_cast<uint16_t>(op));
            args = spec >= 0 ? spec : p[1];
        } else {
            return false;
        }
        if (name.empty()) {
            const char* fn = FunctionName(static_cast<uint16_t>(number));
            if (!fn) return false;
            name = fn;
        }
        if (st->size() < static_cast<size_t>(args)) return false;
        std::string text = "@" + name;
        if (args > 0) {
            text += "(";
            size_t first = st->size() - static_cast<size_t>(args);
            for (size_t i = first; i < st->size(); ++i) {
                if (i > first) text += sep;
                text += (*st)[i].text;
            }
            text += ")";
            st->resize(first);
        }
        Piece pc;
        pc.text = std::move(text);
        st->push_back(std::move(pc));
        return true;
    }
};

// Copies the text, cut at the last whole character that fits.
size_t Deliver(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return 0;
    size_t n = text.size();
    if (n >= size) {
        // Byte size - 1 is the first that does not fit: the cut goes to the
        // start of the character that holds it.
        const char* start = text.c_str();
        n = static_cast<size_t>(TmbcsCharStart(start, start + size - 1) - start);
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n + 1;
}

}  // namespace

size_t FormulaDecompile(const DecompileRequest& request, CellAddr cell, uint8_t options) {
    Decompiler d{cell, options, &request};
    std::string text;
    d.Run(&text, request.stoppedAt);
    // A formula whose text reads as a number keeps its sign, or it would be
    // entered as that number.
    if (!text.empty() && text[0] != '@' && text[0] != '+') {
        TextValueRequest tv;
        tv.text = text.c_str();
        tv.length = static_cast<int>(text.size());
        int used = TextToValue(&tv);
        if (used > 0) {
            ValDrop();
            if (static_cast<size_t>(used) == text.size()) text = "+" + text;
        }
    }
    return Deliver(text, request.out, request.size);
}

size_t FormulaDecompileText(const uint8_t* code, size_t codeLength, CellAddr cell, char* out, size_t size,
                            uint8_t options) {
    DecompileRequest r;
    r.code = code;
    r.codeLength = codeLength;
    r.out = out;
    r.size = size;
    return FormulaDecompile(r, cell, options);
}

size_t CellFormulaDecompile(CellAddr cell, char* out, size_t size, uint8_t options) {
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(cell, &length);
    if (!code) {
        if (out && size) out[0] = '\0';
        return 0;
    }
    return FormulaDecompileText(code, length, cell, out, size, options);
}

size_t CellFormulaText(CellAddr cell, char* out, size_t size) {
    return CellFormulaDecompile(cell, out, size, kDecompileNames);
}
