/*
 * Feeds a list of inputs to a callback in two passes: the first opens every path and records its
 * descriptor, the second reads each input to its end, in list order. Plain descriptors do not
 * close themselves, so the exits after the first pass has begun go through CloseAll.
 */
#include "tools/decode/InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

struct Input {
    std::string name;
    int fd;
    // False for standard input, which CloseAll leaves open.
    bool owned;
};

std::string Failure(const std::string& name, int error) {
    return "cannot read '" + name + "': " + std::strerror(error);
}

void CloseAll(std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        if (input.owned) {
            ::close(input.fd);
        }
    }
    inputs.clear();
}

}  // namespace

std::string ReadInputFiles(const std::vector<std::string>& paths, const ByteConsumer& consume) {
    std::vector<Input> inputs;
    if (paths.empty()) {
        inputs.push_back({"standard input", STDIN_FILENO, false});
    }
    for (const std::string& path : paths) {
        if (path == "-") {
            inputs.push_back({"standard input", STDIN_FILENO, false});
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        const int error = fd < 0 ? errno : ::fstat(fd, &status) != 0 ? errno : 0;
        // Opening a directory read-only succeeds and only reading it fails, so it is caught here,
        // before any byte is consumed.
        if (error == 0 && S_ISDIR(status.st_mode)) {
            ::close(fd);
            CloseAll(inputs);
            return Failure(path, EISDIR);
        }
        if (error != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            CloseAll(inputs);
            return Failure(path, error);
        }
        inputs.push_back({path, fd, true});
    }

    std::uint8_t buffer[64 * 1024];
    for (const Input& input : inputs) {
        for (;;) {
            const ssize_t count = ::read(input.fd, buffer, sizeof buffer);
            // A signal interrupted the read before any data arrived; try again.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                const int error = errno;
                CloseAll(inputs);
                return Failure(input.name, error);
            }
            if (count == 0) {
                break;
            }
            // The next read overwrites the buffer, so consume must use or copy the bytes before it
            // returns.
            consume(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
        }
    }
    CloseAll(inputs);
    return {};
}

}  // namespace velmora
