/*
 * Translates single formula tokens between their file bytes and a FormulaToken, in the layouts of
 * versions 2 to 5. The version and the bundle flag are state shared by the whole file, so they
 * must be set before anything is read, sized or written. ReadToken drives the reading: it folds
 * the code byte, clears the token, has the operands read, and then steps over the size worked out
 * from the filled token. Writing goes through the same size table, which keeps both directions in
 * step. The readers for array constants and small records stand beside this and move through their
 * bytes on their own.
 */
#include "translator/formula/tokens.h"

#include <cstring>

namespace {

// One value serves every caller, so work on two files of different versions cannot be interleaved
// without setting it again at each switch.
uint8_t gVersion = 4;
bool gBundle = false;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Version index: 0 for 2, 1 for 3, 2 for 4, 3 for 5.
int VersionIndex() { return gVersion <= 2 ? 0 : gVersion >= 5 ? 3 : gVersion - 2; }
// The layout of the 3-D tokens: version 5's, or in a version-4 bundle the
// same.
bool ThreeD() { return gVersion >= 5 || (gVersion == 4 && gBundle); }

// Fixed operand sizes by version; -1 a code without a token, -2 sized from
// the object (strings, sub-expressions).
int FixedSize(uint8_t code) {
    const int v = VersionIndex();
    if (code == kTokAnchor || code == kTokTableAnchor) return v == 0 ? 3 : 4;
    if (code >= 0x03 && code <= 0x16) return 0;
    switch (code) {
    case kTokString: return -2;
    case kTokAttr: return v == 0 ? 2 : 3;
    // The tables are indexed by VersionIndex. A size of 0 differs from -1: the code is accepted in
    // that version but has no operand, so just its code byte is consumed.
    case kTokSheet: { const int s[] = {7, 10, 10, 0}; return s[v]; }
    case kTokEndSheet: { const int s[] = {3, 4, 4, 0}; return s[v]; }
    case kTokError: case kTokBool: return 1;
    case kTokInt: return 2;
    case kTokNumber: return 8;
    case kTokArray: return v == 0 ? 6 : 7;
    case kTokFunc: return v <= 1 ? 1 : 2;
    case kTokFuncVar: return v <= 1 ? 2 : 3;
    case kTokName: { const int s[] = {7, 10, 10, 14}; return s[v]; }
    case kTokRef: case kTokRefErr: case kTokRefN: return 3;
    case kTokArea: case kTokAreaErr: case kTokAreaN: return 6;
    case kTokMemArea: case kTokMemErr: case kTokMemNoMem: case kTokMemFunc: case kTokMemAreaN: case kTokMemNoMemN:
        return -2;
    case kTokFuncCommand: return v <= 1 ? 2 : 0;
    case kTokNameX: return v == 3 ? 24 : 0;
    // A version-4 file outside a bundle gets 0 here, and the read and write cases for these tokens
    // then leave the operand fields alone.
    case kTokRef3d: case kTokRefErr3d: return ThreeD() ? 17 : 0;
    case kTokArea3d: case kTokAreaErr3d: return ThreeD() ? 20 : 0;
    default: return -1;
    }
}

// Bytes in front of a sub-expression's tokens (the length field included).
int SubExpressionHead(uint8_t code) {
    // Heads of 4 and 6 bytes have other bytes before the length, which sits at the end of the
    // head: at offset 3 in a head of 4, at offset 4 in a head of 6.
    const int v = VersionIndex();
    switch (code) {
    case kTokMemArea: return 6;
    case kTokMemErr: case kTokMemNoMem: return v == 0 ? 4 : 6;
    default: return v == 0 ? 1 : 2;  // 0x29, 0x2E, 0x2F
    }
}

// Splits the word into two flags and a 14-bit row: 0xC005 is row 5 with row and column both
// relative. The column comes separately because areas store it away from its row.
void ReadCorner(const uint8_t* rowWord, uint8_t column, TokenCorner* c) {
    const uint16_t w = U16(rowWord);
    c->rowRelative = (w >> 15) & 1;
    c->columnRelative = (w >> 14) & 1;
    c->row = w & 0x3FFF;
    c->column = column;
}

// Relative flags are words 0/1; a non-zero word is stored back as 1.
uint16_t RowWord(TokenCorner* c) {
    // The flags are shifted into place below, so they must be 0 or 1. A column flag of 2 shifted
    // by 14 would give 0x8000 and mark the row as relative instead. The change is made in the
    // caller's token, which is why the writer takes it as non-const.
    if (c->rowRelative) c->rowRelative = 1;
    if (c->columnRelative) c->columnRelative = 1;
    return static_cast<uint16_t>((c->row & 0x3FFF) | (c->columnRelative << 14) | (c->rowRelative << 15));
}

}  // namespace

void TokenVersionSet(uint8_t version) { gVersion = version; }
void TokenBundleSet(bool bundle) { gBundle = bundle; }
uint8_t TokenVersion() { return gVersion; }

// The whole token is replaced, so nothing from an earlier token survives. A code out of range
// leaves it untouched.
void InitTokenByCode(uint8_t code, FormulaToken* t) {
    if (code < 1 || code > kTokLastCode) return;
    *t = FormulaToken{};
    t->code = code;
}

void FreeTokenByCode(uint8_t code, FormulaToken* t) {
    if (code < 1 || code > kTokLastCode) return;
    // Swapping with an empty temporary gives the storage back, where clear() in ResetTokenByCode
    // keeps it for the next token. Neither touches the numeric fields.
    std::string().swap(t->text);
    std::vector<uint8_t>().swap(t->subExpression);
}

void ResetTokenByCode(uint8_t code, FormulaToken* t) {
    if (code < 1 || code > kTokLastCode) return;
    t->text.clear();
    t->subExpression.clear();
}

// The size leaves out the code byte and is -1 for a code without a token. For strings and
// sub-expressions it depends on the contents, so the token must be filled first: the text "abc"
// gives 4.
int TokenBodySize(uint8_t code, const FormulaToken& t) {
    const int fixed = FixedSize(code);
    if (fixed != -2) return fixed;
    if (code == kTokString) return 1 + static_cast<int>(t.text.size());
    return SubExpressionHead(code) + static_cast<int>(t.subExpression.size());
}

// Expects s.pos just behind the code byte and does not move it; ReadToken does that afterwards.
// Fields that the token's layout lacks keep the values they had.
bool ReadTokenByCode(const TokenStream& s, uint8_t code, FormulaToken* t) {
    const uint8_t* p = s.bytes + s.pos;
    // A position beyond the end counts as no room, since the plain subtraction would wrap to a
    // huge number and let every check pass.
    const size_t room = s.pos <= s.count ? s.count - s.pos : 0;
    const int fixed = FixedSize(code);
    if (fixed == -1) return false;
    if (fixed >= 0 && static_cast<size_t>(fixed) > room) return false;
    const int v = VersionIndex();
    switch (code) {
    case kTokAnchor:
    case kTokTableAnchor:
        t->row = U16(p);
        t->column = v == 0 ? p[2] : U16(p + 2);
        return true;
    case kTokString: {
        // The first test makes sure the length byte itself is there before the second one uses it.
        // With a length of 2, three bytes must remain.
        if (room < 1 || room < 1u + p[0]) return false;
        t->text.assign(reinterpret_cast<const char*>(p + 1), p[0]);
        return true;
    }
    case kTokAttr: {
        const uint8_t f = p[0];
        t->attrVolatile = f & 1;
        t->attrIf = (f >> 1) & 1;
        t->attrChoose = (f >> 2) & 1;
        t->attrSkip = (f >> 3) & 1;
        t->attrSum = (f >> 4) & 1;
        t->attrAssign = (f >> 5) & 1;
        // Version 2 does not take bit 6 as a flag, and the writer masks it out again for that
        // version.
        t->attrSpace = v == 0 ? 0 : (f >> 6) & 1;
        t->data = v == 0 ? p[1] : U16(p + 1);
        return true;
    }
    case kTokSheet:
        if (fixed) t->index = U16(p + (v == 0 ? 4 : 6));
        return true;
    case kTokError:
    case kTokBool:
        t->byteValue = p[0];
        return true;
    case kTokInt:
        t->intValue = U16(p);
        return true;
    case kTokNumber: {
        uint64_t bits = 0;
        // Starts with the highest byte, because the file stores the lowest first; each step pushes
        // the earlier bytes up by eight bits.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
        std::memcpy(&t->number, &bits, 8);
        return true;
    }
    case kTokFunc:
        t->index = v <= 1 ? p[0] : U16(p);
        return true;
    case kTokFuncVar:
        // The whole byte is kept, top bit included, and prompt is a decoded copy of that bit. The
        // writer puts out countByte, so a change to prompt alone does not reach the file.
        t->countByte = p[0];
        t->prompt = p[0] >> 7;
        if (v <= 1) {
            t->index = p[1];
        } else {
            const uint16_t w = U16(p + 1);
            // The top bit marks a command and the other 15 are the number: 0x8005 gives index 5
            // with command 1.
            t->index = w & 0x7FFF;
            t->command = w >> 15;
        }
        return true;
    case kTokName:
        t->index = U16(p);
        return true;
    case kTokRef:
    case kTokRefN:
        ReadCorner(p, p[2], &t->first);
        // A single cell fills both corners, so it can be handled as an area of one cell.
        t->last = t->first;
        return true;
    case kTokArea:
    case kTokAreaN:
        // The two row words come first and the two columns after them, so each corner is put
        // together from two places.
        ReadCorner(p, p[4], &t->first);
        ReadCorner(p + 2, p[5], &t->last);
        return true;
    case kTokMemArea:
    case kTokMemErr:
    case kTokMemNoMem:
    case kTokMemFunc:
    case kTokMemAreaN:
    case kTokMemNoMemN: {
        const int head = SubExpressionHead(code);
        if (room < static_cast<size_t>(head)) return false;
        // The size of the head tells where the length is and whether it has 8 or 16 bits. With a
        // head of 6 and a length of 10, the tokens start at offset 6 and 16 bytes must remain.
        const size_t n = head == 1 ? p[0] : head == 2 ? U16(p) : head == 4 ? p[3] : U16(p + 4);
        if (room < head + n) return false;
        t->subExpression.assign(p + head, p + head + n);
        return true;
    }
    case kTokFuncCommand:
        if (fixed) {
            t->countByte = p[0];
            t->index = p[1];
        }
        return true;
    case kTokNameX:
        if (fixed) {
            // Read as a signed number, so the word 0xFFFF becomes -1. The bytes between it and
            // offset 10 are not kept, and the writer puts zeros there.
            t->externSheet = static_cast<int16_t>(U16(p));
            t->index = U16(p + 10);
        }
        return true;
    case kTokRef3d:
    case kTokRefErr3d:
        if (fixed) {
            t->externSheet = static_cast<int16_t>(U16(p));
            t->firstSheet = U16(p + 10);
            t->lastSheet = U16(p + 12);
            ReadCorner(p + 14, p[16], &t->first);
            t->last = t->first;
        }
        return true;
    case kTokArea3d:
    case kTokAreaErr3d:
        if (fixed) {
            t->externSheet = static_cast<int16_t>(U16(p));
            t->firstSheet = U16(p + 10);
            t->lastSheet = U16(p + 12);
            // An area has a second row word at offset 16, which moves its columns to 18 and 19;
            // the single cell above has its column at 16.
            ReadCorner(p + 14, p[18], &t->first);
            ReadCorner(p + 16, p[19], &t->last);
        }
        return true;
    default:
        // Operators end up here, and so do tokens such as kTokRefErr and kTokArray that have a
        // body whose contents are not kept. ReadToken still steps over that body by its size.
        return true;  // no operand fields
    }
}

// Appends the code and its body to out, or nothing for a code without a token. The jump table that
// ReadToken skips behind a choose is not part of the token, so whoever writes one must add the
// table separately.
void WriteTokenByCode(std::vector<uint8_t>* out, uint8_t code, FormulaToken* t) {
    const int size = TokenBodySize(code, *t);
    if (size < 0) return;
    const size_t at = out->size() + 1;
    out->push_back(code);
    // The body is filled with zeros first, so bytes that no case below sets are written as 0. The
    // pointer is taken after this, as growing the vector may move its storage.
    out->resize(at + static_cast<size_t>(size), 0);
    uint8_t* p = out->data() + at;
    const int v = VersionIndex();
    switch (code) {
    case kTokAnchor:
    case kTokTableAnchor:
        PutU16(p, t->row);
        if (v == 0) {
            p[2] = static_cast<uint8_t>(t->column);
        } else {
            PutU16(p + 2, t->column);
        }
        break;
    case kTokString:
        p[0] = static_cast<uint8_t>(t->text.size());
        std::memcpy(p + 1, t->text.data(), t->text.size());
        break;
    case kTokAttr: {
        const uint16_t* flags[] = {&t->attrVolatile, &t->attrIf, &t->attrChoose, &t->attrSkip,
                                   &t->attrSum, &t->attrAssign, &t->attrSpace};
        uint8_t f = 0;
        // The order of the array is the order of the bits, and any non-zero word sets its bit.
        // attrIf and attrSpace together give 0x42, which the mask for version 2 reduces to 0x02.
        for (int i = 0; i < 7; ++i) f = static_cast<uint8_t>(f | ((*flags[i] ? 1 : 0) << i));
        if (v == 0) f &= 0x3F;
        p[0] = f;
        if (v == 0) {
            p[1] = static_cast<uint8_t>(t->data);
        } else {
            PutU16(p + 1, t->data);
        }
        break;
    }
    case kTokSheet:
        if (size) PutU16(p + (v == 0 ? 4 : 6), t->index);
        break;
    case kTokError:
    case kTokBool:
        p[0] = t->byteValue;
        break;
    case kTokInt:
        PutU16(p, t->intValue);
        break;
    case kTokNumber: {
        uint64_t bits = 0;
        std::memcpy(&bits, &t->number, 8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
        break;
    }
    case kTokFunc:
        if (v <= 1) {
            p[0] = static_cast<uint8_t>(t->index);
        } else {
            PutU16(p, t->index);
        }
        break;
    case kTokFuncVar:
        p[0] = t->countByte;
        if (v <= 1) {
            p[1] = static_cast<uint8_t>(t->index);
        } else {
            PutU16(p + 1, static_cast<uint16_t>((t->index & 0x7FFF) | (t->command ? 0x8000 : 0)));
        }
        break;
    case kTokName:
        PutU16(p, t->index);
        break;
    case kTokRef:
    case kTokRefN:
        PutU16(p, RowWord(&t->first));
        p[2] = static_cast<uint8_t>(t->first.column);
        break;
    case kTokArea:
    case kTokAreaN:
        PutU16(p, RowWord(&t->first));
        PutU16(p + 2, RowWord(&t->last));
        p[4] = static_cast<uint8_t>(t->first.column);
        p[5] = static_cast<uint8_t>(t->last.column);
        break;
    case kTokMemArea:
    case kTokMemErr:
    case kTokMemNoMem:
    case kTokMemFunc:
    case kTokMemAreaN:
    case kTokMemNoMemN: {
        const int head = SubExpressionHead(code);
        const size_t n = t->subExpression.size();
        // Exactly one of these four applies, and each mirrors the place from which the reader
        // takes the length.
        if (head == 1) p[0] = static_cast<uint8_t>(n);
        if (head == 2) PutU16(p, static_cast<uint16_t>(n));
        if (head == 4) p[3] = static_cast<uint8_t>(n);
        if (head == 6) PutU16(p + 4, static_cast<uint16_t>(n));
        std::memcpy(p + head, t->subExpression.data(), n);
        break;
    }
    case kTokFuncCommand:
        if (size) {
            p[0] = t->countByte;
            p[1] = static_cast<uint8_t>(t->index);
        }
        break;
    case kTokNameX:
        if (size) {
            PutU16(p, static_cast<uint16_t>(t->externSheet));
            PutU16(p + 10, t->index);
        }
        break;
    case kTokRef3d:
    case kTokRefErr3d:
    case kTokArea3d:
    case kTokAreaErr3d:
        if (size) {
            PutU16(p, static_cast<uint16_t>(t->externSheet));
            PutU16(p + 10, t->firstSheet);
            PutU16(p + 12, t->lastSheet);
            PutU16(p + 14, RowWord(&t->first));
            if (code == kTokRef3d || code == kTokRefErr3d) {
                p[16] = static_cast<uint8_t>(t->first.column);
            } else {
                PutU16(p + 16, RowWord(&t->last));
                p[18] = static_cast<uint8_t>(t->first.column);
                p[19] = static_cast<uint8_t>(t->last.column);
            }
        }
        break;
    default:
        break;
    }
}

// Returns the folded code, 0 for a code that folds to zero, or -1 at the end of the stream or on
// bad input. After 0 the token still holds its old contents. A failure past the first check leaves
// the position behind the code byte, so the stream cannot simply be read again from there.
int ReadToken(TokenStream* s, FormulaToken* t) {
    if (s->AtEnd()) return -1;
    const uint8_t code = TokenFold(s->bytes[s->pos]);
    s->pos += 1;
    if (code == 0) return 0;
    if (FixedSize(code) == -1) return -1;
    InitTokenByCode(code, t);
    if (!ReadTokenByCode(*s, code, t)) return -1;
    // The size can be asked for only now, because for strings and sub-expressions it comes from
    // the contents just read.
    size_t advance = static_cast<size_t>(TokenBodySize(code, *t));
    // A choose is followed by a table of data + 1 entries, one byte each in version 2 and two
    // bytes later. With data 3 that is 4 or 8 bytes, so a version-4 token moves on by 3 + 8 = 11
    // behind its code.
    if (code == kTokAttr && t->attrChoose)
        advance += TokenVersion() <= 2 ? t->data + 1u : 2u * t->data + 2u;
    if (s->pos + advance > s->count) return -1;
    s->pos += advance;
    return code;
}

bool ReadArrayHeader(TokenStream* s, ArrayHeader* h) {
    if (s->pos + 3 > s->count) return false;
    const uint8_t* p = s->bytes + s->pos;
    // The count has one byte, so 0 stands for 256 columns. The row count is taken as stored.
    h->columns = p[0] == 0 ? 256 : p[0];
    h->rows = U16(p + 1);
    s->pos += 3;
    return true;
}

// Moves the position only on success; a short or unknown value returns false with the position
// still at its type byte, though v->type is already set.
bool ReadArrayValue(TokenStream* s, ArrayValue* v) {
    if (s->pos + 1 > s->count) return false;
    const uint8_t* p = s->bytes + s->pos;
    const size_t room = s->count - s->pos - 1;
    v->type = p[0];
    switch (v->type) {
    case 1: {
        if (room < 8) return false;
        uint64_t bits = 0;
        for (int i = 8; i >= 1; --i) bits = (bits << 8) | p[i];
        std::memcpy(&v->number, &bits, 8);
        s->pos += 9;
        return true;
    }
    case 2:
        // The type byte is already taken off room, so this asks for the length byte and then for
        // the text behind it. "ab" takes four bytes in all.
        if (room < 1 || room < 1u + p[1]) return false;
        v->text.assign(reinterpret_cast<const char*>(p + 2), p[1]);
        s->pos += 2u + p[1];
        return true;
    case 4:
        if (room < 8) return false;
        // Just the first word carries the value, but the entry fills eight bytes like a number, so
        // the position moves by 9 with the type.
        v->boolean = U16(p + 1);
        s->pos += 9;
        return true;
    default:
        return false;
    }
}

// Gives 0 for a kind that the current version does not have. Reading such a record then succeeds
// without setting a word, and writing it adds nothing, so a caller that must tell the difference
// has to ask for the size.
size_t SmallRecordBodySize(uint16_t kind) {
    const uint8_t v = gVersion;
    if (kind == 0x38 && v >= 2 && v <= 4) return 4;
    if (kind == 0x39 && v >= 2 && v <= 4) return 2;
    if (kind == 0x58 && v == 3) return 2;
    return 0;
}

bool ReadSmallRecord(uint16_t kind, const uint8_t* body, size_t length, SmallRecord* r) {
    const size_t size = SmallRecordBodySize(kind);
    // Extra bytes at the end are accepted and ignored; only a body shorter than the expected size
    // is refused.
    if (length < size) return false;
    for (size_t i = 0; i < size / 2; ++i) r->word[i] = U16(body + 2 * i);
    return true;
}

void WriteSmallRecord(uint16_t kind, const SmallRecord& r, std::vector<uint8_t>* out) {
    const size_t size = SmallRecordBodySize(kind);
    for (size_t i = 0; i < size / 2; ++i) {
        out->push_back(static_cast<uint8_t>(r.word[i]));
        out->push_back(static_cast<uint8_t>(r.word[i] >> 8));
    }
}
