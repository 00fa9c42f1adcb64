// The registration database over REG.DAT (see registry.h for the format).
#include "platform/kernel/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/system.h"

namespace {

// Keeps a tree of named keys in memory as a copy of one file on disk. Calls that read or change
// keys take the mutex and bring the tree up to date through Refresh, which reads the file again
// when its stamp has changed. Handles stand for path strings, and keys are looked up by path each
// time. Changes go through Modify: it locks the directory, refreshes again, edits the tree and has
// Store write the whole file anew. Open handles live in this process and are not stored.
constexpr const char* kHeader = "CALCORA REG 1\n";
// A file past this size is not a database this program wrote.
constexpr off_t kMaxFile = 16 * 1024 * 1024;

// Children are held by pointer, so a Key* stays valid while siblings are inserted around it; it
// dies when the tree is reloaded. hasValue tells an empty value from none, and the file records
// the difference.
struct Key {
    std::string name;
    bool hasValue = false;
    std::string value;
    std::vector<std::unique_ptr<Key>> children;   // in name order

    Key* Find(const std::string& part) const {
        for (const auto& c : children) {
            if (KrnCompareNoCase(c->name.c_str(), part.c_str()) == 0) {
                return c.get();
            }
        }
        return nullptr;
    }
    // Does not look for an existing child of that name: callers must have tried Find first, or the
    // tree would hold a duplicate that Parse refuses on the next load. Inserting before the first
    // greater name keeps the order that RegEnumKey shows.
    Key* Add(const std::string& part) {
        auto k = std::make_unique<Key>();
        k->name = part;
        auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) {
            return KrnCompareNoCase(part.c_str(), c->name.c_str()) < 0;
        });
        return children.insert(at, std::move(k))->get();
    }
};

// What identifies one version of the file on disk (a rename gives a new
// inode; a missing file is its own state).
struct FileStamp {
    bool exists = false;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    // ctime is compared as well, since it moves even when a writer sets mtime back.
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// One instance serves the process, and mu guards the rest. Handles keep paths and not Key
// pointers, so they outlive a reload of the tree.
struct State {
    std::mutex mu;
    std::string path;   // the file whose contents root holds
    bool loaded = false;
    FileStamp stamp;
    LONG fault = ERROR_SUCCESS;   // ERROR_BADDB or ERROR_CANTREAD while unusable
    Key root;
    // Open handles: handle - 2 is the index; each holds its key's path.
    std::vector<std::string> handles;
    std::vector<bool> used;
};

State& S() {
    static State s;
    return s;
}

std::string DbPath() {
    std::string dir = KrnWindowsDirHost();
    std::string host;
    if (!KrnPathToHost("REG.DAT", dir.c_str(), &host)) {
        host = dir + "/REG.DAT";
    }
    return host;
}

FileStamp StampOf(const std::string& path) {
    FileStamp st;
    struct stat sb{};
    if (stat(path.c_str(), &sb) == 0) {
        st.exists = true;
        st.ino = sb.st_ino;
        st.size = sb.st_size;
        st.mtime = sb.st_mtim;
        st.ctime = sb.st_ctim;
    }
    return st;
}

// Splits a backslash path into its parts; false for an empty part (a
// leading, trailing or doubled backslash) or a path too long.
bool SplitPath(const std::string& path, std::vector<std::string>* parts) {
    parts->clear();
    // An empty path has no parts and stands for the root.
    if (path.empty()) {
        return true;
    }
    if (path.size() > static_cast<size_t>(kRegMaxPath)) {
        return false;
    }
    size_t pos = 0;
    for (;;) {
        size_t next = path.find('\\', pos);
        std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (part.empty()) {
            return false;
        }
        parts->push_back(part);
        if (next == std::string::npos) {
            return true;
        }
        pos = next + 1;
    }
}

// Reads a decimal length of at most 7 digits followed by ':'.
bool ReadLength(const std::string& d, size_t* pos, size_t* len) {
    size_t p = *pos;
    size_t v = 0;
    int digits = 0;
    while (p < d.size() && d[p] >= '0' && d[p] <= '9') {
        // Seven digits allow at most 9999999, so v cannot overflow whatever the file holds.
        if (++digits > 7) {
            return false;
        }
        v = v * 10 + static_cast<size_t>(d[p] - '0');
        ++p;
    }
    if (digits == 0 || p >= d.size() || d[p] != ':') {
        return false;
    }
    *pos = p + 1;
    *len = v;
    return true;
}

bool ReadField(const std::string& d, size_t* pos, size_t max, std::string* out) {
    size_t len = 0;
    // ReadLength leaves *pos at most at the end of d, so the subtraction cannot wrap. The length
    // is checked against what is left before the text is taken.
    if (!ReadLength(d, pos, &len) || len > max || len > d.size() - *pos) {
        return false;
    }
    *out = d.substr(*pos, len);
    *pos += len;
    // A NUL is refused because names and values are later used as C strings and would be cut short
    // there.
    return out->find('\0') == std::string::npos;
}

// A record is a path with its length, perhaps a value, then a newline. In "4:.txt =7:txtfile" the
// 4 covers ".txt", the blank and '=' announce a value and the 7 covers "txtfile". The lengths let
// a value contain newlines or colons. On false the tree may be partly filled, and Refresh empties
// it.
bool Parse(const std::string& d, Key* root) {
    size_t hl = std::strlen(kHeader);
    if (d.compare(0, hl, kHeader) != 0) {
        return false;
    }
    size_t pos = hl;
    while (pos < d.size()) {
        std::string path;
        if (!ReadField(d, &pos, kRegMaxPath, &path)) {
            return false;
        }
        std::vector<std::string> parts;
        if (!SplitPath(path, &parts) || parts.empty()) {
            return false;
        }
        Key* k = root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            k = k->Find(parts[i]);
            if (k == nullptr) {
                return false;   // a child before its parent
            }
        }
        if (k->Find(parts.back()) != nullptr) {
            return false;   // the same key twice
        }
        k = k->Add(parts.back());
        if (pos < d.size() && d[pos] == ' ') {
            if (d.size() - pos < 2 || d[pos + 1] != '=') {
                return false;
            }
            pos += 2;
            if (!ReadField(d, &pos, kRegMaxValue, &k->value)) {
                return false;
            }
            k->hasValue = true;
        }
        if (pos >= d.size() || d[pos] != '\n') {
            return false;
        }
        ++pos;
    }
    return true;
}

void Serialize(const Key& k, const std::string& prefix, std::string* out) {
    // A parent is written ahead of its children, the order Parse insists on.
    for (const auto& c : k.children) {
        std::string path = prefix.empty() ? c->name : prefix + "\\" + c->name;
        *out += std::to_string(path.size()) + ":" + path;
        if (c->hasValue) {
            *out += " =" + std::to_string(c->value.size()) + ":" + c->value;
        }
        *out += "\n";
        Serialize(*c, path, out);
    }
}

// Reads the whole file into data; ERROR_CANTREAD when it cannot be read.
LONG ReadFile(const std::string& path, std::string* data, bool* missing) {
    *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file is an ordinary state: an empty database, whose file the first change creates.
        if (errno == ENOENT) {
            *missing = true;
            return ERROR_SUCCESS;
        }
        return ERROR_CANTREAD;
    }
    data->clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            close(fd);
            return ERROR_CANTREAD;
        }
        if (n == 0) {
            break;
        }
        data->append(buf, static_cast<size_t>(n));
        if (static_cast<off_t>(data->size()) > kMaxFile) {
            close(fd);
            return ERROR_BADDB;
        }
    }
    close(fd);
    return ERROR_SUCCESS;
}

// Brings the tree up to the file on disk. Caller holds the mutex.
void Refresh(State& s) {
    std::string path = DbPath();
    // The stamp is taken before reading. If the file is replaced in between, the kept stamp is the
    // old one, so the next call sees a difference and reads again; the other order could hide the
    // change.
    FileStamp st = StampOf(path);
    if (s.loaded && path == s.path && st == s.stamp) {
        return;
    }
    s.root.children.clear();
    s.path = path;
    s.stamp = st;
    // Set even when reading fails below, so a damaged file is not parsed again at each call; its
    // fault is repeated until the stamp changes.
    s.loaded = true;
    s.fault = ERROR_SUCCESS;
    std::string data;
    bool missing = false;
    LONG rc = ReadFile(path, &data, &missing);
    if (rc != ERROR_SUCCESS) {
        s.fault = rc;
        return;
    }
    if (missing) {
        return;
    }
    if (!Parse(data, &s.root)) {
        s.root.children.clear();
        s.fault = ERROR_BADDB;
    }
}

// The path a handle stands for; false for a handle that is not open.
bool HandlePath(const State& s, HKEY key, std::string* path) {
    if (key == HKEY_CLASSES_ROOT) {
        path->clear();
        return true;
    }
    if (key < 2 || key - 2 >= s.handles.size() || !s.used[key - 2]) {
        return false;
    }
    *path = s.handles[key - 2];
    return true;
}

// Walks from root one part at a time: an empty path gives the root itself, a missing or malformed
// path gives null. Declared here because FullPath needs it.
Key* Lookup(Key* root, const std::string& path);

// The full path of subKey below key; the key of the handle must still exist
// (another process may have deleted it). Caller has refreshed the tree.
LONG FullPath(State& s, HKEY key, LPCSTR subKey, std::string* path) {
    if (!HandlePath(s, key, path) || (!path->empty() && Lookup(&s.root, *path) == nullptr)) {
        return ERROR_BADKEY;
    }
    // subKey is joined on unchecked; a stray backslash in it shows up later, when SplitPath
    // refuses the empty part. "shell" below "txtfile" gives "txtfile\shell".
    if (subKey != nullptr && *subKey != '\0') {
        *path = path->empty() ? std::string(subKey) : *path + "\\" + subKey;
    }
    return ERROR_SUCCESS;
}

Key* Lookup(Key* root, const std::string& path) {
    std::vector<std::string> parts;
    if (!SplitPath(path, &parts)) {
        return nullptr;
    }
    Key* k = root;
    for (const auto& p : parts) {
        k = k->Find(p);
        if (k == nullptr) {
            return nullptr;
        }
    }
    return k;
}

HKEY NewHandle(State& s, const std::string& path) {
    // The lowest free slot is used again, so a number closed earlier may come to name another key.
    // Opening the same key twice gives two handles, each to be closed.
    for (size_t i = 0; i < s.used.size(); ++i) {
        if (!s.used[i]) {
            s.used[i] = true;
            s.handles[i] = path;
            return static_cast<HKEY>(i + 2);
        }
    }
    s.handles.push_back(path);
    s.used.push_back(true);
    return static_cast<HKEY>(s.handles.size() + 1);
}

// Holds an exclusive lock on the Windows directory for one change.
class DirLock {
public:
    // The directory is locked and not REG.DAT itself: Store replaces that file by a rename, so a
    // lock on the old file would not hold off a writer that opens the new one. The lock lasts
    // until the destructor runs.
    explicit DirLock(const std::string& file) {
        size_t cut = file.find_last_of('/');
        std::string dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : file.substr(0, cut));
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DirLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

private:
    int fd_ = -1;
};

bool WriteAll(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

// Writes the tree to a temporary file beside REG.DAT and renames it over.
LONG Store(State& s) {
    std::string data = kHeader;
    Serialize(s.root, "", &data);
    // mkstemp fills in the X characters in place. Being in the same directory, the file can be
    // renamed over the target in one step, so a reader sees either the old contents or the new
    // ones.
    std::string tmp = s.path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        return ERROR_CANTWRITE;
    }
    bool ok = WriteAll(fd, data) && fsync(fd) == 0;
    // close stands on the left so that it runs even when writing failed.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), s.path.c_str()) != 0) {
        unlink(tmp.c_str());
        return ERROR_CANTWRITE;
    }
    // Takes the stamp of the file just written, so the next Refresh does not read back what the
    // tree already holds.
    s.stamp = StampOf(s.path);
    return ERROR_SUCCESS;
}

// Runs change on the newest tree under the lock and stores the result; on
// failure the tree is read again from the file, so nothing half-done stays.
template <typename Change>
LONG Modify(State& s, Change change) {
    // change must find its keys by path: the Refresh below may rebuild the tree, and Key pointers
    // the caller took earlier would dangle.
    std::string path = DbPath();
    DirLock lock(path);
    if (!lock.ok()) {
        return ERROR_CANTOPEN;
    }
    // Has to come after the lock; a change stored by another process in the meantime would
    // otherwise be overwritten with the older tree.
    Refresh(s);
    if (s.fault != ERROR_SUCCESS) {
        return s.fault;
    }
    LONG rc = change();
    if (rc == ERROR_SUCCESS) {
        rc = Store(s);
    }
    if (rc != ERROR_SUCCESS) {
        // The tree may hold an edit that did not reach the file; clearing loaded makes the next
        // Refresh drop it.
        s.loaded = false;
    }
    return rc;
}

// Creates the key at path and every missing key above it.
LONG Create(Key* root, const std::string& path, Key** out) {
    std::vector<std::string> parts;
    // The path is checked as a whole before the first Add, so a malformed one leaves the tree
    // untouched.
    if (!SplitPath(path, &parts)) {
        return ERROR_BADKEY;
    }
    Key* k = root;
    for (const auto& p : parts) {
        Key* next = k->Find(p);
        k = next != nullptr ? next : k->Add(p);
    }
    *out = k;
    return ERROR_SUCCESS;
}

void CopyCut(const std::string& text, LPSTR out, size_t size) {
    // size must be at least 1, or size - 1 would wrap; the callers refuse 0 beforehand.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Brings the keys up to date with REG.DAT and finds the full path of a
// key and subkey: ERROR_SUCCESS, the file's fault, or the path's error.
LONG Ready(State& s, HKEY key, LPCSTR subKey, std::string* path) {
    Refresh(s);
    if (s.fault != ERROR_SUCCESS) {
        return s.fault;
    }
    return FullPath(s, key, subKey, path);
}

}  // namespace

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    std::string path;
    LONG rc = Ready(s, key, subKey, &path);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    if (!path.empty() && Lookup(&s.root, path) == nullptr) {
        return ERROR_BADKEY;
    }
    *result = NewHandle(s, path);
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    std::string path;
    LONG rc = Ready(s, key, subKey, &path);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    if (path.empty() || Lookup(&s.root, path) != nullptr) {
        // An existing key is only opened; the file is not written.
        *result = NewHandle(s, path);
        return ERROR_SUCCESS;
    }
    // Another process may create the key between the check above and the lock; Create then finds
    // it and adds nothing. The handle is made after the file is stored.
    rc = Modify(s, [&] {
        Key* k = nullptr;
        return Create(&s.root, path, &k);
    });
    if (rc == ERROR_SUCCESS) {
        *result = NewHandle(s, path);
    }
    return rc;
}

LONG RegCloseKey(HKEY key) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    // The root has no slot to free, so closing it succeeds and changes nothing.
    if (key == HKEY_CLASSES_ROOT) {
        return ERROR_SUCCESS;
    }
    std::string path;
    if (!HandlePath(s, key, &path)) {
        return ERROR_BADKEY;
    }
    s.used[key - 2] = false;
    s.handles[key - 2].clear();
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    std::string path;
    LONG rc = Ready(s, key, subKey, &path);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    if (path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    return Modify(s, [&]() -> LONG {
        std::vector<std::string> parts;
        if (!SplitPath(path, &parts)) {
            return ERROR_BADKEY;
        }
        Key* parent = &s.root;
        // Stops one part short, at the parent; a path of one part leaves parent at the root.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->Find(parts[i]);
            if (parent == nullptr) {
                return ERROR_BADKEY;
            }
        }
        auto& ch = parent->children;
        auto it = std::find_if(ch.begin(), ch.end(), [&](const auto& c) {
            return KrnCompareNoCase(c->name.c_str(), parts.back().c_str()) == 0;
        });
        if (it == ch.end()) {
            return ERROR_BADKEY;
        }
        // Drops the key with everything below it. Handles open on it stay allocated, but lookups
        // through them answer ERROR_BADKEY while the path is missing.
        ch.erase(it);
        return ERROR_SUCCESS;
    });
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size) {
    (void)size;
    // size is ignored and the length comes from the terminating NUL. Longer values are refused
    // since ReadField would not accept them on the next load.
    if (type != REG_SZ || data == nullptr || std::strlen(data) > static_cast<size_t>(kRegMaxValue)) {
        return ERROR_INVALID_PARAMETER;
    }
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    std::string path;
    LONG rc = Ready(s, key, subKey, &path);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    if (path.empty()) {
        return ERROR_ACCESS_DENIED;   // the root holds no value
    }
    return Modify(s, [&]() -> LONG {
        Key* k = nullptr;
        LONG r = Create(&s.root, path, &k);
        if (r == ERROR_SUCCESS) {
            k->hasValue = true;
            k->value = data;
        }
        return r;
    });
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
    if (value == nullptr || size == nullptr || *size <= 0) {
        return ERROR_INVALID_PARAMETER;
    }
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    std::string path;
    LONG rc = Ready(s, key, subKey, &path);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    const Key* k = path.empty() ? &s.root : Lookup(&s.root, path);
    if (k == nullptr) {
        return ERROR_BADKEY;
    }
    // A key without a value answers an empty string and size 1. A value that does not fit is cut
    // and the call still succeeds: "txtfile" into 4 bytes gives "txt" and size 4.
    CopyCut(k->value, value, static_cast<size_t>(*size));
    *size = static_cast<LONG>(std::strlen(value) + 1);
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
    if (name == nullptr || size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    State& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    Refresh(s);
    if (s.fault != ERROR_SUCCESS) {
        return s.fault;
    }
    std::string path;
    if (!HandlePath(s, key, &path)) {
        return ERROR_BADKEY;
    }
    const Key* k = path.empty() ? &s.root : Lookup(&s.root, path);
    // An index past the last child answers ERROR_BADKEY, which can end a caller's loop; so does a
    // handle whose key is gone. Indexes follow the current name order, so adding or deleting a key
    // between calls may shift them.
    if (k == nullptr || index >= k->children.size()) {
        return ERROR_BADKEY;
    }
    CopyCut(k->children[index]->name, name, size);
    return ERROR_SUCCESS;
}
