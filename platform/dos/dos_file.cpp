// File handles, sharing modes and region locks.
//
// Every open handle has, besides its file descriptor, a descriptor of the
// file's share record: a small file in "<runtime folder>/share" named after
// the file's device and inode (so every name of the file finds it). Open-file-description locks on bytes of that
// record say what the handles of every process have open:
//   kShareBase + 0..3   read access, write access, deny read, deny write
//   kShareBase + 4, 5   a compatibility-mode open, any other open
//   kCompatBase + pid   a compatibility-mode open by that process
//   kMutex              held while a handle checks and takes its bytes
// Region locks are held on the same record at their own offsets (below
// 2^33), so they conflict between handles and vanish with the handle. The
// last handle of a file to close removes the record.
#include "platform/dos/dos_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/system.h"

namespace {

constexpr off_t kShareBase = off_t{1} << 40;
constexpr off_t kReadAccess = kShareBase + 0;
constexpr off_t kWriteAccess = kShareBase + 1;
constexpr off_t kDenyRead = kShareBase + 2;
constexpr off_t kDenyWrite = kShareBase + 3;
constexpr off_t kCompatOpen = kShareBase + 4;
constexpr off_t kOtherOpen = kShareBase + 5;
constexpr off_t kMutex = kShareBase + 16;
constexpr off_t kCompatBase = kShareBase + (off_t{1} << 24);
constexpr off_t kCompatSpan = off_t{1} << 23;  // room for every pid

struct Region {
    uint32_t offset;
    uint32_t length;
};

struct Handle {
    bool used = false;
    int fd = -1;
    int shareFd = -1;
    std::string sharePath;
    bool canRead = false;
    bool canWrite = false;
    bool autoCommit = false;
    std::vector<Region> locks;
};

Handle gHandles[DOS_MAX_HANDLES];
constexpr int kFirstHandle = 5;

Handle* Get(DosHandle h) {
    if (h < kFirstHandle || h >= DOS_MAX_HANDLES || !gHandles[h].used) return nullptr;
    return &gHandles[h];
}

int OfdLock(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    int rc;
    do {
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// True when another open file description holds a lock on the range that
// a write lock would meet.
bool OthersHold(int fd, off_t start, off_t len) {
    if (len <= 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

std::string ShareRecordPath(const struct stat& st) {
    std::string dir = dosi::RuntimeDir();
    if (dir.empty()) return {};
    dir += "/share";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return dir + name;
}

// Opens a file's share record (creating it when asked) and takes its mutex.
// The last handle of a file removes its record; one removed while this call
// waited is not the record any more, so it looks again. Without create, a
// missing record answers 0 with *fd = -1.
DosErr LockShareRecord(const std::string& path, bool create, int* fd) {
    *fd = -1;
    for (;;) {
        int f = create ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                       : open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (f < 0) return !create && errno == ENOENT ? DOSERR_OK : dosi::ErrnoToDos(errno);
        if (OfdLock(f, F_WRLCK, kMutex, 1, true) != 0) {
            close(f);
            return DOSERR_SHARING_VIOLATION;
        }
        struct stat mine {}, named {};
        if (fstat(f, &mine) == 0 && stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            *fd = f;
            return DOSERR_OK;
        }
        close(f);
    }
}

// Checks the sharing rules against every other open of the file and, when
// they allow this open, takes the bytes that describe it. Returns the share
// record's descriptor through *shareFd.
DosErr TakeShare(const struct stat& st, uint16_t mode, int* shareFd, std::string* sharePath) {
    std::string path = ShareRecordPath(st);
    if (path.empty()) return DOSERR_ACCESS_DENIED;
    int fd = -1;
    if (DosErr e = LockShareRecord(path, true, &fd)) return e;
    const uint16_t access = mode & DOS_ACCESS_MASK;
    const uint16_t share = mode & DOS_SHARE_MASK;
    const bool reads = access == DOS_ACCESS_READ || access == DOS_ACCESS_READWRITE;
    const bool writes = access == DOS_ACCESS_WRITE || access == DOS_ACCESS_READWRITE;
    const bool compat = share == DOS_SHARE_COMPAT;
    const bool denyRead = share == DOS_SHARE_DENY_ALL || share == DOS_SHARE_DENY_READ;
    const bool denyWrite = share == DOS_SHARE_DENY_ALL || share == DOS_SHARE_DENY_WRITE;
    const off_t own = kCompatBase + getpid();

    bool conflict = false;
    if (compat) {
        // Compatibility mode: shared only among the opens of one process,
        // and never with an open in a sharing mode.
        conflict = OthersHold(fd, kOtherOpen, 1) || OthersHold(fd, kCompatBase, own - kCompatBase) ||
                   OthersHold(fd, own + 1, kCompatSpan - (own + 1 - kCompatBase));
    } else {
        conflict = OthersHold(fd, kCompatOpen, 1) || (reads && OthersHold(fd, kDenyRead, 1)) ||
                   (writes && OthersHold(fd, kDenyWrite, 1)) || (denyRead && OthersHold(fd, kReadAccess, 1)) ||
                   (denyWrite && OthersHold(fd, kWriteAccess, 1));
    }
    bool ok = !conflict;
    auto take = [&](bool want, off_t at) {
        if (ok && want && OfdLock(fd, F_RDLCK, at, 1, false) != 0) ok = false;
    };
    if (compat) {
        take(true, kCompatOpen);
        take(true, own);
    } else {
        take(true, kOtherOpen);
        take(reads, kReadAccess);
        take(writes, kWriteAccess);
        take(denyRead, kDenyRead);
        take(denyWrite, kDenyWrite);
    }
    OfdLock(fd, F_UNLCK, kMutex, 1, false);
    if (!ok) {
        close(fd);  // drops whatever was taken
        return DOSERR_SHARING_VIOLATION;
    }
    *shareFd = fd;
    *sharePath = path;
    return DOSERR_OK;
}

// Drops a handle's share record: removed when no other handle uses it.
void DropShare(int fd, const std::string& path) {
    if (fd < 0) return;
    if (OfdLock(fd, F_WRLCK, kMutex, 1, true) == 0 && !OthersHold(fd, 0, kCompatBase + kCompatSpan)) {
        unlink(path.c_str());
    }
    close(fd);  // drops the share bytes, the region locks and the mutex
}

bool ReadOnlyAttribute(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// True when a region lock of another handle covers part of the bytes.
bool LockedByOthers(const Handle& h, uint32_t count) {
    if (count == 0) return false;
    off_t pos = lseek(h.fd, 0, SEEK_CUR);
    if (pos < 0) return false;
    return OthersHold(h.shareFd, pos, count);
}

}  // namespace

namespace dosi {

std::string RuntimeDir() {
    const char* dir = KrnRuntimeDir();
    return dir != nullptr ? std::string(dir) : std::string();
}

DosErr CheckNotHeld(const struct stat& st) {
    std::string path = ShareRecordPath(st);
    if (path.empty()) return DOSERR_OK;  // no record can exist: nothing is open
    int fd = -1;
    if (DosErr e = LockShareRecord(path, false, &fd)) return e;
    if (fd < 0) return DOSERR_OK;  // no record: nothing is open
    // Removing or renaming a file is a write to it: refused while an open
    // denies writing, as a compatibility-mode open of another process does.
    const off_t own = kCompatBase + getpid();
    const bool held = OthersHold(fd, kDenyWrite, 1) || OthersHold(fd, kCompatBase, own - kCompatBase) ||
                      OthersHold(fd, own + 1, kCompatSpan - (own + 1 - kCompatBase));
    close(fd);  // drops the mutex
    return held ? DOSERR_SHARING_VIOLATION : DOSERR_OK;
}

}  // namespace dosi

DosErr DosExtOpen(const char* path, uint16_t mode, uint8_t attributes, uint16_t action, DosHandle* handle,
                  uint16_t* taken) {
    *handle = DOS_NO_HANDLE;
    const uint16_t access = mode & DOS_ACCESS_MASK;
    const uint16_t share = mode & DOS_SHARE_MASK;
    if (access > DOS_ACCESS_READWRITE || share > DOS_SHARE_DENY_NONE || (mode & 0x0008) != 0) {
        return DOSERR_INVALID_ACCESS;
    }
    const uint16_t ifExists = action & 0x0F;
    const uint16_t ifAbsent = action & 0xF0;
    if ((action & 0xFF00) != 0 || ifExists > DOS_EXISTS_REPLACE || (ifAbsent != 0 && ifAbsent != DOS_ABSENT_CREATE) ||
        action == 0) {
        return DOSERR_INVALID_FUNCTION;
    }
    if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) return DOSERR_ACCESS_DENIED;

    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, true, &r);
    if (err != DOSERR_OK) return err;
    if (r.comps.empty()) return DOSERR_ACCESS_DENIED;  // a drive root
    int slot = -1;
    for (int i = kFirstHandle; i < DOS_MAX_HANDLES; ++i) {
        if (!gHandles[i].used) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return DOSERR_TOO_MANY_OPEN;

    const std::string linux = r.Linux();
    const bool reads = access != DOS_ACCESS_WRITE;
    const bool writes = access != DOS_ACCESS_READ;
    const int accFlags = access == DOS_ACCESS_READ ? O_RDONLY : access == DOS_ACCESS_WRITE ? O_WRONLY : O_RDWR;
    int fd = -1;
    uint16_t took = DOS_TOOK_OPENED;
    bool created = false;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        struct stat st {};
        if (stat(linux.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return DOSERR_ACCESS_DENIED;
            if (ifExists == DOS_EXISTS_FAIL) return DOSERR_FILE_EXISTS;
            if ((writes || ifExists == DOS_EXISTS_REPLACE) && ReadOnlyAttribute(st)) return DOSERR_ACCESS_DENIED;
            // Replacing needs a descriptor that can cut the file, whatever
            // the access asked for.
            int flags = ifExists == DOS_EXISTS_REPLACE && !writes ? O_RDWR : accFlags;
            fd = open(linux.c_str(), flags | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) return dosi::ErrnoToDos(errno);
            took = ifExists == DOS_EXISTS_REPLACE ? DOS_TOOK_REPLACED : DOS_TOOK_OPENED;
        } else if (errno == ENOENT) {
            if (ifAbsent != DOS_ABSENT_CREATE) return DOSERR_FILE_NOT_FOUND;
            fd = open(linux.c_str(), accFlags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: open it as existing
            if (fd < 0) return errno == ENOENT ? DOSERR_PATH_NOT_FOUND : dosi::ErrnoToDos(errno);
            took = DOS_TOOK_CREATED;
            created = true;
        } else {
            return dosi::ErrnoToDos(errno);
        }
    }
    if (fd < 0) return DOSERR_ACCESS_DENIED;

    struct stat st {};
    int shareFd = -1;
    std::string sharePath;
    if (fstat(fd, &st) != 0) {
        err = dosi::ErrnoToDos(errno);
    } else {
        err = TakeShare(st, mode, &shareFd, &sharePath);
    }
    if (err == DOSERR_OK && took == DOS_TOOK_REPLACED && ftruncate(fd, 0) != 0) {
        err = dosi::ErrnoToDos(errno);
    }
    if (err != DOSERR_OK) {
        DropShare(shareFd, sharePath);
        close(fd);
        if (created) unlink(linux.c_str());
        return err;
    }
    if (created && (attributes & DOS_ATTR_READONLY)) {
        fchmod(fd, st.st_mode & 07555 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    Handle& h = gHandles[slot];
    h = Handle{};
    h.used = true;
    h.fd = fd;
    h.shareFd = shareFd;
    h.sharePath = sharePath;
    h.canRead = reads;
    h.canWrite = writes;
    h.autoCommit = (mode & DOS_OPEN_AUTOCOMMIT) != 0;
    *handle = static_cast<DosHandle>(slot);
    if (taken != nullptr) *taken = took;
    return DOSERR_OK;
}

DosErr DosOpen(const char* path, uint16_t mode, DosHandle* handle) {
    return DosExtOpen(path, mode, 0, DOS_EXISTS_OPEN, handle);
}

DosErr DosCreate(const char* path, uint8_t attributes, DosHandle* handle) {
    return DosExtOpen(path, DOS_ACCESS_READWRITE, attributes, DOS_EXISTS_REPLACE | DOS_ABSENT_CREATE, handle);
}

DosErr DosCreateNew(const char* path, uint8_t attributes, DosHandle* handle) {
    return DosExtOpen(path, DOS_ACCESS_READWRITE, attributes, DOS_EXISTS_FAIL | DOS_ABSENT_CREATE, handle);
}

DosErr DosClose(DosHandle handle) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    int rc = close(h->fd);
    int err = errno;
    DropShare(h->shareFd, h->sharePath);
    *h = Handle{};
    return rc == 0 || err == EINTR ? DOSERR_OK : dosi::ErrnoToDos(err);
}

void DosCloseAll() {
    for (int i = kFirstHandle; i < DOS_MAX_HANDLES; ++i) {
        if (gHandles[i].used) DosClose(static_cast<DosHandle>(i));
    }
}

DosErr DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    if (!h->canRead) return DOSERR_ACCESS_DENIED;
    if (LockedByOthers(*h, count)) return DOSERR_LOCK_VIOLATION;
    auto* out = static_cast<char*>(buffer);
    while (*done < count) {
        ssize_t n = read(h->fd, out + *done, count - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EIO ? DOSERR_READ_FAULT : dosi::ErrnoToDos(errno);
        if (n == 0) break;
        *done += static_cast<uint32_t>(n);
    }
    return DOSERR_OK;
}

DosErr DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    if (!h->canWrite) return DOSERR_ACCESS_DENIED;
    if (count == 0) return DosTruncate(handle);
    if (LockedByOthers(*h, count)) return DOSERR_LOCK_VIOLATION;
    const auto* in = static_cast<const char*>(buffer);
    while (*done < count) {
        ssize_t n = write(h->fd, in + *done, count - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;  // disk full: a short count
        if (n < 0) return errno == EIO ? DOSERR_WRITE_FAULT : dosi::ErrnoToDos(errno);
        if (n == 0) break;
        *done += static_cast<uint32_t>(n);
    }
    if (h->autoCommit) fsync(h->fd);
    return DOSERR_OK;
}

DosErr DosSeek(DosHandle handle, int32_t offset, int origin, uint32_t* position) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    int64_t base;
    if (origin == DOS_SEEK_SET) {
        base = 0;
    } else if (origin == DOS_SEEK_CUR) {
        base = lseek(h->fd, 0, SEEK_CUR);
    } else if (origin == DOS_SEEK_END) {
        struct stat st {};
        base = fstat(h->fd, &st) == 0 ? st.st_size : -1;
    } else {
        return DOSERR_INVALID_FUNCTION;
    }
    if (base < 0) return DOSERR_SEEK;
    int64_t target = origin == DOS_SEEK_SET ? static_cast<int64_t>(static_cast<uint32_t>(offset)) : base + offset;
    if (target < 0 || target > 0xFFFFFFFFLL) return DOSERR_SEEK;
    if (lseek(h->fd, static_cast<off_t>(target), SEEK_SET) < 0) return DOSERR_SEEK;
    if (position != nullptr) *position = static_cast<uint32_t>(target);
    return DOSERR_OK;
}

DosErr DosCommit(DosHandle handle) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    if (fsync(h->fd) != 0 && errno != EINVAL && errno != EROFS) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosTruncate(DosHandle handle) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    if (!h->canWrite) return DOSERR_ACCESS_DENIED;
    off_t pos = lseek(h->fd, 0, SEEK_CUR);
    if (pos < 0) return DOSERR_SEEK;
    struct stat st {};
    if (fstat(h->fd, &st) == 0 && st.st_size > pos && OthersHold(h->shareFd, pos, st.st_size - pos)) {
        return DOSERR_LOCK_VIOLATION;
    }
    if (ftruncate(h->fd, pos) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosLock(DosHandle handle, uint32_t offset, uint32_t length) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    if (length == 0) return DOSERR_INVALID_PARAMETER;
    const uint64_t end = uint64_t{offset} + length;
    for (const Region& r : h->locks) {
        if (offset < uint64_t{r.offset} + r.length && r.offset < end) return DOSERR_LOCK_VIOLATION;
    }
    if (OfdLock(h->shareFd, F_WRLCK, static_cast<off_t>(offset), static_cast<off_t>(length), false) != 0) {
        return errno == EAGAIN || errno == EACCES ? DOSERR_LOCK_VIOLATION : dosi::ErrnoToDos(errno);
    }
    h->locks.push_back(Region{offset, length});
    return DOSERR_OK;
}

DosErr DosUnlock(DosHandle handle, uint32_t offset, uint32_t length) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    for (size_t i = 0; i < h->locks.size(); ++i) {
        if (h->locks[i].offset == offset && h->locks[i].length == length) {
            if (OfdLock(h->shareFd, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length), false) != 0) {
                return DOSERR_LOCK_VIOLATION;
            }
            h->locks.erase(h->locks.begin() + static_cast<std::ptrdiff_t>(i));
            return DOSERR_OK;
        }
    }
    return DOSERR_LOCK_VIOLATION;
}

DosErr DosGetFileTime(DosHandle handle, uint16_t* date, uint16_t* time) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    struct stat st {};
    if (fstat(h->fd, &st) != 0) return dosi::ErrnoToDos(errno);
    DosPackUnixTime(st.st_mtim.tv_sec, date, time);
    return DOSERR_OK;
}

DosErr DosSetFileTime(DosHandle handle, uint16_t date, uint16_t time) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    int64_t t = DosUnpackToUnixTime(date, time);
    if (t < 0) return DOSERR_INVALID_PARAMETER;
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = static_cast<time_t>(t);
    ts[1].tv_nsec = 0;
    if (futimens(h->fd, ts) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosFileSize(DosHandle handle, uint32_t* size) {
    Handle* h = Get(handle);
    if (h == nullptr) return DOSERR_INVALID_HANDLE;
    struct stat st {};
    if (fstat(h->fd, &st) != 0) return dosi::ErrnoToDos(errno);
    *size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return DOSERR_OK;
}
