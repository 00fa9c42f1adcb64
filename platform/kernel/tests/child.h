// Runs the krnchild helper program of the program directory as another
// process of the same user.
#pragma once

#include <string>
#include <vector>

// Runs krnchild with args, waits for it, and answers what it printed.
std::string RunChild(const std::vector<std::string>& args, int* exitCode = nullptr);

// A krnchild that keeps running until Stop(): for "register NAME".
class RunningChild {
public:
    explicit RunningChild(const std::vector<std::string>& args);
    ~RunningChild();
    bool ready() const { return ready_; }
    void Stop();

private:
    int pid_ = -1;
    int in_ = -1;
    bool ready_ = false;
};
