// The line reader of the text import.
#include "files/text/textread.h"

#include <cstring>

#include "core/text/tmbcs.h"
#include "files/text/textopts.h"

bool TextConvToInternal(int16_t set, const char* source, char* dest, uint16_t limit) {
    // Any set other than DOS is read as Windows, also the further sets that the options can hold.
    uint8_t from = set == kTextSetDos ? kTmbcsSetDos : kTmbcsSetWindows;
    return TmbcsFromSet(from, source, dest, limit) == 1;
}

bool TextConvFromInternal(int16_t set, const char* source, char* dest, uint16_t limit) {
    uint8_t to = set == kTextSetDos ? kTmbcsSetDos : kTmbcsSetWindows;
    return TmbcsToSet(to, source, dest, limit) == 1;
}

int TextDisplayColumns(const char* text) {
    int columns = 0;
    // TmbcsNextChar moves p on by one character, so the loop has no step of its own.
    for (const char* p = text; *p;) {
        TmbcsCode c = TmbcsNextChar(p);
        columns += c >= 0x8000 ? 2 : 1;
    }
    return columns;
}

ErrCode TextReader::Fill() {
    uint32_t at = 0;
    // The position is taken before the read, so that bufferPos_ is the file position of buffer_[0]
    // and Position() stays right.
    if (FileTell(file_, &at) != 0) return kErrContainerRead;
    uint32_t done = 0;
    uint16_t e = FileRead(file_, buffer_, kTextReadBufferSize, &done);
    // A read that reached the end with some bytes is a good read.
    if (e != 0 && !(e == kFileErrShortRead && done > 0)) {
        if (e == kFileErrShortRead) {
            done = 0;
        } else {
            return kErrContainerRead;
        }
    }
    bufferPos_ = at;
    count_ = static_cast<uint16_t>(done);
    index_ = 0;
    // A short buffer means the end. A file of exactly 4,096 bytes fills the buffer, and its end
    // shows only when the next read brings 0 bytes.
    if (done < kTextReadBufferSize) eof_ = true;
    return kErrOk;
}

ErrCode TextReader::Seek(const Mark& mark) {
    uint32_t position = mark.position;
    lastEnd_ = mark.lastEnd;
    // Inside the buffer, or right at its end, only the index moves; eof_ stays true to the buffer.
    // Otherwise the buffer is dropped and eof_ cleared, so that Next reads again.
    if (position >= bufferPos_ && position <= bufferPos_ + count_) {
        index_ = static_cast<uint16_t>(position - bufferPos_);
        return kErrOk;
    }
    count_ = 0;
    index_ = 0;
    eof_ = false;
    if (FileSeek(file_, static_cast<int32_t>(position), 0) != 0) return kErrContainerRead;
    bufferPos_ = position;
    return kErrOk;
}

ErrCode TextReader::Next(bool tabMode, uint16_t max) {
    lineStart_ = Position();
    pageBreak_ = false;
    length_ = 0;
    line_[0] = 0;
    size_t n = 0;
    ErrCode result = kErrOk;
    bool ended = false;
    // One byte stays free for the closing 0. A line that fills up ends here without a line end,
    // and its rest is the next line.
    while (!ended && n + 1 < max) {
        if (index_ >= count_) {
            if (eof_) {
                // A last line without its line end still counts.
                result = n > 0 ? kErrOk : 1;
                break;
            }
            if (ErrCode e = Fill()) return e;
            if (count_ == 0) {
                result = n > 0 ? kErrOk : 1;
                break;
            }
        }
        uint8_t c = buffer_[index_++];
        if (c == '\r' || c == '\n') {
            // In CR LF the CR ends the line, and the LF is skipped at the start of the next call.
            // LF LF is no pair, so the second LF gives an empty line.
            bool partner = (c == '\r' && lastEnd_ == '\n') || (c == '\n' && lastEnd_ == '\r');
            lastEnd_ = ' ';
            if (partner && n == 0) {
                // The second half of the pair that ended the line before.
                lineStart_ = Position();
                continue;
            }
            lastEnd_ = static_cast<char>(c);
            ended = true;
            break;
        }
        lastEnd_ = ' ';
        if (c >= 0x20) {
            raw_[n++] = static_cast<char>(c);
            continue;
        }
        switch (c) {
            case 0:
                break;
            case 8:
                // A backspace takes back the byte before it, still in the file's own set.
                if (n > 0) --n;
                break;
            case '\t':
                if (tabMode) {
                    raw_[n++] = '\t';
                } else {
                    // A tab at byte 3 fills up to 8, one at byte 8 up to 16. A tab that would not
                    // fit into the line is left out.
                    size_t to = (n / 8 + 1) * 8;
                    if (to + 1 < max) {
                        while (n < to) raw_[n++] = ' ';
                    }
                }
                break;
            case 11:
                ended = true;
                break;
            case 12:
                if (n == 0) {
                    // A form feed at the start of a line gives an empty line of its own with the
                    // page break set; the text after it comes with the next call.
                    pageBreak_ = true;
                    lineStart_ = Position();
                } else {
                    --index_;   // the form feed begins the next line
                }
                ended = true;
                break;
            default:
                raw_[n++] = ' ';
                break;
        }
    }
    raw_[n] = 0;
    // The conversion waits for the complete line. Without bytes it is skipped, and line_ is the
    // empty text set at the start.
    if (n > 0 && !TextConvToInternal(set_, raw_.data(), line_.data(), max)) return kErrTextTooLong;
    length_ = n > 0 ? TmbcsCharCount(line_.data()) : 0;
    return result;
}
