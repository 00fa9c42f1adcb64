// RCDATA and the types of the program's own: data given as numbers and
// strings between BEGIN and END, or (for own types) read from a file.
#include "tools/rc/rc.h"

namespace rc {

bool Compiler::RcData(Resource& r) {
    r.typeId = 10;
    SkipLoadOptions();
    return ExpectBegin() && RawData(r.data) && Add(std::move(r));
}

// A type of the program's own: a number or a name.
bool Compiler::UserType(Resource& r) {
    const Token* type = Peek();
    uint32_t typeValue = 0;
    if (type->kind == Tok::Ident && !Expr::Lookup(type->text, *defs_, &typeValue)) {
        r.typeNamed = true;
        r.typeName = Upper(type->text);
        ++pos_;
    } else if (type->kind == Tok::String) {
        r.typeNamed = true;
        r.typeName = Upper(type->text);
        ++pos_;
    } else {
        uint32_t v = 0;
        if (!Number(&v)) {
            return false;
        }
        if (v == 0 || v > 0xFFFF) {
            Fail(Where(), "bad resource type");
            return false;
        }
        r.typeId = static_cast<uint16_t>(v);
    }
    SkipLoadOptions();
    if (Peek() != nullptr && Peek()->kind == Tok::String) {
        std::string file = Peek()->text;
        ++pos_;
        return ReadFile(file, &r.data) && Add(std::move(r));
    }
    return ExpectBegin() && RawData(r.data) && Add(std::move(r));
}

bool Compiler::RawData(std::vector<uint8_t>& out) {
    while (!AtEnd()) {
        const Token* t = Peek();
        if (t == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        if (t->kind == Tok::String) {
            out.insert(out.end(), t->text.begin(), t->text.end());
            ++pos_;
        } else {
            // The width of a number follows its first literal's L suffix.
            bool isLong = t->kind == Tok::Number && t->isLong;
            uint32_t v = 0;
            if (!Number(&v)) {
                return false;
            }
            if (isLong) {
                Put32(out, v);
            } else {
                Put16(out, v & 0xFFFF);
            }
        }
        SkipComma();
    }
    ++pos_;
    return true;
}

}  // namespace rc
