// Reading a text file line by line for the text import. The reader keeps
// 4,096 bytes of the file at a time and turns its bytes into lines: CR,
// LF, CR LF and LF CR each end one line (also when the pair is split by the
// buffer's edge), control characters become blanks, a tab becomes blanks to
// the next multiple of 8 unless the fields are tab-separated, and a form
// feed starts a new sheet. Each line is converted from the file's character
// set (Windows or DOS) into the program's set before the caller sees it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "core/files/access.h"

// The longest line in bytes; a longer one goes on in the next line.
constexpr uint16_t kTextLineMax = 32767;
constexpr uint16_t kTextReadBufferSize = 4096;

// Converts a text of the file's set (kTextSetWindows or kTextSetDos) into
// the program's set; false when it did not fit into limit bytes.
bool TextConvToInternal(int16_t set, const char* source, char* dest, uint16_t limit);
// The other way, for a text written to a file.
bool TextConvFromInternal(int16_t set, const char* source, char* dest, uint16_t limit);
// Display columns of a text of the program's set: a character whose code
// is 0x8000 or more counts two.
int TextDisplayColumns(const char* text);

class TextReader {
public:
    TextReader(FileHandle* file, int16_t set) : file_(file), set_(set), raw_(kTextLineMax + 1), line_(kTextLineMax + 1) {}

    // Reads the next line: 0 with a line (possibly empty), 1 at the end of
    // the file, 9236 when reading failed, 9355 when the line could not be
    // converted. tabMode keeps tabs as they are.
    ErrCode Next(bool tabMode, uint16_t max = kTextLineMax);
    // The line in the program's set, its length in characters, and whether
    // a form feed began it.
    const char* Line() const { return line_.data(); }
    char* MutableLine() { return line_.data(); }
    int Length() const { return length_; }
    bool PageBreak() const { return pageBreak_; }
    // The file position of the last line's first byte.
    uint32_t LineStart() const { return lineStart_; }
    // The file position of the next unread byte, and a move there.
    uint32_t Position() const { return bufferPos_ + index_; }
    // A place to come back to: the position and whether the line before it
    // ended with half of a CR LF pair.
    struct Mark {
        uint32_t position = 0;
        char lastEnd = ' ';
    };
    Mark Here() const { return Mark{Position(), lastEnd_}; }
    // The start of the last line read (no half pair pending there).
    Mark LineStartMark() const { return Mark{lineStart_, ' '}; }
    ErrCode Seek(const Mark& mark);

private:
    ErrCode Fill();

    FileHandle* file_;
    int16_t set_;
    std::vector<char> raw_;
    std::vector<char> line_;
    uint8_t buffer_[kTextReadBufferSize] = {};
    uint16_t count_ = 0;
    uint16_t index_ = 0;
    uint32_t bufferPos_ = 0;
    bool eof_ = false;
    char lastEnd_ = ' ';   // the CR or LF that ended the last line
    int length_ = 0;
    bool pageBreak_ = false;
    uint32_t lineStart_ = 0;
};
