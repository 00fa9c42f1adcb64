// One private PostgreSQL server per test program: a cluster made by
// initdb in a temporary folder, reachable only through a Unix socket in a
// short folder of its own (listen_addresses is empty), run by an
// unprivileged account when the tests run as root (the server refuses
// root), with a login role whose password is random. PGSERVICEFILE names a
// service file of the test's own. The server is stopped by its PID when the
// program ends.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PgServer {
public:
    // The server of this program, started on first use; null when the
    // server programs are missing or it cannot start (the reason in
    // Why()).
    static PgServer* Get() {
        PgServer& s = Server();
        if (!s.tried_) {
            s.tried_ = true;
            s.Start();
            if (s.pid_ > 0) std::atexit([] { Server().Stop(); });
        }
        return s.pid_ > 0 ? &s : nullptr;
    }
    static const std::string& Why() { return Server().why_; }

    const std::string& socketDir() const { return socket_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& database() const { return database_; }
    const std::string& logFile() const { return log_; }
    // A service file naming the test database as `service`; PGSERVICEFILE
    // is set to it.
    std::string WriteServiceFile(const std::string& service, bool withUser = false) {
        std::string path = root_ + "/pg_service.conf";
        std::ofstream f(path);
        f << "[" << service << "]\nhost=" << socket_ << "\nport=" << port_ << "\ndbname=" << database_ << "\n";
        if (withUser) f << "user=" << user_ << "\n";
        f.close();
        setenv("PGSERVICEFILE", path.c_str(), 1);
        return path;
    }
    // Runs SQL through psql as the cluster's administrator in the test
    // database; answers psql's unaligned output.
    std::string Psql(const std::string& sql, const std::string& db = "") {
        std::string script = root_ + "/psql.sql";
        std::ofstream(script) << sql;
        std::string cmd = "psql -X -q -At -v ON_ERROR_STOP=1 -h '" + socket_ + "' -p " + port_ + " -U " + admin_ +
                          " -d " + (db.empty() ? database_ : db) + " -f '" + script + "' 2>&1";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    std::string Log() const {
        std::ifstream f(log_);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    static PgServer& Server() {
        static PgServer s;
        return s;
    }
    static std::string Bin(const char* name) {
        for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin",
                                "/usr/lib/postgresql/17/bin", "/usr/local/bin", "/usr/bin"}) {
            std::string p = std::string(dir) + "/" + name;
            if (access(p.c_str(), X_OK) == 0) return p;
        }
        return "";
    }
    static std::string Random(int n) {
        static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        std::random_device rd;
        std::string s;
        for (int i = 0; i < n; ++i) s += kChars[rd() % (sizeof kChars - 1)];
        return s;
    }
    // Runs a program (as the server account when root), waiting for it.
    int Run(const std::vector<std::string>& args) {
        pid_t p = fork();
        if (p == 0) {
            Exec(args);
            _exit(127);
        }
        int status = 0;
        waitpid(p, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Exec(const std::vector<std::string>& args) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        if (geteuid() == 0) {
            if (setgid(gid_) != 0 || setuid(uid_) != 0) _exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
    }
    void Start() {
        const std::string initdb = Bin("initdb"), postgres = Bin("postgres");
        if (initdb.empty() || postgres.empty()) {
            why_ = "no PostgreSQL server programs";
            return;
        }
        if (geteuid() == 0) {
            passwd* pw = getpwnam("nobody");
            if (pw == nullptr) {
                why_ = "no unprivileged account to run the server";
                return;
            }
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        } else {
            uid_ = geteuid();
            gid_ = getegid();
        }
        char pattern[] = "/tmp/pgXXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            why_ = "no temporary folder";
            return;
        }
        root_ = pattern;
        socket_ = root_ + "/s";
        const std::string data = root_ + "/d";
        log_ = root_ + "/server.log";
        std::filesystem::create_directories(socket_);
        if (chown(root_.c_str(), uid_, gid_) != 0 || chown(socket_.c_str(), uid_, gid_) != 0) {
            why_ = "cannot hand the folder to the server account";
            return;
        }
        chmod(root_.c_str(), 0755);
        admin_ = "calcora_admin";
        if (Run({initdb, "-D", data, "-U", admin_, "-A", "trust", "-E", "UTF8", "--no-sync"}) != 0) {
            why_ = "initdb failed";
            return;
        }
        // The administrator comes in without a password; every other role
        // must give its own.
        std::ofstream(data + "/pg_hba.conf") << "local all " << admin_ << " trust\nlocal all all scram-sha-256\n";
        { std::ofstream(log_).flush(); }
        if (chown(log_.c_str(), uid_, gid_) != 0) {
            why_ = "cannot hand the log to the server account";
            return;
        }
        port_ = "5432";
        pid_t p = fork();
        if (p == 0) {
            int logfd = open(log_.c_str(), O_WRONLY | O_APPEND);
            if (geteuid() == 0 && (setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
            if (logfd >= 0) {
                dup2(logfd, 1);
                dup2(logfd, 2);
            }
            execl(postgres.c_str(), postgres.c_str(), "-D", data.c_str(), "-k", socket_.c_str(), "-p", port_.c_str(),
                  "-c", "listen_addresses=", "-c", "log_statement=all", "-c", "fsync=off", static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = p;
        const std::string sock = socket_ + "/.s.PGSQL." + port_;
        for (int i = 0; i < 200 && access(sock.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        user_ = "tester";
        password_ = Random(20);
        database_ = "shop";
        std::string out;
        for (int i = 0; i < 50; ++i) {
            out = Psql("SET log_statement = 'none';\nCREATE ROLE " + user_ + " LOGIN PASSWORD '" + password_ + "';\nCREATE DATABASE " + database_ +
                           " OWNER " + user_ + ";\n",
                       "postgres");
            if (out.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!out.empty()) {
            why_ = "the server did not start: " + out;
            Stop();
        }
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
        if (!root_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
            root_.clear();
        }
    }

    bool tried_ = false;
    pid_t pid_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string root_, socket_, log_, port_, admin_, user_, password_, database_, why_;
};

}  // namespace testsupport
