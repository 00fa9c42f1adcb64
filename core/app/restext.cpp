/*
 * Finds, loads and decodes numbered texts from resource files. A loader resolves the name to a
 * path, reads the whole file and has ResTextParse copy its pages into a heap table, so the raw
 * image can go away afterwards. Lookups split an id into page and index through Locate, then point
 * into the page for plain files or run Decode for compressed ones. One table is current and serves
 * the calls that take no table; others belong to their callers. A separate pending text can be
 * handed over once through the copy calls.
 */
#include "core/app/restext.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/app/config.h"

struct ResTextFile {
    uint16_t pageCount = 0;
    // One block per page (nullptr for an absent page), each followed by a
    // guard zero byte so that a plain text always ends inside its block.
    std::unique_ptr<std::unique_ptr<uint8_t[]>[]> pages;
    std::unique_ptr<uint16_t[]> sizes;
    bool compressed = false;
    // 256 nodes of two child words each, node k at indexes 2k and 2k + 1.
    uint16_t tree[512] = {};
    // Pointers handed out by ResTextByIdIn refer to these strings. Rehashing the map does not move
    // its elements, so they stay valid until the table is freed.
    std::unordered_map<uint16_t, std::string> decoded;   // compressed texts asked by id
};

namespace {

ResTextFile* g_main = nullptr;
// Borrowed, not copied: the caller's text must stay alive until a copy call takes it.
const char* g_pending = nullptr;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A page opens with one offset word per text.
constexpr uint16_t kPageIndexBytes = 2 * 256;

// Where a text starts in its page; false when it lies outside it. The
// offset word itself is read only when the page holds it.
bool Locate(const ResTextFile* f, ResTextId id, const uint8_t** begin, const uint8_t** end) {
    if (f == nullptr) {
        return false;
    }
    // For example id 10021 is page 39, index 37, so its offset word sits at byte 74 of that page.
    uint16_t page = static_cast<uint16_t>(id / 256);
    uint16_t index = static_cast<uint16_t>(id % 256);
    if (page >= f->pageCount || !f->pages[page]) {
        return false;
    }
    const uint8_t* base = f->pages[page].get();
    uint16_t size = f->sizes[page];
    if (size < kPageIndexBytes) {
        return false;
    }
    uint16_t offset = Word(base + 2 * index);
    // An offset below 512 would point into the offset table itself, so it is refused like one past
    // the end.
    if (offset < kPageIndexBytes || offset >= size) {
        return false;
    }
    *begin = base + offset;
    *end = base + size;
    return true;
}

// Decode at most outSize - 1 characters from [in, end) with tree, stopping
// after the character 0; the output is always terminated. Returns the length.
uint16_t Decode(const uint16_t* tree, const uint8_t* in, const uint8_t* end, char* out, uint16_t outSize) {
    if (outSize == 0) {
        return 0;
    }
    uint16_t produced = 0;
    // Kept outside the byte loop because a character's code may start in one byte and end in the
    // next.
    uint16_t node = 0;
    while (in < end && produced + 1 < outSize) {
        uint8_t byte = static_cast<uint8_t>(~*in++);
        for (int bit = 7; bit >= 0; --bit) {
            // Example: with tree[0] = 'A', tree[1] = -1, tree[2] = 'B' and tree[3] = 0, the stored
            // byte 0xA7 inverts to 0x58, bits 01011000. Bit 0 gives 'A', bits 10 go through node 1
            // to 'B', bits 11 reach the character 0, and the length is 2.
            uint16_t child = tree[2 * node + ((byte >> bit) & 1)];
            int16_t value = static_cast<int16_t>(child);
            if (value < 0) {
                int next = -value;
                // Node 255 is the last one; its children end at index 511, so a larger number
                // would read outside the tree.
                if (next >= 256) {
                    out[produced] = 0;   // damaged tree: the text ends here
                    return produced;
                }
                node = static_cast<uint16_t>(next);
                continue;
            }
            char c = static_cast<char>(child & 0xFF);
            if (c == 0) {
                out[produced] = 0;
                return produced;
            }
            out[produced++] = c;
            node = 0;
            if (produced + 1 >= outSize) {
                break;
            }
        }
    }
    out[produced] = 0;
    return produced;
}

// An empty result means either that the directory is unknown or that it holds no such file.
std::string TryPath(const std::string& dir, const char* name) {
    if (dir.empty()) {
        return {};
    }
    std::string p = CfgHostPath(CfgJoin(dir, name).c_str());
    return CfgIsFile(p) ? p : std::string();
}

bool HasDirectory(const char* name) {
    return std::strchr(name, '/') || std::strchr(name, '\\') || (name[0] && name[1] == ':');
}

bool ValidName(const char* name) {
    if (name == nullptr || name[0] == 0 || std::strlen(name) > 255) {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        // The cast keeps characters from 0x80 up acceptable where char is signed.
        if (static_cast<uint8_t>(*p) < 0x20 || std::strchr("*?\"<>|", *p)) {
            return false;
        }
    }
    return true;
}

// With asGiven a name containing a directory is tried as it stands first. After that, or without
// asGiven, "C:\DATA\x.ri" is reduced to "x.ri" and looked for in the personal directory, then in
// the program directory, so a personal copy wins.
ErrCode FindFile(const char* name, bool asGiven, std::string& path) {
    if (!ValidName(name)) {
        return kResErrNotFound;
    }
    if (asGiven && HasDirectory(name)) {
        std::string p = CfgHostPath(name);
        if (CfgIsFile(p)) {
            path = p;
            return kErrOk;
        }
    }
    if (HasDirectory(name)) {
        // Only the plain name is searched in the known directories.
        const char* base = name + std::strlen(name);
        while (base > name && base[-1] != '/' && base[-1] != '\\' && base[-1] != ':') {
            --base;
        }
        name = base;
    }
    path = TryPath(CfgPersonalDir(), name);
    if (path.empty()) {
        path = TryPath(CfgProgramDir(), name);
    }
    return path.empty() ? kResErrNotFound : kErrOk;
}

ErrCode LoadFile(const char* name, bool asGiven, ResTextFile** out) {
    *out = nullptr;
    std::string path;
    if (ErrCode e = FindFile(name, asGiven, path)) {
        return e;
    }
    std::vector<uint8_t> image;
    if (ErrCode e = CfgReadWhole(path, image)) {
        return e == kErrMemFull ? kResErrMemory : kResErrNotFound;
    }
    return ResTextParse(image.data(), static_cast<uint32_t>(image.size()), out);
}

}  // namespace

ErrCode ResTextParse(const uint8_t* data, uint32_t size, ResTextFile** out) {
    *out = nullptr;
    if (data == nullptr || size < 8) {
        return kResErrShort;
    }
    if (Word(data) != kResMagic || Word(data + 2) != 1) {
        return kResErrMagic;
    }
    if (Word(data + 4) != 1) {
        return kResErrFormat;
    }
    uint16_t n = Word(data + 6);
    if (n == 0) {
        return kResErrNoPages;
    }
    uint32_t pos = 8;
    // At most 8 + 131,070, so the sum cannot wrap.
    if (size < pos + 2u * n) {
        return kResErrShort;
    }
    std::unique_ptr<ResTextFile> f(new (std::nothrow) ResTextFile);
    if (!f) {
        return kResErrMemory;
    }
    f->pageCount = n;
    f->pages.reset(new (std::nothrow) std::unique_ptr<uint8_t[]>[n]);
    f->sizes.reset(new (std::nothrow) uint16_t[n]);
    if (!f->pages || !f->sizes) {
        return kResErrMemory;
    }
    for (uint16_t i = 0; i < n; ++i) {
        f->sizes[i] = Word(data + 8 + 2 * i);
    }
    pos += 2u * n;
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t s = f->sizes[i];
        if (s == 0) {
            continue;
        }
        // pos never exceeds size here, so comparing the remainder avoids the overflow that adding
        // s to pos could cause.
        if (size - pos < s) {
            return kResErrShort;
        }
        // A page too short for its offset table has no texts: it is
        // skipped and counts as absent.
        if (s < kPageIndexBytes) {
            f->sizes[i] = 0;
            pos += s;
            continue;
        }
        // s + 1u is computed as unsigned int, so a page of 65,535 bytes still gets its guard byte.
        f->pages[i].reset(new (std::nothrow) uint8_t[s + 1u]);
        if (!f->pages[i]) {
            return kResErrMemory;
        }
        std::memcpy(f->pages[i].get(), data + pos, s);
        f->pages[i][s] = 0;
        pos += s;
    }
    // The trailer is optional: other bytes after the pages are ignored and the texts count as
    // plain. Once it is recognised, though, a tree cut short fails the load.
    if (size - pos >= 4 && Word(data + pos) == kResTrailer && Word(data + pos + 2) == 1) {
        pos += 4;
        if (size - pos < 1024) {
            return kResErrShort;
        }
        for (int k = 0; k < 512; ++k) {
            f->tree[k] = Word(data + pos + 2 * k);
        }
        f->compressed = true;
    }
    *out = f.release();
    return kErrOk;
}

ErrCode ResTextLoadMain(const char* name) {
    ResTextFile* f = nullptr;
    ErrCode e = LoadFile(name, false, &f);
    if (e != kErrOk) {
        return e;
    }
    // The old table goes only after the new one has loaded, so a failed load leaves the current
    // texts usable. Pointers obtained from the old table end here.
    ResTextFreeMain();
    g_main = f;
    return kErrOk;
}

ErrCode ResTextLoadOther(const char* name, ResTextFile** out) {
    if (out == nullptr) {
        return kResErrNotFound;
    }
    return LoadFile(name, true, out);
}

void ResTextFreeMain() {
    delete g_main;
    g_main = nullptr;
}

void ResTextFreeOther(ResTextFile* table) {
    // Freeing the current table through this call must also clear g_main, or later lookups would
    // use freed memory.
    if (table == g_main) {
        g_main = nullptr;
    }
    delete table;
}

ResTextFile* ResTextMain() { return g_main; }

// Plain texts are returned in place, while compressed ones are decoded on first request and kept.
// Either way the pointer lasts as long as the table.
const char* ResTextByIdIn(ResTextId id, ResTextFile* f) {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (!Locate(f, id, &begin, &end)) {
        return "";
    }
    if (!f->compressed) {
        return reinterpret_cast<const char*>(begin);
    }
    auto it = f->decoded.find(id);
    if (it == f->decoded.end()) {
        // Every input bit yields at most one character.
        size_t cap = static_cast<size_t>(end - begin) * 8 + 1;
        // Decode takes a 16-bit size. The bound runs to the end of the page, not of the text, so a
        // text starting 100 bytes before the end reserves 801 characters and is then cut to its
        // real length.
        if (cap > 0xFFFF) {
            cap = 0xFFFF;
        }
        std::string text(cap, '\0');
        uint16_t n = Decode(f->tree, begin, end, text.data(), static_cast<uint16_t>(cap));
        text.resize(n);
        it = f->decoded.emplace(id, std::move(text)).first;
    }
    return it->second.c_str();
}

const char* ResTextById(ResTextId id) { return ResTextByIdIn(id, g_main); }

// Unlike ResTextByIdIn, this decodes straight into the buffer and leaves the cache alone. A text
// that does not fit is cut, and the returned length is the shortened one.
uint16_t ResTextCopyIn(ResTextId id, ResTextFile* f, char* buffer, uint16_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (id == kResTextPending) {
        if (g_pending == nullptr) {
            buffer[0] = 0;
            return 1;
        }
        const char* text = g_pending;
        // Cleared before copying, so the text is used up even when it is cut. A null or zero-sized
        // buffer returns earlier and leaves it pending.
        g_pending = nullptr;
        size_t n = std::strlen(text);
        if (n > size - 1u) {
            n = size - 1u;
        }
        // memmove, because the pending text may lie in the caller's own buffer.
        std::memmove(buffer, text, n);
        buffer[n] = 0;
        return static_cast<uint16_t>(n);
    }
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (!Locate(f, id, &begin, &end)) {
        buffer[0] = 0;
        return 0;
    }
    if (f->compressed) {
        return Decode(f->tree, begin, end, buffer, size);
    }
    size_t n = std::strlen(reinterpret_cast<const char*>(begin));
    if (n > size - 1u) {
        n = size - 1u;
    }
    std::memcpy(buffer, begin, n);
    buffer[n] = 0;
    return static_cast<uint16_t>(n);
}

uint16_t ResTextCopy(ResTextId id, char* buffer, uint16_t size) { return ResTextCopyIn(id, g_main, buffer, size); }

// For a compressed file this decodes the text and caches it as a side effect.
bool ResTextExists(ResTextId id) { return ResTextById(id)[0] != 0; }

// Replaces a pending text not yet taken. The returned id works with the copy calls only;
// ResTextById treats it as ordinary page 255, index 254.
ResTextId ResTextSetPending(const char* text) {
    g_pending = text;
    return kResTextPending;
}
