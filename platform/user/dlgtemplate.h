// Writes a dialog template in the resource form that the dialog functions
// read (DIALOG resources compiled by the resource compiler), for dialogs the
// platform builds itself and for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/user/user.h"

class DialogTemplateWriter {
public:
    // Predefined control classes.
    static constexpr BYTE kButton = 0x80;
    static constexpr BYTE kEdit = 0x81;
    static constexpr BYTE kStatic = 0x82;
    static constexpr BYTE kList = 0x83;
    static constexpr BYTE kScroll = 0x84;
    static constexpr BYTE kCombo = 0x85;

    // The dialog: style (DS_SETFONT is added), item count, rectangle in
    // dialog units, caption and font.
    DialogTemplateWriter(DWORD style, int count, int x = 10, int y = 10, int cx = 200, int cy = 140,
                         const char* caption = "Controls", int pointSize = 8, const char* face = "Helv") {
        U32(style | DS_SETFONT);
        bytes_.push_back(static_cast<BYTE>(count));
        for (int v : {x, y, cx, cy}) {
            U16(static_cast<uint16_t>(v));
        }
        Str("");  // menu
        Str("");  // class
        Str(caption);
        U16(static_cast<uint16_t>(pointSize));
        Str(face);
    }
    // One control; WS_CHILD and WS_VISIBLE are added.
    void Item(int x, int y, int cx, int cy, int id, DWORD style, BYTE cls, const char* text) {
        for (int v : {x, y, cx, cy, id}) {
            U16(static_cast<uint16_t>(v));
        }
        U32(style | WS_CHILD | WS_VISIBLE);
        bytes_.push_back(cls);
        Str(text);
        bytes_.push_back(0);
    }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    void U16(uint16_t v) {
        bytes_.push_back(static_cast<BYTE>(v & 0xFF));
        bytes_.push_back(static_cast<BYTE>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Str(const char* s) {
        while (*s != 0) {
            bytes_.push_back(static_cast<BYTE>(*s++));
        }
        bytes_.push_back(0);
    }
    std::vector<BYTE> bytes_;
};
