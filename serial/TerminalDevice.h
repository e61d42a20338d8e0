#pragma once

#include <string>

namespace velmora {

// Opens the terminal device at `path` for reading and writing, non-blocking, without making it
// the controlling terminal and without creating anything. It must be free: no other process, and
// no other open of this process, may hold it (an advisory lock on the device, which also stops
// root, and the kernel's exclusive mode of another opener). With `takeExclusive` the kernel's
// exclusive mode is set as well, so that other programs that know nothing of the lock cannot
// open it either. Returns the descriptor, or -1 with errno set (EBUSY when the device is in use,
// ENOTTY when it is not a terminal, EIO when it is a serial node with no hardware behind it, and
// open()'s own errors such as EACCES).
int OpenTerminalExclusively(const std::string& path, bool takeExclusive);

// Gives up the exclusive mode and the lock taken by OpenTerminalExclusively and closes `fd`.
void CloseTerminal(int fd);

}  // namespace velmora
