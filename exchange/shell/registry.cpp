// The OLE server classes and single values of the registration database.
#include "exchange/shell/registry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/system.h"

namespace {

// The most of a value read here, with its NUL.
constexpr LONG kValueMax = 80;
constexpr const char* kServerKey = "\\protocol\\StdFileEditing\\Server";

HKEY g_classRoot = 0;

// The value of key below root, at most kValueMax bytes; false when the key
// is missing.
bool Query(HKEY root, const std::string& key, char (&value)[kValueMax]) {
    // The size goes in as the buffer's room and is passed by address, so each call sets it afresh.
    LONG size = kValueMax;
    return RegQueryValue(root, key.c_str(), value, &size) == ERROR_SUCCESS;
}

}  // namespace

int RegClassNext(char* name, int size, int* index) {
    if (name == nullptr || size <= 0 || index == nullptr || *index < 0) {
        return 0;
    }
    // Closes a root left open by an unfinished enumeration before its handle is overwritten.
    if (*index == 0) {
        RegClassReset();
        if (RegOpenKey(HKEY_CLASSES_ROOT, nullptr, &g_classRoot) != ERROR_SUCCESS) {
            g_classRoot = 0;
            return 0;
        }
    }
    char own[kValueMax];
    // The own name is converted to the Windows set, the one the values are compared in.
    TmbcsToHost(ResTextById(kTextOwnClassName), own, sizeof own);
    char key[kRegMaxPath + 1];
    // The index counts keys, skipped ones included, not classes returned: a class found at key 5
    // leaves 6.
    for (DWORD i = static_cast<DWORD>(*index);
         RegEnumKey(g_classRoot, i, key, sizeof key) == ERROR_SUCCESS; ++i) {
        if (key[0] == '.') {
            continue;   // a file extension, not a class
        }
        char value[kValueMax];
        // The first query only proves that a server exists; the second overwrites its value with
        // the readable name, so their order matters.
        if (!Query(g_classRoot, std::string(key) + kServerKey, value) || !Query(g_classRoot, key, value)) {
            continue;
        }
        if (KrnCompareNoCase(value, own) == 0) {
            continue;
        }
        // With size 4, "Tegning" gives n = 3 and comes out as "Teg".
        size_t n = std::min(std::strlen(value), static_cast<size_t>(size - 1));
        std::memcpy(name, value, n);
        name[n] = '\0';
        *index = static_cast<int>(i + 1);
        return 1;
    }
    RegClassReset();
    return 0;
}

int RegValueRead(const char* key, char* out, int size) {
    if (key == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    char value[kValueMax];
    // A missing key and an empty value both answer 0 and leave out untouched.
    if (!Query(HKEY_CLASSES_ROOT, key, value) || value[0] == '\0') {
        return 0;
    }
    if (static_cast<size_t>(size) <= std::strlen(value)) {
        value[size - 1] = '\0';
    }
    // The size parameter is 16 bits wide; unclamped, 65536 would turn into 0.
    TmbcsFromHost(value, out, static_cast<uint16_t>(std::min(size, 0xFFFF)));
    return 1;
}

void RegClassReset() {
    // Zeroing the handle keeps a repeated call from closing the key twice.
    if (g_classRoot != 0) {
        RegCloseKey(g_classRoot);
        g_classRoot = 0;
    }
}
