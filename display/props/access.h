// Inside the property module: the answer buffer and the per-area readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/attrs/fonttable.h"

#include "display/props/props.h"

// The caller's buffer: every answer is bounded by its size.
class FmtOut {
public:
    FmtOut(void* out, size_t size) : out_(static_cast<uint8_t*>(out)), size_(out != nullptr ? size : 0) {}
    ErrCode Word(uint16_t value) {
        if (size_ < 2) return kErrFontNotSet;
        out_[0] = static_cast<uint8_t>(value);
        out_[1] = static_cast<uint8_t>(value >> 8);
        return kErrOk;
    }
    // A text cut to the buffer, always terminated.
    ErrCode Text(const char* text) {
        if (size_ == 0) return kErrFontNotSet;
        size_t n = text != nullptr ? strnlen(text, size_ - 1) : 0;
        std::memcpy(out_, text, n);
        out_[n] = 0;
        return kErrOk;
    }
    ErrCode Pointer(const void* p) {
        if (size_ < sizeof p) return kErrFontNotSet;
        std::memcpy(out_, &p, sizeof p);
        return kErrOk;
    }
    ErrCode Bytes(const void* p, size_t n) {
        if (size_ < n) return kErrFontNotSet;
        std::memcpy(out_, p, n);
        return kErrOk;
    }

private:
    uint8_t* out_;
    size_t size_;
};

// A font's own face name (a description may fill all 32 bytes).
inline std::string FmtFaceOf(const FmtFontDesc* f) {
    return f != nullptr ? std::string(f->face, strnlen(f->face, sizeof f->face)) : std::string();
}

ErrCode FmtCellCodeAnswer(uint16_t code, FmtOut& out);
ErrCode FmtObjectCodeAnswer(uint16_t code, FmtOut& out);
ErrCode FmtLayerCodeAnswer(uint32_t request, FmtOut& out, uint16_t target);

// The drawing layer's answer for the selected drawn objects; nonzero means
// mixed or not applicable. Charts and the drawing layer are not part of the
// program, so this least form answers "not applicable" for every item.
int DrawSelPropertyGet(int group, int item, void* out);
