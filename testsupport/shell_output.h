// What a shell command writes on its standard output, for tests that read
// files back with outside tools (pdfinfo, pdftotext, pdffonts, gs).
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// "" when the command cannot be started.
inline std::string ShellOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace testsupport
