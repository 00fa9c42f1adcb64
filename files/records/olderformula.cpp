// Formulas of the older family, both ways.
//
// The family's code is postfix like ours, with its own numbering: operators
// 8-24 are ours 14-30, functions 31-121 keep their numbers, and anything
// else a function may be goes through an add-in opcode (156-253) that a
// type-104 record names. We read a name "@NAME" back as our built-in
// function of that name, so a function the family lacks survives a save as
// a declared add-in call. References are column and row words; bit 15 marks
// a relative word, whose low bits are then the offset from the formula's
// cell, counted around the sheet: 8 bits for columns, 13 bits for rows (11
// in 0x404 files, whose sheets had 2,048 rows), so -1 is 0x80FF in a column
// word and 0x9FFF in a row word. The bits between are 0. A relative word's
// high byte is thus never 0xFF, and a deleted reference (three 0xFF bytes)
// cannot be mistaken for an offset.
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "calc/engine/numeric.h"
#include "calc/engine/real80.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/files/wsversion.h"
#include "files/records/older.h"
#include "files/records/olderbytes.h"
#include "model/cells/refnode.h"
#include "model/formula/keywords.h"

namespace {

// Every fault of the file's bytes is the file error "not a worksheet file
// or a malformed record".
constexpr ErrCode kDamaged = kErrLinkNotWorksheet;

constexpr uint8_t kOldNumber = 0, kOldCell = 1, kOldRange = 2, kOldEnd = 3, kOldParen = 4, kOldInteger = 5,
                  kOldString = 6, kOldKeep = 254;
constexpr uint8_t kOldOperatorFirst = 8, kOldOperatorLast = 24, kOldFunctionLast = 121;
// INDEX takes three arguments in the family's code and a count byte in ours.
constexpr uint8_t kIndexOpcode = 98;

// Our opcode for one of the family's operator or function opcodes; 0 when
// the family has no such opcode.
uint8_t CodeOpcodeOf(uint8_t op) {
    if (op >= kOldOperatorFirst && op <= kOldOperatorLast) return static_cast<uint8_t>(op + (kOpNeg - kOldOperatorFirst));
    if (op >= kOpFirstFunction && op <= kOldFunctionLast) return op;
    return 0;
}

// The family's opcode for one of ours; 0 when it has none.
uint8_t OldOpcodeOf(uint8_t op) {
    if (op >= kOpNeg && op <= kOpConcat) return static_cast<uint8_t>(op - (kOpNeg - kOldOperatorFirst));
    if (op >= kOpFirstFunction && op <= kOldFunctionLast) return op;
    return 0;
}

// The row offsets' width of a version, as a mask.
int RowMask(uint16_t version) { return version == kWsVersionOlderFirst ? 0x7FF : 0x1FFF; }

bool IsDeleted(const uint8_t* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

// The built-in function a declared add-in name "@NAME" stands for; 0 when
// none.
uint16_t BuiltInOfName(const std::string& name) {
    if (name.size() < 2 || name[0] != '@') return 0;
    for (uint16_t n = kOpFirstFunction; n < kOpFirstFunction + kFunctionCount; ++n) {
        if (n == kOpAddinCall || n == kOpExtended) continue;
        const char* known = FunctionName(n);
        if (known && known[0] && strcasecmp(known, name.c_str() + 1) == 0) return n;
    }
    return 0;
}

// Our code, written into a bounded buffer; the first write past its end
// marks the formula too long.
struct CodeOut {
    uint8_t* out;
    size_t room;
    size_t len = 0;
    bool full = false;
    void Put(const void* p, size_t n) {
        if (full || len + n > room) {
            full = true;
            return;
        }
        std::memcpy(out + len, p, n);
        len += n;
    }
    void Byte(uint8_t b) { Put(&b, 1); }
    void Word(uint16_t w) {
        uint8_t b[2];
        CodePutU16(b, w);
        Put(b, 2);
    }
    void Dword(uint32_t d) {
        uint8_t b[4];
        CodePutU32(b, d);
        Put(b, 4);
    }
};

class FileToCode {
public:
    FileToCode(const OlderFormulaPlace& place, uint8_t* out) : pl_(place), o_{out, kOldFormulaCodeMax} {
        dc_ = static_cast<int>(AddrColumn(place.cell)) - place.fileColumn;
        dr_ = static_cast<int>(AddrRow(place.cell)) - place.fileRow;
        fileId_ = FileOfSheet(AddrSheet(place.cell));
    }

    ErrCode Run(const uint8_t* p, const uint8_t* end, size_t* outLength, uint8_t* formulaFlags) {
        ErrCode err = Convert(p, end);
        if (!err && o_.full) err = kDamaged;
        if (!err) {
            uint8_t f = flags_;
            if (FormulaCodeCheck(o_.out, o_.len, &f, true) != kErrOk) err = kDamaged;
            flags_ = f;
        }
        if (err) {
            for (FarAddr n : nodes_) RefNodeFree(n);
            o_.out[0] = kOpEnd;
            if (outLength) *outLength = 1;
            return err;
        }
        if (outLength) *outLength = o_.len;
        if (formulaFlags) *formulaFlags = flags_;
        return kErrOk;
    }

private:
    ErrCode Convert(const uint8_t* p, const uint8_t* end) {
        bool keep = false;
        while (p < end) {
            if (o_.full) return kDamaged;
            uint8_t op = *p++;
            size_t left = static_cast<size_t>(end - p);
            if (keep && (op < kOldAddinFirst || op > kOldAddinLast)) return kDamaged;
            switch (op) {
            case kOldEnd:
                o_.Byte(kOpEnd);
                return kErrOk;
            case kOldNumber:
                if (left < 8) return kDamaged;
                if (ErrCode e = Number(p)) return e;
                p += 8;
                break;
            case kOldInteger:
                if (left < 2) return kDamaged;
                ValPushInt(static_cast<int16_t>(CodeGetU16(p)));
                EmitNumber();
                p += 2;
                break;
            case kOldCell: {
                if (left < 4) return kDamaged;
                if (IsDeleted(p)) {
                    o_.Byte(kOpErrRef);
                    o_.Dword(kAddrNone);
                } else {
                    CellAddr a;
                    uint8_t rel;
                    if (ErrCode e = Corner(p, &a, &rel)) return e;
                    o_.Byte(kOpCell);
                    o_.Dword(AddrWithRelFlags(a, rel));
                }
                p += 4;
                break;
            }
            case kOldRange: {
                if (left < 8) return kDamaged;
                if (ErrCode e = Range(p)) return e;
                p += 8;
                break;
            }
            case kOldParen:
                o_.Byte(kOpParen);
                break;
            case kOldString: {
                const void* nul = std::memchr(p, 0, left);
                if (!nul) return kDamaged;
                size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1;
                char text[kOldFormulaCodeMax];
                if (!OldTextConvert(pl_.textConvert, reinterpret_cast<const char*>(p), text, sizeof text, 0))
                    return kDamaged;
                o_.Byte(kOpString);
                o_.Put(text, std::strlen(text) + 1);
                p += n;
                break;
            }
            case kOldKeep:
                // The next add-in opcode is to be taken as it is: it is.
                keep = true;
                continue;
            default:
                if (op >= kOldAddinFirst && op <= kOldAddinLast) {
                    if (left < 1) return kDamaged;
                    if (ErrCode e = Addin(op, *p)) return e;
                    ++p;
                    break;
                }
                uint8_t code = CodeOpcodeOf(op);
                if (!code) return kDamaged;
                if (code < kOpFirstFunction) {
                    o_.Byte(code);
                    break;
                }
                MarkUsed(code);
                o_.Byte(code);
                if (code == kIndexOpcode) {
                    o_.Byte(3);
                } else if (FnArgSpecOf(code) & kArgCountByte) {
                    if (left < 1) return kDamaged;
                    o_.Byte(*p++);
                }
                break;
            }
            keep = false;
        }
        return kDamaged;  // no end opcode
    }

    ErrCode Number(const uint8_t* p8) {
        uint64_t bits = OldGetU64(p8);
        // A constant is a number; the ERR and NA patterns are cell values.
        if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) return kDamaged;
        OldPushNumberField(p8);
        EmitNumber();
        return kErrOk;
    }

    // The number on top of the value stack (popped), packed when it has an
    // exact packed form.
    void EmitNumber() {
        uint16_t packed = ValPopPacked();
        if (packed) {
            o_.Byte(kOpPacked);
            o_.Word(packed);
            return;
        }
        uint8_t real[10];
        ValPopReal(real);
        o_.Byte(kOpNumber);
        o_.Put(real, sizeof real);
    }

    // One corner: our address on the formula's sheet and its relative flags.
    ErrCode Corner(const uint8_t* p, CellAddr* out, uint8_t* rel) {
        uint16_t cw = CodeGetU16(p), rw = CodeGetU16(p + 2);
        int col, row;
        uint8_t flags = 0;
        if (cw & 0x8000) {
            col = (pl_.fileColumn + cw) & 0xFF;
            flags |= kRelColumn | kRelSheet;
        } else {
            if (cw > kMaxColumn) return kDamaged;
            col = cw - pl_.baseColumn;
        }
        if (rw & 0x8000) {
            row = (pl_.fileRow + rw) & RowMask(pl_.version);
            flags |= kRelRow | kRelSheet;
        } else {
            if (rw > kMaxRow) return kDamaged;
            row = rw - pl_.baseRow;
        }
        if (col < 0 || row < 0) return kDamaged;
        col += dc_;
        row += dr_;
        if (col > kMaxColumn || row > kMaxRow) return pl_.combining ? kErrCombineOffSheet : kDamaged;
        *out = AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), AddrSheet(pl_.cell));
        *rel = flags;
        return kErrOk;
    }

    ErrCode Range(const uint8_t* p) {
        if (IsDeleted(p) || IsDeleted(p + 4)) {
            o_.Byte(kOpInvalidRef);
            o_.Dword(0);
            return kErrOk;
        }
        RangeRecord r;
        uint8_t relStart = 0, relEnd = 0;
        if (ErrCode e = Corner(p, &r.start, &relStart)) return e;
        if (ErrCode e = Corner(p + 4, &r.end, &relEnd)) return e;
        // The corners stay in the file's order, as a typed range keeps them.
        r.flags = static_cast<uint8_t>(relStart | (relEnd << 3) | kRangeForm);
        if (RangeCornersOrdered(r.start, r.end)) r.flags |= kRangeInOrder;
        FarAddr node = RefNodeForRange(r, fileId_);
        if (!node) return kErrMemFull;
        nodes_.push_back(node);
        o_.Byte(kOpRange);
        o_.Dword(node);
        return kErrOk;
    }

    ErrCode Addin(uint8_t op, uint8_t count) {
        if (!pl_.addins) return kDamaged;
        const std::string& name = pl_.addins->Of(op);
        if (name.empty()) return kDamaged;  // never declared
        uint16_t n = BuiltInOfName(name);
        if (!n) {
            o_.Byte(kOpAddinCall);
            o_.Byte(count);
            o_.Word(static_cast<uint16_t>(name.size()));
            o_.Put(name.data(), name.size());
            return kErrOk;
        }
        uint8_t spec = FnArgSpecOf(n);
        MarkUsed(n);
        if (n >= kOpExtended && n != kOpFunction214) {
            o_.Byte(kOpPacked);
            o_.Word(static_cast<uint16_t>(n << 1));
            o_.Byte(kOpExtended);
            o_.Byte(static_cast<uint8_t>(count + 1));
            return kErrOk;
        }
        o_.Byte(static_cast<uint8_t>(n));
        if (spec & kArgCountByte) {
            o_.Byte(count);
        } else if (count != (spec & kArgCountMask)) {
            return kDamaged;
        }
        return kErrOk;
    }

    void MarkUsed(uint16_t n) {
        uint8_t spec = FnArgSpecOf(n);
        flags_ |= static_cast<uint8_t>(spec & (kArgClock | kArgVolatile));
        FnArgSpec[n - kOpFirstFunction] |= kArgUsed;
    }

    const OlderFormulaPlace& pl_;
    CodeOut o_;
    int dc_ = 0, dr_ = 0;
    int16_t fileId_ = -1;
    uint8_t flags_ = 0;
    std::vector<FarAddr> nodes_;
};

// The family's bytes, written into a bounded buffer.
class CodeToFile {
public:
    CodeToFile(const OlderFormulaPlace& place, OlderAddins* addins, uint8_t* out, size_t room)
        : pl_(place), addins_(addins), o_{out, room} {
        dc_ = static_cast<int>(AddrColumn(place.cell)) - place.fileColumn;
        dr_ = static_cast<int>(AddrRow(place.cell)) - place.fileRow;
        fileId_ = FileOfSheet(AddrSheet(place.cell));
    }

    ErrCode Run(const uint8_t* p, const uint8_t* end, size_t* written, uint16_t* warning) {
        while (p < end) {
            const uint8_t* next = FormulaTokenEnd(p, end);
            if (!next) return kErrOlderCannotExpress;
            uint8_t op = *p;
            ErrCode err = kErrOk;
            switch (op) {
            case kOpEnd:
                o_.Byte(kOldEnd);
                if (o_.full) return kErrFileCodeTooSmall;
                *written = o_.len;
                if (dropped_ && warning) *warning = kErrSaveDropped;
                return kErrOk;
            case kOpNumber:
                err = Number(X80ToLd(X80FromBytes(p + 1)));
                break;
            case kOpPacked:
                if (next < end && *next == kOpExtended) {
                    uint16_t n = static_cast<uint16_t>(CodeGetU16(p + 1) >> 1);
                    if (next + 2 > end || next[1] == 0) return kErrOlderCannotExpress;
                    err = ViaAddin(n, static_cast<uint8_t>(next[1] - 1));
                    next += 2;
                    break;
                }
                err = Number(NumPackedToLd(CodeGetU16(p + 1)));
                break;
            case kOpCell:
                err = Cell(CodeGetU32(p + 1));
                break;
            case kOpRange:
            case kOpRefName:
            case kOpRefNameAbs:
                err = RangeNode(CodeGetU32(p + 1));
                break;
            case kOpInvalidRef:
                o_.Byte(kOldRange);
                for (int i = 0; i < 8; ++i) o_.Byte(0xFF);
                break;
            case kOpErrRef:
                o_.Byte(kOldCell);
                for (int i = 0; i < 4; ++i) o_.Byte(0xFF);
                break;
            case kOpParen:
                o_.Byte(kOldParen);
                break;
            case kOpString: {
                char text[kOldFormulaFileMax];
                if (!OldTextConvert(pl_.textConvert, reinterpret_cast<const char*>(p + 1), text, sizeof text, 1))
                    return kErrFileCodeTooSmall;
                o_.Byte(kOldString);
                o_.Put(text, std::strlen(text) + 1);
                break;
            }
            case kOpAddinCall: {
                uint16_t n = CodeGetU16(p + 2);
                std::string name(reinterpret_cast<const char*>(p + 4), n);
                if (size_t z = name.find('\0'); z != std::string::npos) name.resize(z);
                err = AddinCall(name, p[1]);
                break;
            }
            default:
                if (uint8_t old = OldOpcodeOf(op)) {
                    if (op == kIndexOpcode) {
                        if (p[1] != 3) {
                            err = ViaAddin(op, p[1]);
                            break;
                        }
                        o_.Byte(old);
                    } else {
                        o_.Byte(old);
                        if (op >= kOpFirstFunction && (FnArgSpecOf(op) & kArgCountByte)) o_.Byte(p[1]);
                    }
                    break;
                }
                if (op >= kOpFirstFunction && op <= kOpFunction214 && op != kOpExtended) {
                    uint8_t spec = FnArgSpecOf(op);
                    err = ViaAddin(op, (spec & kArgCountByte) ? p[1] : static_cast<uint8_t>(spec & kArgCountMask));
                    break;
                }
                // The typed references and the database-table tokens have no
                // form in the family.
                return kErrOlderCannotExpress;
            }
            if (err) return err;
            if (o_.full) return kErrFileCodeTooSmall;
            p = next;
        }
        return kErrOlderCannotExpress;  // no end opcode
    }

private:
    ErrCode Number(long double v) {
        if (!std::isfinite(v)) return kErrOlderCannotExpress;
        if (v == std::nearbyint(v) && v >= -32768.0L && v <= 32767.0L && !(v == 0 && std::signbit(v))) {
            o_.Byte(kOldInteger);
            int16_t i = static_cast<int16_t>(v);
            o_.Word(static_cast<uint16_t>(i));
            return kErrOk;
        }
        double d = static_cast<double>(v);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        uint8_t b[8];
        OldPutU64(b, bits);
        o_.Byte(kOldNumber);
        o_.Put(b, 8);
        return kErrOk;
    }

    // A column or row word: relative ones as the offset from the formula's
    // cell within `mask`.
    static uint16_t Word(bool relative, int value, int from, int mask) {
        if (!relative) return static_cast<uint16_t>(value);
        return static_cast<uint16_t>(0x8000 | ((value - from) & mask));
    }

    ErrCode Corner(CellAddr a, uint8_t rel, uint8_t* out4) {
        if (AddrSheet(a) != AddrSheet(pl_.cell)) return kErrOlderCannotExpress;
        int col = AddrColumn(a) - dc_;
        int row = (AddrRow(a) & 0x1FFF) - dr_;
        int mask = RowMask(pl_.version);
        // Left of or above what is saved, or below the version's last row.
        if (col < 0 || row < 0 || row > mask || pl_.fileRow > mask) return kErrOlderCannotExpress;
        CodePutU16(out4, Word(rel & kRelColumn, col, pl_.fileColumn, 0xFF));
        CodePutU16(out4 + 2, Word(rel & kRelRow, row, pl_.fileRow, mask));
        return kErrOk;
    }

    ErrCode Cell(CellAddr coded) {
        uint8_t b[4];
        if (ErrCode e = Corner(AddrStripRelFlags(coded), AddrRelFlags(coded), b)) return e;
        o_.Byte(kOldCell);
        o_.Put(b, 4);
        return kErrOk;
    }

    ErrCode RangeNode(FarAddr node) {
        uint8_t kind = RefNodeKind(node);
        RangeRecord r;
        if (kind == kNodeInvalid) {
            o_.Byte(kOldRange);
            for (int i = 0; i < 8; ++i) o_.Byte(0xFF);
            return kErrOk;
        }
        if (kind == kNodeFormulaRange) {
            if (RefNodeFileId(node) != fileId_) return kErrOlderCannotExpress;  // another file's range
            const uint8_t* n = CellFarPtr(node);
            r.flags = n[1];
            r.start = CodeGetU32(n + 2);
            r.end = CodeGetU32(n + 6);
        } else {
            // A range name: the family keeps no names in formulas, only the
            // range the name stands for.
            if (RefNodeToRange(node, &r, kResolveNoLinked) != kErrOk) return kErrOlderCannotExpress;
            r.flags = 0;
            dropped_ = true;
        }
        uint8_t b[8];
        if (ErrCode e = Corner(r.start, r.flags & kRangeStartRelMask, b)) return e;
        if (ErrCode e = Corner(r.end, (r.flags & kRangeEndRelMask) >> 3, b + 4)) return e;
        o_.Byte(kOldRange);
        o_.Put(b, 8);
        return kErrOk;
    }

    ErrCode Declare(const std::string& name, uint8_t* op) {
        if (!addins_ || name.empty() || name.size() > kOldAddinNameMax) return kErrOlderCannotExpress;
        int freeSlot = -1;
        for (int o = kOldAddinFirst; o <= kOldAddinLast; ++o) {
            const std::string& have = addins_->Of(static_cast<uint8_t>(o));
            if (have == name) {
                *op = static_cast<uint8_t>(o);
                return kErrOk;
            }
            if (have.empty() && freeSlot < 0) freeSlot = o;
        }
        if (freeSlot < 0) return kErrOlderCannotExpress;
        addins_->Of(static_cast<uint8_t>(freeSlot)) = name;
        *op = static_cast<uint8_t>(freeSlot);
        return kErrOk;
    }

    ErrCode AddinCall(const std::string& name, uint8_t count) {
        // A name that reads as one of our functions would come back as it.
        if (BuiltInOfName(name)) return kErrOlderCannotExpress;
        uint8_t op;
        if (ErrCode e = Declare(name, &op)) return e;
        o_.Byte(op);
        o_.Byte(count);
        return kErrOk;
    }

    // A function the family lacks: an add-in opcode declared with "@NAME".
    ErrCode ViaAddin(uint16_t number, uint8_t count) {
        const char* name = FunctionName(number);
        if (!name || !name[0]) return kErrOlderCannotExpress;
        uint8_t op;
        if (ErrCode e = Declare(std::string("@") + name, &op)) return e;
        o_.Byte(op);
        o_.Byte(count);
        dropped_ = true;
        return kErrOk;
    }

    const OlderFormulaPlace& pl_;
    OlderAddins* addins_;
    CodeOut o_;
    int dc_ = 0, dr_ = 0;
    int16_t fileId_ = -1;
    bool dropped_ = false;
};

}  // namespace

void OldPushNumberField(const uint8_t* p8) {
    uint64_t bits = OldGetU64(p8);
    if (bits == kOldBitsErr) {
        ValPushErr();
    } else if (bits == kOldBitsNa) {
        ValPushNa();
    } else if (((bits >> 48) & 0x7FFF) > 32751) {
        ValPushErr();
    } else {
        ValPushDouble(p8);
        ValRoundSignificant(14);
    }
}

bool OldTextConvert(OlderTextConvertFn fn, const char* in, char* out, size_t size, int direction) {
    if (fn) return fn(in, out, size, direction) != 0;
    size_t n = std::strlen(in) + 1;
    if (n > size) return false;
    std::memcpy(out, in, n);
    return true;
}

ErrCode OlderFormulaToCode(const uint8_t* file, size_t length, const OlderFormulaPlace& place, uint8_t* out,
                           size_t* outLength, uint8_t* formulaFlags) {
    FileToCode c(place, out);
    return c.Run(file, file + length, outLength, formulaFlags);
}

ErrCode OlderFormulaFromCode(const uint8_t* code, size_t length, const OlderFormulaPlace& place, OlderAddins* addins,
                             uint8_t* out, size_t room, size_t* written, uint16_t* warning) {
    CodeToFile c(place, addins, out, room);
    size_t n = 0;
    ErrCode err = c.Run(code, code + length, &n, warning);
    if (written) *written = err ? 0 : n;
    return err;
}
