#pragma once
// Stands in for the desktop while it lives: records every program that the
// dialogs would start, and answers as the test says. Never starts anything.
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scanner_dialog/desktop_opener.h"

using namespace scanner_dialog;

class FakeDesktop {
 public:
  using Argv = std::vector<std::string>;

  FakeDesktop() : saved_(Desktop()) {
    Desktop().launch = [this](const Argv& argv, std::chrono::milliseconds wait) {
      std::lock_guard lock(mutex_);
      launched_.push_back(argv);
      waits_.push_back(wait);
      if (results.empty()) return platform::LaunchResult{};  // started, still running
      const platform::LaunchResult result = results.front();
      results.pop_front();
      return result;
    };
    Desktop().htmlHandlerExec = [this] {
      std::lock_guard lock(mutex_);
      ++handlerQueries_;
      return htmlHandlerExec;
    };
  }
  ~FakeDesktop() { Desktop() = saved_; }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // What the next launches give, in order; then "started, still running".
  std::deque<platform::LaunchResult> results;
  // The Exec line of the text/html handler; nullopt: the desktop has none.
  std::optional<std::string> htmlHandlerExec;

  std::vector<Argv> Launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
  }
  std::vector<std::chrono::milliseconds> Waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  int HandlerQueries() const {
    std::lock_guard lock(mutex_);
    return handlerQueries_;
  }

  static platform::LaunchResult Exited(int status) { return {0, true, true, status}; }
  static platform::LaunchResult NotStarted(int error) { return {error, false, false, 0}; }

 private:
  DesktopOpener saved_;
  mutable std::mutex mutex_;
  std::vector<Argv> launched_;
  std::vector<std::chrono::milliseconds> waits_;
  int handlerQueries_ = 0;
};
