// The lexer: one logical line (comments gone, continuations joined) into
// numbers, strings (escapes resolved, in code page 1252), identifiers and
// one-character punctuation. Two-character operators are left to the
// expression parser.
#include "tools/rc/rc.h"

#include <cctype>
#include <cstdlib>

namespace rc {

// Appends to out without clearing it. On failure it returns false after Fail, and tokens read
// before the bad one stay in out. Each branch leaves i just past its token.
bool Preprocessor::Tokenize(const std::string& line, const std::string& where, std::vector<Token>* out) {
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
            // Escapes are resolved here first, and the whole string goes through To1252
            // afterwards. A lone byte from an escape, such as \x93 before a plain letter, is not
            // valid UTF-8, so To1252 keeps it as it is.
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
                // A backslash that ends the line is not an escape: it is stored, and the next
                // round reports the missing quote.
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
                        // At most two digits are taken, so \x414 gives the byte 0x41 and then the
                        // character 4.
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
                            // The first digit is already in v, so at most two more follow: \101
                            // gives 65. The mask below cuts \400, which is 256, to 0.
                            int k = 1;
                            while (k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
                                v = v * 8 + static_cast<unsigned>(line[i++] - '0');
                                ++k;
                            }
                            raw += static_cast<char>(v & 0xFF);
                        } else {
                            // An unknown escape keeps its backslash, so \d stays two characters.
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
            // Takes letters too, so that the 0x prefix, hex digits and suffixes come along; 12ab
            // is one token that the check below refuses, not a number and a name.
            while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) {
                ++i;
            }
            std::string num = line.substr(s, i - s);
            // The L goes first and then any U, so 10UL becomes 10 with isLong set. RawData picks
            // the 32-bit width by that flag.
            if (!num.empty() && (num.back() == 'L' || num.back() == 'l')) {
                t.isLong = true;
                num.pop_back();
            }
            while (!num.empty() && (num.back() == 'U' || num.back() == 'u')) {
                num.pop_back();
            }
            char* end = nullptr;
            // Base 0 reads 0x10 as 16 and 010 as 8; in 09 it stops at the 9, which the *end test
            // refuses. Too large a number comes back as the largest unsigned long long and fails
            // the range test.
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
            // Signs come out this way too, so a number token is never negative.
            t.text = std::string(1, c);
            ++i;
        }
        out->push_back(t);
    }
    return true;
}

}  // namespace rc
