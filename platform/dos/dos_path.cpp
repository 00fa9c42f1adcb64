// Drives, path resolution, directories and directory search.
#include "platform/dos/dos_internal.h"
#include "platform/dos/testapi.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/kernel/system.h"

namespace {

// One slot of the drive map. An empty folder is what marks the slot as unmapped, so assigning
// Drive{} both unmaps a drive and forgets its current directory. The cwd holds names as spelled on
// disk, never short names, and an empty cwd means the drive's root.
struct Drive {
    std::string folder;                 // empty when not mapped
    bool removable = false;
    std::vector<std::string> cwd;       // Linux components below the folder
};

// Indexed by letter, with 0 for A and 25 for Z. EnsureDrives must have run before a slot is read,
// which is why the entry points call it directly or get it through Resolve.
Drive gDrives[26];
bool gDrivesReady = false;
int gCurrentDrive = 2;

// Trailing slashes go so that joined paths have a single textual form, which IsSomeCurrentDir
// relies on when it compares strings. The size test keeps "/" itself from becoming empty, which
// would read as unmapped.
std::string TrimFolder(std::string f) {
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// Builds the map once, on first use: C is the home folder, Z the whole Linux tree, and then
// CALCORA_DRIVES is applied on top and may replace either. Later calls return at once, so changes
// to the environment have no effect until DosResetState clears the flag.
void EnsureDrives() {
    if (gDrivesReady) return;
    gDrivesReady = true;
    const char* home = std::getenv("HOME");
    // A missing or relative HOME falls back to the password database, and to "/" when the user has
    // no entry there.
    if (home == nullptr || *home != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : "/";
    }
    gDrives[2].folder = TrimFolder(home);
    gDrives[25].folder = "/";
    // CALCORA_DRIVES: "D=/folder;A=/media/stick,removable"
    const char* env = std::getenv("CALCORA_DRIVES");
    if (env == nullptr) return;
    std::string spec = env;
    size_t start = 0;
    // Walks the items between semicolons. Since start moves to end + 1, it passes spec.size()
    // after the last item and ends the loop. Items that are too short, lack the '=' or have no
    // letter are skipped without affecting the others.
    while (start <= spec.size()) {
        size_t end = spec.find(';', start);
        if (end == std::string::npos) end = spec.size();
        std::string item = spec.substr(start, end - start);
        start = end + 1;
        if (item.size() < 2 || item[1] != '=') continue;
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        if (letter < 'A' || letter > 'Z') continue;
        std::string folder = item.substr(2);
        bool removable = false;
        const std::string kRemovable = ",removable";
        // For "A=/media/stick,removable" the folder text is "/media/stick,removable"; the suffix
        // is cut off, leaving "/media/stick" with the flag set. The strict comparison demands some
        // folder text before the suffix.
        if (folder.size() > kRemovable.size() &&
            folder.compare(folder.size() - kRemovable.size(), kRemovable.size(), kRemovable) == 0) {
            removable = true;
            folder.resize(folder.size() - kRemovable.size());
        }
        Drive& d = gDrives[letter - 'A'];
        // The slot is cleared before the folder is looked at, so an item such as "C=" or one with
        // a relative folder unmaps the letter. When a letter is listed twice, the last item wins.
        d = Drive{};
        if (!folder.empty() && folder[0] == '/') {
            d.folder = TrimFolder(folder);
            d.removable = removable;
        }
    }
}

int DriveOf(int drive) { return drive == DOS_CURRENT_DRIVE ? gCurrentDrive : drive; }

// The range test comes first so that an out-of-range number never indexes gDrives.
bool DriveMapped(int drive) { return drive >= 0 && drive < 26 && !gDrives[drive].folder.empty(); }

// Appends the first count components to folder. Passing i as the count yields the directory that
// contains comps[i], which is how callers get the folder needed for a short name. No second slash
// is added after a folder of "/", so "/" and "usr" give "/usr".
std::string Join(const std::string& folder, const std::vector<std::string>& comps, size_t count) {
    std::string out = folder;
    for (size_t i = 0; i < count; ++i) {
        if (out.empty() || out.back() != '/') out.push_back('/');
        out += comps[i];
    }
    return out;
}

// Finds the entry of a directory that a DOS component names: the exact
// spelling first, then an entry equal to it ignoring case (the first in
// byte order when names differ only in case), then the entry whose short
// name it is.
bool LookupEntry(const std::string& dir, const std::string& utf8, const std::string& oem, std::string* found) {
    struct stat st {};
    // lstat accepts a symbolic link as an entry even when its target is gone. This test also
    // spares reading the folder when the spelling is already exact.
    if (lstat(Join(dir, {utf8}, 1).c_str(), &st) == 0) {
        *found = utf8;
        return true;
    }
    std::vector<uint32_t> want, wantOem, have;
    if (!dosi::FoldUtf8(utf8, &want) || !dosi::FoldOem(oem, &wantOem)) return false;
    std::vector<std::string> names;
    if (dosi::ReadFolder(dir, &names) != 0) return false;
    const std::string* best = nullptr;
    for (const std::string& name : names) {
        // Taking the smallest name makes the choice independent of the order readdir delivers.
        // With both "Readme" and "README" present, "readme" finds "README", since 'A' sorts before
        // 'a' in byte order.
        if (dosi::FoldUtf8(name, &have) && have == want && (best == nullptr || name < *best)) best = &name;
    }
    if (best == nullptr) {
        // The short names are worked out only when the name is none of
        // the long ones, and for the whole folder at once.
        std::vector<std::string> shortNames = dosi::ShortNames(names);
        for (size_t i = 0; i < names.size(); ++i) {
            if (dosi::FoldOem(shortNames[i], &have) && have == wantOem && (best == nullptr || names[i] < *best)) {
                best = &names[i];
            }
        }
    }
    if (best != nullptr) *found = *best;
    return best != nullptr;
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace dosi {

std::string Resolved::Linux() const { return Join(folder, comps, comps.size()); }

// Derives DOS attributes from what Linux has. Read-only means that nobody has write permission, so
// mode 0444 is read-only and 0644 is not. Hidden comes from a leading dot in the name, so it
// changes only by renaming.
uint8_t AttributesOf(mode_t mode, const std::string& linuxName) {
    uint8_t a = S_ISDIR(mode) ? DOS_ATTR_DIRECTORY : DOS_ATTR_ARCHIVE;
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= DOS_ATTR_READONLY;
    if (!linuxName.empty() && linuxName[0] == '.') a |= DOS_ATTR_HIDDEN;
    return a;
}

// Turns a DOS path into a drive, its folder and the on-disk spelling of each component, checking
// every step against the disk. With allowNewLast, a last component that does not exist is accepted
// and lastExists becomes false. A missing last component otherwise gives DOSERR_FILE_NOT_FOUND,
// and a missing earlier one DOSERR_PATH_NOT_FOUND; callers translate the first where DOS expects
// the second. On error, out may be partly filled.
DosErr Resolve(const char* dosPath, bool allowNewLast, Resolved* out) {
    EnsureDrives();
    if (dosPath == nullptr || *dosPath == '\0') return DOSERR_PATH_NOT_FOUND;
    const char* p = dosPath;
    int drive = gCurrentDrive;
    if (p[0] != '\0' && p[1] == ':') {
        int letter = std::toupper(static_cast<unsigned char>(p[0]));
        if (letter < 'A' || letter > 'Z') return DOSERR_INVALID_DRIVE;
        drive = letter - 'A';
        p += 2;
    }
    if (!DriveMapped(drive)) return DOSERR_INVALID_DRIVE;
    out->drive = drive;
    out->folder = gDrives[drive].folder;
    out->comps.clear();
    out->lastExists = true;
    // A leading separator starts at the drive's root. Without one the path continues from that
    // drive's own current directory, so "D:X" depends on D's cwd even while C is current.
    if (*p == '\\' || *p == '/') {
        ++p;
    } else {
        out->comps = gDrives[drive].cwd;
    }
    // Split into components; one trailing separator is allowed.
    std::vector<std::string> parts;
    std::string cur;
    for (; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            // An empty component, as in "A\\\\B", is an error. A single trailing separator passes
            // because it merely leaves cur empty when the loop ends.
            if (cur.empty()) return DOSERR_PATH_NOT_FOUND;
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == ".") continue;
        if (part == "..") {
            // The path cannot climb above the mapped folder: ".." at the root is an error instead
            // of reaching the parent on the Linux side.
            if (out->comps.empty()) return DOSERR_PATH_NOT_FOUND;
            out->comps.pop_back();
            continue;
        }
        // "." and ".." were handled above, so this rejects longer runs of dots such as "...".
        if (part.find_first_not_of('.') == std::string::npos) return DOSERR_INVALID_NAME;
        for (unsigned char c : part) {
            if (IsForbiddenInput(c)) return DOSERR_INVALID_NAME;
        }
        std::string utf8;
        if (!DosOemToUtf8(part.c_str(), &utf8)) return DOSERR_INVALID_NAME;
        // The components found so far form the directory to search, so each lookup depends on the
        // previous one having stored the real spelling.
        std::string dir = out->Linux();
        std::string found;
        if (LookupEntry(dir, utf8, part, &found)) {
            out->comps.push_back(found);
            // A file in the middle of a path cannot be descended into. The last component may be
            // of any kind; callers that need a directory test for it themselves.
            if (!last && !IsDir(out->Linux())) return DOSERR_PATH_NOT_FOUND;
        } else if (last && allowNewLast) {
            out->comps.push_back(utf8);
            out->lastExists = false;
        } else {
            return last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
        }
    }
    return DOSERR_OK;
}

// Returns 0 or the errno value from opendir, not a DosErr. DosFindFirst depends on this to tell
// ENOTDIR from other failures.
int ReadFolder(const std::string& dir, std::vector<std::string>* names) {
    names->clear();
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return errno;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names->emplace_back(e->d_name);
    }
    closedir(d);
    return 0;
}

// Gives the DOS name of one entry. A name that is not already valid 8.3 needs the whole folder,
// because ShortNames works on all of its names together. If the folder cannot be read, the short
// name is made from this name alone.
std::string ShortNameIn(const std::string& dir, const std::string& name) {
    std::string oem;
    if (DosUtf8ToOem(name.c_str(), &oem) && DosIsValid83(oem.c_str())) return oem;  // no need to read the folder
    std::vector<std::string> names;
    if (ReadFolder(dir, &names) != 0) return DosShortName(name.c_str());
    size_t at = std::find(names.begin(), names.end(), name) - names.begin();
    // A name not found in the folder is appended, so the index at, equal to the old size, becomes
    // valid.
    if (at == names.size()) names.push_back(name);
    return ShortNames(names)[at];
}

// Checks every drive, not just the current one. Drives standing at their root are left out. The
// comparison is textual, so linuxPath must be built the way Join builds it, as Resolved::Linux
// does.
bool IsSomeCurrentDir(const std::string& linuxPath) {
    EnsureDrives();
    for (const Drive& d : gDrives) {
        if (!d.folder.empty() && !d.cwd.empty() && Join(d.folder, d.cwd, d.cwd.size()) == linuxPath) return true;
    }
    return false;
}

}  // namespace dosi

DosErr DosMapDrive(int drive, const char* folder, bool removable) {
    EnsureDrives();
    if (drive < 0 || drive >= 26) return DOSERR_INVALID_DRIVE;
    Drive& d = gDrives[drive];
    // The old mapping and its current directory are dropped before the folder is checked. An empty
    // folder is therefore the way to unmap a drive, and a call that fails with
    // DOSERR_PATH_NOT_FOUND also leaves it unmapped.
    d = Drive{};
    if (folder == nullptr || *folder == '\0') return DOSERR_OK;
    if (*folder != '/' || !IsDir(folder)) return DOSERR_PATH_NOT_FOUND;
    d.folder = TrimFolder(folder);
    d.removable = removable;
    return DOSERR_OK;
}

std::string DosDriveFolder(int drive) {
    EnsureDrives();
    drive = DriveOf(drive);
    return DriveMapped(drive) ? gDrives[drive].folder : std::string();
}

int DosGetCurrentDrive() {
    EnsureDrives();
    return gCurrentDrive;
}

DosErr DosSetCurrentDrive(int drive) {
    EnsureDrives();
    if (!DriveMapped(drive)) return DOSERR_INVALID_DRIVE;
    gCurrentDrive = drive;
    return DOSERR_OK;
}

// Returns the directory in short names, without drive letter or leading backslash, so the root
// gives an empty string. Each component is shortened within its own parent folder.
DosErr DosGetCurrentDir(int drive, std::string* dir) {
    EnsureDrives();
    drive = DriveOf(drive);
    if (!DriveMapped(drive)) return DOSERR_INVALID_DRIVE;
    dir->clear();
    const Drive& d = gDrives[drive];
    for (size_t i = 0; i < d.cwd.size(); ++i) {
        if (!dir->empty()) dir->push_back('\\');
        *dir += dosi::ShortNameIn(Join(d.folder, d.cwd, i), d.cwd[i]);
    }
    return DOSERR_OK;
}

// Sets the current directory of the drive named in the path and leaves the current drive alone:
// "D:\\X" given while C is current only affects later paths on D.
DosErr DosChangeDir(const char* path) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, false, &r);
    if (err == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    if (!IsDir(r.Linux())) return DOSERR_PATH_NOT_FOUND;
    gDrives[r.drive].cwd = r.comps;
    return DOSERR_OK;
}

DosErr DosIsRemovable(int drive, bool* removable) {
    EnsureDrives();
    drive = DriveOf(drive);
    if (!DriveMapped(drive)) return DOSERR_INVALID_DRIVE;
    *removable = gDrives[drive].removable;
    return DOSERR_OK;
}

DosErr DosDiskFree(int drive, DosDiskSpace* space) {
    EnsureDrives();
    drive = DriveOf(drive);
    if (!DriveMapped(drive)) return DOSERR_INVALID_DRIVE;
    struct statvfs vfs {};
    if (statvfs(gDrives[drive].folder.c_str(), &vfs) != 0) return dosi::ErrnoToDos(errno);
    // Space is reported in fixed clusters of 64 * 512 = 32768 bytes, whatever the real block size.
    // The counts are 16 bits wide, so they stop at 65535 clusters, just under 2 GiB: 1 GiB free
    // gives 32768 clusters, while 10 GiB would give 327680 and is reported as 65535. Without the
    // clamp the cast would wrap to a wrong, smaller number.
    constexpr uint64_t kCluster = 64 * 512;
    uint64_t freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    space->sectorsPerCluster = 64;
    space->bytesPerSector = 512;
    space->freeClusters = static_cast<uint16_t>(std::min<uint64_t>(freeBytes / kCluster, 0xFFFF));
    space->totalClusters = static_cast<uint16_t>(std::min<uint64_t>(totalBytes / kCluster, 0xFFFF));
    return DOSERR_OK;
}

// The last component may be missing, so that a file about to be created can be resolved too.
// linuxPath is written only on success.
DosErr DosResolvePath(const char* dosPath, std::string* linuxPath) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(dosPath, true, &r);
    if (err == DOSERR_OK) *linuxPath = r.Linux();
    return err;
}

// Finds the drive whose folder is the deepest ancestor of the path and writes the rest in short
// names. With C at "/home/u" and Z at "/", "/home/u/work/a.txt" matches C with depth 2 and Z with
// depth 0, so C is chosen and "work" and "a.txt" follow. Returns false when no mapped folder
// contains the path.
bool DosPathFromLinux(const char* linuxPath, std::string* dosPath) {
    EnsureDrives();
    if (linuxPath == nullptr || linuxPath[0] != '/') return false;
    // Lexical form: no empty, "." or ".." components.
    std::vector<std::string> comps;
    std::string text = linuxPath;
    size_t start = 1;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string c = text.substr(start, end - start);
        start = end + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            // ".." at the root is dropped, as Linux does. Links are not followed here, so the
            // result rests on the text alone.
            if (!comps.empty()) comps.pop_back();
            continue;
        }
        comps.push_back(c);
    }
    int best = -1;
    size_t bestDepth = 0;
    for (int d = 0; d < 26; ++d) {
        if (!DriveMapped(d)) continue;
        std::vector<std::string> folder;
        const std::string& f = gDrives[d].folder;
        size_t s = 1;
        while (s < f.size()) {
            size_t e = f.find('/', s);
            if (e == std::string::npos) e = f.size();
            if (e > s) folder.push_back(f.substr(s, e - s));
            s = e + 1;
        }
        // Comparing whole components keeps "/home/u" from matching "/home/user2", which a plain
        // string prefix test would accept.
        if (folder.size() > comps.size() || !std::equal(folder.begin(), folder.end(), comps.begin())) continue;
        // Only a strictly deeper folder replaces the choice, so of two drives mapped to the same
        // folder the lower letter wins.
        if (best < 0 || folder.size() > bestDepth) {
            best = d;
            bestDepth = folder.size();
        }
    }
    if (best < 0) return false;
    std::string out;
    out.push_back(static_cast<char>('A' + best));
    out += ":\\";
    for (size_t i = bestDepth; i < comps.size(); ++i) {
        if (i > bestDepth) out.push_back('\\');
        out += dosi::ShortNameIn(Join("/", comps, i), comps[i]);
    }
    *dosPath = out;
    return true;
}

DosErr DosCanonicalPath(const char* dosPath, std::string* canonical) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(dosPath, true, &r);
    if (err != DOSERR_OK) return err;
    std::string out;
    out.push_back(static_cast<char>('A' + r.drive));
    out += ":\\";
    for (size_t i = 0; i < r.comps.size(); ++i) {
        if (i > 0) out.push_back('\\');
        // A last component that does not exist has no directory entry to take a short name from,
        // so the given spelling is converted back to the OEM set instead.
        if (i + 1 == r.comps.size() && !r.lastExists) {
            std::string oem;
            if (!DosUtf8ToOem(r.comps[i].c_str(), &oem)) return DOSERR_INVALID_NAME;
            out += oem;
        } else {
            out += dosi::ShortNameIn(Join(r.folder, r.comps, i), r.comps[i]);
        }
    }
    *canonical = out;
    return DOSERR_OK;
}

DosErr DosGetAttributes(const char* path, uint8_t* attributes) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, false, &r);
    if (err != DOSERR_OK) return err;
    if (r.comps.empty()) return DOSERR_FILE_NOT_FOUND;  // a drive root has no entry
    struct stat st {};
    // stat follows a link, so size-independent facts such as directory and write permission come
    // from the target, while the hidden bit comes from the name of the link.
    if (stat(r.Linux().c_str(), &st) != 0) return dosi::ErrnoToDos(errno);
    *attributes = dosi::AttributesOf(st.st_mode, r.comps.back());
    return DOSERR_OK;
}

// Only the read-only bit changes anything on disk. Volume and directory bits are refused before
// the path is even resolved.
DosErr DosSetAttributes(const char* path, uint8_t attributes) {
    if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) return DOSERR_ACCESS_DENIED;
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, false, &r);
    if (err != DOSERR_OK) return err;
    if (r.comps.empty()) return DOSERR_FILE_NOT_FOUND;
    std::string linux = r.Linux();
    struct stat st {};
    if (stat(linux.c_str(), &st) != 0) return dosi::ErrnoToDos(errno);
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes all write bits, so 0664 becomes 0444. Clearing it adds write
    // permission for the owner only, so 0444 becomes 0644; a file that already has some write bit
    // keeps its mode, which avoids widening access.
    if (attributes & DOS_ATTR_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        mode |= S_IWUSR;
    }
    if (chmod(linux.c_str(), mode) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosMakeDir(const char* path) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, true, &r);
    if (err == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    if (r.lastExists || r.comps.empty()) return DOSERR_ACCESS_DENIED;
    if (mkdir(r.Linux().c_str(), 0777) != 0) return errno == ENOENT ? DOSERR_PATH_NOT_FOUND : dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosRemoveDir(const char* path) {
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, false, &r);
    if (err == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    if (r.comps.empty()) return DOSERR_ACCESS_DENIED;
    std::string linux = r.Linux();
    if (!IsDir(linux)) return DOSERR_PATH_NOT_FOUND;
    // The directory may be the current one of a drive other than the one named, and removing it
    // would leave that drive's cwd pointing at nothing.
    if (dosi::IsSomeCurrentDir(linux)) return DOSERR_CURRENT_DIRECTORY;
    if (rmdir(linux.c_str()) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

DosErr DosDelete(const char* path) {
    // Deletes a single file. Wildcards are turned away before Resolve, which would report them
    // differently.
    if (path != nullptr && std::strpbrk(path, "*?") != nullptr) return DOSERR_FILE_NOT_FOUND;
    dosi::Resolved r;
    DosErr err = dosi::Resolve(path, false, &r);
    if (err != DOSERR_OK) return err;
    if (r.comps.empty()) return DOSERR_ACCESS_DENIED;
    std::string linux = r.Linux();
    struct stat st {};
    // lstat looks at the link itself, because unlink removes the link and not its target.
    if (lstat(linux.c_str(), &st) != 0) return dosi::ErrnoToDos(errno);
    if (S_ISDIR(st.st_mode)) return DOSERR_ACCESS_DENIED;
    // The check is made here because unlink on Linux asks for write permission on the directory,
    // not on the file, and would remove a read-only file.
    if (!S_ISLNK(st.st_mode) && (dosi::AttributesOf(st.st_mode, r.comps.back()) & DOS_ATTR_READONLY)) {
        return DOSERR_ACCESS_DENIED;
    }
    if (S_ISREG(st.st_mode)) {
        err = dosi::CheckNotHeld(st);
        if (err != DOSERR_OK) return err;
    }
    if (unlink(linux.c_str()) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

// Renames or moves within one drive and does not replace a different existing entry; DosRenameOver
// does that. A regular source file must also pass CheckNotHeld first.
DosErr DosRename(const char* oldPath, const char* newPath) {
    dosi::Resolved from, to;
    DosErr err = dosi::Resolve(oldPath, false, &from);
    if (err != DOSERR_OK) return err;
    err = dosi::Resolve(newPath, true, &to);
    if (err == DOSERR_FILE_NOT_FOUND) err = DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    if (from.drive != to.drive) return DOSERR_NOT_SAME_DEVICE;
    if (from.comps.empty() || to.comps.empty()) return DOSERR_ACCESS_DENIED;
    std::string src = from.Linux();
    std::string dst = to.Linux();
    struct stat held {};
    if (lstat(src.c_str(), &held) == 0 && S_ISREG(held.st_mode)) {
        err = dosi::CheckNotHeld(held);
        if (err != DOSERR_OK) return err;
    }
    if (to.lastExists) {
        // Only a change of spelling of the same entry is allowed over an
        // existing name; the new spelling is the one given.
        struct stat a {}, b {};
        // Device and inode together identify an entry. Renaming "readme.txt" to "README.TXT"
        // resolves both paths to the same entry and passes; a target that is another file is
        // refused.
        if (lstat(src.c_str(), &a) != 0 || lstat(dst.c_str(), &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
            return DOSERR_ACCESS_DENIED;
        }
        std::string given;
        const char* slash = std::strrchr(newPath, '\\');
        const char* fwd = std::strrchr(newPath, '/');
        // Picks whichever separator comes last, since both kinds are accepted. The name starts
        // after it, or after the drive prefix when there is no separator.
        if (fwd != nullptr && (slash == nullptr || fwd > slash)) slash = fwd;
        const char* base = slash ? slash + 1 : (newPath[0] && newPath[1] == ':' ? newPath + 2 : newPath);
        if (!DosOemToUtf8(base, &given) || given.empty()) return DOSERR_INVALID_NAME;
        // Resolve stored the spelling found on disk, which would make src and dst equal, so the
        // last component is replaced by the spelling the caller gave.
        to.comps.back() = given;
        dst = to.Linux();
        if (dst == src) return DOSERR_OK;
    }
    if (rename(src.c_str(), dst.c_str()) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

// Like DosRename, but replaces an existing target. Both ends must be regular files and pass
// CheckNotHeld; a directory as target gives DOSERR_ACCESS_DENIED. rename swaps the target in one
// step, so no moment exists in which the new name is missing.
DosErr DosRenameOver(const char* oldPath, const char* newPath) {
    dosi::Resolved from, to;
    DosErr err = dosi::Resolve(oldPath, false, &from);
    if (err != DOSERR_OK) return err;
    err = dosi::Resolve(newPath, true, &to);
    if (err == DOSERR_FILE_NOT_FOUND) err = DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    if (from.drive != to.drive) return DOSERR_NOT_SAME_DEVICE;
    if (from.comps.empty() || to.comps.empty()) return DOSERR_ACCESS_DENIED;
    const std::string src = from.Linux();
    const std::string dst = to.Linux();
    struct stat held {};
    if (lstat(src.c_str(), &held) != 0 || !S_ISREG(held.st_mode)) return DOSERR_FILE_NOT_FOUND;
    if ((err = dosi::CheckNotHeld(held)) != DOSERR_OK) return err;
    if (to.lastExists) {
        struct stat over {};
        if (lstat(dst.c_str(), &over) != 0 || !S_ISREG(over.st_mode)) return DOSERR_ACCESS_DENIED;
        if ((err = dosi::CheckNotHeld(over)) != DOSERR_OK) return err;
    }
    if (rename(src.c_str(), dst.c_str()) != 0) return dosi::ErrnoToDos(errno);
    return DOSERR_OK;
}

// Reads the whole directory at once, keeps the matching entries in find and returns the first
// through DosFindNext. Later changes to the folder therefore do not disturb a search in progress.
// Any earlier search held in find is closed first, even when this call then fails.
DosErr DosFindFirst(const char* pattern, uint8_t attributeMask, DosFindData* find) {
    DosFindClose(find);
    if (pattern == nullptr || *pattern == '\0') return DOSERR_PATH_NOT_FOUND;
    if (attributeMask == DOS_ATTR_VOLUME) return DOSERR_NO_MORE_FILES;
    std::string text = pattern;
    size_t sep = text.find_last_of("\\/");
    std::string dirPart, namePart;
    if (sep != std::string::npos) {
        // The separator stays with the directory part: "C:\\*.*" must resolve "C:\\", the root,
        // whereas "C:*.*" resolves "C:", the current directory of that drive.
        dirPart = text.substr(0, sep + 1);
        namePart = text.substr(sep + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        dirPart = text.substr(0, 2);
        namePart = text.substr(2);
    } else {
        dirPart = ".";
        namePart = text;
    }
    if (namePart.empty()) return DOSERR_NO_MORE_FILES;
    for (unsigned char c : namePart) {
        if (c != '*' && c != '?' && dosi::IsForbiddenInput(c)) return DOSERR_INVALID_NAME;
    }
    dosi::Resolved r;
    DosErr err = dosi::Resolve(dirPart.c_str(), false, &r);
    if (err == DOSERR_FILE_NOT_FOUND) err = DOSERR_PATH_NOT_FOUND;
    if (err != DOSERR_OK) return err;
    std::string dir = r.Linux();
    std::vector<std::string> names;
    int readErr = dosi::ReadFolder(dir, &names);
    if (readErr != 0) return readErr == ENOTDIR ? DOSERR_PATH_NOT_FOUND : dosi::ErrnoToDos(readErr);
    std::vector<std::string> shortNames = dosi::ShortNames(names);
    // Names and short names are parallel lists, so the dot entries are added to both, after
    // ShortNames has run and cannot alter them.
    if (!r.comps.empty()) {  // a drive root has neither
        for (const char* dot : {".", ".."}) {
            names.emplace_back(dot);
            shortNames.emplace_back(dot);
        }
    }
    auto entries = std::make_shared<std::vector<DosFindEntry>>();
    const uint8_t hiddenBits = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string& shortName = shortNames[i];
        bool dotEntry = name == "." || name == "..";
        struct stat st {};
        // stat follows links, so a link shows up as the file or directory it leads to and a broken
        // one is left out.
        if (stat(Join(dir, {name}, 1).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        DosFindEntry entry;
        // AttributesOf would mark "." and ".." as hidden because of the leading dot, so they get
        // the directory bit alone.
        entry.attributes = dotEntry ? DOS_ATTR_DIRECTORY : dosi::AttributesOf(st.st_mode, name);
        // Hidden, system and directory entries appear only if the mask asks for them; ordinary
        // files always pass. A mask of 0 thus lists plain files, and DOS_ATTR_DIRECTORY lists
        // directories as well as files. Read-only and archive never exclude an entry.
        if ((entry.attributes & hiddenBits & ~attributeMask) != 0) continue;
        if (!DosWildMatch(namePart.c_str(), shortName.c_str())) continue;
        std::snprintf(entry.name, sizeof entry.name, "%s", shortName.c_str());
        DosPackUnixTime(st.st_mtim.tv_sec, &entry.date, &entry.time);
        // The size field has 32 bits, so a 5 GiB file is reported as 4294967295 bytes instead of
        // wrapping to 1 GiB.
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
        entries->push_back(entry);
    }
    // readdir promises no order, so sorting by short name makes the results repeatable.
    std::sort(entries->begin(), entries->end(),
              [](const DosFindEntry& a, const DosFindEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    if (entries->empty()) return DOSERR_NO_MORE_FILES;
    find->entries = entries;
    find->next = 0;
    return DosFindNext(find);
}

// Copies the next stored entry into the public fields of find. At the end the list is released,
// and further calls keep returning DOSERR_NO_MORE_FILES because the entries pointer is then null.
DosErr DosFindNext(DosFindData* find) {
    if (!find->entries || find->next >= find->entries->size()) {
        DosFindClose(find);
        return DOSERR_NO_MORE_FILES;
    }
    const DosFindEntry& e = (*find->entries)[find->next++];
    find->attributes = e.attributes;
    find->time = e.time;
    find->date = e.date;
    find->size = e.size;
    std::memcpy(find->name, e.name, sizeof find->name);
    return DOSERR_OK;
}

void DosFindClose(DosFindData* find) {
    find->entries.reset();
    find->next = 0;
}

// Clears the drives, their current directories and the code page state. The map is not rebuilt
// here but by the next call that runs EnsureDrives, which reads HOME and CALCORA_DRIVES again.
void DosResetState() {
    for (Drive& d : gDrives) d = Drive{};
    gDrivesReady = false;
    gCurrentDrive = 2;
    dosi::ResetCodePage();
}

namespace {

// The kernel's Windows calls take paths in the Windows character set; they
// reach the drive map through these.
bool KernelPathToHost(const char* ansiPath, std::string* hostPath) {
    std::string oem;
    return DosAnsiToOem(ansiPath, &oem) && DosResolvePath(oem.c_str(), hostPath) == DOSERR_OK;
}

bool KernelPathToDos(const char* hostPath, std::string* ansiPath) {
    std::string oem;
    return DosPathFromLinux(hostPath, &oem) && DosOemToAnsi(oem.c_str(), ansiPath);
}

// The constructor of the global object registers both functions during static initialization, so
// no explicit setup call is needed. The drive map itself is still built only when a path is first
// converted.
struct InstallKernelPaths {
    InstallKernelPaths() { KrnSetPathMapping(KernelPathToHost, KernelPathToDos); }
} gInstallKernelPaths;

}  // namespace
