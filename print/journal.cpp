#include "print/journal.h"

#include <cstdlib>
#include <cstring>

namespace {

uint8_t* g_bytes = nullptr;
size_t g_size = 0;
size_t g_capacity = 0;
size_t g_read = 0;
int g_pages = 0;

bool Reserve(size_t more) {
    if (g_size + more <= g_capacity) return true;
    size_t wanted = g_capacity == 0 ? 4096 : g_capacity;
    while (wanted < g_size + more) wanted *= 2;
    void* block = std::realloc(g_bytes, wanted);
    if (block == nullptr) return false;
    g_bytes = static_cast<uint8_t*>(block);
    g_capacity = wanted;
    return true;
}

}  // namespace

ErrCode JournalMemWrite(int opcode, uint16_t bytes, const uint8_t* args) {
    if (opcode < 0 || opcode > 255 || (bytes != 0 && args == nullptr)) return kErrOk;
    if (!Reserve(3u + bytes)) return kErrMemFull;
    uint8_t* p = g_bytes + g_size;
    p[0] = static_cast<uint8_t>(opcode);
    p[1] = static_cast<uint8_t>(bytes);
    p[2] = static_cast<uint8_t>(bytes >> 8);
    if (bytes != 0) std::memcpy(p + 3, args, bytes);
    g_size += 3u + bytes;
    return kErrOk;
}

ErrCode JournalMemAppend(const void* bytes, size_t n) {
    if (n == 0) return kErrOk;
    if (bytes == nullptr) return kErrMemFull;
    if (!Reserve(n)) return kErrMemFull;
    std::memcpy(g_bytes + g_size, bytes, n);
    g_size += n;
    return kErrOk;
}

int JournalMemRead(void* buffer, int n) {
    if (buffer == nullptr || n <= 0 || g_read >= g_size) return 0;
    size_t take = g_size - g_read;
    if (take > static_cast<size_t>(n)) take = static_cast<size_t>(n);
    std::memcpy(buffer, g_bytes + g_read, take);
    g_read += take;
    return static_cast<int>(take);
}

void JournalMemRewind() { g_read = 0; }

const uint8_t* JournalBytes() { return g_bytes; }
size_t JournalSize() { return g_size; }

void JournalClear() {
    std::free(g_bytes);
    g_bytes = nullptr;
    g_size = g_capacity = 0;
    g_read = 0;
    g_pages = 0;
}

int JournalPageBegin(const int16_t*) {
    ++g_pages;
    return 0;
}
int JournalPageNext() {
    ++g_pages;
    return 0;
}
int JournalPageEnd() { return 0; }
int JournalPagesBegun() { return g_pages; }
