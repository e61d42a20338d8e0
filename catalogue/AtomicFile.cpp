#include "catalogue/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "catalogue/FileDescriptor.h"

namespace velmora {
namespace {

// Follows symbolic links, also to a target that does not exist yet, so that the file that is
// finally written is the one a plain open() of `path` would have written.
int ResolveLinks(const std::string& path, std::string& resolved) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit for one lookup
    resolved = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat status {};
        if (::lstat(resolved.c_str(), &status) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            return 0;
        }
        std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t length = ::readlink(resolved.c_str(), target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= target.size()) {
            return ENAMETOOLONG;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        const std::size_t slash = resolved.rfind('/');
        if (!next.starts_with('/') && slash != std::string::npos) {
            next = resolved.substr(0, slash + 1) + next;
        }
        resolved = next;
    }
    return ELOOP;
}

mode_t CurrentUmask() {
    // /proc keeps this free of the umask() set-and-restore race with other threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// A temporary file is ".<name>.tmp-" and six characters of mkostemp. Its writer holds an
// exclusive flock on it until the rename is done, and the kernel drops that lock when the writer
// dies, so a temporary file that can be locked is a leftover of a write that will never finish.
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporaryRandomLength = 6;

std::string TemporaryPrefix(const std::string& base) {
    return "." + base + std::string(kTemporaryInfix);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the leftovers of killed writes of `base` from the directory. Leftovers of writes still
// running are locked and stay. Best effort: what cannot be removed is left for a later write.
void RemoveLeftovers(const std::string& directory, const std::string& base) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    const std::string prefix = TemporaryPrefix(base);
    const int directoryFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandomLength || !name.starts_with(prefix)) {
            continue;
        }
        FileDescriptor leftover(::openat(
            directoryFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (leftover.get() < 0 || ::fstat(leftover.get(), &opened) != 0 ||
            !S_ISREG(opened.st_mode) || ::flock(leftover.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Under the lock nobody can start using the file; the name must still be the file locked.
        struct stat named {};
        if (::fstatat(directoryFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, opened)) {
            ::unlinkat(directoryFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Creates and locks a new temporary file `temporary` (a mkostemp template, filled in). A cleaner
// in another process may lock and remove a file between its creation and our lock; then the
// next name is tried. Returns the descriptor, or -1 with `error` set.
int CreateLockedTemporary(const std::string& pattern, std::string& temporary, int& error) {
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = pattern;
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(temporary.c_str(), &named) == 0 && SameFile(opened, named)) {
            return fd;
        }
        // The cleaner that holds or held the lock removes the name; a name now taken by another
        // file is not ours to remove.
        ::close(fd);
    }
    error = EAGAIN;
    return -1;
}

// 0 when the existing file `target` could be written in place, otherwise why not. Replacing a file
// by rename needs only the directory's permission, which would go around a read-only file. A file
// without any write permission bit counts as read-only for every user, root too, as the read-only
// attribute does on Windows, where catalogues come from; otherwise the kernel answers for this
// process (EACCES, EROFS on a read-only file system, EPERM for an immutable file).
int RefuseReadOnly(const std::string& target, const struct stat& status) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return EACCES;
    }
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Writes, flushes and closes the temporary file and gives it the final permissions.
int FillTemporary(FileDescriptor& file, const std::string& bytes, mode_t mode,
                  const struct stat* original) {
    if (const int error = WriteAll(file.get(), bytes); error != 0) {
        return error;
    }
    if (::fchmod(file.get(), mode) != 0) {
        return errno;
    }
    if (original != nullptr &&
        (original->st_uid != ::geteuid() || original->st_gid != ::getegid())) {
        // Only a privileged process may give the file away; otherwise it stays ours, as any
        // program that recreates a file leaves it.
        [[maybe_unused]] const int ignored =
            ::fchown(file.get(), original->st_uid, original->st_gid);
    }
    if (::fsync(file.get()) != 0) {
        return errno;
    }
    return file.Close();
}

}  // namespace

int AtomicFile::Read(const std::string& path, std::string& bytes) {
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return errno;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (count == 0) {
            return 0;
        }
        if (bytes.size() + static_cast<std::size_t>(count) > kMaxBytes) {
            bytes.clear();
            return EFBIG;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

int AtomicFile::Replace(const std::string& path, const std::string& bytes,
                        std::optional<mode_t> mode) {
    std::string target;
    if (const int error = ResolveLinks(path, target); error != 0) {
        return error;
    }
    struct stat original {};
    const bool exists = ::stat(target.c_str(), &original) == 0;
    if (!exists && errno != ENOENT) {
        return errno;
    }
    if (exists && !S_ISREG(original.st_mode)) {
        return S_ISDIR(original.st_mode) ? EISDIR : EINVAL;
    }
    if (exists) {
        if (const int error = RefuseReadOnly(target, original); error != 0) {
            return error;
        }
    }
    const mode_t newMode = mode.has_value() ? (*mode & 07777)
                           : exists         ? (original.st_mode & 07777)
                                            : (0666 & ~CurrentUmask());

    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveLeftovers(directory, base);
    const std::string pattern = (slash == std::string::npos ? std::string() : directory) +
                                TemporaryPrefix(base) + std::string(kTemporaryRandomLength, 'X');
    std::string temporary;
    int error = 0;
    FileDescriptor file(CreateLockedTemporary(pattern, temporary, error));
    if (file.get() < 0) {
        return error;
    }
    // The lock lives with the open file, which this second descriptor keeps open after the
    // first is closed, until the rename is done.
    const FileDescriptor lock(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    if (lock.get() < 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    error = FillTemporary(file, bytes, newMode, exists ? &original : nullptr);
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // Makes the rename itself durable. The new contents are complete either way, so a failure
    // here is not reported as a failed write.
    FileDescriptor directoryHandle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryHandle.get() >= 0) {
        ::fsync(directoryHandle.get());
    }
    return 0;
}

}  // namespace velmora
