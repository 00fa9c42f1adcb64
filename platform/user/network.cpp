// Network connections of drive letters. The drives here are folders of the
// DOS drive map, none of them a network connection; only tests connect one.
#include <cstring>
#include <string>

#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace user {

namespace {
std::string g_remote[26];

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        return letter - 'a';
    }
    if (letter >= 'A' && letter <= 'Z') {
        return letter - 'A';
    }
    return -1;
}
}  // namespace

void ResetNetConnections() {
    for (std::string& r : g_remote) {
        r.clear();
    }
}

}  // namespace user

UINT WNetGetConnection(LPSTR localName, LPSTR remoteName, UINT* size) {
    if (localName == nullptr || remoteName == nullptr || size == nullptr) {
        return WN_BAD_POINTER;
    }
    // Only a drive name "X:" is a local name.
    int drive = user::DriveIndex(localName[0]);
    if (drive < 0 || localName[1] != ':' || localName[2] != '\0') {
        return WN_BAD_LOCALNAME;
    }
    const std::string& remote = user::g_remote[drive];
    if (remote.empty()) {
        return WN_NOT_CONNECTED;
    }
    size_t need = remote.size() + 1;
    if (need > *size) {
        *size = static_cast<UINT>(need);
        return WN_MORE_DATA;
    }
    std::memcpy(remoteName, remote.c_str(), need);
    return WN_SUCCESS;
}

void UserTestSetNetConnection(char drive, const char* remote) {
    int index = user::DriveIndex(drive);
    if (index < 0) {
        return;
    }
    user::g_remote[index] = remote != nullptr ? remote : "";
}
