#pragma once
// Which file a program starts as its network helper, and how. The helper's
// file capabilities serve whoever starts it, so a file that someone else
// could have put there or changed must never run: the file is opened once
// (O_PATH, not following a symbolic link), judged through that descriptor
// together with its folder, and exactly that file is started. Internal to
// platform/.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/netcore/unique_fd.h"

namespace platform {

enum class HelperFileVerdict {
  kSafe,
  kMissing,          // no such file, or its folder cannot be opened
  kNotRegularFile,   // a symbolic link, a folder, a device, ...
  kFileOwner,        // owned by neither root nor the user
  kFileWritable,     // its group or others may write it
  kFolderOwner,      // its folder is owned by neither root nor the user
  kFolderWritable,   // its group or others may write the folder, sticky or not
};

// The rules over the file's and its folder's stat results, for the user
// (real uid) who starts the helper: both belong to root or that user, and
// nobody else may write either. Write bits for the group also stand for a
// POSIX ACL that lets any other user or group write (its mask).
HelperFileVerdict JudgeHelperFile(const struct stat& file, const struct stat& folder, uid_t user);

// True when the verdict stands for a file that is there but must not run,
// which the program tells its user (a missing helper is no news).
bool IsUnsafeHelperFile(HelperFileVerdict verdict);

struct CheckedHelperFile {
  UniqueFd file;  // O_PATH, close-on-exec; open only when the verdict is kSafe
  HelperFileVerdict verdict;
};

// Opens the folder of the absolute `path` and the file in it through that
// folder, and judges both for `user`.
CheckedHelperFile OpenHelperFile(const std::string& path, uid_t user);

// Starts the opened file (execveat, AT_EMPTY_PATH) in a new process: no
// shell, an empty environment, `socketEnd` as its descriptor 3
// (helper::kSocketDescriptor), /dev/null as descriptors 0 and 1, descriptor
// 2 as ours, no other descriptor, default signal dispositions and an empty
// signal mask. The child's pid, or -1 when
// no process could be made; a file that cannot be executed ends the child
// at once with 127 (it closes its end of the socket, which the caller sees).
pid_t StartHelperFile(int file, int socketEnd);

}  // namespace platform
