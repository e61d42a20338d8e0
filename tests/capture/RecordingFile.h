/*
 * Loads a capture from disk into plain values that a test can compare. ReadRecording opens the
 * file, feeds CaptureReader through a callback and copies each record out until Next returns
 * false. A file that cannot be opened gives an error text and no packets.
 */
#pragma once

// Reading a whole capture file back with our reader, for the tests of what was recorded.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"

namespace velmora::testing {

struct RecordedPacket {
    std::int64_t micros = 0;
    int event = 0;
    int lines = 0;
    std::string bytes;
};

struct RecordingContents {
    std::vector<RecordedPacket> packets;
    std::string error;
    std::optional<std::uint64_t> cutAt;
    // Empty when there is no packet; otherwise taken, like the description, from the interface of
    // the last packet read.
    std::string name;
    std::string description;
};

inline RecordingContents ReadRecording(const std::string& path) {
    RecordingContents contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        contents.error = "cannot open " + path;
        return contents;
    }
    // A failed read is passed on as a negative errno and the end of the file as 0. The descriptor
    // must stay open until the loop below is done.
    CaptureReader reader(path, [fd](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        return count < 0 ? -errno : count;
    });
    CaptureRecord record;
    while (reader.Next(record)) {
        contents.packets.push_back({record.time.time_since_epoch().count(), record.event,
                                    record.controlLines,
                                    std::string(record.bytes.begin(), record.bytes.end())});
        contents.name = reader.InterfaceName(record.interface);
        contents.description = reader.InterfaceDescription(record.interface);
    }
    ::close(fd);
    contents.error = reader.error();
    contents.cutAt = reader.cutAt();
    return contents;
}

}  // namespace velmora::testing
