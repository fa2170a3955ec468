#pragma once
// Runs the real Lantrova program as a child with a driver library preloaded
// (posix_spawn, not fork: the test process has threads of its own) and
// collects how it ended and what it wrote on stderr.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace programrun {

struct Outcome {
  bool ended = false;  // false: killed after the time-out
  int status = 0;      // as waitpid gives it
  std::string errors;  // the program's stderr
};

// `path` is run with itself as argv[0]; `environment` entries ("NAME=value")
// replace or add to the test's own environment.
inline Outcome Run(const std::string& path, const std::string& driver, const std::vector<std::string>& environment,
                   const std::string& errorsPath, int timeoutMs) {
  auto overridden = [&](const char* entry) {
    for (const std::string& e : environment) {
      const size_t nameEnd = e.find('=');
      if (std::strncmp(entry, e.c_str(), nameEnd + 1) == 0) return true;
    }
    return std::strncmp(entry, "ASAN_OPTIONS=", 13) == 0 || std::strncmp(entry, "LD_PRELOAD=", 11) == 0;
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), environment.begin(), environment.end());
  entries.push_back("LD_PRELOAD=" + driver);
  // The program ends at once by design (no clean-up of what it holds then):
  // no leak report. The driver is preloaded ahead of the sanitizer.
  const char* asan = std::getenv("ASAN_OPTIONS");
  entries.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0:verify_asan_link_order=0");
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t child = -1;
  Outcome outcome;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    outcome.errors = std::string("cannot start ") + path + ": " + std::strerror(spawned);
    return outcome;
  }
  QElapsedTimer timer;
  timer.start();
  outcome.ended = true;
  while (waitpid(child, &outcome.status, WNOHANG) == 0) {
    if (timer.elapsed() > timeoutMs) {
      kill(child, SIGKILL);
      waitpid(child, &outcome.status, 0);
      outcome.ended = false;
      break;
    }
    QTest::qWait(20);
  }
  std::ifstream errorsFile(errorsPath);
  outcome.errors.assign(std::istreambuf_iterator<char>(errorsFile), std::istreambuf_iterator<char>());
  return outcome;
}

// True when the program ended by itself with exit code 0.
inline bool ExitedWithZero(const Outcome& outcome) {
  return outcome.ended && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
}

}  // namespace programrun
