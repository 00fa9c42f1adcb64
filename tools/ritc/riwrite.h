// Writer of resource-text (.RI) files, shared by the ritc tool and tests.
//
// Source format: one text per line, "<number> <text>" (the number is the
// 16-bit text id; one blank or tab separates it from the text). Empty lines
// and lines starting with "#" are skipped. The text is UTF-8 and may hold
// the escapes \n, \t, \\ and \xHH (a byte of the program's set). Characters
// of code page 1252 above 0x7F become the program's two-byte characters
// 0x01 nn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RiText {
    uint16_t id = 0;
    std::string text;   // bytes of the program's set, without the terminator
};

// false and a message on a bad line (unknown character, bad number, twice
// the same id).
bool RiParseSource(const std::string& source, std::vector<RiText>& texts, std::string& error);

// Builds the file image: plain, or compressed with a code tree of its own.
// false and a message when a page passes 65,535 bytes.
bool RiBuild(const std::vector<RiText>& texts, bool compress, std::vector<uint8_t>& out, std::string& error);
