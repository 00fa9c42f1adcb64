// The worksheet record stream: framing, windows and scrambling.
#include "files/stream/stream.h"

#include <cstring>

#include "core/app/hooks.h"
#include "files/stream/translator.h"

// Cuts input into records and gathers records for output, each through a window that holds one
// record of the greatest length. The reader steps past a record only when the next is asked for,
// so a body pointer from Next lasts until the following call. The writer sends its window out when
// the next record does not fit, and the last records leave it only through a final Flush. Both
// work on the caller's key object and advance its index, so records must be read in the order they
// were written.
WsStreamReader::WsStreamReader(FileHandle* file) : file_(file) {}

// Null data counts as an empty image, so the first Next reports the end.
WsStreamReader::WsStreamReader(const uint8_t* data, uint32_t size) : memory_(data), memorySize_(data ? size : 0) {}

// Moves the unread tail to the front and fills up behind it, which makes earlier pointers into the
// window stale. Called only when less than a whole record is left, so there is room to read into.
ErrCode WsStreamReader::Refill() {
    if (endOfInput_) return kErrContainerRead;
    uint32_t tail = valid_ - offset_;
    if (tail) std::memmove(window_, window_ + offset_, tail);
    consumedBefore_ += offset_;
    uint32_t room = kWsWindowBytes - tail;
    uint32_t got = 0;
    if (file_) {
        WsFileIoEventArgs args{file_, room, window_ + tail, &got};
        if (EventBeforeBit(kEventWsFileRead)) {
            uint16_t answer = EventNotify(kEventWsFileRead, &args);
            // The end flag stays unset on this path; the end shows when a refill adds no bytes.
            if (answer == 1) {
                // The listener filled the window itself.
                valid_ = tail + (got < room ? got : room);
                offset_ = 0;
                return kErrOk;
            }
            if (answer) return answer;
        }
        uint16_t e = FileRead(file_, window_ + tail, room, &got);
        if (EventAfterBit(kEventWsFileRead)) e = EventNotifyPost(kEventWsFileRead, e, &args);
        // A short read still delivers its bytes; only a later Refill fails.
        if (e == kFileErrShortRead) {
            endOfInput_ = true;
        } else if (e) {
            return FileErrorToMessage(e);
        }
    } else {
        uint32_t left = memorySize_ - memoryPos_;
        got = left < room ? left : room;
        if (got) std::memcpy(window_ + tail, memory_ + memoryPos_, got);
        memoryPos_ += got;
        if (memoryPos_ >= memorySize_) endOfInput_ = true;
    }
    valid_ = tail + got;
    offset_ = 0;
    return kErrOk;
}

ErrCode WsStreamReader::Next(uint16_t* type, const uint8_t** body, uint16_t* length, bool* atEnd) {
    *atEnd = false;
    // Dropping the previous record and clearing its size first means that a call after a failure
    // does not skip anything twice.
    offset_ += size_;
    size_ = 0;
    if (valid_ - offset_ < 4) {
        // The end comes back as an error with *atEnd set. One to three leftover bytes give the
        // same error with *atEnd false, which marks a truncated file.
        if (endOfInput_ && valid_ == offset_) {
            *atEnd = true;
            return kErrContainerRead;
        }
        ErrCode e = Refill();
        if (e) return e;
        if (valid_ < 4) {
            *atEnd = valid_ == 0;
            return kErrContainerRead;
        }
    }
    const uint8_t* h = window_ + offset_;
    if (signature_) {
        signature_ = false;
        // Only the very start of the input qualifies. The signature's four bytes are overwritten
        // in the window by the record header, and the record is returned without unscrambling.
        if (consumedBefore_ + offset_ == 0 && h[0] == 0xD0 && h[1] == 0xCF && h[2] == 0x11 && h[3] == 0xE0) {
            // The six bytes behind the synthetic header are the file's own.
            CodePutU16(window_ + offset_, kWsCompoundBofType);
            CodePutU16(window_ + offset_ + 2, 6);
            if (valid_ - offset_ < 10) return kErrContainerRead;
            size_ = 10;
            *type = kWsCompoundBofType;
            *length = 6;
            *body = h + 4;
            return kErrOk;
        }
    }
    uint16_t t = CodeGetU16(h);
    uint16_t n = CodeGetU16(h + 2);
    if (n > kWsRecordMaxLength) return kErrLinkNotWorksheet;
    // The translator is asked only about types above the native range, because asking can load the
    // add-in.
    if (t > kWsHighestNativeType && !XlatorMayBeForeign(t)) return kErrLinkNotWorksheet;
    // The record runs past the window. At offset 2000 with length 100, 52 of its 104 bytes are
    // there; Refill moves them to the front and reads up to 2000 more.
    if (valid_ - offset_ < 4u + n) {
        ErrCode e = Refill();
        if (e) return e;
        if (valid_ < 4u + n) return kErrContainerRead;
        h = window_;
    }
    size_ = 4u + n;
    uint8_t* data = window_ + offset_ + 4;
    // Unscrambling happens as a record is handed out, not as the window is filled, so a key set
    // between two calls also applies to records already in the window. The header is never
    // scrambled.
    if (key_ && key_->hash) {
        if (older_) {
            WsRecUnscrambleOlder(key_, data, n);
        } else {
            WsRecUnscramble(key_, data, n);
        }
    }
    *type = t;
    *length = n;
    *body = data;
    return kErrOk;
}

WsStreamWriter::WsStreamWriter(FileHandle* file) : file_(file) {}

WsStreamWriter::WsStreamWriter(std::vector<uint8_t>* out) : out_(out) {}

ErrCode WsStreamWriter::Flush() {
    // An empty window raises no events and writes nothing.
    if (!fill_) return kErrOk;
    if (file_) {
        uint32_t done = 0;
        WsFileIoEventArgs args{file_, fill_, window_, &done};
        uint16_t answer = EventBeforeBit(kEventWsFileWrite) ? EventNotify(kEventWsFileWrite, &args) : 0;
        if (answer && answer != 1) return answer;
        if (!answer) {
            uint16_t e = FileWrite(file_, window_, fill_);
            done = e ? 0 : fill_;
            if (EventAfterBit(kEventWsFileWrite)) e = EventNotifyPost(kEventWsFileWrite, e, &args);
            // A failure leaves the window filled, so another Flush would send the same bytes
            // again.
            if (e) return FileErrorToMessage(e);
        }
    } else if (out_) {
        out_->insert(out_->end(), window_, window_ + fill_);
    }
    written_ += fill_;
    fill_ = 0;
    return kErrOk;
}

ErrCode WsStreamWriter::Append(uint16_t type, const uint8_t* body, uint16_t length, bool scramble) {
    if (length > kWsRecordMaxLength || (length && !body)) return kErrContainerWrite;
    // A record is never split between windows: one of 2048 bytes needs all 2052, hence an empty
    // window.
    if (kWsWindowBytes - fill_ < 4u + length) {
        ErrCode e = Flush();
        if (e) return e;
    }
    uint8_t* h = window_ + fill_;
    CodePutU16(h, type);
    CodePutU16(h + 2, length);
    if (length) std::memcpy(h + 4, body, length);
    // The copy in the window is scrambled; the caller's bytes stay as given.
    if (scramble && key_ && key_->hash) {
        if (older_) {
            WsRecScrambleOlder(key_, h + 4, length);
        } else {
            WsRecScramble(key_, h + 4, length);
        }
    }
    fill_ += 4u + length;
    return kErrOk;
}

ErrCode WsStreamWriter::Put(uint16_t type, const uint8_t* body, uint16_t length) {
    return Append(type, body, length, true);
}

// Leaves the key index where it is, so the first scrambled record starts from the same index as in
// a reader that sets its key after the plain records.
ErrCode WsStreamWriter::PutPlain(uint16_t type, const uint8_t* body, uint16_t length) {
    return Append(type, body, length, false);
}
