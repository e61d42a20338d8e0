/*
 * Opens all inputs first and then reads them in order through one shared buffer. The first bytes
 * of an input, or its name, decide whether it goes to the capture consumer through a CaptureReader
 * or piece by piece to the byte consumer, which sees no boundary between files. An empty string
 * means success throughout; the first error text ends the run, and the descriptors opened here are
 * closed on every return.
 */
#include "tools/decode/InputFiles.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "resources/SystemErrorText.h"

namespace velmora {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct Input {
    std::string name;
    int fd;
    // False for standard input, which CloseAll leaves open because it was not opened here.
    bool owned;
};

std::string Failure(const std::string& name, int error) {
    return "cannot read '" + name + "': " + SystemErrorText(error);
}

void CloseAll(std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        if (input.owned) {
            ::close(input.fd);
        }
    }
    inputs.clear();
}

// Reads into `buffer`, retrying after signals: the count, 0 at the end, or -errno.
std::ptrdiff_t ReadSome(int fd, std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count >= 0 || errno != EINTR) {
            // The sign separates errors from counts, and callers negate it again for the message.
            // The buffer must not be empty, or a count of 0 would not mean the end.
            return count < 0 ? -errno : count;
        }
    }
}

// A name that says the file is a capture, whatever it holds.
bool HasCaptureName(const std::string& path) {
    for (const char* extension : {".pcap", ".pcapng"}) {
        const std::size_t size = std::strlen(extension);
        // Ignores case, so "a.PCAP" matches. A file called just ".pcap" does not, as something
        // must stand before the extension.
        if (path.size() > size && ::strcasecmp(path.c_str() + path.size() - size, extension) == 0) {
            return true;
        }
    }
    return false;
}

// Decodes one input whose first `head` bytes are already in `buffer`.
std::string ReadInput(const Input& input, std::uint8_t* buffer, std::size_t head,
                      const ByteConsumer& bytes, const CaptureConsumer& capture,
                      std::vector<std::string>& notes) {
    if (CaptureReader::Sniff(std::span(buffer, head)) != CaptureReader::Format::None ||
        HasCaptureName(input.name)) {
        std::size_t served = 0;
        CaptureReader reader(input.name, [&](std::span<std::uint8_t> into) -> std::ptrdiff_t {
            // The bytes read for sniffing cannot be read again from a pipe, so they are served
            // first. With a head of 100, a request for 24 gets 24, the next gets at most 76, and
            // later ones read the descriptor.
            if (served < head) {
                const std::size_t count = std::min(into.size(), head - served);
                std::memcpy(into.data(), buffer + served, count);
                served += count;
                return static_cast<std::ptrdiff_t>(count);
            }
            return ReadSome(input.fd, into);
        });
        capture(reader);
        if (!reader.error().empty()) {
            return reader.error();
        }
        // A capture cut short is only noted, and the following inputs are still read.
        if (reader.cutAt()) {
            notes.push_back("'" + input.name + "' ends inside the packet at offset " +
                            std::to_string(*reader.cutAt()) + "; that packet is ignored");
        }
        return {};
    }
    // Must be passed on before the loop below overwrites the buffer. The consumer may use the span
    // only during the call.
    if (head > 0) {
        bytes(std::span<const std::uint8_t>(buffer, head));
    }
    for (;;) {
        const std::ptrdiff_t count = ReadSome(input.fd, std::span(buffer, kBufferSize));
        if (count < 0) {
            return Failure(input.name, static_cast<int>(-count));
        }
        if (count == 0) {
            return {};
        }
        bytes(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
    }
}

}  // namespace

std::string ReadInputFiles(const std::vector<std::string>& paths, const ByteConsumer& bytes,
                           const CaptureConsumer& capture, std::vector<std::string>& notes) {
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
        // errno is taken at once, before another call can change it; fstat is tried only when open
        // succeeded.
        const int error = fd < 0 ? errno : ::fstat(fd, &status) != 0 ? errno : 0;
        // Opening a directory for reading succeeds, so it is refused here, before any input has
        // been decoded.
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

    std::vector<std::uint8_t> buffer(kBufferSize);
    for (const Input& input : inputs) {
        // The first four bytes tell a capture from a byte stream; a pipe may give them in pieces.
        std::size_t head = 0;
        // A read asks for all the room left, so `head` may end far above four. An input shorter
        // than that goes on with what it has.
        while (head < 4) {
            const std::ptrdiff_t count =
                ReadSome(input.fd, std::span(buffer).subspan(head, kBufferSize - head));
            if (count < 0) {
                // Built before CloseAll, which clears the vector that `input` refers into.
                const std::string failure = Failure(input.name, static_cast<int>(-count));
                CloseAll(inputs);
                return failure;
            }
            if (count == 0) {
                break;
            }
            head += static_cast<std::size_t>(count);
        }
        if (std::string failure = ReadInput(input, buffer.data(), head, bytes, capture, notes);
            !failure.empty()) {
            CloseAll(inputs);
            return failure;
        }
    }
    CloseAll(inputs);
    return {};
}

}  // namespace velmora
