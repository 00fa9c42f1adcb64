// Cross-process messages over Unix datagram sockets in the runtime folder.
//
// Files in "<runtime>/ipc":
//   <pid>.sock  the process's datagram socket
//   <pid>.reg   its registry entry, rewritten whole (through a temporary
//               file and a rename) whenever a window comes or goes:
//                 "CIPC1" LF, start time LF, program name LF,
//                 then one line per window: hwnd TAB class TAB title
//                 [TAB state] LF
//               with every text written in hexadecimal, so no byte of a
//               name can break the format; state is the IPC_WINDOW_ bits
//               in decimal (0 when absent).
// A message is one 20-byte datagram, little-endian: u32 magic "CIPC",
// u16 version 1, u16 hwnd, u16 msg, u16 wParam, u32 lParam, u32 kind
// (0 a posted message, 1 a request to activate the window).
#include "platform/ipc/ipc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/system.h"

namespace {

// PutU32 stores the low byte first, so the bytes on the wire are 43 49 50 43, which read as the
// letters C, I, P, C.
constexpr uint32_t kMagic = 0x43504943;  // "CIPC"
constexpr uint16_t kVersion = 1;
// The sum of the fields: 4 + 2 + 2 + 2 + 2 + 4 + 4. The offsets in Send and IpcPump must change
// together with it, and kVersion with them.
constexpr size_t kMessageSize = 20;

struct Window {
    uint16_t hwnd;
    std::string className;
    std::string title;
    uint16_t state = 0;
};

constexpr uint32_t kKindMessage = 0;
constexpr uint32_t kKindActivate = 1;

// One per process. The service counts as running only while fd is open and pid is the calling
// process, see Started. IpcStop leaves dir, program and both sinks in place, so a later automatic
// start reuses the program name and messages reach the same sinks.
struct State {
    pid_t pid = 0;          // the process that started the service
    int fd = -1;
    std::string dir;
    std::string program;
    uint64_t startTime = 0;
    // The master copy of this process's windows, in registration order; WriteRegistry publishes
    // the whole list each time.
    std::vector<Window> windows;
    IpcMessageSink sink = nullptr;
    IpcActivateSink activateSink = nullptr;
    // Set by IpcPump just around a sink call and put back to 0 afterwards, together with
    // senderUid.
    int32_t senderPid = 0;
    uint32_t senderUid = 0;
};

State g;

std::string RuntimeDir() {
    const char* dir = KrnRuntimeDir();
    return dir != nullptr ? std::string(dir) : std::string();
}

// Start time of a process in clock ticks since boot (0 when it is gone).
uint64_t StartTimeOf(pid_t pid) {
    unsigned long long start = 0;
    char state = 0;
    return KrnProcessStart(pid, &start, &state) ? start : 0;
}

// Two lowercase digits per byte: a tab (9) becomes "09", so tabs and line feeds in a title cannot
// be taken for separators. The unsigned loop variable keeps bytes above 127 from giving a negative
// index.
std::string Hex(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Accepts just what Hex writes: an even number of digits, letters in lowercase. "4a" gives 4 * 16
// + 10 = 74, the letter J. An empty text decodes to an empty string; after a failure, out may hold
// the bytes decoded so far.
bool Unhex(const std::string& s, std::string* out) {
    if (s.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[i + k];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out->push_back(static_cast<char>(v));
    }
    return true;
}

std::string SocketPath(const std::string& dir, pid_t pid) { return dir + "/" + std::to_string(pid) + ".sock"; }
std::string RegistryPath(const std::string& dir, pid_t pid) { return dir + "/" + std::to_string(pid) + ".reg"; }

// The pid comparison makes this false in a forked child, which inherits g and the open descriptor
// but not the ownership of the socket and entry.
bool Started() { return g.fd >= 0 && g.pid == getpid(); }

// Answers 0 or an errno value. Readers see either the former entry or the new one, never a
// half-written one, because the text goes to a temporary file that rename then puts in place.
int WriteRegistry() {
    std::string text = "CIPC1\n" + std::to_string(g.startTime) + "\n" + Hex(g.program) + "\n";
    for (const Window& w : g.windows) {
        text += std::to_string(w.hwnd) + "\t" + Hex(w.className) + "\t" + Hex(w.title) + "\t" +
                std::to_string(w.state) + "\n";
    }
    std::string path = RegistryPath(g.dir, g.pid);
    // The name ends in ".reg.tmp", so the ".reg" test in OtherProcesses passes over it while it is
    // being written.
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved before close and unlink, which can overwrite errno. EIO stands in when errno
            // is 0, since a write of zero bytes need not set it.
            int err = errno ? errno : EIO;
            close(fd);
            unlink(tmp.c_str());
            return err;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return err;
    }
    return 0;
}

struct Entry {
    pid_t pid = 0;
    uint64_t startTime = 0;
    std::vector<Window> windows;
};

// Used for this process's own files and for those of ended ones. Either file may already be
// missing, so the results of unlink are ignored.
void RemoveEntry(const std::string& dir, pid_t pid) {
    unlink(RegistryPath(dir, pid).c_str());
    unlink(SocketPath(dir, pid).c_str());
}

// Parses what WriteRegistry wrote. Any malformed line refuses the whole entry, and e may then be
// partly filled, so callers must use its contents only after true. The caller sets e->pid; the
// program name line must be present but is not decoded.
bool ReadEntry(const std::string& path, Entry* e) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    std::string text;
    char buf[4096];
    // The loop below stops once about 1 MiB has been collected, which bounds the memory an
    // oversized file can take.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    std::fclose(f);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // WriteRegistry ends every line with a line feed, the last one too, so a tail without one
        // means that part of the text is absent.
        if (end == std::string::npos) return false;  // cut short
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 3 || lines[0] != "CIPC1") return false;
    e->startTime = std::strtoull(lines[1].c_str(), nullptr, 10);
    for (size_t i = 3; i < lines.size(); ++i) {
        size_t t1 = lines[i].find('\t');
        // A missing first tab carries over into t2, so the single test below catches a line with
        // either tab missing.
        size_t t2 = t1 == std::string::npos ? t1 : lines[i].find('\t', t1 + 1);
        if (t2 == std::string::npos) return false;
        unsigned long hwnd = std::strtoul(lines[i].substr(0, t1).c_str(), nullptr, 10);
        // The cast may drop high bits, but the range test below looks at the wide value: 65537
        // would become 1 here and is refused there.
        Window w{static_cast<uint16_t>(hwnd), {}, {}, 0};
        size_t t3 = lines[i].find('\t', t2 + 1);  // the state, in entries that have it
        // For "12", "4162", "43", "3" joined by tabs, t1 = 2, t2 = 7 and t3 = 10: the title is the
        // 2 characters from 8 on, "43", which decodes to "C". Without a third tab the title runs
        // to the end of the line and the state stays 0.
        std::string title = lines[i].substr(t2 + 1, t3 == std::string::npos ? std::string::npos : t3 - t2 - 1);
        if (hwnd == 0 || hwnd > 0xFFFF || !Unhex(lines[i].substr(t1 + 1, t2 - t1 - 1), &w.className) ||
            !Unhex(title, &w.title)) {
            return false;
        }
        if (t3 != std::string::npos) {
            std::string st = lines[i].substr(t3 + 1);
            char* end = nullptr;
            unsigned long v = std::strtoul(st.c_str(), &end, 10);
            // The empty text needs its own test: strtoul then stops at the start, which is also
            // the end, and the comparison alone would accept it.
            if (st.empty() || end != st.c_str() + st.size() || v > 0xFFFF) {
                return false;
            }
            w.state = static_cast<uint16_t>(v);
        }
        e->windows.push_back(w);
    }
    return true;
}

// The entries of the user's other living processes, oldest first; entries
// of ended processes are removed on the way.
std::vector<Entry> OtherProcesses() {
    std::vector<Entry> out;
    // Falls back to the runtime folder so that windows can be looked up before this process has
    // started the service.
    std::string dir = g.dir.empty() ? RuntimeDir() + "/ipc" : g.dir;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    const pid_t self = getpid();
    while (struct dirent* de = readdir(d)) {
        std::string name = de->d_name;
        // Five characters are the shortest possible name: one digit and ".reg".
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".reg") != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        // The number must run right up to ".reg", so a name like "12a.reg" is skipped.
        if (pid <= 0 || end != name.c_str() + name.size() - 4) continue;
        if (pid == self) continue;
        Entry e;
        e.pid = static_cast<pid_t>(pid);
        bool readable = ReadEntry(dir + "/" + name, &e);
        uint64_t alive = StartTimeOf(e.pid);
        // A pid alone does not identify a process, as the system reuses it. An entry recorded with
        // start time 5000 is stale when its pid now belongs to a process started at 9000. An
        // unreadable entry of a living process is left on disk and only skipped.
        if (alive == 0 || (readable && alive != e.startTime)) {
            RemoveEntry(dir, e.pid);  // ended (or its pid now belongs to another process)
            continue;
        }
        if (readable) out.push_back(std::move(e));
    }
    closedir(d);
    // readdir gives no useful order. IpcFindWindow takes the first match, so this sort decides
    // which window wins; the pid settles the order of processes started in the same tick.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
    });
    return out;
}

// Folds only the letters a to z, so 'a' (97) becomes 'A' (65); bytes above 127 must match exactly.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// These helpers fix the byte order by shifting, so the format does not depend on the machine's own
// order or on alignment.
void PutU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 128 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Needs a started service, as it uses g.fd and g.dir. Answers 0 once the datagram is handed to the
// target's socket, which says nothing about whether its sink has run.
int Send(pid_t pid, uint16_t hwnd, uint16_t msg, uint16_t wParam, uint32_t lParam, uint32_t kind = kKindMessage) {
    unsigned char data[kMessageSize] = {};
    PutU32(data, kMagic);
    PutU16(data + 4, kVersion);
    PutU16(data + 6, hwnd);
    PutU16(data + 8, msg);
    PutU16(data + 10, wParam);
    PutU32(data + 12, lParam);
    PutU32(data + 16, kind);
    std::string path = SocketPath(g.dir, pid);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Equality is refused too, because the path's terminating zero must also fit.
    if (path.size() >= sizeof addr.sun_path) return ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps a receiver with a full queue from blocking the sender; the call then
        // fails with EAGAIN, which is passed on.
        n = sendto(g.fd, data, sizeof data, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                   sizeof addr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        int err = errno;
        // ENOENT means there is no socket file, ECONNREFUSED that no open socket stands behind it.
        // Nobody can receive there, so the entry goes as well. Other errors, such as a full queue,
        // leave it alone.
        if (err == ECONNREFUSED || err == ENOENT) RemoveEntry(g.dir, pid);
        return err;
    }
    return n == static_cast<ssize_t>(sizeof data) ? 0 : EIO;
}

}  // namespace

int IpcStart(const char* programName) {
    if (Started()) return 0;
    if (g.fd >= 0) {
        // Inherited through fork: the socket and the entry are the parent's.
        close(g.fd);
        // Only the descriptor is given up, without RemoveEntry, since the files still serve the
        // parent. The child then goes on to create its own under its own pid.
        g.fd = -1;
        g.windows.clear();
    }
    std::string runtime = RuntimeDir();
    if (runtime.empty()) return EACCES;
    std::string dir = runtime + "/ipc";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    const pid_t pid = getpid();
    std::string path = SocketPath(dir, pid);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int on = 1;
    // Set before bind gives the socket a name, so the kernel attaches credentials from the first
    // message on; IpcPump drops messages without them.
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    // bind fails with EADDRINUSE if the path exists, even when no process uses it any more.
    unlink(path.c_str());  // left by an ended process with our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    chmod(path.c_str(), 0600);
    // g is filled only after bind has succeeded, so an earlier failure leaves the service stopped.
    // WriteRegistry reads these fields and must come after them.
    g.pid = pid;
    g.fd = fd;
    g.dir = dir;
    g.program = programName != nullptr ? programName : "";
    // Other processes compare this value with what StartTimeOf gives them for our pid; a different
    // source would make the entry look stale.
    g.startTime = StartTimeOf(pid);
    g.windows.clear();
    int err = WriteRegistry();
    if (err != 0) {
        // Started() already holds here, so this removes the socket file as well as closing the
        // descriptor.
        IpcStop();
        return err;
    }
    return 0;
}

int IpcPollFd() { return Started() ? g.fd : -1; }

void IpcSetSink(IpcMessageSink sink) { g.sink = sink; }
int32_t IpcSenderPid() { return g.senderPid; }
uint32_t IpcSenderUid() { return g.senderUid; }

// Reads until the socket is empty. A datagram that fails a check is dropped and the loop goes on,
// so it cannot hold up those behind it.
void IpcPump() {
    if (!Started()) return;
    for (;;) {
        // One byte more than a message, so a longer datagram shows: 21 bytes give n = 21, and
        // anything above that sets MSG_TRUNC.
        unsigned char data[kMessageSize + 1];
        struct iovec iov {data, sizeof data};
        // The header member gives the byte buffer the alignment that the CMSG macros rely on.
        union {
            char buf[CMSG_SPACE(sizeof(struct ucred))];
            struct cmsghdr align;
        } control {};
        struct msghdr mh {};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        mh.msg_control = control.buf;
        mh.msg_controllen = sizeof control.buf;
        ssize_t n = recvmsg(g.fd, &mh, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // nothing more (or the socket failed)
        // Stays null when no credentials came along, and the message is then refused.
        const struct ucred* cred = nullptr;
        for (struct cmsghdr* c = CMSG_FIRSTHDR(&mh); c != nullptr; c = CMSG_NXTHDR(&mh, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(struct ucred))) {
                cred = reinterpret_cast<const struct ucred*>(CMSG_DATA(c));
            }
        }
        // Only whole messages of our format from the same user get through.
        if (cred == nullptr || cred->uid != getuid() || (mh.msg_flags & MSG_TRUNC) != 0 ||
            n != static_cast<ssize_t>(kMessageSize) || GetU32(data) != kMagic || GetU16(data + 4) != kVersion) {
            continue;
        }
        uint32_t kind = GetU32(data + 16);
        if (kind == kKindActivate) {
            if (g.activateSink != nullptr) {
                g.senderPid = cred->pid;
                g.senderUid = cred->uid;
                g.activateSink(GetU16(data + 6));
                g.senderPid = 0;
                g.senderUid = 0;
                if (!Started()) return;
            }
            continue;
        }
        // Kinds other than the two known ones are dropped, as are messages arriving while no sink
        // is set; they are not kept for later.
        if (kind != kKindMessage || g.sink == nullptr) continue;
        g.senderPid = cred->pid;
        g.senderUid = cred->uid;
        g.sink(GetU16(data + 6), GetU16(data + 8), GetU16(data + 10), GetU32(data + 12));
        g.senderPid = 0;
        g.senderUid = 0;
        if (!Started()) return;  // the sink stopped the service
    }
}

int IpcRegisterWindow(uint16_t hwnd, const char* className, const char* title) {
    // ReadEntry refuses a whole entry that contains handle 0, so one such window would hide all
    // the others.
    if (hwnd == 0) return EINVAL;
    if (!Started()) {
        int err = IpcStart(g.program.c_str());
        if (err != 0) return err;
    }
    std::string cls = className != nullptr ? className : "";
    std::string ttl = title != nullptr ? title : "";
    auto it = std::find_if(g.windows.begin(), g.windows.end(), [hwnd](const Window& w) { return w.hwnd == hwnd; });
    if (it != g.windows.end()) {
        // The state is left as it was; only a newly added window starts with 0.
        it->className = cls;
        it->title = ttl;
    } else {
        g.windows.push_back(Window{hwnd, cls, ttl, 0});
    }
    return WriteRegistry();
}

void IpcUnregisterWindow(uint16_t hwnd) {
    if (!Started()) return;
    auto it = std::find_if(g.windows.begin(), g.windows.end(), [hwnd](const Window& w) { return w.hwnd == hwnd; });
    if (it == g.windows.end()) return;
    g.windows.erase(it);
    WriteRegistry();
}

// Works without a started service. A null class name finds nothing, and an empty title matches
// only windows whose title is empty, unlike a null one.
bool IpcFindWindow(const char* className, const char* title, IpcRemoteWindow* out) {
    if (className == nullptr) return false;
    for (const Entry& e : OtherProcesses()) {
        for (const Window& w : e.windows) {
            if (EqualNoCase(w.className, className) && (title == nullptr || EqualNoCase(w.title, title))) {
                if (out != nullptr) *out = IpcRemoteWindow{e.pid, w.hwnd};
                return true;
            }
        }
    }
    return false;
}

void IpcEnumWindows(IpcWindowVisitor visitor, void* context) {
    if (visitor == nullptr) return;
    // All entries are read before the first visit, so changes made meanwhile do not show. The
    // texts passed to the visitor live only as long as this enumeration.
    for (const Entry& e : OtherProcesses()) {
        for (const Window& w : e.windows) {
            if (!visitor(IpcRemoteWindow{e.pid, w.hwnd}, w.className.c_str(), w.title.c_str(), context)) return;
        }
    }
}

int IpcWindowTitle(const IpcRemoteWindow& window, char* buffer, int size) {
    // Done first, so each path that answers -1 leaves an empty buffer.
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    if (window.pid <= 0 || window.pid == getpid()) return -1;
    std::string dir = g.dir.empty() ? RuntimeDir() + "/ipc" : g.dir;
    Entry e;
    e.pid = window.pid;
    if (!ReadEntry(RegistryPath(dir, window.pid), &e) || StartTimeOf(e.pid) != e.startTime) return -1;
    for (const Window& w : e.windows) {
        if (w.hwnd != window.hwnd) continue;
        if (buffer != nullptr && size > 0) {
            // With size 5 and the title "Notepad", 4 bytes and the terminator are stored, while
            // the answer is 7, which tells the caller that the text was cut.
            size_t n = std::min(w.title.size(), static_cast<size_t>(size - 1));
            std::memcpy(buffer, w.title.data(), n);
            buffer[n] = 0;
        }
        return static_cast<int>(std::min(w.title.size(), static_cast<size_t>(0x7FFF)));
    }
    return -1;
}

int IpcPost(const IpcRemoteWindow& window, uint16_t msg, uint16_t wParam, uint32_t lParam) {
    // Sending needs a socket of our own, so the first post starts the service and thereby also
    // publishes an entry for this process.
    if (!Started()) {
        int err = IpcStart(g.program.c_str());
        if (err != 0) return err;
    }
    if (window.pid <= 0 || window.pid == getpid()) return EINVAL;
    return Send(window.pid, window.hwnd, msg, wParam, lParam);
}

int IpcBroadcast(uint16_t msg, uint16_t wParam, uint32_t lParam) {
    if (!Started() && IpcStart(g.program.c_str()) != 0) return 0;
    int reached = 0;
    for (const Entry& e : OtherProcesses()) {
        for (const Window& w : e.windows) {
            int err = Send(e.pid, w.hwnd, msg, wParam, lParam);
            // Leaves only this process's windows; the loop goes on with the next process. After
            // other errors the remaining windows are still tried, and the failed one is not
            // counted.
            if (err == ECONNREFUSED || err == ENOENT) break;  // ended meanwhile
            if (err == 0) ++reached;
        }
    }
    return reached;
}

int IpcSetWindowState(uint16_t hwnd, uint16_t state) {
    if (!Started()) return ESRCH;
    auto it = std::find_if(g.windows.begin(), g.windows.end(), [hwnd](const Window& w) { return w.hwnd == hwnd; });
    if (it == g.windows.end()) return ENOENT;
    // Saves rewriting the file when callers report the same state repeatedly.
    if (it->state == state) return 0;
    it->state = state;
    return WriteRegistry();
}

bool IpcWindowState(const IpcRemoteWindow& window, uint16_t* state) {
    if (window.pid <= 0 || window.pid == getpid()) return false;
    std::string dir = g.dir.empty() ? RuntimeDir() + "/ipc" : g.dir;
    Entry e;
    e.pid = window.pid;
    // The start time must match here too, or a new process with a reused pid would appear to own
    // the old windows. On false, *state is left untouched.
    if (!ReadEntry(RegistryPath(dir, window.pid), &e) || StartTimeOf(e.pid) != e.startTime) return false;
    for (const Window& w : e.windows) {
        if (w.hwnd == window.hwnd) {
            if (state != nullptr) *state = w.state;
            return true;
        }
    }
    return false;
}

int IpcActivate(const IpcRemoteWindow& window) {
    if (!Started()) {
        int err = IpcStart(g.program.c_str());
        if (err != 0) return err;
    }
    if (window.pid <= 0 || window.pid == getpid()) return EINVAL;
    // The receiver reads only the handle for this kind, so the other fields are 0. Success means
    // the request was sent, not that the window was activated.
    return Send(window.pid, window.hwnd, 0, 0, 0, kKindActivate);
}

void IpcSetActivateSink(IpcActivateSink sink) { g.activateSink = sink; }

void IpcStop() {
    // In a forked child this is false, so the parent's files stay and only the inherited
    // descriptor is closed. It must run before pid is cleared, as the file names are built from
    // it. A second call does nothing more.
    if (Started()) {
        RemoveEntry(g.dir, g.pid);
    }
    if (g.fd >= 0) close(g.fd);
    g.fd = -1;
    g.pid = 0;
    g.windows.clear();
}
