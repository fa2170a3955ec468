#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace platform {

// How a program that Launch started fared within the wait.
struct LaunchResult {
  int spawnError = 0;           // errno when it could not be started, else 0
  bool ended = false;           // it ended within the wait
  bool exitedNormally = false;  // it ended by exit (not by a signal)
  int exitStatus = 0;           // its exit status when it exited
};

// Starts argv[0] (searched in PATH) with the argument vector as given, no
// shell, and waits up to `wait` for it to end. A detached thread reaps it
// whenever it ends, so a program still running after the wait is left
// running and leaves no zombie.
LaunchResult Launch(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

// Opens a web address or mail link with the desktop's default handler
// (xdg-open), without waiting for it. Returns 0 when the handler started,
// else an errno value.
int OpenWithDesktop(const std::string& target);

// Runs argv (no shell) with its standard output into a pipe and returns
// what it wrote, at most maxBytes, when it exited with status 0 within the
// time-out; else false. A program still running is left to end on its own.
bool CaptureOutput(const std::vector<std::string>& argv, size_t maxBytes, std::chrono::milliseconds timeout,
                   std::string* output);

}  // namespace platform
