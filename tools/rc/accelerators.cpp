// ACCELERATORS: five-byte entries (flags, key, command); the last
// entry carries the end bit (0x80).
#include "tools/rc/rc.h"

#include <cctype>

namespace rc {

// Parses a table body token by token and appends one packed record per accelerator to the
// resource's data. Each pass takes the key, then the command, then the option words in whatever
// order they come. The options decide how a quoted key is finally stored, so nothing is written
// until they have been read. The finished table goes to Add, which refuses a second one of the
// same name.
bool Compiler::Accelerators(Resource& r) {
    r.typeId = 9;
    SkipLoadOptions();
    if (!ExpectBegin()) {
        return false;
    }
    size_t count = 0;
    while (!AtEnd()) {
        // AtEnd is also false when the tokens run out, so this check stops the loop from
        // dereferencing a null Peek below.
        if (Peek() == nullptr) {
            Fail(Where(), "END expected");
            return false;
        }
        std::string where = Where();
        uint32_t key = 0;
        bool fromString = false;
        std::string ev;
        if (Peek()->kind == Tok::String) {
            ev = Peek()->text;
            ++pos_;
            fromString = true;
            // A caret pair gives a control code from 0 to 31: "^a" is raised to 'A' (0x41), and
            // taking off '@' (0x40) leaves 1.
            if (ev.size() == 2 && ev[0] == '^') {
                char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ev[1])));
                if (c < '@' || c > '_') {
                    Fail(where, "bad control key " + ev);
                    return false;
                }
                key = static_cast<uint32_t>(c - '@');
            } else if (ev.size() == 1) {
                key = static_cast<unsigned char>(ev[0]);
            } else {
                Fail(where, "accelerator key must be one character");
                return false;
            }
        } else if (!Number(&key)) {
            return false;
        }
        SkipComma();
        uint32_t cmd = 0;
        if (!Number(&cmd)) {
            return false;
        }
        uint32_t flags = 0;
        bool ascii = false;
        for (;;) {
            SkipComma();
            if (AtIdent("VIRTKEY")) {
                flags |= 0x01;
            } else if (AtIdent("ASCII")) {
                ascii = true;
            } else if (AtIdent("NOINVERT")) {
                flags |= 0x02;
            } else if (AtIdent("SHIFT")) {
                flags |= 0x04;
            } else if (AtIdent("CONTROL")) {
                flags |= 0x08;
            } else if (AtIdent("ALT")) {
                flags |= 0x10;
            } else {
                break;
            }
            ++pos_;
        }
        // ASCII sets no bit of its own, as it is the meaning without VIRTKEY, so it is kept apart
        // just to catch the contradiction.
        if (ascii && (flags & 0x01)) {
            Fail(where, "ASCII and VIRTKEY together");
            return false;
        }
        // Virtual key codes of letters are their capitals: "a" with VIRTKEY is stored as 0x41,
        // without it as 0x61.
        if ((flags & 0x01) && fromString && ev.size() == 1) {
            key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(ev[0])));
        }
        if (!Fits16(key) || !Fits16(cmd)) {
            Fail(where, "accelerator value out of 16-bit range");
            return false;
        }
        Put8(r.data, flags);
        Put16(r.data, key);
        Put16(r.data, cmd);
        ++count;
    }
    ++pos_;
    // The end bit needs an entry to sit on; with a count of zero the index below would wrap
    // around.
    if (count == 0) {
        Fail(Where(), "empty accelerator table");
        return false;
    }
    // With three entries the last flags byte is at offset (3 - 1) * 5 = 10.
    r.data[(count - 1) * 5] = static_cast<uint8_t>(r.data[(count - 1) * 5] | 0x80);
    return Add(std::move(r));
}

}  // namespace rc
