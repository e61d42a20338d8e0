/*
 * Generates a repeatable pcapng capture on disk for benchmarks to read, and offers a self-deleting
 * folder to keep it in. OneHourCapture does all its work in the constructor: it builds status
 * frames one by one, wraps them in packets with computed time stamps and flushes the memory buffer
 * to the file as it grows. Both classes tie what they put on disk to their own lifetime, so a path
 * taken from path() is of use only while its object lives. Both end the program when they cannot
 * create their file or folder.
 */
#pragma once

// A one-hour recording at the full line rate of 115200 baud (720 blocks a second), as the console
// would record a controller that tracks, and the private folder benchmarks keep their files in.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "capture/PcapngWriter.h"
#include "protocol/CommandFrame.h"
#include "protocol/StatusFrame.h"

namespace velmora::bench {

// A folder of its own under $TMPDIR (default /tmp), removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        const char* temporary = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; taken literally it would put the folder in the root
        // directory.
        std::string pattern =
            std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/" +
            prefix + "-XXXXXX";
        // mkdtemp writes the chosen name over the six X in place, so `pattern` is the real folder
        // only after the call has succeeded and `path_` is set last.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::exit(1);
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What a controller sends while it tracks, as the protocol benchmark has it: ten reports a round,
// some noise and a corrupted frame every tenth round; a command every ten seconds. Written to
// `path` when constructed (about 160 MB), removed when destroyed.
class OneHourCapture {
public:
    // Ten bits on the line for each byte make 11520 bytes a second, which is 720 blocks of 16
    // bytes.
    static constexpr long kBlocksPerSecond = 720;
    static constexpr long kSeconds = 3600;

    explicit OneHourCapture(std::string path) : path_(std::move(path)) {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr) {
            std::perror(path_.c_str());
            std::exit(1);
        }
        std::vector<std::uint8_t> out;
        // The order is fixed by the format: section, then interface, then packets, which refer to
        // the interface by its number.
        AppendPcapngSection(out, "velmora bench");
        AppendPcapngInterface(out, "COM1", "COM1 on /dev/ttyUSB0, 115200 8N1");
        // A fixed start instead of the clock gives the same time stamps on every run.
        const CaptureTime start = CaptureTime(std::chrono::seconds(1709618829));
        const CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
        for (long block = 0; block < blocks(); ++block) {
            // Multiplying before dividing keeps the rounding from adding up: block 1 is at 1388
            // microseconds, block 720 at exactly one second.
            const CaptureTime at =
                start + std::chrono::microseconds(block * 1000000 / kBlocksPerSecond);
            const long round = block / 10;
            StatusFrame frame;
            switch (block % 10) {
                case 0:
                    frame = BuildStatusFrame(19, " " + std::to_string(100 + round % 50) + ".5");
                    break;
                case 1:
                    frame = BuildStatusFrame(20, "  45.20");
                    break;
                case 2:
                    frame = BuildStatusFrame(21, "  -3.10");
                    break;
                case 3:
                    frame = BuildStatusFrame(22, "  " + std::to_string(round % 10) + ".15");
                    break;
                case 4:
                    frame = BuildStatusFrame(23, round % 7 == 0 ? "\x02" : "\x03");
                    break;
                case 5:
                    // The length is given because a plain "\x00" literal would convert to an empty
                    // string.
                    frame = BuildStatusFrame(
                        41, std::string("\x00", 1) + static_cast<char>(round % 34));
                    break;
                case 6:
                    frame = BuildStatusFrame(10, std::string(1, static_cast<char>(round % 4)));
                    break;
                case 7:
                    frame = BuildStatusFrame(11, "E105.50");
                    break;
                case 8:
                    frame = BuildStatusFrame(round % 2 == 0 ? 24 : 26,
                                             round % 5 == 0 ? "\x01" : std::string("\x00", 1));
                    break;
                default:
                    // The literal is split so that the digits of "045" are not read as part of the
                    // hex escape.
                    frame = BuildStatusFrame(39, round % 3 == 0 ? "\x10"
                                                                  "045"
                                                                : "\x03");
                    if (round % 10 == 0) {
                        // One flipped bit makes the checksum disagree with the frame. The noise
                        // goes into a packet of its own ahead of that frame, with the same time:
                        // first at block 9, then every 100 blocks.
                        frame[kStatusChecksumOffset] ^= 0x01;
                        const std::string noise = "\r\n\xff\x7f";
                        AppendPcapngPacket(
                            out, at, RtacEvent::DataReceived, kLineRts,
                            {reinterpret_cast<const std::uint8_t*>(noise.data()), noise.size()});
                    }
            }
            AppendPcapngPacket(out, at, RtacEvent::DataReceived, kLineRts, frame);
            // Every 7200 blocks, starting with block 0, which makes 360 commands in the hour.
            if (block % (10 * kBlocksPerSecond) == 0) {
                AppendPcapngPacket(out, at, RtacEvent::DataSent, kLineRts, stop.bytes());
            }
            // Flushing at about 1 MiB keeps the capture from piling up in memory; the rest is
            // written after the loop.
            if (out.size() > (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), file);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), file);
        std::fclose(file);
    }
    ~OneHourCapture() { std::remove(path_.c_str()); }
    OneHourCapture(const OneHourCapture&) = delete;
    OneHourCapture& operator=(const OneHourCapture&) = delete;

    const std::string& path() const { return path_; }
    static constexpr long blocks() { return kBlocksPerSecond * kSeconds; }

private:
    std::string path_;
};

}  // namespace velmora::bench
