// A text copied into a toolkit block for the messages that take far texts;
// the block goes back with its holder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/memory/pool.h"
#include "dialogs/runtime/runtime.h"

struct DlgFarText {
    char* block = nullptr;
    explicit DlgFarText(const std::string& s) {
        block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(s.size() + 1)));
        if (block != nullptr) std::memcpy(block, s.c_str(), s.size() + 1);
    }
    ~DlgFarText() { MemFreeBlock(block); }
    DlgFarText(const DlgFarText&) = delete;
    DlgFarText& operator=(const DlgFarText&) = delete;
    // 0 when no block could be had.
    uint32_t far() const { return block != nullptr ? MemFarOf(block) : 0; }
};
