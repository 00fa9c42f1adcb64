// NOTEPAD: shows a text file the program hands it by its DOS path. On a
// desktop the file goes to the desktop's own viewer (xdg-open); without
// one the text is shown here, read only, on the terminal. The file is
// never written. CALCORA_NOTEPAD_TRACE names a file that each start notes
// its path in (the tests read it).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include "platform/dos/dos.h"

namespace {

bool OnDesktop() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool HaveXdgOpen() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!dir.empty() && access((dir + "/xdg-open").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::string dos = argv[1];
    std::string path;
    if (DosResolvePath(dos.c_str(), &path) != 0 || access(path.c_str(), R_OK) != 0) path = dos;
    if (const char* trace = std::getenv("CALCORA_NOTEPAD_TRACE")) {
        std::ofstream(trace, std::ios::app) << dos << "\n" << path << "\n";
    }
    if (access(path.c_str(), R_OK) != 0) return 2;
    if (OnDesktop() && HaveXdgOpen()) {
        execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
    }
    std::ifstream in(path, std::ios::binary);
    std::cout << in.rdbuf();
    return 0;
}
