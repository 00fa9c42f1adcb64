/*
 * Finds the current user's name by one of two routes. A loaded version tracker is asked through an
 * event and writes straight into the caller's buffer; otherwise a service library is loaded on
 * first need, fills a fixed-size record, and the name is copied or converted from it. The library
 * handle and the settings folder are kept between calls.
 */
#include "commands/props/username.h"

#include <cstring>
#include <string>

#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/text/tmbcs.h"
#include "platform/dos/dos.h"
#include "platform/kernel/system.h"
#include "platform/win.h"

namespace {

constexpr int kVersionTracker = 3;   // its place in the built-in add-in table
constexpr char kLibrary[] = "TSQUNMG1.DLL";
constexpr int kFolderCache = 128;

using UnsInitProc = int16_t (*)(void* block);
using UnsGetUserNameProc = int16_t (*)(void* record);

HINSTANCE g_library = 0;

bool TrackerLoaded() {
    const AddinTableEntry* tracker = AddinBuiltin(kVersionTracker);
    return tracker != nullptr && tracker->state != kStateNotLoaded && tracker->state != kStateUnavailable;
}

// The library's folder from the shared settings, upper-cased, read once.
const char* ServiceFolder() {
    static char folder[kFolderCache] = {};
    static bool read = false;
    if (!read) {
        GetPrivateProfileString("User Name Service", "Program Path", "", folder, sizeof folder, "TESRA.INI");
        for (char* p = folder; *p != '\0'; ++p) {
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        }
        // An empty answer is remembered too, so a folder set later is not seen until the next
        // start.
        read = true;
    }
    return folder;
}

}  // namespace

ErrCode UnsLoad() {
    if (g_library != 0) return kErrOk;
    std::string path = ServiceFolder();
    if (path.empty()) return kErrCannotLoad;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += kLibrary;
    uint8_t attributes = 0;
    // The program directory is tried only when a folder is named but the library is not found
    // there.
    if (DosGetAttributes(path.c_str(), &attributes) != DOSERR_OK) {
        path = std::string(KrnProgramDir()) + "/" + kLibrary;
    }
    HINSTANCE library = LoadLibrary(path.c_str());
    // Handles up to 32 are LoadLibrary error codes.
    if (library <= 32) return kErrCannotLoad;
    auto init = reinterpret_cast<UnsInitProc>(GetProcAddress(library, "UNSInit"));
    uint8_t block[12] = {};
    if (init == nullptr || init(block) != 0) {
        FreeLibrary(library);
        return kErrCannotLoad;
    }
    // Stored only after UNSInit succeeds, so a failed attempt is tried again on the next call.
    g_library = library;
    return kErrOk;
}

ErrCode UserNameGet(char* buffer, size_t length) {
    if (buffer == nullptr || length == 0) return kErrCannotLoad;
    buffer[0] = '\0';
    // The event carries a 16-bit length: 70000 becomes 65535 here, where a plain cast would give
    // 4464.
    const uint16_t room = static_cast<uint16_t>(length > 0xFFFFu ? 0xFFFFu : length);
    if (TrackerLoaded()) {
        UserNameEventArgs args{buffer, room, 0};
        EventNotifyPost(kEventUserNameGet, 0, &args);
        buffer[room - 1] = '\0';
        // Success even if no listener wrote a name; the buffer is then the empty string set above.
        return kErrOk;
    }
    if (UnsLoad() != kErrOk) return kErrCannotLoad;
    auto get = reinterpret_cast<UnsGetUserNameProc>(GetProcAddress(g_library, "UNSGetUserName"));
    uint8_t record[kUserNameRecordSize] = {};
    if (get == nullptr || get(record) != 0) return kErrCannotLoad;
    record[kUserNameFormOffset - 1] = 0;   // the name ends before the form word
    const char* name = reinterpret_cast<const char*>(record);
    // Low byte first: bytes 1, 0 give form 1.
    const uint16_t form = static_cast<uint16_t>(record[kUserNameFormOffset] | record[kUserNameFormOffset + 1] << 8);
    if (form == 1) {
        std::strncpy(buffer, name, room - 1);
        buffer[room - 1] = '\0';
    } else {
        TmbcsFromHost(name, buffer, room);
    }
    return kErrOk;
}
