// MENU: popups and items, depth first; the last item of each level
// carries the end bit (0x80).
#include "tools/rc/rc.h"

#include <cstdint>

namespace rc {

// Writes two zero words as the menu header, then lets MenuItems append the whole tree to the same
// buffer.
bool Compiler::Menu(Resource& r) {
    r.typeId = 4;
    SkipLoadOptions();
    Put16(r.data, 0);
    Put16(r.data, 0);
    if (!ExpectBegin() || !MenuItems(r.data)) {
        return false;
    }
    return Add(std::move(r));
}

// Expects BEGIN to be consumed already and consumes the matching END itself. It calls itself for a
// popup, so children follow their parent's text directly in out.
bool Compiler::MenuItems(std::vector<uint8_t>& out) {
    // An offset, not a pointer, because out can reallocate as items are appended. SIZE_MAX means
    // that this level has no item yet.
    size_t lastFlags = SIZE_MAX;
    while (!AtEnd()) {
        if (Peek() == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        bool popup = AtIdent("POPUP");
        if (!popup && !AtIdent("MENUITEM")) {
            Fail(Where(), "MENUITEM or POPUP expected");
            return false;
        }
        ++pos_;
        if (!popup && AtIdent("SEPARATOR")) {
            ++pos_;
            // A separator can be the last item too, so its position is recorded before its five
            // zero bytes: flags, id and an empty text.
            lastFlags = out.size();
            Put16(out, 0);
            Put16(out, 0);
            Put8(out, 0);
            continue;
        }
        std::string text;
        if (!String(&text)) {
            return false;
        }
        uint32_t id = 0;
        if (!popup) {
            SkipComma();
            if (!Number(&id)) {
                return false;
            }
            // Negative ids down to -32768 pass as well: -1 arrives as 0xFFFFFFFF and is stored as
            // 0xFFFF. 70000 is refused.
            if (!Fits16(id)) {
                Fail(Where(), "menu id out of 16-bit range");
                return false;
            }
        }
        uint32_t flags = popup ? 0x0010 : 0;
        // Options may come in any order or be repeated; the first token that is not an option ends
        // the loop and stays unread.
        for (;;) {
            SkipComma();
            if (AtIdent("CHECKED")) {
                flags |= 0x0008;
            } else if (AtIdent("GRAYED")) {
                flags |= 0x0001;
            } else if (AtIdent("INACTIVE")) {
                flags |= 0x0002;
            } else if (AtIdent("MENUBARBREAK")) {
                flags |= 0x0020;
            } else if (AtIdent("MENUBREAK")) {
                flags |= 0x0040;
            } else if (AtIdent("HELP")) {
                flags |= 0x4000;
            } else {
                break;
            }
            ++pos_;
        }
        lastFlags = out.size();
        Put16(out, flags);
        // A popup entry has no id field, so its text follows the flags at once.
        if (!popup) {
            Put16(out, id);
        }
        PutSz(out, text);
        if (popup) {
            if (!ExpectBegin() || !MenuItems(out)) {
                return false;
            }
        }
    }
    ++pos_;
    // A level without items has nothing to carry the end bit, so an empty popup is an error like
    // an empty menu.
    if (lastFlags == SIZE_MAX) {
        Fail(Where(), "empty menu");
        return false;
    }
    // Put16 stores the low byte first, so the bit goes into the byte at lastFlags. A grayed last
    // item changes from 0x0001 to 0x0081, a last popup from 0x0010 to 0x0090.
    out[lastFlags] = static_cast<uint8_t>(out[lastFlags] | 0x80);
    return true;
}

}  // namespace rc
