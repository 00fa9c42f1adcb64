// The compiler's token helpers and its main loop, which dispatches each
// statement to the file of its kind.
#include "tools/rc/rc.h"

#include <fstream>
#include <iterator>

namespace rc {

// Walks the token list with a single cursor, pos_, which the helpers, the statement parsers and
// Expr all move forward. Run reads a name and a type keyword, steps over the keyword and hands a
// fresh Resource to the parser of that kind. Parsers that succeed leave the cursor behind their
// statement; one that returns false ends the run. Peek gives null past the end, so running out of
// tokens shows up as a failed match instead of a bad read.
const Token* Compiler::Peek(size_t ahead) const { return pos_ + ahead < t_.size() ? &t_[pos_ + ahead] : nullptr; }

// Past the end it falls back to the last token's place, so an error about a cut-off script still
// points into it.
std::string Compiler::Where() const {
    const Token* t = Peek();
    return t != nullptr ? t->where : (t_.empty() ? "script" : t_.back().where);
}

bool Compiler::AtPunct(const char* p) const {
    const Token* t = Peek();
    return t != nullptr && t->kind == Tok::Punct && t->text == p;
}

// The token is raised to capitals but p is not, so callers must pass p in capitals.
bool Compiler::AtIdent(const char* p) const {
    const Token* t = Peek();
    return t != nullptr && t->kind == Tok::Ident && Upper(t->text) == p;
}

bool Compiler::AtBegin() const { return AtPunct("{") || AtIdent("BEGIN"); }

bool Compiler::AtEnd() const { return AtPunct("}") || AtIdent("END"); }

// Commas are optional wherever this is used: "1 2" and "1, 2" read alike.
void Compiler::SkipComma() {
    if (AtPunct(",")) {
        ++pos_;
    }
}

bool Compiler::Expect(bool cond, const char* what) {
    if (!cond) {
        Fail(Where(), std::string(what) + " expected");
    }
    return cond;
}

bool Compiler::ExpectBegin() {
    if (!Expect(AtBegin(), "BEGIN")) {
        return false;
    }
    ++pos_;
    return true;
}

// Expr gets the address of pos_, so the cursor moves past whatever the expression takes: "100
// MENU" stops at MENU, which is no operator.
bool Compiler::Number(uint32_t* v, uint32_t* notMask) {
    Expr e(t_, &pos_, *defs_);
    return e.Parse(v, notMask);
}

bool Compiler::String(std::string* s) {
    const Token* t = Peek();
    if (!Expect(t != nullptr && t->kind == Tok::String, "string")) {
        return false;
    }
    *s = t->text;
    ++pos_;
    return true;
}

void Compiler::SkipLoadOptions() {
    static const char* opts[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
    // Options may come in any order, so the list is tried again until a whole pass finds none.
    // "DISCARDABLE PRELOAD" takes one word in the first pass, one in the second, and ends in the
    // third.
    for (;;) {
        bool hit = false;
        for (const char* o : opts) {
            if (AtIdent(o)) {
                ++pos_;
                hit = true;
            }
        }
        if (!hit) {
            return;
        }
    }
}

// A resource or menu name: a number, a defined name, or a text.
bool Compiler::Name(bool* named, uint16_t* id, std::string* name) {
    const Token* t = Peek();
    if (t == nullptr) {
        Fail(Where(), "name expected");
        return false;
    }
    uint32_t v = 0;
    if (t->kind == Tok::String) {
        *named = true;
        *name = Upper(t->text);
        ++pos_;
        return true;
    }
    // An identifier that resolves to a number is an id, so IDOK names resource 1; an unknown one
    // becomes text. Text is stored in capitals, which makes names compare without regard to case
    // in Add.
    if (t->kind == Tok::Ident && !Expr::Lookup(t->text, *defs_, &v)) {
        *named = true;
        *name = Upper(t->text);
        ++pos_;
        return true;
    }
    if (!Number(&v)) {
        return false;
    }
    if (!Fits16(v)) {
        Fail(Where(), "id out of 16-bit range");
        return false;
    }
    *named = false;
    *id = static_cast<uint16_t>(v);
    return true;
}

bool Compiler::ReadFile(const std::string& name, std::vector<uint8_t>* data) {
    std::string path = pp_->Find(name, scriptDir_);
    if (path.empty()) {
        Fail(Where(), "cannot find file " + name);
        return false;
    }
    pp_->Depend(path);
    std::ifstream f(path, std::ios::binary);
    data->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool Compiler::Add(Resource r) {
    for (const Resource& o : res_) {
        // Types and names are each either a number or a text, and the two forms never match each
        // other. A menu 1 and a dialog 1 can live side by side; two menus 1 cannot.
        bool sameType = o.typeNamed == r.typeNamed && (r.typeNamed ? o.typeName == r.typeName : o.typeId == r.typeId);
        bool sameName = o.named == r.named && (r.named ? o.name == r.name : o.id == r.id);
        if (sameType && sameName) {
            Fail(Where(), "resource defined twice: " + (r.named ? r.name : std::to_string(r.id)));
            return false;
        }
    }
    res_.push_back(std::move(r));
    return true;
}

bool Compiler::Run() {
    while (pos_ < t_.size() && !g_failed) {
        // A string table has no name in front of it, so it must be recognised before Name would
        // take the keyword for one.
        if (AtIdent("STRINGTABLE")) {
            ++pos_;
            if (!StringTable()) {
                return false;
            }
            continue;
        }
        Resource r;
        if (!Name(&r.named, &r.id, &r.name)) {
            return false;
        }
        const Token* type = Peek();
        if (type == nullptr) {
            Fail(Where(), "resource type expected");
            return false;
        }
        // A type that is a number or a quoted text leaves this empty, matches no keyword and goes
        // to UserType with its token not yet consumed.
        std::string kw = type->kind == Tok::Ident ? Upper(type->text) : "";
        bool ok = true;
        if (kw == "MENU") {
            ++pos_;
            ok = Menu(r);
        } else if (kw == "ACCELERATORS") {
            ++pos_;
            ok = Accelerators(r);
        } else if (kw == "DIALOG") {
            ++pos_;
            ok = Dialog(r);
        } else if (kw == "RCDATA") {
            ++pos_;
            ok = RcData(r);
        } else if (kw == "BITMAP") {
            ++pos_;
            ok = Bitmap(r);
        } else if (kw == "ICON" || kw == "CURSOR") {
            ++pos_;
            ok = IconOrCursor(r, kw == "CURSOR");
        } else {
            ok = UserType(r);
        }
        if (!ok) {
            return false;
        }
    }
    if (g_failed) {
        return false;
    }
    // String blocks are built last, when the string tables of the whole script have been read.
    return StringBlocks();
}

}  // namespace rc
