/*
 * Turns numbered UTF-8 lines into texts in the program's byte set and packs them into one file
 * image. The parser converts a line at a time and hands back a list of texts; the builder sorts
 * that list by id and splits it into pages of 256 ids, where a page that has texts starts with a
 * table of offsets. For a compressed image it first counts the bytes of all the texts, because one
 * code tree serves every page and must be complete before the first text is encoded.
 */
#include "tools/ritc/riwrite.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Code page 1252 characters 0x80-0x9F (0 = not defined).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code page 850 characters 0x80-0xFF: code group 1 of the program's set.
constexpr uint16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Gives the code page 1252 byte, or -1 when there is none. ASCII also gives -1, since ConvertText
// deals with it earlier. U+0160 is entry 10 of the table and gives 0x8A.
int Cp1252Of(uint32_t u) {
    if (u >= 0xA0 && u <= 0xFF) {
        return static_cast<int>(u);
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == u) {
            return 0x80 + i;
        }
    }
    return -1;
}

// Reads the character at i, which must be inside s, and moves i past it. Each byte after the lead
// adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9. After a failure i may stand in the middle of a
// character.
bool NextUtf8(const std::string& s, size_t& i, uint32_t& u) {
    auto b = static_cast<uint8_t>(s[i]);
    int extra = 0;
    if (b < 0x80) {
        u = b;
    } else if ((b & 0xE0) == 0xC0) {
        u = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        u = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        u = b & 0x07;
        extra = 3;
    } else {
        return false;
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
        if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) {
            return false;
        }
        u = (u << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string LineError(size_t line, const char* what) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "line %zu: %s", line, what);
    return buf;
}

// Escapes are tried first; a backslash that starts none of them, or ends the text, falls through
// and is kept as a plain character. Above ASCII a character becomes a group byte and a code:
// U+00E9 goes out as 01 82, and U+20AC, which page 850 lacks, as 03 80.
bool ConvertText(const std::string& in, std::string& out, size_t line, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == '\\' && i + 1 < in.size()) {
            char e = in[i + 1];
            if (e == 'n') {
                out.push_back('\n');
                i += 2;
                continue;
            }
            if (e == 't') {
                out.push_back('\t');
                i += 2;
                continue;
            }
            if (e == '\\') {
                out.push_back('\\');
                i += 2;
                continue;
            }
            if (e == 'x' && i + 3 < in.size() && HexDigit(in[i + 2]) >= 0 && HexDigit(in[i + 3]) >= 0) {
                int v = HexDigit(in[i + 2]) * 16 + HexDigit(in[i + 3]);
                // RiBuild ends a text with a zero byte, so one inside would cut it short.
                if (v == 0) {
                    error = LineError(line, "a text cannot hold the byte 0");
                    return false;
                }
                out.push_back(static_cast<char>(v));
                i += 4;
                continue;
            }
        }
        uint32_t u = 0;
        if (!NextUtf8(in, i, u)) {
            error = LineError(line, "not UTF-8");
            return false;
        }
        // Control characters fail this test and are in neither table, so a raw tab in a text is an
        // error and has to be written as \t.
        if (u >= 0x20 && u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // Group 1 is page 850; the Windows characters it lacks are group 3
        // under their Windows byte, as the country driver keeps them.
        const uint16_t* at = std::find(kCp850High, kCp850High + 128, static_cast<uint16_t>(u));
        // The search compares only the low 16 bits, so U+100E9 would be found as U+00E9; the range
        // test rules that out.
        if (u <= 0xFFFF && at != kCp850High + 128) {
            out.push_back('\x01');
            out.push_back(static_cast<char>(0x80 + (at - kCp850High)));
            continue;
        }
        int w = Cp1252Of(u);
        if (w < 0) {
            error = LineError(line, "character outside code page 1252");
            return false;
        }
        out.push_back('\x03');
        out.push_back(static_cast<char>(w));
    }
    return true;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Append16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A code tree over byte values: internal nodes numbered from the root (0).
struct CodeTree {
    // Node k has its left child at 2k and its right one at 2k + 1. 256 leaves need 255 internal
    // nodes, so at most 510 entries are used.
    uint16_t children[512] = {};
    std::vector<bool> codes[256];
};

struct HNode {
    uint64_t weight;
    int symbol;       // >= 0 for a leaf
    int left = -1;
    int right = -1;
    int order;        // tie-break, for a stable tree
};

// Builds a Huffman tree by joining the two lightest nodes until one is left. With counts of 3 for
// byte 0, 5 for a and 2 for b, b and byte 0 join into a node of 5; a is as heavy but older, so it
// is taken first and becomes the root's left child. The codes are 0 for a, 10 for b and 11 for
// byte 0.
void BuildTree(const uint64_t counts[256], CodeTree& tree) {
    std::vector<HNode> nodes;
    std::vector<int> live;
    for (int s = 0; s < 256; ++s) {
        if (counts[s] > 0) {
            nodes.push_back({counts[s], s, -1, -1, static_cast<int>(nodes.size())});
            live.push_back(static_cast<int>(nodes.size()) - 1);
        }
    }
    // A tree needs two leaves.
    for (int s = 0; live.size() < 2 && s < 256; ++s) {
        // Fills up with the lowest unused bytes at weight 0: if only byte 0 occurs, byte 1 joins
        // it.
        if (counts[s] == 0) {
            nodes.push_back({0, s, -1, -1, static_cast<int>(nodes.size())});
            live.push_back(static_cast<int>(nodes.size()) - 1);
        }
    }
    while (live.size() > 1) {
        // Heaviest first, so the lightest is popped from the back. No two orders are equal, so
        // ties have one outcome and the same counts give the same tree.
        std::sort(live.begin(), live.end(), [&](int a, int b) {
            if (nodes[a].weight != nodes[b].weight) {
                return nodes[a].weight > nodes[b].weight;
            }
            return nodes[a].order > nodes[b].order;
        });
        int a = live.back();
        live.pop_back();
        int b = live.back();
        live.pop_back();
        nodes.push_back({nodes[a].weight + nodes[b].weight, -1, a, b, static_cast<int>(nodes.size())});
        live.push_back(static_cast<int>(nodes.size()) - 1);
    }
    // Number the internal nodes breadth first, the root first.
    std::vector<int> queue{live[0]};
    std::map<int, int> index;
    index[live[0]] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const HNode& n = nodes[queue[q]];
        for (int child : {n.left, n.right}) {
            if (nodes[child].symbol < 0) {
                // The right side is evaluated first, so size() does not yet count this child: the
                // first one below the root gets 1.
                index[child] = static_cast<int>(index.size());
                queue.push_back(child);
            }
        }
    }
    // Children and codes.
    struct Walk {
        int node;
        std::vector<bool> code;
    };
    std::vector<Walk> stack{{live[0], {}}};
    while (!stack.empty()) {
        Walk w = stack.back();
        stack.pop_back();
        const HNode& n = nodes[w.node];
        int k = index[w.node];
        int side = 0;
        for (int child : {n.left, n.right}) {
            std::vector<bool> code = w.code;
            code.push_back(side == 1);
            if (nodes[child].symbol >= 0) {
                tree.children[2 * k + side] = static_cast<uint16_t>(nodes[child].symbol);
                tree.codes[nodes[child].symbol] = code;
            } else {
                // An internal child is stored as its negated index, 1 as 0xFFFF, which tells it
                // from a leaf's 0 to 255. The root is never a child, so a 0 in a used pair is the
                // leaf of byte 0.
                tree.children[2 * k + side] = static_cast<uint16_t>(-index[child]);
                stack.push_back({child, code});
            }
            ++side;
        }
    }
}

// The text's codes, the zero included, in bytes read from the highest bit
// and stored inverted.
void Encode(const CodeTree& tree, const std::string& text, std::vector<uint8_t>& out) {
    uint8_t acc = 0;
    int bits = 0;
    auto put = [&](const std::vector<bool>& code) {
        for (bool bit : code) {
            acc = static_cast<uint8_t>((acc << 1) | (bit ? 1 : 0));
            if (++bits == 8) {
                out.push_back(static_cast<uint8_t>(~acc));
                acc = 0;
                bits = 0;
            }
        }
    };
    for (char c : text) {
        put(tree.codes[static_cast<uint8_t>(c)]);
    }
    put(tree.codes[0]);
    // Fills the last byte with zero bits, stored as ones, so that the next text starts on a whole
    // byte, as the offset table needs. With the codes of BuildTree's example, ab is 0 10 11:
    // padded to 01011000 it is 0x58, stored as 0xA7.
    if (bits > 0) {
        acc = static_cast<uint8_t>(acc << (8 - bits));
        out.push_back(static_cast<uint8_t>(~acc));
    }
}

}  // namespace

bool RiParseSource(const std::string& source, std::vector<RiText>& texts, std::string& error) {
    texts.clear();
    std::map<uint16_t, bool> seen;
    size_t pos = 0;
    size_t line = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos) {
            end = source.size();
        }
        std::string l = source.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        if (l.empty() || l[0] == '#') {
            continue;
        }
        size_t i = 0;
        unsigned long id = 0;
        while (i < l.size() && l[i] >= '0' && l[i] <= '9') {
            id = id * 10 + static_cast<unsigned long>(l[i] - '0');
            // Leaving at the first value past 65535 keeps id from overflowing on a long row of
            // digits; the test below refuses the line.
            if (id > 0xFFFF) {
                break;
            }
            ++i;
        }
        if (i == 0 || id > 0xFFFF || (i < l.size() && l[i] != ' ' && l[i] != '\t')) {
            error = LineError(line, "expected a text number");
            return false;
        }
        // Only one separator is dropped; further blanks belong to the text. A number alone gives
        // an empty text.
        if (i < l.size()) {
            ++i;
        }
        RiText t;
        t.id = static_cast<uint16_t>(id);
        if (!ConvertText(l.substr(i), t.text, line, error)) {
            return false;
        }
        if (seen[t.id]) {
            error = LineError(line, "the number is used twice");
            return false;
        }
        seen[t.id] = true;
        texts.push_back(std::move(t));
    }
    return true;
}

// On failure out stays empty, because it is filled only after every page has passed its size
// checks. Of two texts with the same id the later one wins.
bool RiBuild(const std::vector<RiText>& texts, bool compress, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::map<uint16_t, const std::string*> byId;
    for (const RiText& t : texts) {
        byId[t.id] = &t.text;
    }
    // A highest id of 600 gives 3 pages and 65535 gives 256; without texts there is still one
    // page, an empty one.
    int pageCount = byId.empty() ? 1 : byId.rbegin()->first / 256 + 1;
    CodeTree tree;
    if (compress) {
        uint64_t counts[256] = {};
        for (const auto& [id, text] : byId) {
            for (char c : *text) {
                ++counts[static_cast<uint8_t>(c)];
            }
            ++counts[0];
        }
        ++counts[0];   // the shared empty text
        BuildTree(counts, tree);
    }
    std::vector<std::vector<uint8_t>> pages(static_cast<size_t>(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        auto first = byId.lower_bound(static_cast<uint16_t>(p * 256));
        if (first == byId.end() || first->first / 256 != p) {
            continue;
        }
        std::vector<uint8_t>& page = pages[static_cast<size_t>(p)];
        // Room for 256 offsets of two bytes: id 600 has its entry at byte 176 of page 2, and the
        // texts start at 512.
        page.assign(512, 0);
        // Ids without a text share one empty text.
        size_t empty = page.size();
        if (compress) {
            Encode(tree, "", page);
        } else {
            page.push_back(0);
        }
        for (int i = 0; i < 256; ++i) {
            auto it = byId.find(static_cast<uint16_t>(p * 256 + i));
            size_t at = empty;
            if (it != byId.end()) {
                at = page.size();
                if (compress) {
                    Encode(tree, *it->second, page);
                } else {
                    page.insert(page.end(), it->second->begin(), it->second->end());
                    page.push_back(0);
                }
            }
            if (at > 0xFFFF) {
                error = "page too large";
                return false;
            }
            Put16(page, static_cast<size_t>(2 * i), static_cast<uint16_t>(at));
        }
        // The last text can start within the limit and end past it, and the page size has to fit a
        // 16-bit word of the header.
        if (page.size() > 0xFFFF) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "page %d passes 65535 bytes", p);
            error = buf;
            return false;
        }
    }
    Append16(out, 44444);
    Append16(out, 1);
    Append16(out, 1);
    Append16(out, static_cast<uint16_t>(pageCount));
    // Only sizes are stored, so a page's position is the header plus the sizes before it: with 3
    // pages, page 0 starts at byte 14.
    for (const auto& page : pages) {
        Append16(out, static_cast<uint16_t>(page.size()));
    }
    for (const auto& page : pages) {
        out.insert(out.end(), page.begin(), page.end());
    }
    // The tree takes 2 + 512 words, 1028 bytes, right after the last page.
    if (compress) {
        Append16(out, 44446);
        Append16(out, 1);
        for (uint16_t child : tree.children) {
            Append16(out, child);
        }
    }
    return true;
}
