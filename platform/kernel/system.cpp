// Folders, path conversions, version and clock queries.
#include "platform/kernel/system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/intl.h"
#include "platform/kernel/profile.h"

// Answers a program's questions about its surroundings from what the Unix host offers: folders,
// DOS and host paths, environment, version and clock, along with caseless text comparison. Paths
// go to the host through KrnPathToHost and back through KrnHostToDos; without hooks from
// KrnSetPathMapping, C: is the home directory and Z: the host's root. The Windows directory is
// worked out from the environment on each request, created when missing and given a first WIN.INI.
// One mutex guards the hooks, the error mode and the buffers behind the runtime folder and the DOS
// environment.
extern char** environ;

namespace {

// Not recursive, so the path functions copy a hook out under the lock and call it after letting
// go; a hook may then call back into functions here that lock.
std::mutex g_mu;
KrnDosToHostFn g_toHost = nullptr;
KrnHostToDosFn g_toDos = nullptr;
UINT g_errorMode = 0;
// Set while the program starts up; GetTickCount counts from here. A steady clock does not jump
// when the system time is changed.
const auto g_start = std::chrono::steady_clock::now();

// HOME wins when set and not empty, then the user's password entry, then "/".
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

// The root "/" keeps its slash; "/a//" becomes "/a".
std::string StripSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    return p;
}

// Creates each leading part in turn: for "/a/b" the empty part before the first slash is skipped,
// then "/a" and "/a/b" are made.
bool MakeDirs(const std::string& path, mode_t mode) {
    std::string cur;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        cur = path.substr(0, next);
        if (!cur.empty() && mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
        pos = next + 1;
    }
    struct stat st{};
    // EEXIST is also the answer when a plain file has the name, so only this check proves that the
    // path is a directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds name in dir without regard to case; exact spelling first.
bool MatchEntry(const std::string& dir, const std::string& name, std::string* found) {
    std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
    struct stat st{};
    // lstat counts a link as an entry even when its target is missing.
    if (lstat(exact.c_str(), &st) == 0) {
        *found = name;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return false;
    }
    bool ok = false;
    while (dirent* e = readdir(d)) {
        // When several spellings exist and none is exact, the first one the directory lists is
        // taken.
        if (KrnCompareNoCase(e->d_name, name.c_str()) == 0) {
            *found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

// Joins the components below root, matching existing ones without regard to
// case; a missing component keeps its spelling (files about to be created).
bool ResolveComponents(std::string root, const std::string& rest, std::string* out) {
    // With root "/home/u" and rest "\Docs\..\a.txt", cur goes to "/home/u/Docs", back to "/home/u"
    // and on to "/home/u/a.txt", provided no entry there is spelled otherwise.
    std::string cur = StripSlash(root);
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t next = rest.find_first_of("/\\", pos);
        if (next == std::string::npos) {
            next = rest.size();
        }
        std::string comp = rest.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty() || comp == ".") {
            continue;
        }
        if (comp == "..") {
            size_t cut = cur.find_last_of('/');
            // A cut at 0 means that the parent is the root itself: "/home" goes to "/", and "/"
            // stays where it is.
            cur = cut == 0 || cut == std::string::npos ? "/" : cur.substr(0, cut);
            continue;
        }
        std::string found;
        if (!MatchEntry(cur, comp, &found)) {
            found = comp;
        }
        cur = cur == "/" ? "/" + found : cur + "/" + found;
    }
    *out = cur;
    return true;
}

std::string WindowsDirHostRaw() {
    const char* home = std::getenv("CALCORA_HOME");
    if (home != nullptr && *home != '\0') {
        return StripSlash(home);
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, while CALCORA_HOME is taken as it stands.
    if (xdg != nullptr && *xdg == '/') {
        return StripSlash(xdg) + "/calcora";
    }
    return StripSlash(HomeDir()) + "/.config/calcora";
}

// Ends in an empty line so that the country section SeedWinIni appends starts apart from the
// printer list.
const char* kWinIni =
    "[windows]\r\n"
    "device=PDF Printer,PDF,SPOOL:\r\n"
    "\r\n"
    "[devices]\r\n"
    "PDF Printer=PDF,SPOOL:\r\n"
    "PostScript Printer=PS,SPOOL:\r\n"
    "\r\n";

void SeedWinIni(const std::string& dir) {
    std::string path = dir + "/WIN.INI";
    std::string found;
    // A file in any spelling, such as win.ini, counts as present and is left alone.
    if (MatchEntry(dir, "WIN.INI", &found)) {
        return;
    }
    // O_EXCL lets just one of several processes starting together create the file; the others fail
    // here and leave it to that one.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return;
    }
    // The country settings are the user's, as the locale tells them.
    std::string text = std::string(kWinIni) + KrnIntlSection();
    size_t off = 0;
    // write may take only part of the text, so the loop goes on from off; an interrupted call is
    // tried again.
    while (off < text.size()) {
        ssize_t n = write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        off += static_cast<size_t>(n);
    }
    close(fd);
}

// Success answers the length without the NUL; a null or short buffer stays untouched and the
// answer is the size needed with the NUL. For a text of 6 characters, a size of 7 answers 6 and a
// size of 6 answers 7.
UINT CopyOut(const std::string& s, LPSTR buffer, UINT size) {
    if (buffer == nullptr || s.size() + 1 > size) {
        return static_cast<UINT>(s.size() + 1);
    }
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<UINT>(s.size());
}

}  // namespace

unsigned char KrnUpper1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 32);
    }
    // In code page 1252 these small letters lie 32 above their capitals. 0xF7 is the division
    // sign, and 32 below it is the multiplication sign, so it must stay as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 32);
    }
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

// Orders by the capital forms as unsigned bytes, so "_" (0x5F) sorts after "a", which counts as
// 0x41. The answer is exactly -1, 0 or 1, and neither text may be null.
int KrnCompareNoCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        unsigned char p = KrnUpper1252(*x);
        unsigned char q = KrnUpper1252(*y);
        if (p != q) {
            return p < q ? -1 : 1;
        }
        if (p == 0) {
            return 0;
        }
    }
}

const char* KrnProgramDir() {
    // Worked out on the first call only, so the pointer stays valid for later callers.
    static std::string dir = [] {
        std::vector<char> buf(4096);
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) {
            return std::string(".");
        }
        // readlink writes no NUL, so the length has to come from n.
        std::string exe(buf.data(), static_cast<size_t>(n));
        size_t cut = exe.find_last_of('/');
        return cut == 0 ? std::string("/") : exe.substr(0, cut);
    }();
    return dir.c_str();
}

// True only when the start time was reached; *state may already be set when the answer is false.
// Neither pointer may be null.
bool KrnProcessStart(long pid, unsigned long long* start, char* state) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The last ')' is searched for because the name may contain that character as well.
    const char* p = std::strrchr(buf, ')');  // the command name may hold spaces
    if (p == nullptr) {
        return false;
    }
    // Fields after the name: 3 state ... 22 start time.
    int field = 2;
    const char* q = p + 1;
    unsigned long long value = 0;
    while (*q != '\0') {
        while (*q == ' ') {
            ++q;
        }
        // Starts from 2, the name's own field, so the first word after the ')' counts as 3.
        ++field;
        if (field == 3) {
            *state = *q;
        }
        if (field == 22) {
            value = std::strtoull(q, nullptr, 10);
            *start = value;
            return true;
        }
        while (*q != '\0' && *q != ' ') {
            ++q;
        }
    }
    return false;
}

const char* KrnRuntimeDir() {
    std::lock_guard<std::mutex> lock(g_mu);
    static std::string cached;
    std::string dir;
    const char* env = std::getenv("CALCORA_RUNTIME_DIR");
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (env != nullptr && *env != '\0') {
        dir = StripSlash(env);
    } else if (xdg != nullptr && *xdg == '/') {
        dir = StripSlash(xdg) + "/calcora";
    } else {
        dir = "/tmp/calcora-" + std::to_string(getuid());
    }
    // The plain mkdir comes first, so the parents are looked at only when it fails for a reason
    // other than the folder being there.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        // The parent may be missing (a fresh CALCORA_RUNTIME_DIR).
        size_t cut = dir.find_last_of('/');
        if (cut == std::string::npos || cut == 0 || !MakeDirs(dir.substr(0, cut), 0700) ||
            (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)) {
            return nullptr;
        }
    }
    // Another user's folder, a link or a folder others can enter is refused:
    // global atoms and the module registry live here.
    struct stat st{};
    // lstat looks at a link itself rather than its target. The mask 077 covers group and others:
    // 0700 passes, while 0750 leaves 050 and is refused.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        return nullptr;
    }
    // Assigned only on a change, so pointers given out earlier stay valid as long as the
    // environment names the same folder.
    if (cached != dir) {
        cached = dir;
    }
    return cached.c_str();
}

// The result of creating the folder is not passed on, so callers must still expect opening a file
// in it to fail.
std::string KrnWindowsDirHost() {
    std::string dir = WindowsDirHostRaw();
    MakeDirs(dir, 0700);
    SeedWinIni(dir);
    return dir;
}

// Null hooks bring back the built-in C: and Z: mapping.
void KrnSetPathMapping(KrnDosToHostFn toHost, KrnHostToDosFn toDos) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_toHost = toHost;
    g_toDos = toDos;
}

bool KrnPathToHost(const char* path, const char* baseDir, std::string* hostPath) {
    if (path == nullptr || hostPath == nullptr || *path == '\0') {
        return false;
    }
    KrnDosToHostFn hook;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        hook = g_toHost;
    }
    std::string p(path);
    // A host path goes past the hook, but its parts are still matched without regard to case.
    if (p[0] == '/') {
        return ResolveComponents("/", p, hostPath);
    }
    bool hasDrive = p.size() >= 2 && p[1] == ':' &&
                    ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    if (hasDrive) {
        // The hook gets the path as the caller wrote it, drive letter included, and its answer is
        // final.
        if (hook != nullptr) {
            return hook(path, hostPath);
        }
        char drive = static_cast<char>(KrnUpper1252(static_cast<unsigned char>(p[0])));
        std::string rest = p.substr(2);
        if (drive == 'Z') {
            return ResolveComponents("/", rest, hostPath);
        }
        if (drive == 'C') {
            // With home "/home/u", "c:\docs\a.txt" becomes "/home/u/docs/a.txt". "C:a.txt" also
            // starts from home, as no current directory per drive is kept here.
            return ResolveComponents(HomeDir(), rest, hostPath);
        }
        return false;
    }
    if (p[0] == '\\') {
        return false;  // a path on the current drive: only the DOS layer knows it
    }
    // Without a baseDir the result is relative to the process's current directory, such as
    // "./a.txt".
    std::string base = baseDir != nullptr ? baseDir : ".";
    return ResolveComponents(base, p, hostPath);
}

bool KrnHostToDos(const char* hostPath, std::string* dosPath) {
    if (hostPath == nullptr || dosPath == nullptr || hostPath[0] != '/') {
        return false;
    }
    KrnHostToDosFn hook;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        hook = g_toDos;
    }
    if (hook != nullptr) {
        return hook(hostPath, dosPath);
    }
    std::string p = StripSlash(hostPath);
    std::string home = StripSlash(HomeDir());
    std::string out;
    // The slash after home keeps "/home/user2" from passing as part of "/home/user". With home "/"
    // the C: form is not used and everything goes to Z:.
    if (home != "/" && (p == home || p.compare(0, home.size() + 1, home + "/") == 0)) {
        // With home "/home/u", "/home/u/a.txt" gives "C:\a.txt" and home itself "C:\", once the
        // slashes are turned below.
        out = "C:" + (p.size() > home.size() ? p.substr(home.size()) : std::string("/"));
    } else {
        out = "Z:" + p;
    }
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    *dosPath = out;
    return true;
}

std::string KrnArgumentFromHost(const std::string& word, const std::string& cwd) {
    // Options and words that already look like DOS paths pass through unchanged.
    if (word.empty() || word[0] == '-' || word.find('\\') != std::string::npos ||
        (word.size() >= 2 && word[1] == ':')) {
        return word;
    }
    std::string host;
    size_t slash = word.find('/');
    if (word[0] == '/') {
        // "/s" and even "/tmp" have no second slash and count as switches; "/tmp/a.txt" is taken
        // as a path.
        if (word.find('/', 1) == std::string::npos) {
            return word;  // a switch written DOS-fashion
        }
        host = word;
    } else if (cwd.empty() || cwd[0] != '/') {
        return word;
    } else {
        host = StripSlash(cwd) + "/" + word;
        struct stat st{};
        // A word with a slash, such as "out/new.txt", is converted even when nothing exists there;
        // only a bare name must exist.
        if (slash == std::string::npos && lstat(host.c_str(), &st) != 0) {
            return word;  // no entry here: a value, or a name the program looks up itself
        }
    }
    std::string dos;
    return KrnHostToDos(host.c_str(), &dos) ? dos : word;
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    std::string dos;
    // A Windows directory that is not an absolute host path cannot be converted and answers 0.
    // Asking also creates the folder and its WIN.INI when they are missing.
    if (!KrnHostToDos(KrnWindowsDirHost().c_str(), &dos)) {
        return 0;
    }
    return CopyOut(dos, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    // There is no separate system folder: the program directory serves.
    std::string dos;
    if (!KrnHostToDos(KrnProgramDir(), &dos)) {
        return 0;
    }
    return CopyOut(dos, buffer, size);
}

DWORD GetVersion() {
    // The low word holds Windows 3.10 with the major number in its low byte, the high word DOS
    // 6.22 with the major number in its high byte: 0x06160A03.
    return MAKELONG(MAKEWORD(3, 10), MAKEWORD(22, 6));
}

DWORD GetWinFlags() {
    return WF_PMODE | WF_ENHANCED | WF_CPU486 | WF_80x87;
}

int SetHandleCount(int count) {
    // Only answers the count limited to 20 to 255; no host limit is changed.
    return count < 20 ? 20 : (count > 255 ? 255 : count);
}

UINT SetErrorMode(UINT mode) {
    std::lock_guard<std::mutex> lock(g_mu);
    UINT old = g_errorMode;
    g_errorMode = mode;
    return old;
}

DWORD GetTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start);
    // The cast drops the high bits, so the count starts again from 0 after about 49.7 days;
    // unsigned differences stay right across that point.
    return static_cast<DWORD>(ms.count());
}

DWORD GetCurrentTime() {
    return GetTickCount();
}

HTASK GetCurrentTask() {
    // One task per process; a nonzero value that differs between processes.
    return static_cast<HTASK>(((getpid() & 0x7FFF) << 1) | 0x8000 | 1);
}

LPSTR GetDOSEnvironment() {
    static std::vector<char> block;
    std::lock_guard<std::mutex> lock(g_mu);
    // The block is rebuilt on each call, so a pointer from an earlier call must no longer be used.
    block.clear();
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        block.insert(block.end(), *e, *e + std::strlen(*e) + 1);
    }
    // An empty string ends the list: A=1 and B=2 give "A=1", NUL, "B=2", NUL, NUL.
    block.push_back('\0');
    return block.data();
}

// dest must have room for src and its NUL, and the two must not overlap; no length is checked.
LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    return std::strcpy(dest, src);
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    return std::strcat(dest, src);
}

int lstrlen(LPCSTR s) {
    // Null counts as an empty text here, unlike in the copy and compare functions around it.
    return s == nullptr ? 0 : static_cast<int>(std::strlen(s));
}

int lstrcmp(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a, b);
    // strcmp promises only the sign, so it is brought to -1, 0 or 1 as in lstrcmpi. Case counts
    // here: "Z" comes before "a".
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    return KrnCompareNoCase(a, b);
}
