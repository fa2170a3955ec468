#include "platform/network/net_helper_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/wire/net_helper_wire.h"

namespace platform {
namespace {

using helper::kSocketDescriptor;

bool Trusted(uid_t owner, uid_t user) { return owner == 0 || owner == user; }

bool OthersMayWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// A duplicate above the places the child fills (0, 1 and the helper's
// socket), so that moving one descriptor into place never overwrites another.
UniqueFd AbovePlaces(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, kSocketDescriptor + 1)); }

// The child between fork and exec: the parent has other threads, so only
// async-signal-safe calls, and every signal is blocked on entry.
[[noreturn]] void BecomeHelper(int file, int socketEnd, int devNull) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);  // KILL, STOP: EINVAL
  if (dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(socketEnd, kSocketDescriptor) < 0) _exit(127);
  // A descriptor some library opened without O_CLOEXEC does not pass
  // either. Before Linux 5.11 this fails, and the helper closes them itself.
  close_range(kSocketDescriptor + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char name[] = "lantrova-net-helper";
  char* argv[] = {name, nullptr};
  char* envp[] = {nullptr};
  execveat(file, "", argv, envp, AT_EMPTY_PATH);
  _exit(127);
}

}  // namespace

HelperFileVerdict JudgeHelperFile(const struct stat& file, const struct stat& folder, uid_t user) {
  if (!S_ISREG(file.st_mode)) return HelperFileVerdict::kNotRegularFile;
  if (!Trusted(file.st_uid, user)) return HelperFileVerdict::kFileOwner;
  if (OthersMayWrite(file)) return HelperFileVerdict::kFileWritable;
  if (!Trusted(folder.st_uid, user)) return HelperFileVerdict::kFolderOwner;
  if (OthersMayWrite(folder)) return HelperFileVerdict::kFolderWritable;
  return HelperFileVerdict::kSafe;
}

bool IsUnsafeHelperFile(HelperFileVerdict verdict) {
  return verdict != HelperFileVerdict::kSafe && verdict != HelperFileVerdict::kMissing;
}

CheckedHelperFile OpenHelperFile(const std::string& path, uid_t user) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return {UniqueFd(-1), HelperFileVerdict::kMissing};
  const std::string folderPath = slash == 0 ? "/" : path.substr(0, slash);
  UniqueFd folder(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return {UniqueFd(-1), HelperFileVerdict::kMissing};
  // Through the folder just opened: the file judged is the one in the
  // folder judged. A symbolic link is opened as itself and is no regular
  // file.
  UniqueFd file(openat(folder.get(), path.c_str() + slash + 1, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat fileInfo {};
  struct stat folderInfo {};
  if (file.get() < 0 || fstat(file.get(), &fileInfo) != 0 || fstat(folder.get(), &folderInfo) != 0) {
    return {UniqueFd(-1), HelperFileVerdict::kMissing};
  }
  const HelperFileVerdict verdict = JudgeHelperFile(fileInfo, folderInfo, user);
  if (verdict != HelperFileVerdict::kSafe) return {UniqueFd(-1), verdict};
  return {std::move(file), verdict};
}

pid_t StartHelperFile(int file, int socketEnd) {
  const UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.get() < 0) return -1;
  const UniqueFd nullAbove = AbovePlaces(devNull.get());
  const UniqueFd endAbove = AbovePlaces(socketEnd);
  const UniqueFd fileAbove = AbovePlaces(file);
  if (nullAbove.get() < 0 || endAbove.get() < 0 || fileAbove.get() < 0) return -1;
  // Blocked from before the fork until the child has reset every handler:
  // no handler of ours runs in the child.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = fork();
  if (child == 0) BecomeHelper(fileAbove.get(), endAbove.get(), nullAbove.get());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return child;
}

}  // namespace platform
