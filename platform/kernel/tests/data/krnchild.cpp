// Helper program of the kernel tests: acts as another process of the user.
//   krnchild atom NAME       adds a global atom, prints its number
//   krnchild register NAME   registers as program NAME and waits for stdin EOF
//   krnchild find NAME       prints 1 when GetModuleHandle(NAME) answers
//   krnchild write FILE TEXT writes TEXT and its arguments into FILE
//   krnchild regset KEY TEXT sets the value of KEY in the registration database
//   krnchild regget KEY      prints the value of KEY, or "error N"
//   krnchild regbig KEY MAX  sets a value of 4000 bytes with files limited to
//                            MAX bytes, prints the answer
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "platform/kernel/kernel.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "atom") {
        std::printf("%u\n", GlobalAddAtom(argv[2]));
        return 0;
    }
    if (cmd == "register") {
        if (KrnInitProgram(argv[2], argc, argv, nullptr, 0, nullptr, 0) == 0) {
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        char buf[64];
        while (std::fgets(buf, sizeof buf, stdin) != nullptr) {
        }
        return 0;
    }
    if (cmd == "find") {
        std::printf("%d\n", GetModuleHandle(argv[2]) != 0 ? 1 : 0);
        return 0;
    }
    if (cmd == "write" && argc >= 4) {
        FILE* f = std::fopen(argv[2], "w");
        if (f == nullptr) {
            return 1;
        }
        for (int i = 3; i < argc; ++i) {
            std::fprintf(f, "[%s]", argv[i]);
        }
        std::fprintf(f, "\nshow=%u\n", KrnStartShow());
        std::fclose(f);
        return 0;
    }
    if (cmd == "regset" && argc >= 4) {
        return static_cast<int>(RegSetValue(HKEY_CLASSES_ROOT, argv[2], REG_SZ, argv[3], 0));
    }
    if (cmd == "regbig" && argc >= 4) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = std::strtoul(argv[3], nullptr, 10);
        std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 3;
        }
        std::string big(4000, 'x');
        std::printf("%d\n", static_cast<int>(RegSetValue(HKEY_CLASSES_ROOT, argv[2], REG_SZ, big.c_str(), 0)));
        return 0;
    }
    if (cmd == "regget") {
        char buf[256];
        LONG size = sizeof buf;
        LONG rc = RegQueryValue(HKEY_CLASSES_ROOT, argv[2], buf, &size);
        if (rc != ERROR_SUCCESS) {
            std::printf("error %d\n", static_cast<int>(rc));
        } else {
            std::printf("%s\n", buf);
        }
        return 0;
    }
    return 2;
}
