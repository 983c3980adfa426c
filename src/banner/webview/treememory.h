// The memory of a process and every process it started, read from /proc: cheap enough to poll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zelvano::webview {

// Where the kernel shows its processes; tests hand in a folder laid out the same way.
inline constexpr char processFolder[] = "/proc";

// root and its descendants at this moment. The kernel lists each thread's children where it is
// built to (CONFIG_PROC_CHILDREN); elsewhere every process's parent is read instead.
std::vector<pid_t> processTree(pid_t root, const std::string& proc = processFolder);

// The resident memory of root and its descendants, in bytes. Pages that processes share count
// once for each of them, so the figure errs on the high side. A process that ends while it is
// read counts nothing.
std::int64_t residentBytesOfTree(pid_t root, const std::string& proc = processFolder);

} // namespace zelvano::webview
