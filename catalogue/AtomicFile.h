#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace velmora {

// Whole-file reads and crash-safe whole-file replacement of a small data file.
class AtomicFile {
public:
    // Files larger than this are not read (EFBIG); a catalogue is a few kilobytes.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

    // Reads the whole regular file at `path` (symbolic links followed) into `bytes`. Returns 0,
    // or an errno value with `bytes` empty: ENOENT when there is no file, EISDIR for a directory,
    // EINVAL for anything else that is not a regular file (a FIFO is never waited on), EFBIG
    // above kMaxBytes.
    static int Read(const std::string& path, std::string& bytes);

    // Replaces the contents of the file at `path` with `bytes` so that at every moment the file
    // holds either its old or its new contents in full, even across a crash, a kill or a full
    // disk. The bytes go to a new temporary file in the same directory, which is flushed to disk
    // (fsync), given the permission bits (and, where allowed, the owner) of the file it replaces
    // and renamed over it. A symbolic link is resolved and its final target replaced, so the link
    // stays a link. A missing file is created with mode 0666 less the umask. Returns 0, or the
    // errno value of the step that failed; then the file is as it was and no temporary file is
    // left behind. A file that could not be written in place is not replaced either: one without
    // any write permission bit (chmod a-w) gives EACCES whoever asks, root too; one this process
    // may not write gives the kernel's answer (EACCES, EROFS on a read-only file system, EPERM
    // when immutable). A writable file in a directory that does not allow new files cannot be
    // replaced (EACCES). A `mode` given (permission bits, e.g. 0644) is the new file's mode in
    // every case, whatever the old file's mode and the umask.
    // The temporary file is named ".<name>.tmp-" and six random characters. A write that is
    // killed leaves it behind; the next Replace of the same file removes every such leftover,
    // but never one of a write still running in another process (it holds a lock on its file).
    static int Replace(const std::string& path, const std::string& bytes,
                       std::optional<mode_t> mode = std::nullopt);
};

}  // namespace velmora
