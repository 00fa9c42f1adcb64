// A home ("Windows directory") and runtime folder of the process's own in a
// fresh temporary folder, so that no test or benchmark reads or writes the
// user's own settings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

// Makes the folder under TMPDIR (or /tmp) with the given name prefix, sets
// CALCORA_HOME and CALCORA_RUNTIME_DIR to its two sub-folders, and answers
// the folder ("" when it cannot be made). The locale is pinned as well: the
// WIN.INI seeded there takes its country settings from it.
inline std::string TempHomeMake(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) {
        return "";
    }
    std::filesystem::path home = std::filesystem::path(dir) / "home";
    std::filesystem::path runtime = std::filesystem::path(dir) / "run";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("CALCORA_HOME", home.c_str(), 1);
    setenv("CALCORA_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    return dir;
}

}  // namespace testsupport
