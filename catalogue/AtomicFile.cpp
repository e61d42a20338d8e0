#include "catalogue/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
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
    const mode_t newMode = mode.has_value() ? (*mode & 07777)
                           : exists         ? (original.st_mode & 07777)
                                            : (0666 & ~CurrentUmask());

    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary =
        (slash == std::string::npos ? std::string() : directory) + "." + base + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return errno;
    }
    int error = FillTemporary(file, bytes, newMode, exists ? &original : nullptr);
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
