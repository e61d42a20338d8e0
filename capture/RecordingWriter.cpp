#include "capture/RecordingWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/PcapngWriter.h"

namespace velmora {
namespace {

// A session's file goes on in a new one at a quarter of the cap, but not in tiny pieces.
constexpr std::uint64_t kSmallestPart = 64 * 1024;

// Writes all of `bytes`. Returns 0 or the errno that stopped it; `written` tells how many made it.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// The total length of the first pcapng block of `blocks` (which holds whole blocks).
std::size_t BlockLength(std::span<const std::uint8_t> blocks) {
    std::uint32_t length = 0;
    for (std::size_t i = 8; i-- > 4;) {
        length = (length << 8) | blocks[i];
    }
    return length;
}

// The bytes of the whole pcapng blocks at the start of `blocks` among its first `limit`.
std::size_t WholeBlocks(std::span<const std::uint8_t> blocks, std::size_t limit) {
    std::size_t at = 0;
    while (at + 8 <= blocks.size()) {
        const std::size_t length = BlockLength(blocks.subspan(at));
        if (length == 0 || at + length > limit) {
            break;
        }
        at += length;
    }
    return at;
}

}  // namespace

RecordingWriter::RecordingWriter(std::string folder, std::uint64_t sizeCap, std::string application)
    : folder_(std::move(folder)),
      sizeCap_(sizeCap),
      partLimit_(std::max(sizeCap / 4, kSmallestPart)),
      application_(std::move(application)) {}

RecordingWriter::RecordingWriter(OneFile file, std::string application)
    : folder_(std::string()),
      file_(std::move(file.path)),
      sizeCap_(UINT64_MAX),
      partLimit_(UINT64_MAX),
      application_(std::move(application)) {}

RecordingWriter::~RecordingWriter() {
    Close();
}

std::optional<RecordingFailure> RecordingWriter::Open(const LinkDescription& link, LinkTime start) {
    if (std::optional<RecordingFailure> failure = Close()) {
        return failure;
    }
    link_ = link;
    return StartFile(start);
}

std::optional<RecordingFailure> RecordingWriter::StartFile(LinkTime start) {
    if (!file_.empty()) {
        return StartOneFile();
    }
    if (const int error = folder_.Create(); error != 0) {
        path_ = folder_.path();
        return RecordingFailure{RecordingFailure::Step::CreateFolder, folder_.path(), error};
    }
    folder_.RemoveLeftovers();
    std::vector<std::uint8_t> header;
    AppendPcapngSection(header, application_);
    AppendPcapngInterface(header, link_.portName, PcapngInterfaceDescription(link_));
    // The header is durable before the file takes its name, so that even a power cut leaves no
    // recording without it.
    std::string temporary;
    const int fd = folder_.CreateTemporary(temporary);
    std::size_t written = 0;
    int error = fd < 0 ? -fd : WriteAll(fd, header, written);
    if (error == 0 && ::fdatasync(fd) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = folder_.Publish(temporary, link_.portName, start, path_);
    } else {
        path_ = folder_.path() + '/' + RecordingsFolder::FileName(link_.portName, start, 1);
    }
    if (error != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        return RecordingFailure{RecordingFailure::Step::CreateFile, path_, error};
    }
    fd_ = fd;
    size_ = header.size();
    dirty_ = false;
    others_ = folder_.List();
    std::erase_if(others_, [this](const RecordingsFolder::Recording& recording) {
        return recording.path == path_;
    });
    othersSize_ = 0;
    for (const RecordingsFolder::Recording& recording : others_) {
        othersSize_ += recording.size;
    }
    KeepCap();
    return std::nullopt;
}

std::optional<RecordingFailure> RecordingWriter::StartOneFile() {
    path_ = file_;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fileStarted_ ? O_APPEND : O_TRUNC);
    const int fd = ::open(file_.c_str(), flags, 0600);
    if (fd < 0) {
        return RecordingFailure{RecordingFailure::Step::CreateFile, path_, errno};
    }
    fileStarted_ = true;
    fd_ = fd;
    size_ = 0;
    std::vector<std::uint8_t> header;
    AppendPcapngSection(header, application_);
    AppendPcapngInterface(header, link_.portName, PcapngInterfaceDescription(link_));
    if (std::optional<RecordingFailure> failure = Append(header)) {
        return failure;
    }
    return Sync();
}

std::optional<RecordingFailure> RecordingWriter::Append(std::span<const std::uint8_t> blocks) {
    while (fd_ >= 0 && !blocks.empty()) {
        if (size_ >= partLimit_) {
            if (std::optional<RecordingFailure> failure = Close()) {
                return failure;
            }
            if (std::optional<RecordingFailure> failure = StartFile(LinkClock::now())) {
                return failure;
            }
        }
        // What fits in this file, and at least one block.
        std::size_t take = WholeBlocks(blocks, static_cast<std::size_t>(partLimit_ - size_));
        if (take == 0) {
            take = BlockLength(blocks);
        }
        const std::span<const std::uint8_t> part = blocks.first(take);
        blocks = blocks.subspan(take);
        std::size_t written = 0;
        if (const int error = WriteAll(fd_, part, written); error != 0) {
            // Back to the last whole block, so that every reader opens the file.
            const std::size_t whole = WholeBlocks(part, written);
            if (whole != written) {
                [[maybe_unused]] const int ignored =
                    ::ftruncate(fd_, static_cast<off_t>(size_ + whole));
            }
            return Fail(RecordingFailure::Step::Write, error);
        }
        size_ += part.size();
        dirty_ = true;
        KeepCap();
    }
    return std::nullopt;
}

std::optional<RecordingFailure> RecordingWriter::Sync() {
    if (fd_ < 0 || !dirty_) {
        return std::nullopt;
    }
    // EINVAL: a pipe or a terminal, which has nothing to make durable.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        return Fail(RecordingFailure::Step::Sync, errno);
    }
    dirty_ = false;
    return std::nullopt;
}

std::optional<RecordingFailure> RecordingWriter::Close() {
    if (fd_ < 0) {
        return std::nullopt;
    }
    if (std::optional<RecordingFailure> failure = Sync()) {
        return failure;
    }
    ::close(fd_);
    fd_ = -1;
    return std::nullopt;
}

std::optional<RecordingFailure> RecordingWriter::Fail(RecordingFailure::Step step, int error) {
    ::close(fd_);
    fd_ = -1;
    return RecordingFailure{step, path_, error};
}

void RecordingWriter::KeepCap() {
    while (!others_.empty() && size_ + othersSize_ > sizeCap_) {
        // A file already gone, or one that cannot be removed, no longer counts either way.
        ::unlink(others_.front().path.c_str());
        othersSize_ -= others_.front().size;
        others_.erase(others_.begin());
    }
}

}  // namespace velmora
