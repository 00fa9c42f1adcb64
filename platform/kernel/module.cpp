// Modules over dlopen, the registry of running programs, WinExec.
#include "platform/kernel/module.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/system.h"

// Keeps a table of the modules this process knows: the program itself, libraries opened with
// dlopen, and entries for modules found in other running programs. The key is the upper-case name
// without extension, so a load looks for an open module first and only then for a file. Starting
// the program and loading or finally unloading a library rewrite this process's file in a common
// directory, where GetModuleHandle in another process finds it. KrnInitProgram must have run
// before a module handle of 0 can stand for the program. WinExec works apart from the table and
// hands the show value over in the new process's environment.
extern char** environ;

namespace {

// A Remote entry only names a module living in another process. It has no dlopen handle and no
// exports here, so GetProcAddress answers null for it and FreeLibrary refuses it.
enum class ModKind { Program, Library, Remote };

struct Module {
    ModKind kind = ModKind::Library;
    std::string name;       // upper case, no extension
    std::string path;       // Linux path of the file
    void* dl = nullptr;
    // For a library, this table and the resource table lie inside the shared object and are gone
    // once dl is closed.
    const KrnExport* exports = nullptr;
    uint16_t exportCount = 0;
    const KrnResource* resources = nullptr;
    uint16_t resourceCount = 0;
    int usage = 0;
};

std::recursive_mutex g_mu;
// Never destroyed: modules stay reachable until the process ends.
HandleTable<Module>& g_modules = *new HandleTable<Module>(0x0040, 0xFFF8, 8);
HINSTANCE g_program = 0;
std::string g_commandLine;
UINT g_show = 1;  // normal
bool g_showRead = false;

// WinExec hands the show command to the new program in CALCORA_SHOW; it is
// read once and not passed on to the program's own children.
void ReadShow() {
    if (g_showRead) {
        return;
    }
    // Set before the variable is looked at, so a missing variable leaves the default in g_show and
    // is not searched for again by the next caller.
    g_showRead = true;
    if (const char* show = std::getenv("CALCORA_SHOW")) {
        g_show = static_cast<UINT>(std::atoi(show));
        unsetenv("CALCORA_SHOW");
    }
}

std::string Upper(const std::string& s) {
    std::string r(s);
    for (char& c : r) {
        c = static_cast<char>(KrnUpper1252(static_cast<unsigned char>(c)));
    }
    return r;
}

std::string BaseName(const std::string& path) {
    // A colon cuts as well, so C:FOO.DLL gives FOO.DLL.
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Module name of a file name or path: the base name without extension.
std::string ModuleName(const std::string& path) {
    std::string base = BaseName(path);
    size_t dot = base.find_last_of('.');
    // A leading dot does not count as the start of an extension. C:\APPS\Calc.exe ends as CALC,
    // and a.b.dll as A.B.
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return Upper(base);
}

HINSTANCE FindLocal(const std::string& name) {
    HINSTANCE found = 0;
    g_modules.ForEach([&](uint16_t h, Module* m) {
        // The comparison is exact, so the caller passes a name already put through ModuleName.
        // Remote entries are skipped because they have no code in this process.
        if (found == 0 && m->kind != ModKind::Remote && m->name == name) {
            found = h;
        }
    });
    return found;
}

// ---- registry of running programs -------------------------------------
// <runtime>/modules/<pid>: first line "pid start-time", then one line per
// module: name, a tab, the Linux path.

bool Alive(long pid, unsigned long long start) {
    unsigned long long now = 0;
    char state = '?';
    if (!KrnProcessStart(pid, &now, &state)) {
        return false;
    }
    // The system reuses process ids, so the start time must match too; otherwise a new process
    // with an old id would keep a dead program's entry alive. A zombie counts as ended.
    return now == start && state != 'Z' && state != 'X';
}

std::string RegistryDir() {
    const char* rt = KrnRuntimeDir();
    if (rt == nullptr) {
        return "";
    }
    std::string dir = std::string(rt) + "/modules";
    // A directory that is already there is fine. Any other failure gives an empty name, on which
    // WriteRegistry and FindRemote quietly do nothing.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return "";
    }
    return dir;
}

struct RegistryCleanup {
    std::string file;
    pid_t pid = 0;
    ~RegistryCleanup() {
        // A forked child inherits this object, so the process id is compared to keep the child's
        // exit from removing its parent's entry.
        if (!file.empty() && pid == getpid()) {
            unlink(file.c_str());
        }
    }
};
RegistryCleanup g_cleanup;

// Rewrites the whole entry from the table, so it has to be called after the table has changed.
// Failures are not reported: the modules still work here, but other programs may not find them.
void WriteRegistry() {
    std::string dir = RegistryDir();
    if (dir.empty()) {
        return;
    }
    unsigned long long start = 0;
    char state = 0;
    if (!KrnProcessStart(getpid(), &start, &state)) {
        return;
    }
    std::string body = std::to_string(getpid()) + " " + std::to_string(start) + "\n";
    int count = 0;
    g_modules.ForEach([&](uint16_t, Module* m) {
        if (m->kind != ModKind::Remote) {
            body += m->name + "\t" + m->path + "\n";
            ++count;
        }
    });
    std::string file = dir + "/" + std::to_string(getpid());
    if (count == 0) {
        unlink(file.c_str());
        return;
    }
    // The text goes to a temporary file that is then renamed over the entry, so a reader sees
    // either the old list or the new one, never half of it. FindRemote passes over the temporary
    // name because it is not a pure number.
    std::string tmp = file + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // A short write counts as failure and leaves the previous entry in place.
    bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    close(fd);
    if (ok && rename(tmp.c_str(), file.c_str()) == 0) {
        g_cleanup.file = file;
        g_cleanup.pid = getpid();
    } else {
        unlink(tmp.c_str());
    }
}

// Path of module `name` in another live process of this user, or false.
bool FindRemote(const std::string& name, std::string* path) {
    std::string dir = RegistryDir();
    if (dir.empty()) {
        return false;
    }
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return false;
    }
    bool found = false;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only names that are entirely a positive number are entries, which drops "." and ".."
        // too. This process is left out because its own modules are found through FindLocal.
        if (pid <= 0 || end == nullptr || *end != '\0' || pid == getpid()) {
            continue;
        }
        std::string file = dir + "/" + e->d_name;
        struct stat st{};
        // lstat does not follow symbolic links, so a link is rejected here, as is a file belonging
        // to another user.
        if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
            continue;
        }
        FILE* f = std::fopen(file.c_str(), "r");
        if (f == nullptr) {
            continue;
        }
        char line[4096];
        unsigned long long start = 0;
        long filePid = 0;
        bool header = std::fgets(line, sizeof line, f) != nullptr &&
                      std::sscanf(line, "%ld %llu", &filePid, &start) == 2 && filePid == pid;
        // An entry whose first line does not parse or names another process id is treated like
        // that of a dead program and removed.
        if (!header || !Alive(pid, start)) {
            std::fclose(f);
            unlink(file.c_str());  // a dead program's entry
            continue;
        }
        while (!found && std::fgets(line, sizeof line, f) != nullptr) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) {
                l.pop_back();
            }
            size_t tab = l.find('\t');
            // Names were written in upper case, so an exact comparison is enough. The first match
            // in directory order wins.
            if (tab != std::string::npos && l.substr(0, tab) == name) {
                *path = l.substr(tab + 1);
                found = true;
            }
        }
        std::fclose(f);
        if (found) {
            break;
        }
    }
    closedir(d);
    return found;
}

// ---- loading ------------------------------------------------------------

UINT ResolveLibrary(const char* name, std::string* host) {
    std::string n(name);
    std::string base = BaseName(n);
    if (base.empty()) {
        return 2;
    }
    // The dot is looked for in the base name alone, so C:\V1.0\MATH still gets .DLL added.
    if (base.find('.') == std::string::npos) {
        n += ".DLL";
    }
    // A name without drive or folder is resolved against the program directory; any other gets no
    // base folder.
    bool bare = n.find_first_of("/\\:") == std::string::npos;
    if (!KrnPathToHost(n.c_str(), bare ? KrnProgramDir() : nullptr, host)) {
        return 3;
    }
    struct stat st{};
    if (stat(host->c_str(), &st) != 0) {
        size_t cut = host->find_last_of('/');
        // The folder is tested separately to tell the two errors apart. For /lib/x.dll that is
        // /lib, and for /x.dll it is the root itself.
        std::string dir = cut == std::string::npos || cut == 0 ? "/" : host->substr(0, cut);
        struct stat ds{};
        return stat(dir.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode) ? 2 : 3;
    }
    if (!S_ISREG(st.st_mode)) {
        return 2;
    }
    return 0;
}

}  // namespace

HINSTANCE KrnNormalizeModule(HINSTANCE module) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    return module == 0 ? g_program : module;
}

bool KrnModuleResources(HINSTANCE module, const KrnResource** table, uint16_t* count) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    Module* m = g_modules.Get(module == 0 ? g_program : module);
    if (m == nullptr) {
        return false;
    }
    *table = m->resources;
    *count = m->resourceCount;
    return true;
}

HINSTANCE KrnInitProgram(const char* name, int argc, char** argv, const KrnExport* exports,
                         uint16_t exportCount, const KrnResource* resources, uint16_t resourceCount) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    // A repeated call replaces the earlier program entry. If it then fails, there is no program
    // module until another call succeeds.
    if (g_program != 0) {
        delete g_modules.Remove(g_program);
        g_program = 0;
    }
    auto* m = new Module;
    m->kind = ModKind::Program;
    m->name = ModuleName(name);
    std::vector<char> buf(4096);
    // readlink adds no terminator, so the string is built from the returned length. If it fails,
    // the path is put together from the program directory and the given name.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    m->path = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string(KrnProgramDir()) + "/" + name;
    m->exports = exports;
    m->exportCount = exports != nullptr ? exportCount : 0;
    m->resources = resources;
    m->resourceCount = resources != nullptr ? resourceCount : 0;
    m->usage = 1;
    g_program = g_modules.Add(m);
    if (g_program == 0) {
        delete m;
        return 0;
    }
    g_commandLine.clear();
    // The words come from a Linux shell: file names in them are Linux paths,
    // relative ones to the shell's working folder.
    std::string cwd;
    if (getcwd(buf.data(), buf.size()) != nullptr) {
        cwd = buf.data();
    }
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (i > 1) {
            g_commandLine += ' ';
        }
        std::string a = KrnArgumentFromHost(argv[i] != nullptr ? argv[i] : "", cwd);
        // An empty argument or one with blanks is quoted so that it stays one word. Converted
        // arguments "my file.txt" and "/s" become "my file.txt" /s, with quotes around the first
        // only.
        bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        g_commandLine += quote ? "\"" + a + "\"" : a;
    }
    ReadShow();
    WriteRegistry();
    return g_program;
}

const char* KrnCommandLine() {
    return g_commandLine.c_str();
}

UINT KrnStartShow() {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    ReadShow();
    return g_show;
}

HINSTANCE LoadLibrary(LPCSTR name) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (name == nullptr || IS_INTRESOURCE(name) || *name == '\0') {
        return 2;
    }
    std::string modName = ModuleName(name);
    // The name decides, not the folder: with FOO already loaded, a request for C:\OTHER\FOO.DLL
    // gets the open module and one more use.
    if (HINSTANCE h = FindLocal(modName)) {
        ++g_modules.Get(h)->usage;
        return h;
    }
    std::string host;
    if (UINT err = ResolveLibrary(name, &host)) {
        return static_cast<HINSTANCE>(err);
    }
    // Constructors in the library run inside this call with g_mu held. They can call back into
    // this code on the same thread because the mutex is recursive.
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        return 11;
    }
    auto* exports = static_cast<const KrnExport*>(dlsym(dl, "CalcoraExports"));
    auto* exportCount = static_cast<const uint16_t*>(dlsym(dl, "CalcoraExportCount"));
    auto* resources = static_cast<const KrnResource*>(dlsym(dl, "CalcoraResources"));
    auto* resourceCount = static_cast<const uint16_t*>(dlsym(dl, "CalcoraResourceCount"));
    // A table is accepted only together with its count, and one complete pair is enough. A library
    // with resources alone therefore loads, and GetProcAddress finds nothing in it.
    bool hasExports = exports != nullptr && exportCount != nullptr;
    bool hasResources = resources != nullptr && resourceCount != nullptr;
    if (!hasExports && !hasResources) {
        dlclose(dl);
        return 11;  // a shared object, but not one of ours
    }
    auto* m = new Module;
    m->kind = ModKind::Library;
    m->name = modName;
    m->path = host;
    m->dl = dl;
    m->exports = hasExports ? exports : nullptr;
    m->exportCount = hasExports ? *exportCount : 0;
    m->resources = hasResources ? resources : nullptr;
    m->resourceCount = hasResources ? *resourceCount : 0;
    m->usage = 1;
    // The file is opened before a handle is sought, so a full table has to undo both the dlopen
    // and the new entry.
    HINSTANCE h = g_modules.Add(m);
    if (h == 0) {
        dlclose(dl);
        delete m;
        return 8;
    }
    WriteRegistry();
    return h;
}

BOOL FreeLibrary(HINSTANCE module) {
    std::unique_lock<std::recursive_mutex> lock(g_mu);
    Module* m = g_modules.Get(module);
    if (m == nullptr || m->kind != ModKind::Library) {
        return FALSE;
    }
    // Only the last release goes on to unload; after two loads the first call just lowers the
    // count from 2 to 1.
    if (--m->usage > 0) {
        return TRUE;
    }
    // Removal comes first, so no other thread can look the module up while it is torn down. That
    // lets the lock go before dlclose, which runs the library's destructors. The resource call
    // precedes dlclose because the resource table disappears with the shared object.
    g_modules.Remove(module);
    WriteRegistry();
    lock.unlock();
    KrnForgetModuleResources(module);
    if (m->dl != nullptr) {
        dlclose(m->dl);
    }
    delete m;
    return TRUE;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    Module* m = g_modules.Get(module == 0 ? g_program : module);
    if (m == nullptr || m->exports == nullptr || name == nullptr) {
        return nullptr;
    }
    int ordinal = -1;
    // The name can be a small integer in the pointer itself or text such as "#12"; both select by
    // ordinal. "#0", "#12x" and "#70000" answer null. An ordinal left at -1 means a search by
    // name.
    if (IS_INTRESOURCE(name)) {
        ordinal = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    } else if (name[0] == '#') {
        char* end = nullptr;
        long v = std::strtol(name + 1, &end, 10);
        if (end == nullptr || *end != '\0' || v <= 0 || v > 0xFFFF) {
            return nullptr;
        }
        ordinal = static_cast<int>(v);
    }
    const KrnExport* hit = nullptr;
    for (uint16_t i = 0; i < m->exportCount && hit == nullptr; ++i) {
        const KrnExport& e = m->exports[i];
        if (ordinal >= 0 ? e.ordinal == ordinal : (e.name != nullptr && std::strcmp(e.name, name) == 0)) {
            hit = &e;
        }
    }
    // Case is ignored only after the whole table had no exact match, so exports named Foo and FOO
    // can each be reached by their own spelling.
    for (uint16_t i = 0; ordinal < 0 && i < m->exportCount && hit == nullptr; ++i) {
        const KrnExport& e = m->exports[i];
        if (e.name != nullptr && KrnCompareNoCase(e.name, name) == 0) {
            hit = &e;
        }
    }
    return hit != nullptr ? reinterpret_cast<FARPROC>(hit->address) : nullptr;
}

HMODULE GetModuleHandle(LPCSTR name) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (name == nullptr || IS_INTRESOURCE(name) || *name == '\0') {
        return 0;
    }
    std::string modName = ModuleName(name);
    if (HINSTANCE h = FindLocal(modName)) {
        return h;
    }
    // An entry left by an earlier call is reused, so repeated calls for the same remote module
    // give the same handle.
    HINSTANCE proxy = 0;
    g_modules.ForEach([&](uint16_t h, Module* m) {
        if (proxy == 0 && m->kind == ModKind::Remote && m->name == modName) {
            proxy = h;
        }
    });
    std::string path;
    // The other processes are searched on each call. When the module is gone there, its entry is
    // deleted and the handle given out before is no longer valid.
    if (!FindRemote(modName, &path)) {
        if (proxy != 0) {
            delete g_modules.Remove(proxy);
        }
        return 0;
    }
    if (proxy != 0) {
        // The name may now be found in a different program than last time, so the path is
        // refreshed.
        g_modules.Get(proxy)->path = path;
        return proxy;
    }
    auto* m = new Module;
    m->kind = ModKind::Remote;
    m->name = modName;
    m->path = path;
    proxy = g_modules.Add(m);
    if (proxy == 0) {
        delete m;
    }
    return proxy;
}

int GetModuleUsage(HINSTANCE module) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    // Unlike GetProcAddress and GetModuleFileName, this does not take 0 for the program. A remote
    // module reads as 1, since its real count is not known here.
    Module* m = g_modules.Get(module);
    return m == nullptr ? 0 : (m->kind == ModKind::Remote ? 1 : m->usage);
}

int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    Module* m = g_modules.Get(module == 0 ? g_program : module);
    if (m == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string dos;
    if (!KrnHostToDos(m->path.c_str(), &dos)) {
        return 0;
    }
    // Longer paths are cut to leave room for the terminator: a size of 10 copies at most 9
    // characters. The answer does not count the terminator.
    int n = static_cast<int>(dos.size()) < size - 1 ? static_cast<int>(dos.size()) : size - 1;
    std::memcpy(buffer, dos.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::vector<std::string> KrnSplitCommandLine(const char* s) {
    std::vector<std::string> out;
    if (s == nullptr) {
        return out;
    }
    std::string cur;
    bool inArg = false;
    bool quoted = false;
    for (const char* p = s; *p != '\0'; ++p) {
        char c = *p;
        // A backslash is special only right before a quote, so C:\DIR keeps its own. The line calc
        // "my file" a\"b gives calc, my file and a"b.
        if (c == '\\' && p[1] == '"') {
            cur += '"';
            ++p;
            inArg = true;
        } else if (c == '"') {
            // Quotes toggle in the middle of a word as well, and a missing closing quote runs to
            // the end of the line. Setting inArg here is what lets "" yield an empty argument.
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) {
                out.push_back(cur);
                cur.clear();
                inArg = false;
            }
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) {
        out.push_back(cur);
    }
    return out;
}

std::vector<std::string> KrnStartEnvironment(UINT show) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        // An inherited value is dropped so that the list ends up with exactly one such variable.
        // The 13 is the length of the compared text with its equals sign.
        if (std::strncmp(*e, "CALCORA_SHOW=", 13) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("CALCORA_SHOW=" + std::to_string(show));
    return env;
}

UINT WinExec(LPCSTR cmdLine, UINT show) {
    if (cmdLine == nullptr) {
        return 2;
    }
    std::vector<std::string> args = KrnSplitCommandLine(cmdLine);
    if (args.empty()) {
        return 2;
    }
    // Only programs of the program directory are started, whatever folder the
    // command line names: the name is looked up there without regard to case,
    // with or without its ".EXE".
    std::string base = BaseName(args[0]);
    std::string dir = KrnProgramDir();
    std::string host;
    struct stat st{};
    bool found = false;
    // CALC.EXE is tried as written and then as CALC. A name that does not end in .EXE makes the
    // second candidate empty, and it is skipped.
    for (const std::string& cand : {base, base.size() > 4 && KrnCompareNoCase(base.substr(base.size() - 4).c_str(), ".EXE") == 0
                                              ? base.substr(0, base.size() - 4)
                                              : std::string()}) {
        if (cand.empty() || !KrnPathToHost(cand.c_str(), dir.c_str(), &host)) {
            continue;
        }
        if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = true;
            break;
        }
    }
    if (!found) {
        return 2;
    }
    if (access(host.c_str(), X_OK) != 0) {
        return 11;
    }
    // The array holds pointers into host and args, so neither may change until the program has
    // been spawned.
    std::vector<char*> argv;
    argv.push_back(host.data());
    for (size_t i = 1; i < args.size(); ++i) {
        argv.push_back(args[i].data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore = KrnStartEnvironment(show);
    std::vector<char*> envp;
    // Pointers are taken only once envStore is complete, because a growing vector moves its
    // strings.
    for (std::string& s : envStore) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    // Started through an intermediate child that exits at once, so the
    // program is nobody's unreaped child when it ends.
    pid_t mid = fork();
    if (mid < 0) {
        return 0;
    }
    // The argument and environment lists were built before the fork, leaving the child little to
    // do in a copy of a possibly threaded process. _exit skips destructors and stdio flushing,
    // which belong to the parent.
    if (mid == 0) {
        pid_t pid = 0;
        int rc = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data());
        // The exit status carries the result back: 0 for started, 11 for a file the system cannot
        // execute, 8 for lack of memory, 2 for anything else.
        _exit(rc == 0 ? 0 : (rc == ENOEXEC ? 11 : (rc == ENOMEM ? 8 : 2)));
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated. It is short, since the intermediate
    // child does not wait for the program.
    while (waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    // An intermediate child ended by a signal has no exit code to pass on, so the answer is 0, as
    // for a failed fork.
    if (!WIFEXITED(status)) {
        return 0;
    }
    int code = WEXITSTATUS(status);
    if (code != 0) {
        return static_cast<UINT>(code);
    }
    // Success must be told from the error codes and fit 16 bits, so the child's process id is
    // folded into 0x20 to 0xFFEF. An id of 70000 gives 32 + 4512 = 4544. The number is not a
    // module handle.
    return static_cast<UINT>(0x20 + (mid % 0xFFD0));
}
