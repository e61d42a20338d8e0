#pragma once

// A full disk, simulated for root too: the soft file-size limit of the process is lowered while
// the object lives, so that a write beyond it fails with EFBIG.

#include <sys/resource.h>

#include <csignal>

namespace velmora::testing {

// Lowers the soft file-size limit to `bytes` and ignores SIGXFSZ (which would end the process);
// both are restored when the object goes. Process-wide: no other thread may write big files then.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace velmora::testing
