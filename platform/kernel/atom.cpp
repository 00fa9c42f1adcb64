// Atom tables. The global table is a file in the runtime folder: records of
// atom (u16), reference count (u16), name length (u8) and the name bytes,
// little-endian, read and rewritten whole under an exclusive flock.
#include "platform/kernel/atom.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/system.h"

namespace {

struct Entry {
    ATOM atom;
    // At least 1 in a stored entry: Delete erases the entry when its count reaches 0, and Load
    // refuses a record with 0.
    uint16_t refs;
    std::string name;
};

// Guards g_local. The helpers below take no lock themselves, so the public functions hold it for
// the whole call.
std::mutex g_localMu;
std::vector<Entry> g_local;

// Integer atom of a name: MAKEINTATOM(n) or "#n"; -1 when name is a string
// atom's name, 0 when it is no valid name at all.
int IntegerAtom(LPCSTR name) {
    if (name == nullptr) {
        return 0;
    }
    // Must come before name is read as text: such a value is a number in a pointer's place, not an
    // address.
    if (IS_INTRESOURCE(name)) {
        auto n = static_cast<uintptr_t>(reinterpret_cast<uintptr_t>(name));
        return n >= 1 && n < MAXINTATOM ? static_cast<int>(n) : 0;
    }
    // Only a name that is all digits after the "#" is a number: "#300" gives 300, while "#12ab"
    // stops at the "a" and goes on as a string atom's name.
    if (name[0] == '#' && name[1] >= '0' && name[1] <= '9') {
        long v = 0;
        const char* p = name + 1;
        while (*p >= '0' && *p <= '9' && v < MAXINTATOM) {
            v = v * 10 + (*p - '0');
            ++p;
        }
        if (*p == '\0') {
            return v >= 1 && v < MAXINTATOM ? static_cast<int>(v) : 0;
        }
    }
    size_t len = std::strlen(name);
    // The limit of 255 lets Save store the length in one byte.
    return len >= 1 && len <= 255 ? -1 : 0;
}

// The pointer answered points into the vector, so it holds only until an entry is added or erased.
Entry* Find(std::vector<Entry>& table, LPCSTR name) {
    for (Entry& e : table) {
        if (KrnCompareNoCase(e.name.c_str(), name) == 0) {
            return &e;
        }
    }
    return nullptr;
}

Entry* FindAtomEntry(std::vector<Entry>& table, ATOM atom) {
    for (Entry& e : table) {
        if (e.atom == atom) {
            return &e;
        }
    }
    return nullptr;
}

// The name must have passed IntegerAtom as valid, for an invalid one comes back as 0 from the
// first test. A known name gains a reference and keeps its atom; a new one starts with one
// reference.
ATOM Add(std::vector<Entry>& table, LPCSTR name) {
    int n = IntegerAtom(name);
    if (n >= 0) {
        return static_cast<ATOM>(n);
    }
    if (Entry* e = Find(table, name)) {
        // The count stops at 0xFFFF, since wrapping to 0 would make a record that Load takes for
        // damage.
        if (e->refs < 0xFFFF) {
            ++e->refs;
        }
        return e->atom;
    }
    // One flag for each of the 0x4000 values from 0xC000 to 0xFFFF. The lowest free one is taken,
    // so with 0xC000 and 0xC002 in use the next new name gets 0xC001, and a deleted atom's value
    // is soon reused.
    std::vector<bool> used(0x4000, false);
    for (const Entry& e : table) {
        used[e.atom - MAXINTATOM] = true;
    }
    for (uint32_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
            table.push_back(Entry{static_cast<ATOM>(MAXINTATOM + i), 1, name});
            return static_cast<ATOM>(MAXINTATOM + i);
        }
    }
    return 0;
}

ATOM FindIn(std::vector<Entry>& table, LPCSTR name) {
    int n = IntegerAtom(name);
    if (n >= 0) {
        return static_cast<ATOM>(n);
    }
    Entry* e = Find(table, name);
    return e != nullptr ? e->atom : 0;
}

ATOM Delete(std::vector<Entry>& table, ATOM atom) {
    // Integer atoms have no entry and no count, so deleting one succeeds without any change.
    if (atom != 0 && atom < MAXINTATOM) {
        return 0;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].atom == atom) {
            if (--table[i].refs == 0) {
                table.erase(table.begin() + static_cast<long>(i));
            }
            return 0;
        }
    }
    return atom;
}

UINT NameOf(std::vector<Entry>& table, ATOM atom, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0 || atom == 0) {
        return 0;
    }
    std::string name;
    if (atom < MAXINTATOM) {
        name = "#" + std::to_string(atom);
    } else {
        Entry* e = FindAtomEntry(table, atom);
        if (e == nullptr) {
            buffer[0] = '\0';
            return 0;
        }
        name = e->name;
    }
    // A name too long is cut to leave room for the terminator: "#1234" with size 4 becomes "#12",
    // and the answer is 3.
    size_t n = name.size() < static_cast<size_t>(size - 1) ? name.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// The global table, opened and locked for the duration of one call.
class GlobalTable {
public:
    GlobalTable() {
        const char* dir = KrnRuntimeDir();
        if (dir == nullptr) {
            return;
        }
        fd_ = open((std::string(dir) + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock belongs to this opening of the file, so it also holds off other threads of the
        // same process, which open their own. That is why the global calls need no mutex.
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) {
            Load();
        }
    }
    // Nothing is written here: a caller that changed the entries must have called Save before the
    // object goes.
    ~GlobalTable() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }
    std::vector<Entry>& entries() { return entries_; }

    bool Save() {
        std::vector<uint8_t> out;
        for (const Entry& e : entries_) {
            out.push_back(static_cast<uint8_t>(e.atom & 0xFF));
            out.push_back(static_cast<uint8_t>(e.atom >> 8));
            out.push_back(static_cast<uint8_t>(e.refs & 0xFF));
            out.push_back(static_cast<uint8_t>(e.refs >> 8));
            out.push_back(static_cast<uint8_t>(e.name.size()));
            out.insert(out.end(), e.name.begin(), e.name.end());
        }
        // Load left the file position at the old end. Without the seek, the write would start
        // there and leave zeros in front, which Load would refuse as a first record.
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
            return false;
        }
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = write(fd_, out.data() + done, out.size() - done);
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    void Load() {
        std::vector<uint8_t> data;
        uint8_t buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0) {
            data.insert(data.end(), buf, buf + n);
        }
        // A damaged tail (from a crash mid-write) is dropped, never trusted.
        size_t pos = 0;
        // Each record takes 5 bytes and its name: 01 C0 02 00 02 and two letters are atom 0xC001
        // with 2 references and a 2-letter name. The first bad record ends the reading, because
        // its length cannot tell where the next begins.
        while (pos + 5 <= data.size()) {
            ATOM atom = static_cast<ATOM>(data[pos] | (data[pos + 1] << 8));
            uint16_t refs = static_cast<uint16_t>(data[pos + 2] | (data[pos + 3] << 8));
            size_t len = data[pos + 4];
            if (atom < MAXINTATOM || refs == 0 || len == 0 || pos + 5 + len > data.size()) {
                break;
            }
            std::string name(reinterpret_cast<const char*>(&data[pos + 5]), len);
            // Atoms must be unique, as Delete and FindAtomEntry stop at the first match; a name
            // with a zero inside could never match as a C string.
            if (name.find('\0') != std::string::npos || FindAtomEntry(entries_, atom) != nullptr) {
                break;
            }
            entries_.push_back(Entry{atom, refs, name});
            pos += 5 + len;
        }
    }

    int fd_ = -1;
    std::vector<Entry> entries_;
};

}  // namespace

ATOM AddAtom(LPCSTR name) {
    std::lock_guard<std::mutex> lock(g_localMu);
    return IntegerAtom(name) == 0 ? 0 : Add(g_local, name);
}

ATOM FindAtom(LPCSTR name) {
    std::lock_guard<std::mutex> lock(g_localMu);
    return IntegerAtom(name) == 0 ? 0 : FindIn(g_local, name);
}

ATOM DeleteAtom(ATOM atom) {
    std::lock_guard<std::mutex> lock(g_localMu);
    return Delete(g_local, atom);
}

UINT GetAtomName(ATOM atom, LPSTR buffer, int size) {
    std::lock_guard<std::mutex> lock(g_localMu);
    return NameOf(g_local, atom, buffer, size);
}

ATOM GlobalAddAtom(LPCSTR name) {
    int n = IntegerAtom(name);
    if (n >= 0) {
        return static_cast<ATOM>(n);
    }
    GlobalTable t;
    if (!t.ok()) {
        return 0;
    }
    ATOM a = Add(t.entries(), name);
    // The atom is answered only once it is in the file; if saving fails, other processes could not
    // find it.
    return a != 0 && t.Save() ? a : 0;
}

ATOM GlobalFindAtom(LPCSTR name) {
    int n = IntegerAtom(name);
    if (n >= 0) {
        return static_cast<ATOM>(n);
    }
    GlobalTable t;
    return t.ok() ? FindIn(t.entries(), name) : 0;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    if (atom != 0 && atom < MAXINTATOM) {
        return 0;
    }
    GlobalTable t;
    if (!t.ok()) {
        return atom;
    }
    ATOM r = Delete(t.entries(), atom);
    return r == 0 && t.Save() ? 0 : atom;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
    if (atom != 0 && atom < MAXINTATOM) {
        // An integer atom's name is made from its number, so an empty table will do and the file
        // stays closed.
        std::vector<Entry> none;
        return NameOf(none, atom, buffer, size);
    }
    GlobalTable t;
    return t.ok() ? NameOf(t.entries(), atom, buffer, size) : 0;
}
