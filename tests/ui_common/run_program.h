#pragma once
// Runs a real program of ours as a child, as the tests of whole programs
// need: posix_spawn (the test process has threads of its own), stdout and
// stderr into files, a time limit, and Qt events handled while it waits.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct ProgramRun {
  bool started = false;
  bool exited = false;  // ended by itself, not by a signal or the time limit
  int exitCode = -1;
  std::string output;  // stdout
  std::string errors;  // stderr
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs argv with this process's environment plus extra entries, which
// take the place of inherited ones of the same name. Preloaded libraries
// and sanitizer options are not inherited; a sanitizer build's child keeps
// its checks but not the leak report of a process that ends in the middle
// of its work by design.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                             std::chrono::milliseconds limit) {
  auto replaced = [&](const char* entry) {
    for (const std::string& extra : extraEnvironment) {
      if (std::strncmp(entry, extra.c_str(), extra.find('=') + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*entry, "LD_PRELOAD=", 11) != 0 &&
        !replaced(*entry))
      environment.emplace_back(*entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.emplace_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           ":detect_leaks=0:verify_asan_link_order=0");
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  ProgramRun run;
  QTemporaryDir dir;
  const std::string outPath = dir.filePath(QStringLiteral("out")).toStdString();
  const std::string errPath = dir.filePath(QStringLiteral("err")).toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  run.started = posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!run.started) return run;

  int status = 0;
  QElapsedTimer timer;
  timer.start();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (timer.elapsed() > limit.count()) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    QTest::qWait(20);
  }
  run.exited = WIFEXITED(status) && timer.elapsed() <= limit.count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadWhole(outPath);
  run.errors = ReadWhole(errPath);
  return run;
}

}  // namespace test_support
