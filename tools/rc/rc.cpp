// Resource compiler: reads a resource script and writes C++ source that
// holds the module's resource directory (see platform/kernel/resource.h for
// the byte formats of each resource type).
//
//   calcora_rc [-I dir]... [-D NAME[=value]]... -o out.cpp [-d out.d] script.rc
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- errors

std::string g_errWhere;
bool g_failed = false;

void Fail(const std::string& where, const std::string& msg) {
    if (!g_failed) {
        std::fprintf(stderr, "%s: error: %s\n", where.c_str(), msg.c_str());
    }
    g_failed = true;
}

// ----------------------------------------------------- built-in constants

struct Builtin {
    const char* name;
    uint32_t value;
};

const Builtin kBuiltins[] = {
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_CHILDWINDOW", 0x40000000}, {"WS_MINIMIZE", 0x20000000}, {"WS_ICONIC", 0x20000000},
    {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
    {"WS_SIZEBOX", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
    {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
    {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
    {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
    {"BS_USERBUTTON", 8}, {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0x0B}, {"BS_LEFTTEXT", 0x20},
    {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
    {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4},
    {"SS_GRAYRECT", 5}, {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8},
    {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0x0B}, {"SS_LEFTNOWORDWRAP", 0x0C}, {"SS_NOPREFIX", 0x80},
    {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_NOREDRAW", 4}, {"LBS_MULTIPLESEL", 8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_STANDARD", 0x00A00003},
    {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_DISABLENOSCROLL", 0x800},
    {"SBS_HORZ", 0}, {"SBS_VERT", 1}, {"SBS_TOPALIGN", 2}, {"SBS_LEFTALIGN", 2},
    {"SBS_BOTTOMALIGN", 4}, {"SBS_RIGHTALIGN", 4}, {"SBS_SIZEBOX", 8},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14},
    {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
    {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},
    {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F},
    {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62}, {"VK_NUMPAD3", 0x63},
    {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66}, {"VK_NUMPAD7", 0x67},
    {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},
    {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E}, {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
    {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A},
    {"VK_F12", 0x7B}, {"VK_F13", 0x7C}, {"VK_F14", 0x7D}, {"VK_F15", 0x7E}, {"VK_F16", 0x7F},
    {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91},
};

// ------------------------------------------------------ text conversion

// Code page 1252 bytes 0x80..0x9F as Unicode (0 where undefined).
const uint16_t k1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// UTF-8 source text to code page 1252 bytes. Bytes that are not valid UTF-8
// are taken as code page 1252 already.
bool To1252(const std::string& in, std::string* out, std::string* bad) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = 0;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        }
        bool valid = len > 0 && i + len <= in.size();
        for (size_t k = 1; valid && k < len; ++k) {
            auto d = static_cast<unsigned char>(in[i + k]);
            valid = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid) {
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0xA0 && cp <= 0xFF) {
            out->push_back(static_cast<char>(cp));
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            if (k1252High[k] != 0 && k1252High[k] == cp) {
                out->push_back(static_cast<char>(0x80 + k));
                found = true;
                break;
            }
        }
        if (!found) {
            *bad = "character U+" + std::to_string(cp) + " has no code page 1252 form";
            return false;
        }
    }
    return true;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return s;
}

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

// -------------------------------------------------------- preprocessor

class Preprocessor {
public:
    Preprocessor(std::vector<std::string> includeDirs, Defines* defs)
        : includeDirs_(std::move(includeDirs)), defs_(defs) {}

    bool Run(const std::string& path, std::vector<Token>* out) { return ProcessFile(path, false, out, 0); }
    const std::set<std::string>& files() const { return files_; }

    std::string Find(const std::string& name, const std::string& fromDir) const {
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

    void Depend(const std::string& path) { files_.insert(path); }

private:
    static bool Exists(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return f.good();
    }

    static std::string DirOf(const std::string& p) {
        size_t cut = p.find_last_of('/');
        return cut == std::string::npos ? "." : p.substr(0, cut);
    }

    // Removes comments, keeping line breaks and string literals.
    static std::string StripComments(const std::string& s) {
        std::string out;
        bool inStr = false;
        for (size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (inStr) {
                out += c;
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
                if (i < s.size()) {
                    out += '\n';
                }
            } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
                i += 2;
                while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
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

    bool EvalCondition(const std::string& expr, const std::string& where, bool* value);

    bool ProcessFile(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth) {
        if (depth > 32) {
            Fail(path, "includes nest too deep");
            return false;
        }
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            Fail(path, "cannot read file");
            return false;
        }
        files_.insert(path);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string text = StripComments(ss.str());
        std::string dir = DirOf(path);
        std::string savedDir = currentDir_;
        currentDir_ = dir;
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
                while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) {
                    arg.pop_back();
                }
                if (dirv == "ifdef" || dirv == "ifndef") {
                    bool def = defs_->map.count(arg) > 0 || IsBuiltin(arg);
                    cond.push_back(active() ? ((dirv == "ifdef") == def ? 1 : 0) : 2);
                } else if (dirv == "if") {
                    bool v = false;
                    if (active() && !EvalCondition(arg, where, &v)) {
                        return false;
                    }
                    cond.push_back(active() ? (v ? 1 : 0) : 2);
                } else if (dirv == "elif") {
                    if (cond.empty()) {
                        Fail(where, "#elif without #if");
                        return false;
                    }
                    if (cond.back() == 1) {
                        cond.back() = 2;
                    } else if (cond.back() == 0) {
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
                    size_t s = arg.find_first_of(" \t(");
                    std::string name = arg.substr(0, s);
                    if (s != std::string::npos && arg[s] == '(') {
                        continue;  // function-like macros are of no use here
                    }
                    std::string value = s == std::string::npos ? "" : arg.substr(s + 1);
                    defs_->map[name] = value;
                } else if (dirv == "undef") {
                    defs_->map.erase(arg);
                } else if (dirv == "include") {
                    if (arg.size() < 2 || !((arg[0] == '"' && arg.back() == '"') || (arg[0] == '<' && arg.back() == '>'))) {
                        Fail(where, "bad #include");
                        return false;
                    }
                    std::string name = arg.substr(1, arg.size() - 2);
                    std::string found = Find(name, dir);
                    if (found.empty()) {
                        // System headers of a C++ compiler are of no use here.
                        if (arg[0] == '<') {
                            continue;
                        }
                        Fail(where, "cannot find include file " + name);
                        return false;
                    }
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
        if (!cond.empty()) {
            Fail(path, "missing #endif");
            return false;
        }
        return true;
    }

    // In a C++ header only "constexpr TYPE NAME = VALUE;" is taken, as a define.
    void HeaderLine(const std::string& line) {
        size_t p = line.find("constexpr ");
        if (p == std::string::npos) {
            return;
        }
        size_t eq = line.find('=', p);
        size_t semi = line.find(';', eq == std::string::npos ? p : eq);
        if (eq == std::string::npos || semi == std::string::npos || line.find('(', p) < eq) {
            return;
        }
        std::string lhs = line.substr(p, eq - p);
        while (!lhs.empty() && (lhs.back() == ' ' || lhs.back() == '\t')) {
            lhs.pop_back();
        }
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

public:
    static bool IsBuiltin(const std::string& name) {
        for (const Builtin& b : kBuiltins) {
            if (name == b.name) {
                return true;
            }
        }
        return false;
    }

    static bool Tokenize(const std::string& line, const std::string& where, std::vector<Token>* out) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
                ++i;
                continue;
            }
            Token t;
            t.where = where;
            if (c == '"') {
                std::string raw;
                ++i;
                for (;;) {
                    if (i >= line.size()) {
                        Fail(where, "unterminated string");
                        return false;
                    }
                    char d = line[i++];
                    if (d == '"') {
                        if (i < line.size() && line[i] == '"') {  // "" is a quote
                            raw += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (d == '\\' && i < line.size()) {
                        char e = line[i++];
                        switch (e) {
                        case 'n': raw += '\n'; break;
                        case 't': raw += '\t'; break;
                        case 'r': raw += '\r'; break;
                        case 'a': raw += '\a'; break;
                        case '\\': raw += '\\'; break;
                        case '"': raw += '"'; break;
                        case 'x': {
                            unsigned v = 0;
                            int k = 0;
                            while (k < 2 && i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
                                v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(line[i]))
                                                                       ? line[i] - '0'
                                                                       : (std::toupper(static_cast<unsigned char>(line[i])) - 'A' + 10));
                                ++i;
                                ++k;
                            }
                            raw += static_cast<char>(v);
                            break;
                        }
                        default:
                            if (e >= '0' && e <= '7') {
                                unsigned v = static_cast<unsigned>(e - '0');
                                int k = 1;
                                while (k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
                                    v = v * 8 + static_cast<unsigned>(line[i++] - '0');
                                    ++k;
                                }
                                raw += static_cast<char>(v & 0xFF);
                            } else {
                                raw += '\\';
                                raw += e;
                            }
                        }
                        continue;
                    }
                    raw += d;
                }
                std::string bad;
                if (!To1252(raw, &t.text, &bad)) {
                    Fail(where, bad);
                    return false;
                }
                t.kind = Tok::String;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                size_t s = i;
                while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) {
                    ++i;
                }
                std::string num = line.substr(s, i - s);
                if (!num.empty() && (num.back() == 'L' || num.back() == 'l')) {
                    t.isLong = true;
                    num.pop_back();
                }
                while (!num.empty() && (num.back() == 'U' || num.back() == 'u')) {
                    num.pop_back();
                }
                char* end = nullptr;
                unsigned long long v = std::strtoull(num.c_str(), &end, 0);
                if (end == nullptr || *end != '\0' || v > 0xFFFFFFFFull) {
                    Fail(where, "bad number " + num);
                    return false;
                }
                t.kind = Tok::Number;
                t.number = static_cast<uint32_t>(v);
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t s = i;
                while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) {
                    ++i;
                }
                t.kind = Tok::Ident;
                t.text = line.substr(s, i - s);
            } else {
                t.kind = Tok::Punct;
                t.text = std::string(1, c);
                ++i;
            }
            out->push_back(t);
        }
        return true;
    }

private:
    std::vector<std::string> includeDirs_;
    Defines* defs_;
    std::set<std::string> files_;
    std::string currentDir_ = ".";
};

// ---------------------------------------------------------- expressions

class Expr {
public:
    Expr(const std::vector<Token>& toks, size_t* pos, const Defines& defs) : t_(toks), pos_(pos), defs_(defs) {}

    // A style expression: value plus bits that NOT removes.
    bool Parse(uint32_t* value, uint32_t* notMask = nullptr) {
        uint32_t nm = 0;
        bool ok = LogicalOr(value, &nm);
        if (notMask != nullptr) {
            *notMask = nm;
        }
        return ok;
    }

    static bool Lookup(const std::string& name, const Defines& defs, uint32_t* v, int depth = 0);

private:
    const Token* Peek(size_t ahead = 0) const { return *pos_ + ahead < t_.size() ? &t_[*pos_ + ahead] : nullptr; }
    bool IsPunct(const char* p, size_t ahead = 0) const {
        const Token* t = Peek(ahead);
        return t != nullptr && t->kind == Tok::Punct && t->text == p;
    }
    // Two-character operators arrive as two one-character tokens.
    bool IsPair(const char* a, const char* b) const { return IsPunct(a) && IsPunct(b, 1); }

    bool LogicalOr(uint32_t* v, uint32_t* nm) {
        if (!LogicalAnd(v, nm)) {
            return false;
        }
        while (IsPair("|", "|")) {
            *pos_ += 2;
            uint32_t r = 0;
            if (!LogicalAnd(&r, nm)) {
                return false;
            }
            *v = (*v != 0 || r != 0) ? 1 : 0;
        }
        return true;
    }
    bool LogicalAnd(uint32_t* v, uint32_t* nm) {
        if (!Or(v, nm)) {
            return false;
        }
        while (IsPair("&", "&")) {
            *pos_ += 2;
            uint32_t r = 0;
            if (!Or(&r, nm)) {
                return false;
            }
            *v = (*v != 0 && r != 0) ? 1 : 0;
        }
        return true;
    }
    bool Or(uint32_t* v, uint32_t* nm) {
        if (!And(v, nm)) {
            return false;
        }
        while (IsPunct("|") && !IsPair("|", "|")) {
            ++*pos_;
            uint32_t r = 0;
            if (!And(&r, nm)) {
                return false;
            }
            *v |= r;
        }
        return true;
    }
    bool And(uint32_t* v, uint32_t* nm) {
        if (!Compare(v, nm)) {
            return false;
        }
        while (IsPunct("&") && !IsPair("&", "&")) {
            ++*pos_;
            uint32_t r = 0;
            if (!Compare(&r, nm)) {
                return false;
            }
            *v &= r;
        }
        return true;
    }
    bool Compare(uint32_t* v, uint32_t* nm) {
        if (!Add(v, nm)) {
            return false;
        }
        for (;;) {
            int op = IsPair("=", "=") ? 1 : IsPair("!", "=") ? 2 : IsPair("<", "=") ? 3 : IsPair(">", "=") ? 4
                     : IsPunct("<") ? 5 : IsPunct(">") ? 6 : 0;
            if (op == 0) {
                return true;
            }
            *pos_ += op <= 4 ? 2 : 1;
            uint32_t r = 0;
            if (!Add(&r, nm)) {
                return false;
            }
            auto a = static_cast<int64_t>(static_cast<int32_t>(*v));
            auto b = static_cast<int64_t>(static_cast<int32_t>(r));
            bool res = op == 1 ? a == b : op == 2 ? a != b : op == 3 ? a <= b : op == 4 ? a >= b : op == 5 ? a < b : a > b;
            *v = res ? 1 : 0;
        }
    }
    bool Add(uint32_t* v, uint32_t* nm) {
        if (!Mul(v, nm)) {
            return false;
        }
        while (IsPunct("+") || IsPunct("-")) {
            bool plus = Peek()->text == "+";
            ++*pos_;
            uint32_t r = 0;
            if (!Mul(&r, nm)) {
                return false;
            }
            *v = plus ? *v + r : *v - r;
        }
        return true;
    }
    bool Mul(uint32_t* v, uint32_t* nm) {
        if (!Unary(v, nm)) {
            return false;
        }
        while (IsPunct("*") || IsPunct("/")) {
            bool times = Peek()->text == "*";
            ++*pos_;
            uint32_t r = 0;
            if (!Unary(&r, nm)) {
                return false;
            }
            if (!times && r == 0) {
                Fail(t_[*pos_ - 1].where, "division by zero");
                return false;
            }
            *v = times ? *v * r : *v / r;
        }
        return true;
    }
    bool Unary(uint32_t* v, uint32_t* nm) {
        const Token* t = Peek();
        if (t == nullptr) {
            Fail(t_.empty() ? "" : t_.back().where, "expression expected");
            return false;
        }
        if (t->kind == Tok::Punct && (t->text == "-" || t->text == "~" || t->text == "+" || t->text == "!")) {
            char op = t->text[0];
            ++*pos_;
            if (!Unary(v, nm)) {
                return false;
            }
            *v = op == '-' ? static_cast<uint32_t>(-static_cast<int64_t>(*v))
                 : op == '~' ? ~*v
                 : op == '!' ? (*v == 0 ? 1 : 0)
                             : *v;
            return true;
        }
        if (t->kind == Tok::Ident && t->text == "NOT") {
            ++*pos_;
            uint32_t r = 0;
            if (!Unary(&r, nm)) {
                return false;
            }
            *nm |= r;
            *v = 0;
            return true;
        }
        if (t->kind == Tok::Punct && t->text == "(") {
            ++*pos_;
            if (!LogicalOr(v, nm)) {
                return false;
            }
            if (!IsPunct(")")) {
                Fail(t->where, "missing )");
                return false;
            }
            ++*pos_;
            return true;
        }
        if (t->kind == Tok::Number) {
            *v = t->number;
            ++*pos_;
            return true;
        }
        if (t->kind == Tok::Ident) {
            if (!Lookup(t->text, defs_, v)) {
                Fail(t->where, "unknown name " + t->text);
                return false;
            }
            ++*pos_;
            return true;
        }
        Fail(t->where, "expression expected");
        return false;
    }

    const std::vector<Token>& t_;
    size_t* pos_;
    const Defines& defs_;
};

bool Expr::Lookup(const std::string& name, const Defines& defs, uint32_t* v, int) {
    // Definitions that refer to each other in a circle end here.
    static int nesting = 0;
    struct Guard {
        Guard() { ++nesting; }
        ~Guard() { --nesting; }
    } guard;
    auto it = defs.map.find(name);
    if (it != defs.map.end()) {
        if (nesting > 32) {
            Fail(name, "definition refers to itself");
            return false;
        }
        std::vector<Token> toks;
        if (!Preprocessor::Tokenize(it->second, name, &toks) || toks.empty()) {
            return false;
        }
        // Names inside a definition resolve through the same table.
        size_t pos = 0;
        Expr e(toks, &pos, defs);
        uint32_t nm = 0;
        return e.Parse(v, &nm) && pos == toks.size();
    }
    for (const Builtin& b : kBuiltins) {
        if (name == b.name) {
            *v = b.value;
            return true;
        }
    }
    return false;
}

bool Preprocessor::EvalCondition(const std::string& expr, const std::string& where, bool* value) {
    // defined(X) / defined X become 1 or 0 before evaluation.
    std::string e = expr;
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
        if (t.kind == Tok::Ident && t.text == "__has_include" && i + 3 < raw.size() && raw[i + 1].text == "(") {
            std::string name;
            size_t k = i + 2;
            if (raw[k].kind == Tok::String) {
                name = raw[k].text;
                ++k;
            } else if (raw[k].text == "<") {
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
    if (!ex.Parse(&v) || pos != toks.size()) {
        Fail(where, "cannot evaluate #if " + expr);
        return false;
    }
    *value = v != 0;
    return true;
}

// --------------------------------------------------------------- output

struct Resource {
    bool typeNamed = false;
    uint16_t typeId = 0;
    std::string typeName;
    bool named = false;
    uint16_t id = 0;
    std::string name;
    std::vector<uint8_t> data;
};

void Put8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutSz(std::vector<uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// A 16-bit field takes 0..65535 and the negative numbers down to -32768.
bool Fits16(uint32_t v) { return v <= 0xFFFF || v >= 0xFFFF8000u; }

uint32_t Get16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (b[o + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t o) { return Get16(b, o) | (Get16(b, o + 2) << 16); }

// ---------------------------------------------------------------- parser

class Compiler {
public:
    Compiler(std::vector<Token> toks, Defines* defs, Preprocessor* pp, std::string scriptDir)
        : t_(std::move(toks)), defs_(defs), pp_(pp), scriptDir_(std::move(scriptDir)) {}

    bool Run();
    std::vector<Resource>& resources() { return res_; }

private:
    const Token* Peek(size_t ahead = 0) const { return pos_ + ahead < t_.size() ? &t_[pos_ + ahead] : nullptr; }
    std::string Where() const {
        const Token* t = Peek();
        return t != nullptr ? t->where : (t_.empty() ? "script" : t_.back().where);
    }
    bool AtPunct(const char* p) const {
        const Token* t = Peek();
        return t != nullptr && t->kind == Tok::Punct && t->text == p;
    }
    bool AtIdent(const char* p) const {
        const Token* t = Peek();
        return t != nullptr && t->kind == Tok::Ident && Upper(t->text) == p;
    }
    bool AtBegin() const { return AtPunct("{") || AtIdent("BEGIN"); }
    bool AtEnd() const { return AtPunct("}") || AtIdent("END"); }
    void SkipComma() {
        if (AtPunct(",")) {
            ++pos_;
        }
    }
    bool Expect(bool cond, const char* what) {
        if (!cond) {
            Fail(Where(), std::string(what) + " expected");
        }
        return cond;
    }
    bool ExpectBegin() {
        if (!Expect(AtBegin(), "BEGIN")) {
            return false;
        }
        ++pos_;
        return true;
    }
    bool Number(uint32_t* v, uint32_t* notMask = nullptr) {
        Expr e(t_, &pos_, *defs_);
        return e.Parse(v, notMask);
    }
    bool String(std::string* s) {
        const Token* t = Peek();
        if (!Expect(t != nullptr && t->kind == Tok::String, "string")) {
            return false;
        }
        *s = t->text;
        ++pos_;
        return true;
    }
    void SkipLoadOptions() {
        static const char* opts[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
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
    bool Name(bool* named, uint16_t* id, std::string* name) {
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
    bool ReadFile(const std::string& name, std::vector<uint8_t>* data) {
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
    bool Add(Resource r) {
        for (const Resource& o : res_) {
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

    bool StringTable();
    bool Menu(Resource& r);
    bool MenuItems(std::vector<uint8_t>& out);
    bool Accelerators(Resource& r);
    bool Dialog(Resource& r);
    bool Control(const std::string& kw, std::vector<uint8_t>& out);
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

bool Compiler::Run() {
    while (pos_ < t_.size() && !g_failed) {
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
            r.typeId = 10;
            SkipLoadOptions();
            ok = ExpectBegin() && RawData(r.data) && Add(std::move(r));
        } else if (kw == "BITMAP") {
            ++pos_;
            ok = Bitmap(r);
        } else if (kw == "ICON" || kw == "CURSOR") {
            ++pos_;
            ok = IconOrCursor(r, kw == "CURSOR");
        } else {
            // A type of the program's own: a number or a name.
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
                ok = ReadFile(file, &r.data) && Add(std::move(r));
            } else {
                ok = ExpectBegin() && RawData(r.data) && Add(std::move(r));
            }
        }
        if (!ok) {
            return false;
        }
    }
    if (g_failed) {
        return false;
    }
    // String tables go out in blocks of 16.
    std::map<uint16_t, std::vector<const std::string*>> blocks;
    for (auto& [id, text] : strings_) {
        auto& blk = blocks[static_cast<uint16_t>(id / 16)];
        blk.resize(16, nullptr);
        blk[id % 16] = &text;
    }
    for (auto& [blk, entries] : blocks) {
        Resource r;
        r.typeId = 6;
        r.id = static_cast<uint16_t>(blk + 1);
        for (const std::string* s : entries) {
            Put8(r.data, s == nullptr ? 0 : static_cast<uint32_t>(s->size()));
            if (s != nullptr) {
                r.data.insert(r.data.end(), s->begin(), s->end());
            }
        }
        if (!Add(std::move(r))) {
            return false;
        }
    }
    return true;
}

bool Compiler::StringTable() {
    SkipLoadOptions();
    if (!ExpectBegin()) {
        return false;
    }
    while (!AtEnd()) {
        if (Peek() == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        uint32_t id = 0;
        std::string where = Where();
        if (!Number(&id)) {
            return false;
        }
        SkipComma();
        std::string s;
        if (!String(&s)) {
            return false;
        }
        if (!Fits16(id)) {
            Fail(where, "string id out of 16-bit range");
            return false;
        }
        if (s.size() > 255) {
            Fail(where, "string " + std::to_string(id) + " longer than 255 bytes");
            return false;
        }
        id &= 0xFFFF;
        if (strings_.count(static_cast<uint16_t>(id)) != 0) {
            Fail(where, "string " + std::to_string(id) + " defined twice");
            return false;
        }
        strings_[static_cast<uint16_t>(id)] = s;
    }
    ++pos_;
    return true;
}

bool Compiler::Menu(Resource& r) {
    r.typeId = 4;
    SkipLoadOptions();
    Put16(r.data, 0);
    Put16(r.data, 0);
    if (!ExpectBegin() || !MenuItems(r.data)) {
        return false;
    }
    return Add(std::move(r));
}

bool Compiler::MenuItems(std::vector<uint8_t>& out) {
    size_t lastFlags = SIZE_MAX;
    while (!AtEnd()) {
        if (Peek() == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        bool popup = AtIdent("POPUP");
        if (!popup && !AtIdent("MENUITEM")) {
            Fail(Where(), "MENUITEM or POPUP expected");
            return false;
        }
        ++pos_;
        if (!popup && AtIdent("SEPARATOR")) {
            ++pos_;
            lastFlags = out.size();
            Put16(out, 0);
            Put16(out, 0);
            Put8(out, 0);
            continue;
        }
        std::string text;
        if (!String(&text)) {
            return false;
        }
        uint32_t id = 0;
        if (!popup) {
            SkipComma();
            if (!Number(&id)) {
                return false;
            }
            if (!Fits16(id)) {
                Fail(Where(), "menu id out of 16-bit range");
                return false;
            }
        }
        uint32_t flags = popup ? 0x0010 : 0;
        for (;;) {
            SkipComma();
            if (AtIdent("CHECKED")) {
                flags |= 0x0008;
            } else if (AtIdent("GRAYED")) {
                flags |= 0x0001;
            } else if (AtIdent("INACTIVE")) {
                flags |= 0x0002;
            } else if (AtIdent("MENUBARBREAK")) {
                flags |= 0x0020;
            } else if (AtIdent("MENUBREAK")) {
                flags |= 0x0040;
            } else if (AtIdent("HELP")) {
                flags |= 0x4000;
            } else {
                break;
            }
            ++pos_;
        }
        lastFlags = out.size();
        Put16(out, flags);
        if (!popup) {
            Put16(out, id);
        }
        PutSz(out, text);
        if (popup) {
            if (!ExpectBegin() || !MenuItems(out)) {
                return false;
            }
        }
    }
    ++pos_;
    if (lastFlags == SIZE_MAX) {
        Fail(Where(), "empty menu");
        return false;
    }
    out[lastFlags] = static_cast<uint8_t>(out[lastFlags] | 0x80);
    return true;
}

bool Compiler::Accelerators(Resource& r) {
    r.typeId = 9;
    SkipLoadOptions();
    if (!ExpectBegin()) {
        return false;
    }
    size_t count = 0;
    while (!AtEnd()) {
        if (Peek() == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        std::string where = Where();
        uint32_t key = 0;
        bool fromString = false;
        std::string ev;
        if (Peek()->kind == Tok::String) {
            ev = Peek()->text;
            ++pos_;
            fromString = true;
            if (ev.size() == 2 && ev[0] == '^') {
                char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ev[1])));
                if (c < '@' || c > '_') {
                    Fail(where, "bad control key " + ev);
                    return false;
                }
                key = static_cast<uint32_t>(c - '@');
            } else if (ev.size() == 1) {
                key = static_cast<unsigned char>(ev[0]);
            } else {
                Fail(where, "accelerator key must be one character");
                return false;
            }
        } else if (!Number(&key)) {
            return false;
        }
        SkipComma();
        uint32_t cmd = 0;
        if (!Number(&cmd)) {
            return false;
        }
        uint32_t flags = 0;
        bool ascii = false;
        for (;;) {
            SkipComma();
            if (AtIdent("VIRTKEY")) {
                flags |= 0x01;
            } else if (AtIdent("ASCII")) {
                ascii = true;
            } else if (AtIdent("NOINVERT")) {
                flags |= 0x02;
            } else if (AtIdent("SHIFT")) {
                flags |= 0x04;
            } else if (AtIdent("CONTROL")) {
                flags |= 0x08;
            } else if (AtIdent("ALT")) {
                flags |= 0x10;
            } else {
                break;
            }
            ++pos_;
        }
        if (ascii && (flags & 0x01)) {
            Fail(where, "ASCII and VIRTKEY together");
            return false;
        }
        if ((flags & 0x01) && fromString && ev.size() == 1) {
            key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(ev[0])));
        }
        if (!Fits16(key) || !Fits16(cmd)) {
            Fail(where, "accelerator value out of 16-bit range");
            return false;
        }
        Put8(r.data, flags);
        Put16(r.data, key);
        Put16(r.data, cmd);
        ++count;
    }
    ++pos_;
    if (count == 0) {
        Fail(Where(), "empty accelerator table");
        return false;
    }
    r.data[(count - 1) * 5] = static_cast<uint8_t>(r.data[(count - 1) * 5] | 0x80);
    return Add(std::move(r));
}

bool Compiler::Dialog(Resource& r) {
    r.typeId = 5;
    SkipLoadOptions();
    uint32_t rect[4] = {};
    for (int i = 0; i < 4; ++i) {
        SkipComma();
        if (!Number(&rect[i])) {
            return false;
        }
    }
    uint32_t style = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    bool hasCaption = false;
    std::string caption;
    std::string className;
    bool menuNamed = false;
    uint16_t menuId = 0;
    std::string menuName;
    bool hasMenu = false;
    bool hasFont = false;
    uint32_t pointSize = 0;
    std::string face;
    while (!AtBegin()) {
        if (Peek() == nullptr) {
            Fail(Where(), "BEGIN expected");
            return false;
        }
        if (AtIdent("STYLE")) {
            ++pos_;
            uint32_t nm = 0;
            if (!Number(&style, &nm)) {
                return false;
            }
            style &= ~nm;
        } else if (AtIdent("EXSTYLE")) {
            ++pos_;
            uint32_t ignored = 0;
            if (!Number(&ignored)) {
                return false;
            }
        } else if (AtIdent("CAPTION")) {
            ++pos_;
            if (!String(&caption)) {
                return false;
            }
            hasCaption = true;
        } else if (AtIdent("CLASS")) {
            ++pos_;
            if (!String(&className)) {
                return false;
            }
        } else if (AtIdent("MENU")) {
            ++pos_;
            if (!Name(&menuNamed, &menuId, &menuName)) {
                return false;
            }
            hasMenu = true;
        } else if (AtIdent("FONT")) {
            ++pos_;
            if (!Number(&pointSize)) {
                return false;
            }
            SkipComma();
            if (!String(&face)) {
                return false;
            }
            hasFont = true;
        } else {
            Fail(Where(), "dialog option or BEGIN expected");
            return false;
        }
    }
    ++pos_;
    if (hasCaption) {
        style |= 0x00C00000;
    }
    if (hasFont) {
        style |= 0x40;
    }
    std::vector<uint8_t> items;
    int count = 0;
    while (!AtEnd()) {
        const Token* t = Peek();
        if (t == nullptr || t->kind != Tok::Ident) {
            Fail(Where(), "control expected");
            return false;
        }
        std::string kw = Upper(t->text);
        ++pos_;
        if (!Control(kw, items)) {
            return false;
        }
        ++count;
    }
    ++pos_;
    if (count > 255) {
        Fail(Where(), "more than 255 controls in a dialog");
        return false;
    }
    Put32(r.data, style);
    Put8(r.data, static_cast<uint32_t>(count));
    for (uint32_t v : rect) {
        Put16(r.data, v & 0xFFFF);
    }
    if (!hasMenu) {
        Put8(r.data, 0);
    } else if (menuNamed) {
        PutSz(r.data, menuName);
    } else {
        Put8(r.data, 0xFF);
        Put16(r.data, menuId);
    }
    PutSz(r.data, className);
    PutSz(r.data, caption);
    if (hasFont) {
        Put16(r.data, pointSize);
        PutSz(r.data, face);
    }
    r.data.insert(r.data.end(), items.begin(), items.end());
    return Add(std::move(r));
}

bool Compiler::Control(const std::string& kw, std::vector<uint8_t>& out) {
    const uint32_t kChild = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
    const uint32_t kTab = 0x00010000;
    const uint32_t kGroup = 0x00020000;
    struct Kind {
        const char* kw;
        int cls;            // 0x80.. class byte
        uint32_t style;     // default style
        bool hasText;
    };
    static const Kind kinds[] = {
        {"LTEXT", 0x82, kGroup | 0x0, true},   {"RTEXT", 0x82, kGroup | 0x2, true},
        {"CTEXT", 0x82, kGroup | 0x1, true},   {"PUSHBUTTON", 0x80, kTab | 0x0, true},
        {"DEFPUSHBUTTON", 0x80, kTab | 0x1, true}, {"CHECKBOX", 0x80, kTab | 0x2, true},
        {"AUTOCHECKBOX", 0x80, kTab | 0x3, true}, {"RADIOBUTTON", 0x80, 0x4, true},
        {"AUTORADIOBUTTON", 0x80, 0x9, true}, {"STATE3", 0x80, kTab | 0x5, true},
        {"AUTO3STATE", 0x80, kTab | 0x6, true}, {"GROUPBOX", 0x80, 0x7, true},
        {"EDITTEXT", 0x81, kTab | 0x00800000, false}, {"LISTBOX", 0x83, 0x00800000 | 0x1, false},
        {"COMBOBOX", 0x85, kTab | 0x1, false}, {"SCROLLBAR", 0x84, 0x0, false},
        {"ICON", 0x82, 0x3, true},
    };
    std::string text;
    uint32_t id = 0;
    uint32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = kChild;
    uint32_t nm = 0;
    int cls = 0;
    std::string className;
    auto textOrName = [&](std::string* s) {
        const Token* t = Peek();
        if (t != nullptr && t->kind != Tok::String) {
            // An icon named by number or by a bare name.
            bool named = false;
            uint16_t num = 0;
            std::string name;
            if (!Name(&named, &num, &name)) {
                return false;
            }
            *s = named ? name : "#" + std::to_string(num);
            return true;
        }
        return String(s);
    };
    if (kw == "CONTROL") {
        if (!textOrName(&text)) {
            return false;
        }
        SkipComma();
        if (!Number(&id)) {
            return false;
        }
        SkipComma();
        const Token* t = Peek();
        if (t == nullptr) {
            Fail(Where(), "control class expected");
            return false;
        }
        std::string c = Upper(t->text);
        static const char* known[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
        for (int k = 0; k < 6; ++k) {
            if (c == known[k]) {
                cls = 0x80 + k;
            }
        }
        if (cls == 0) {
            if (t->kind != Tok::String) {
                Fail(Where(), "control class expected");
                return false;
            }
            className = t->text;
        }
        ++pos_;
        SkipComma();
        uint32_t given = 0;
        if (!Number(&given, &nm)) {
            return false;
        }
        style |= given;
        uint32_t* dims[] = {&x, &y, &cx, &cy};
        for (uint32_t* d : dims) {
            SkipComma();
            if (!Number(d)) {
                return false;
            }
        }
    } else {
        const Kind* k = nullptr;
        for (const Kind& kind : kinds) {
            if (kw == kind.kw) {
                k = &kind;
            }
        }
        if (k == nullptr) {
            Fail(Where(), "unknown control " + kw);
            return false;
        }
        cls = k->cls;
        style |= k->style;
        if (k->hasText) {
            if (!textOrName(&text)) {
                return false;
            }
            SkipComma();
        }
        if (!Number(&id)) {
            return false;
        }
        uint32_t* dims[] = {&x, &y, &cx, &cy};
        int need = kw == "ICON" ? 2 : 4;
        for (int i = 0; i < 4; ++i) {
            if (i >= need && !AtPunct(",")) {
                break;
            }
            SkipComma();
            if (!Number(dims[i])) {
                return false;
            }
        }
        if (AtPunct(",")) {
            ++pos_;
            uint32_t given = 0;
            if (!Number(&given, &nm)) {
                return false;
            }
            style |= given;
        }
    }
    style &= ~nm;
    if (!Fits16(id)) {
        Fail(Where(), "control id out of 16-bit range");
        return false;
    }
    Put16(out, x & 0xFFFF);
    Put16(out, y & 0xFFFF);
    Put16(out, cx & 0xFFFF);
    Put16(out, cy & 0xFFFF);
    Put16(out, id);
    Put32(out, style);
    if (cls != 0) {
        Put8(out, static_cast<uint32_t>(cls));
    } else {
        PutSz(out, className);
    }
    PutSz(out, text);
    Put8(out, 0);
    return true;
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

bool Compiler::Bitmap(Resource& r) {
    r.typeId = 2;
    SkipLoadOptions();
    std::string file;
    std::vector<uint8_t> data;
    if (!String(&file) || !ReadFile(file, &data)) {
        return false;
    }
    if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M' || Get32(data, 14) < 12) {
        Fail(Where(), file + " is not a bitmap file");
        return false;
    }
    r.data.assign(data.begin() + 14, data.end());
    return Add(std::move(r));
}

bool Compiler::IconOrCursor(Resource& r, bool cursor) {
    r.typeId = cursor ? 12 : 14;
    SkipLoadOptions();
    std::string file;
    std::vector<uint8_t> data;
    if (!String(&file) || !ReadFile(file, &data)) {
        return false;
    }
    if (data.size() < 6 || Get16(data, 0) != 0 || Get16(data, 2) != (cursor ? 2u : 1u)) {
        Fail(Where(), file + (cursor ? " is not a cursor file" : " is not an icon file"));
        return false;
    }
    uint32_t count = Get16(data, 4);
    if (count == 0 || 6 + count * 16 > data.size()) {
        Fail(Where(), file + ": bad image directory");
        return false;
    }
    Put16(r.data, 0);
    Put16(r.data, cursor ? 2 : 1);
    Put16(r.data, count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 6 + i * 16;
        uint32_t bytes = Get32(data, e + 8);
        uint32_t offset = Get32(data, e + 12);
        if (offset > data.size() || bytes > data.size() - offset || bytes < 40) {
            Fail(Where(), file + ": image outside the file");
            return false;
        }
        uint32_t planes = Get16(data, offset + 12);
        uint32_t bitCount = Get16(data, offset + 14);
        Resource img;
        img.typeId = cursor ? 1 : 3;
        img.id = nextImage_++;
        if (cursor) {
            Put16(img.data, Get16(data, e + 4));  // hot spot
            Put16(img.data, Get16(data, e + 6));
        }
        img.data.insert(img.data.end(), data.begin() + offset, data.begin() + offset + bytes);
        uint32_t w = data[e] == 0 ? 256 : data[e];
        uint32_t h = data[e + 1] == 0 ? 256 : data[e + 1];
        if (cursor) {
            Put16(r.data, w);
            Put16(r.data, h * 2);
            Put16(r.data, planes);
            Put16(r.data, bitCount);
            Put32(r.data, bytes + 4);
        } else {
            Put8(r.data, data[e]);
            Put8(r.data, data[e + 1]);
            Put8(r.data, data[e + 2]);
            Put8(r.data, 0);
            Put16(r.data, planes);
            Put16(r.data, bitCount);
            Put32(r.data, bytes);
        }
        Put16(r.data, img.id);
        if (!Add(std::move(img))) {
            return false;
        }
    }
    return Add(std::move(r));
}

std::string CString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

bool WriteSource(const std::string& path, const std::vector<Resource>& res) {
    std::ostringstream o;
    o << "// Generated by the resource compiler: do not edit.\n";
    o << "#include \"platform/kernel/resource.h\"\n\n";
    o << "namespace {\n";
    for (size_t i = 0; i < res.size(); ++i) {
        o << "const uint8_t kRes" << i << "[] = {";
        const auto& d = res[i].data;
        if (d.empty()) {
            o << "0";
        }
        for (size_t k = 0; k < d.size(); ++k) {
            if (k % 20 == 0) {
                o << "\n   ";
            }
            o << " " << static_cast<unsigned>(d[k]) << ",";
        }
        o << "\n};\n";
    }
    o << "}  // namespace\n\n";
    o << "extern \"C\" const KrnResource CalcoraResources[] = {\n";
    for (size_t i = 0; i < res.size(); ++i) {
        const Resource& r = res[i];
        o << "    {" << (r.typeNamed ? CString(r.typeName) : "nullptr") << ", " << r.typeId << ", "
          << (r.named ? CString(r.name) : "nullptr") << ", " << r.id << ", kRes" << i << ", " << r.data.size()
          << "},\n";
    }
    if (res.empty()) {
        o << "    {nullptr, 0, nullptr, 0, nullptr, 0},\n";
    }
    o << "};\n";
    o << "extern \"C\" const uint16_t CalcoraResourceCount = " << res.size() << ";\n";
    std::string text = o.str();
    // Leave an unchanged file alone so that nothing rebuilds needlessly.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::stringstream ss;
        ss << old.rdbuf();
        if (ss.str() == text) {
            return true;
        }
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

std::string DepEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#') {
            out += '\\';
        }
        if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includes;
    Defines defs;
    std::string out;
    std::string dep;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* v) {
            if (a.size() > 2) {
                *v = a.substr(2);
                return true;
            }
            if (i + 1 < argc) {
                *v = argv[++i];
                return true;
            }
            return false;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0 && value(&v)) {
            includes.push_back(v);
        } else if (a.rfind("-D", 0) == 0 && value(&v)) {
            size_t eq = v.find('=');
            defs.map[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
        } else if (a.rfind("-o", 0) == 0 && value(&v)) {
            out = v;
        } else if (a.rfind("-d", 0) == 0 && value(&v)) {
            dep = v;
        } else if (!a.empty() && a[0] != '-' && script.empty()) {
            script = a;
        } else {
            std::fprintf(stderr, "usage: calcora_rc [-I dir] [-D name=value] -o out.cpp [-d out.d] script.rc\n");
            return 2;
        }
    }
    if (out.empty() || script.empty()) {
        std::fprintf(stderr, "usage: calcora_rc [-I dir] [-D name=value] -o out.cpp [-d out.d] script.rc\n");
        return 2;
    }
    Preprocessor pp(includes, &defs);
    std::vector<Token> toks;
    if (!pp.Run(script, &toks)) {
        return 1;
    }
    size_t cut = script.find_last_of('/');
    Compiler c(std::move(toks), &defs, &pp, cut == std::string::npos ? "." : script.substr(0, cut));
    if (!c.Run() || g_failed) {
        return 1;
    }
    if (!WriteSource(out, c.resources())) {
        std::fprintf(stderr, "%s: error: cannot write\n", out.c_str());
        return 1;
    }
    if (!dep.empty()) {
        std::ofstream d(dep, std::ios::trunc);
        d << DepEscape(out) << ":";
        for (const std::string& f : pp.files()) {
            d << " \\\n  " << DepEscape(f);
        }
        d << "\n";
    }
    return 0;
}
