// Inside the resource compiler. A script goes through three stages: the
// preprocessor reads files, keeps the active lines and cuts them into tokens
// (defines land in one table); the compiler turns the tokens into resources,
// one file per statement kind; the writer emits them as C++ source. The first
// error is the only one printed; after it every stage just unwinds.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rc {

// ---------------------------------------------------------------- errors

extern bool g_failed;

// Prints the first error only ("where: error: msg") and sets g_failed.
void Fail(const std::string& where, const std::string& msg);

// ------------------------------------------------- names and text (builtins.cpp, text.cpp)

bool IsBuiltin(const std::string& name);
bool FindBuiltin(const std::string& name, uint32_t* value);

// UTF-8 source text to code page 1252 bytes; false and a message in *bad for
// a character the code page lacks.
bool To1252(const std::string& in, std::string* out, std::string* bad);
std::string Upper(std::string s);

// ------------------------------------------------------------ tokens

enum class Tok { End, Number, String, Ident, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;     // identifier, punctuation or string bytes (1252)
    uint32_t number = 0;
    bool isLong = false;  // number with an L suffix
    std::string where;
};

struct Defines {
    std::map<std::string, std::string> map;
};

// -------------------------------------------- preprocessor (preprocess.cpp, tokenize.cpp)

class Preprocessor {
public:
    Preprocessor(std::vector<std::string> includeDirs, Defines* defs)
        : includeDirs_(std::move(includeDirs)), defs_(defs) {}

    bool Run(const std::string& path, std::vector<Token>* out) { return ProcessFile(path, false, out, 0); }
    const std::set<std::string>& files() const { return files_; }

    // The file as found from fromDir, then the include folders; "" if none.
    std::string Find(const std::string& name, const std::string& fromDir) const;
    void Depend(const std::string& path) { files_.insert(path); }

    static bool Tokenize(const std::string& line, const std::string& where, std::vector<Token>* out);

private:
    static bool Exists(const std::string& p);
    static std::string DirOf(const std::string& p);
    static std::string StripComments(const std::string& s);
    bool EvalCondition(const std::string& expr, const std::string& where, bool* value);
    bool ProcessFile(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth);
    void HeaderLine(const std::string& line);

    std::vector<std::string> includeDirs_;
    Defines* defs_;
    std::set<std::string> files_;
    std::string currentDir_ = ".";
};

// ---------------------------------------------------- expressions (expr.cpp)

class Expr {
public:
    Expr(const std::vector<Token>& toks, size_t* pos, const Defines& defs) : t_(toks), pos_(pos), defs_(defs) {}

    // A style expression: value plus bits that NOT removes.
    bool Parse(uint32_t* value, uint32_t* notMask = nullptr);

    static bool Lookup(const std::string& name, const Defines& defs, uint32_t* v, int depth = 0);

private:
    const Token* Peek(size_t ahead = 0) const;
    bool IsPunct(const char* p, size_t ahead = 0) const;
    bool IsPair(const char* a, const char* b) const;

    bool LogicalOr(uint32_t* v, uint32_t* nm);
    bool LogicalAnd(uint32_t* v, uint32_t* nm);
    bool Or(uint32_t* v, uint32_t* nm);
    bool And(uint32_t* v, uint32_t* nm);
    bool Compare(uint32_t* v, uint32_t* nm);
    bool Add(uint32_t* v, uint32_t* nm);
    bool Mul(uint32_t* v, uint32_t* nm);
    bool Unary(uint32_t* v, uint32_t* nm);

    const std::vector<Token>& t_;
    size_t* pos_;
    const Defines& defs_;
};

// ------------------------------------------------------------ resources

struct Resource {
    bool typeNamed = false;
    uint16_t typeId = 0;
    std::string typeName;
    bool named = false;
    uint16_t id = 0;
    std::string name;
    std::vector<uint8_t> data;
};

inline void Put8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutSz(std::vector<uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// A 16-bit field takes 0..65535 and the negative numbers down to -32768.
inline bool Fits16(uint32_t v) { return v <= 0xFFFF || v >= 0xFFFF8000u; }

inline uint32_t Get16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (b[o + 1] << 8); }
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t o) { return Get16(b, o) | (Get16(b, o + 2) << 16); }

// -------------------------------------------------------------- compiler
// The token helpers and Run are in compiler.cpp; each statement kind has
// its own file: stringtable.cpp, menu.cpp, accelerators.cpp, dialog.cpp,
// images.cpp (BITMAP, ICON, CURSOR), rcdata.cpp (RCDATA and types of our own).

class Compiler {
public:
    Compiler(std::vector<Token> toks, Defines* defs, Preprocessor* pp, std::string scriptDir)
        : t_(std::move(toks)), defs_(defs), pp_(pp), scriptDir_(std::move(scriptDir)) {}

    bool Run();
    std::vector<Resource>& resources() { return res_; }

private:
    const Token* Peek(size_t ahead = 0) const;
    std::string Where() const;
    bool AtPunct(const char* p) const;
    bool AtIdent(const char* p) const;
    bool AtBegin() const;
    bool AtEnd() const;
    void SkipComma();
    bool Expect(bool cond, const char* what);
    bool ExpectBegin();
    bool Number(uint32_t* v, uint32_t* notMask = nullptr);
    bool String(std::string* s);
    void SkipLoadOptions();
    bool Name(bool* named, uint16_t* id, std::string* name);
    bool ReadFile(const std::string& name, std::vector<uint8_t>* data);
    bool Add(Resource r);

    bool StringTable();
    bool StringBlocks();
    bool Menu(Resource& r);
    bool MenuItems(std::vector<uint8_t>& out);
    bool Accelerators(Resource& r);
    bool Dialog(Resource& r);
    bool Control(const std::string& kw, std::vector<uint8_t>& out);
    bool RcData(Resource& r);
    bool UserType(Resource& r);
    bool RawData(std::vector<uint8_t>& out);
    bool Bitmap(Resource& r);
    bool IconOrCursor(Resource& r, bool cursor);

    std::vector<Token> t_;
    size_t pos_ = 0;
    Defines* defs_;
    Preprocessor* pp_;
    std::string scriptDir_;
    std::vector<Resource> res_;
    std::map<uint16_t, std::string> strings_;
    uint16_t nextImage_ = 1;
};

// ---------------------------------------------------------- writer.cpp

// The resource directory as C++ source; an unchanged file is left alone.
bool WriteSource(const std::string& path, const std::vector<Resource>& res);
// A make-style depfile: out depends on every file read.
void WriteDepends(const std::string& path, const std::string& out, const std::set<std::string>& files);

}  // namespace rc
