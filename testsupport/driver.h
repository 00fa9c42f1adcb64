// The in-process program driver: runs a program the way a user runs it, on
// the headless desktop, and lets a test act between its steps.
//
// The program's entry (WINMAIN, the launcher's main routine ...) runs on a
// thread of its own, but never at the same time as the test: the two take
// turns. The program runs until its message loop has nothing left to do and
// calls the driver's wait routine (installed as the loop's way of waiting);
// the test then posts keys and mouse input, reads pixels or writes a PNG,
// and lets the program run again until it is idle once more. When the entry
// returns, its result is the program's exit code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ProgramDriver {
public:
    using Entry = std::function<int()>;

    ProgramDriver() = default;
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;
    // A program still running is asked to quit (WM_QUIT) and given a few
    // rounds to end.
    ~ProgramDriver();

    // Starts the entry and runs it until it first waits or ends. Only one
    // program runs under a driver at a time; false when one already does.
    bool Start(Entry entry);
    // Lets the program run until it waits again; false once it has ended.
    bool RunUntilIdle();
    // Moves the desktop clock forward in steps (timers fall due), running
    // until idle after each step; stops early when the program ends.
    bool AdvanceTime(uint32_t ms, uint32_t step = 50);
    // Runs until idle again and again, sleeping a little between rounds,
    // until the condition holds or the real time runs out (input from other
    // processes arrives in real time). Answers the condition's last value.
    bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

    bool Running() const { return started_ && !ended_; }
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }

    // Input, then run until idle.
    void PressKey(uint16_t vk, uint8_t ch = 0);
    void KeyDown(uint16_t vk, uint8_t ch = 0);
    void KeyUp(uint16_t vk);
    void Click(int x, int y, uint8_t button = 0);

    // The desktop.
    uint32_t Pixel(int x, int y) const;
    bool WritePng(const std::string& path) const;

    // The wait routine to install in the program's message loop; outside a
    // driven program it waits as the platform does.
    static void WaitHook();

private:
    void Resume();          // test side: hand the turn over and wait for it back
    void ThreadMain(Entry entry);

    bool started_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
    struct Impl;
    Impl* impl_ = nullptr;
};

// A clock that moves only when a driver's AdvanceTime moves it (the desktop
// clock also runs in real time): the time source to give a program whose
// clock can be replaced, so that tests of time limits are exact.
uint32_t DriverClockNow();

// A program of the program directory started as a process of its own (as
// WinExec starts it, but as a direct child, so its exit code can be read).
// The environment is this process's (the tests' CALCORA_HOME, runtime folder
// and headless screen), with CALCORA_SHOW set to the show command.
class ChildProgram {
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    // A child still running is killed.
    ~ChildProgram();

    // name: the program's file name in the program directory; args: the
    // arguments after it. False when it cannot be started.
    bool Start(const std::string& name, const std::vector<std::string>& args, int show = 1);
    // The exit code once it ended within the time, else -1 (still running)
    // or -2 (ended by a signal).
    int Wait(int timeoutMs);
    bool Running();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Splits a command line as WinExec does (blanks separate, double quotes
// group); the first word is the program.
std::vector<std::string> DriverSplitCommandLine(const std::string& line);
