// A private CUPS scheduler for tests: its own folder, a Unix socket as its
// only listener, and a queue whose backend copies each job and its title
// into a folder. Tests that need one derive their fixture from it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cups/cups.h>

// Starts a throwaway print scheduler before each test and removes it afterwards. SetUp builds the
// folders and both configuration files, starts the daemon, waits for its socket and only then adds
// the queue, since lpadmin has to reach a listening server. A printed job passes through the
// scheduler to the shell backend, which leaves a data file and a title file that Captured polls
// for. Children inherit this environment, so the CUPS_SERVER set in SetUp also directs lpadmin to
// the private socket.
extern char** environ;

namespace private_cupsd {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// args[0] must be a full path, as posix_spawn does not search PATH. argv only borrows the strings
// in args. A failed start gives -1, which Wait turns into a failure.
inline pid_t Spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The pid check comes first because waitpid(-1) would reap whichever child ended. A child killed
// by a signal also gives -1.
inline int Wait(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCupsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kCupsd, X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (scripts/deps.sh installs cups-daemon)";
        char tmpl[] = "/tmp/calcora-cups-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // mkdir makes one level at a time, so /bin has to come before /bin/backend.
        for (const char* d : {"/bin", "/bin/backend", "/spool", "/cache", "/state", "/log", "/tmp", "/out"}) {
            ASSERT_EQ(mkdir((dir_ + d).c_str(), 0755), 0) << d;
        }
        // The backend runs as the scheduler's own user.
        chmod((dir_ + "/out").c_str(), 0777);
        chmod((dir_ + "/tmp").c_str(), 01777);
        chmod(dir_.c_str(), 0755);
        symlink("/usr/lib/cups/daemon", (dir_ + "/bin/daemon").c_str());
        symlink("/usr/lib/cups/filter", (dir_ + "/bin/filter").c_str());
        std::string backend = dir_ + "/bin/backend/capture";
        // Without arguments a backend lists its devices; for a job, $1 is the id, $3 the title and
        // $6 an optional file, with stdin read otherwise. The title is renamed into place last, so
        // once job1.title is visible the copy into job1.data has ended.
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                                  "out=${DEVICE_URI#capture:}\n"
                                  "printf '%s' \"$3\" > \"$out/job$1.title.part\"\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/job$1.data\"\n"
                                  "mv \"$out/job$1.title.part\" \"$out/job$1.title\"\n";
        chmod(backend.c_str(), 0755);
        socket_ = dir_ + "/cups.sock";
        std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\n"
                                            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
        std::ofstream(dir_ + "/cups-files.conf")
            << "ServerRoot " << dir_ << "\nServerBin " << dir_ << "/bin\nDataDir /usr/share/cups\n"
            << "RequestRoot " << dir_ << "/spool\nCacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\n"
            << "TempDir " << dir_ << "/tmp\nErrorLog " << dir_ << "/log/error_log\nAccessLog " << dir_
            << "/log/access_log\nPageLog " << dir_ << "/log/page_log\nSandboxing relaxed\nFileDevice No\n";
        // -f keeps the daemon in the foreground, so pid_ stays the process that TearDown signals.
        pid_ = Spawn({kCupsd, "-f", "-c", dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"}, true);
        ASSERT_GT(pid_, 0);
        for (int i = 0; i < 100 && !Exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Exists(socket_)) << ReadFile(dir_ + "/log/error_log");
        setenv("CUPS_SERVER", socket_.c_str(), 1);
        // libcups keeps the server it first found for the whole process.
        cupsSetServer(socket_.c_str());
        ASSERT_EQ(Wait(Spawn({"/usr/sbin/lpadmin", "-p", "Laser_2_etg", "-E", "-v", "capture:" + dir_ + "/out"}, false)), 0);
    }

    void TearDown() override {
        if (pid_ > 0) {
            // The daemon is reaped before its folder is deleted, so it no longer writes there.
            kill(pid_, SIGTERM);
            Wait(pid_);
        }
        if (!dir_.empty()) Wait(Spawn({"/bin/rm", "-rf", dir_}, true));
    }

    // The captured job's title and bytes, once the backend has run.
    bool Captured(std::string& title, std::string& data) {
        // 200 rounds of 50 ms give about 10 seconds. The lowest id from 1 to 4 with a title wins,
        // so a second call finds the same job again. On a timeout both strings keep their old
        // values.
        for (int i = 0; i < 200; ++i) {
            for (int job = 1; job < 5; ++job) {
                std::string t = dir_ + "/out/job" + std::to_string(job) + ".title";
                if (Exists(t)) {
                    title = ReadFile(t);
                    data = ReadFile(dir_ + "/out/job" + std::to_string(job) + ".data");
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string dir_;
    std::string socket_;
    pid_t pid_ = -1;
};

}  // namespace private_cupsd
