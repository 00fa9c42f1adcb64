// STRINGTABLE: texts gathered from every table of the script, then
// written as blocks of 16 (block n holds ids 16(n-1) .. 16n-1).
#include "tools/rc/rc.h"

namespace rc {

// Adds one table's entries to strings_, a member, so an id used in an earlier table is refused
// too. StringBlocks has to run after the last table.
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
        // Kept from before the id is read, so the range, length and duplicate errors point at the
        // start of the entry.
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
        // StringBlocks writes the length with Put8, as a single byte.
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

// String tables go out in blocks of 16.
bool Compiler::StringBlocks() {
    // These point into strings_, which must not change before the data is copied below.
    std::map<uint16_t, std::vector<const std::string*>> blocks;
    for (auto& [id, text] : strings_) {
        // Id 35 gives block key 2 and slot 3 and goes out under resource id 3. On a block already
        // made, resizing to the same 16 changes nothing.
        auto& blk = blocks[static_cast<uint16_t>(id / 16)];
        blk.resize(16, nullptr);
        blk[id % 16] = &text;
    }
    for (auto& [blk, entries] : blocks) {
        Resource r;
        r.typeId = 6;
        r.id = static_cast<uint16_t>(blk + 1);
        for (const std::string* s : entries) {
            // An unused slot still writes a zero length, which keeps later strings in their slots.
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

}  // namespace rc
