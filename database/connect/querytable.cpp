// Numbered copies of database files and their restore.
#include "database/connect/querytable.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/access.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"
#include "platform/dos/dos.h"

namespace {

// Finds free numbered names, copies files to them and puts a copy back by renaming it.
// QueryDatabaseCopy splits the database's path, lets QueryTempFileName probe that folder, and has
// the connection's driver write to the name found. QueryFileCopy works apart from this, byte by
// byte through DOS handles, and QueryFileRestore needs only the two paths.
constexpr uint32_t kCopyBlock = 2048;
constexpr int kNumberedMax = 9999;

bool Exists(const std::string& path) {
    uint8_t attributes = 0;
    return DosGetAttributes(path.c_str(), &attributes) == DOSERR_OK;
}

// The folder (with its backslash) and the extension (with its dot) of a
// DOS path.
void Split(const std::string& path, std::string* folder, std::string* extension) {
    // A colon ends the folder as well, so C:DATA.DB splits into C: and .DB.
    const size_t slash = path.find_last_of("\\:");
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dot is sought in the name alone; in C:\A.B\DATA the one in the folder does not count,
    // and the extension is empty.
    const size_t dot = name.rfind('.');
    *extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// Probes upward from 1, so a gap left by a deleted copy is filled first. The name is only found,
// not created.
ErrCode QueryTempFileName(std::string* out, const char* extension, const char* directory) {
    const std::string folder = directory ? directory : "";
    std::string ext = extension ? extension : "";
    if (!ext.empty() && ext[0] != '.') ext = "." + ext;
    for (int i = 1; i <= kNumberedMax; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%04d", i);
        const std::string candidate = folder + name + ext;
        if (!Exists(candidate)) {
            *out = candidate;
            return kErrOk;
        }
    }
    return kErrQueryFile;
}

ErrCode QueryFileCopy(const char* source, const char* destination) {
    DosHandle in = 0, out = 0;
    if (DosExtOpen(source, DOS_ACCESS_READ, 0, DOS_EXISTS_OPEN, &in) != DOSERR_OK) return kErrQueryFile;
    // This exit skips the delete at the end, since the call has made no file of its own yet.
    if (DosCreateNew(destination, 0, &out) != DOSERR_OK) {
        DosClose(in);
        return kErrQueryFile;
    }
    uint32_t size = 0;
    // A seek to the end yields the length, and the next one goes back to the start. A file of 5000
    // bytes is then read as 2048, 2048 and 904.
    ErrCode rc = DosSeek(in, 0, 2, &size) == DOSERR_OK ? kErrOk : kErrQueryFile;
    uint32_t at = 0;
    if (rc == kErrOk && DosSeek(in, 0, 0, &at) != DOSERR_OK) rc = kErrQueryFile;
    std::vector<uint8_t> buffer(kCopyBlock);
    uint32_t left = size;
    while (rc == kErrOk && left > 0) {
        const uint32_t want = left < kCopyBlock ? left : kCopyBlock;
        uint32_t got = 0;
        const DosErr e = DosRead(in, buffer.data(), want, &got);
        // Zero bytes while some are still due means the file ended early; without this test, left
        // would never fall and the loop would not end.
        if (e != DOSERR_OK || got == 0) {
            rc = e != DOSERR_OK ? FileErrorToMessage(FileErrorFromDos(e)) : kErrQueryFile;
            break;
        }
        uint32_t written = 0;
        if (DosWrite(out, buffer.data(), got, &written) != DOSERR_OK || written != got) rc = kErrQueryShortWrite;
        left -= got;
    }
    DosClose(in);
    DosClose(out);
    // Only the copy this call made goes.
    if (rc != kErrOk) DosDelete(destination);
    return rc;
}

ErrCode QueryFileRestore(const char* database, const char* copy) {
    if (!database || !*database || !copy || !*copy) return kErrQueryPath;
    return DosRenameOver(copy, database) == DOSERR_OK ? kErrOk : kErrQueryFile;
}

// *copy is cleared first and set only after the driver reports success, so each error leaves it
// empty.
ErrCode QueryDatabaseCopy(DatabaseEntry* database, const char* databasePath, std::string* copy) {
    copy->clear();
    if (database == nullptr || database->connection == nullptr || !databasePath) return kErrQueryPath;
    std::string folder, extension;
    Split(databasePath, &folder, &extension);
    std::string name;
    if (ErrCode rc = QueryTempFileName(&name, extension.c_str(), folder.c_str())) return rc;
    const uint16_t status = DbDatabaseBackup(database->connection, name.c_str());
    if (status != 0) {
        // A partial copy of ours goes; nothing else is touched.
        if (Exists(name)) DosDelete(name.c_str());
        return DbStatusToError(status, DriverOf(database), database);
    }
    *copy = name;
    return kErrOk;
}
