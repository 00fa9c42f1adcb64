// The preprocessor: reads a script and the files it includes, follows
// #define, #undef and the conditionals, takes only the defines from C++
// headers, and hands the active lines of scripts to the lexer.
#include "tools/rc/rc.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace rc {

// Tries fromDir first and then the include folders in their given order; the first readable match
// wins. An absolute name is tested as it stands, without the folders.
std::string Preprocessor::Find(const std::string& name, const std::string& fromDir) const {
    std::vector<std::string> dirs{fromDir};
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    if (!name.empty() && name[0] == '/') {
        return Exists(name) ? name : "";
    }
    for (const std::string& d : dirs) {
        std::string p = d.empty() ? name : d + "/" + name;
        if (Exists(p)) {
            return p;
        }
    }
    return "";
}

// Tests by opening the file, so one that exists but cannot be opened counts as absent.
bool Preprocessor::Exists(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return f.good();
}

// "res/app.rc" gives "res"; a bare "app.rc" gives "." so that lookups have a folder to start from.
std::string Preprocessor::DirOf(const std::string& p) {
    size_t cut = p.find_last_of('/');
    return cut == std::string::npos ? "." : p.substr(0, cut);
}

// Removes comments, keeping line breaks and string literals.
std::string Preprocessor::StripComments(const std::string& s) {
    std::string out;
    bool inStr = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (inStr) {
            out += c;
            // Copies an escaped character together with its backslash, so \" does not end the
            // literal and a // after it stays text.
            if (c == '\\' && i + 1 < s.size()) {
                out += s[++i];
            } else if (c == '"') {
                inStr = false;
            }
            continue;
        }
        if (c == '"') {
            inStr = true;
            out += c;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') {
                ++i;
            }
            // The skip loop stops on the line break and the outer loop then steps past it, so it
            // has to be written here or two lines would merge.
            if (i < s.size()) {
                out += '\n';
            }
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                // Line breaks inside a block comment are kept, because error positions are counted
                // from the stripped text.
                if (s[i] == '\n') {
                    out += '\n';
                }
                ++i;
            }
            ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Runs one file line by line and calls itself for #include. The nested call shares defs_ and out,
// so included tokens land at the point of the #include and its defines stay in force afterwards.
// With headerOnly set, plain lines go to HeaderLine and no tokens are produced.
bool Preprocessor::ProcessFile(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth) {
    // The script itself has depth 0. This also stops a file that keeps including itself.
    if (depth > 32) {
        Fail(path, "includes nest too deep");
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Fail(path, "cannot read file");
        return false;
    }
    // Recorded only once the file has opened; this set later becomes the dependency list.
    files_.insert(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = StripComments(ss.str());
    std::string dir = DirOf(path);
    std::string savedDir = currentDir_;
    currentDir_ = dir;
    // Puts currentDir_ back on every return path, so after a nested file the including one again
    // resolves __has_include from its own folder.
    struct Restore {
        std::string& ref;
        std::string value;
        ~Restore() { ref = value; }
    } restore{currentDir_, savedDir};
    // Join continued lines.
    std::vector<std::string> lines;
    {
        std::string cur;
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) {
            // The carriage return must go first, or a continuation backslash in a file with CRLF
            // line ends would not be the last character.
            if (!l.empty() && l.back() == '\r') {
                l.pop_back();
            }
            if (!l.empty() && l.back() == '\\') {
                cur += l.substr(0, l.size() - 1);
                lines.push_back("");  // keeps the numbering
                continue;
            }
            lines.push_back(cur + l);
            cur.clear();
        }
    }
    std::vector<int> cond;  // 1 active, 0 inactive, 2 done (an earlier branch ran)
    // A line counts only if all enclosing conditionals are at 1; with none open, the result is
    // true.
    auto active = [&] {
        for (int c : cond) {
            if (c != 1) {
                return false;
            }
        }
        return true;
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string where = path + ":" + std::to_string(n + 1);
        std::string line = lines[n];
        size_t p = line.find_first_not_of(" \t");
        if (p != std::string::npos && line[p] == '#') {
            std::string rest = line.substr(p + 1);
            size_t q = rest.find_first_not_of(" \t");
            rest = q == std::string::npos ? "" : rest.substr(q);
            size_t e = rest.find_first_of(" \t");
            std::string dirv = rest.substr(0, e);
            std::string arg = e == std::string::npos ? "" : rest.substr(e + 1);
            size_t a = arg.find_first_not_of(" \t");
            arg = a == std::string::npos ? "" : arg.substr(a);
            // Trailing blanks must go because #ifdef and #undef look up arg exactly and #include
            // tests its last character.
            while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) {
                arg.pop_back();
            }
            if (dirv == "ifdef" || dirv == "ifndef") {
                bool def = defs_->map.count(arg) > 0 || IsBuiltin(arg);
                // Inside a skipped region the new level starts at 2, so neither its #elif nor its
                // #else can switch it on. For #ifndef with an unknown name, false == false gives
                // 1.
                cond.push_back(active() ? ((dirv == "ifdef") == def ? 1 : 0) : 2);
            } else if (dirv == "if") {
                bool v = false;
                // A condition in a skipped region is not evaluated, so it cannot raise an error
                // there.
                if (active() && !EvalCondition(arg, where, &v)) {
                    return false;
                }
                cond.push_back(active() ? (v ? 1 : 0) : 2);
            } else if (dirv == "elif") {
                if (cond.empty()) {
                    Fail(where, "#elif without #if");
                    return false;
                }
                // The earlier branch ran, so this one is closed without looking at its condition.
                // A level already at 2 stays as it is.
                if (cond.back() == 1) {
                    cond.back() = 2;
                } else if (cond.back() == 0) {
                    // The level is taken off first so that active() judges only the enclosing
                    // ones; its own 0 would make the answer false.
                    cond.pop_back();
                    bool v = false;
                    if (active() && !EvalCondition(arg, where, &v)) {
                        return false;
                    }
                    cond.push_back(v ? 1 : 0);
                }
            } else if (dirv == "else") {
                if (cond.empty()) {
                    Fail(where, "#else without #if");
                    return false;
                }
                // Only 0 turns into 1. Since 0 is pushed only where the enclosing levels are
                // active, this cannot revive a branch in a skipped region.
                cond.back() = cond.back() == 0 ? 1 : 2;
            } else if (dirv == "endif") {
                if (cond.empty()) {
                    Fail(where, "#endif without #if");
                    return false;
                }
                cond.pop_back();
            } else if (!active()) {
                continue;
            } else if (dirv == "define") {
                // The first blank or parenthesis ends the name. "F(x) x" stops at the parenthesis
                // and is skipped, while "A (1+2)" stops at the blank and stores "(1+2)".
                size_t s = arg.find_first_of(" \t(");
                std::string name = arg.substr(0, s);
                if (s != std::string::npos && arg[s] == '(') {
                    continue;  // function-like macros are of no use here
                }
                std::string value = s == std::string::npos ? "" : arg.substr(s + 1);
                // A later define silently replaces an earlier one, including one given with -D.
                defs_->map[name] = value;
            } else if (dirv == "undef") {
                defs_->map.erase(arg);
            } else if (dirv == "include") {
                if (arg.size() < 2 || !((arg[0] == '"' && arg.back() == '"') || (arg[0] == '<' && arg.back() == '>'))) {
                    Fail(where, "bad #include");
                    return false;
                }
                std::string name = arg.substr(1, arg.size() - 2);
                // Both quoted and angle-bracket names are searched from this file's folder first;
                // the form matters only when nothing is found.
                std::string found = Find(name, dir);
                if (found.empty()) {
                    // System headers of a C++ compiler are of no use here.
                    if (arg[0] == '<') {
                        continue;
                    }
                    Fail(where, "cannot find include file " + name);
                    return false;
                }
                // Names ending in .rc, .dlg or .rci, in any case, are read as scripts; others,
                // such as resource.h, give only defines. Files included from a header stay
                // header-only whatever their ending. The length test keeps size() - 4 from
                // wrapping.
                bool header = headerOnly || !(name.size() > 3 && (Upper(name.substr(name.size() - 3)) == ".RC" ||
                                                                   Upper(name.substr(name.size() - 4)) == ".DLG" ||
                                                                   Upper(name.substr(name.size() - 4)) == ".RCI"));
                if (!ProcessFile(found, header, out, depth + 1)) {
                    return false;
                }
            }
            // #pragma, #error in headers and the like are ignored.
            continue;
        }
        if (!active()) {
            continue;
        }
        if (headerOnly) {
            HeaderLine(line);
            continue;
        }
        if (!Tokenize(line, where, out)) {
            return false;
        }
    }
    // cond is local to this call, so a conditional must close in the file that opened it.
    if (!cond.empty()) {
        Fail(path, "missing #endif");
        return false;
    }
    return true;
}

// In a C++ header only "constexpr TYPE NAME = VALUE;" is taken, as a define.
void Preprocessor::HeaderLine(const std::string& line) {
    size_t p = line.find("constexpr ");
    if (p == std::string::npos) {
        return;
    }
    size_t eq = line.find('=', p);
    // Searches from the equals sign on, so the semicolon found is the one that ends the value.
    size_t semi = line.find(';', eq == std::string::npos ? p : eq);
    // A parenthesis before the equals sign marks a function. One inside the value, as in "=
    // (2+3);", is accepted, and with no parenthesis npos is never below eq.
    if (eq == std::string::npos || semi == std::string::npos || line.find('(', p) < eq) {
        return;
    }
    std::string lhs = line.substr(p, eq - p);
    while (!lhs.empty() && (lhs.back() == ' ' || lhs.back() == '\t')) {
        lhs.pop_back();
    }
    // With trailing blanks removed, the last blank left is the one in front of the name, however
    // many words the type has.
    size_t s = lhs.find_last_of(" \t");
    if (s == std::string::npos) {
        return;
    }
    std::string name = lhs.substr(s + 1);
    std::string value = line.substr(eq + 1, semi - eq - 1);
    // static_cast<T>(x) and similar wrappers are not understood: skip them.
    if (value.find('<') != std::string::npos || value.find('{') != std::string::npos) {
        return;
    }
    defs_->map[name] = value;
}

// Works in three passes: defined is replaced in the text, remaining names become number tokens,
// and Expr computes the result. *value is set only on success.
bool Preprocessor::EvalCondition(const std::string& expr, const std::string& where, bool* value) {
    // defined(X) / defined X become 1 or 0 before evaluation.
    std::string e = expr;
    // Done on the text before names are replaced by values, as the test needs the name itself.
    // With A defined, "defined(A) && B > 2" becomes "1&& B > 2". Built-in names count as defined,
    // as they do for #ifdef.
    for (size_t p; (p = e.find("defined")) != std::string::npos;) {
        size_t s = p + 7;
        while (s < e.size() && (e[s] == ' ' || e[s] == '(')) {
            ++s;
        }
        size_t n = s;
        while (n < e.size() && (std::isalnum(static_cast<unsigned char>(e[n])) || e[n] == '_')) {
            ++n;
        }
        std::string name = e.substr(s, n - s);
        while (n < e.size() && (e[n] == ' ' || e[n] == ')')) {
            ++n;
        }
        e = e.substr(0, p) + ((defs_->map.count(name) || IsBuiltin(name)) ? "1" : "0") + e.substr(n);
    }
    std::vector<Token> raw;
    if (!Tokenize(e, where, &raw)) {
        return false;
    }
    // As in C: __has_include(...) is 1 when the file is found, and names
    // that are not defined count as 0.
    std::vector<Token> toks;
    for (size_t i = 0; i < raw.size(); ++i) {
        Token t = raw[i];
        // The length test makes sure that tokens follow the opening parenthesis before they are
        // read.
        if (t.kind == Tok::Ident && t.text == "__has_include" && i + 3 < raw.size() && raw[i + 1].text == "(") {
            std::string name;
            size_t k = i + 2;
            if (raw[k].kind == Tok::String) {
                name = raw[k].text;
                ++k;
            } else if (raw[k].text == "<") {
                // An angle-bracket name arrives as several tokens, so their texts are joined again
                // up to the closing bracket.
                for (++k; k < raw.size() && raw[k].text != ">"; ++k) {
                    name += raw[k].text;
                }
                ++k;
            }
            while (k < raw.size() && raw[k].text != ")") {
                ++k;
            }
            t.kind = Tok::Number;
            t.number = Find(name, currentDir_).empty() ? 0 : 1;
            // Leaves i on the closing parenthesis, so the whole call is replaced by one number
            // token.
            i = k;
        } else if (t.kind == Tok::Ident) {
            uint32_t known = 0;
            bool defined = defs_->map.count(t.text) > 0 || IsBuiltin(t.text);
            if (!defined || !Expr::Lookup(t.text, *defs_, &known)) {
                if (defined) {
                    return false;
                }
                known = 0;
            }
            t.kind = Tok::Number;
            t.number = known;
        }
        toks.push_back(t);
    }
    size_t pos = 0;
    uint32_t v = 0;
    Expr ex(toks, &pos, *defs_);
    // Parse advances pos through the pointer. Tokens left over, as in "1 2", mean the condition
    // was only partly understood and are an error.
    if (!ex.Parse(&v) || pos != toks.size()) {
        Fail(where, "cannot evaluate #if " + expr);
        return false;
    }
    *value = v != 0;
    return true;
}

}  // namespace rc
