#pragma once

#include <cstdio>
#include <string>

#include "tools/antsim/CommandParser.h"

namespace velmora::antsim {

// Writes one JSON object per received frame to a file, one per line, flushed at once so that a
// test or an operator can follow it while the simulator runs:
// {"hex":"...","valid":true,"code":"Stop","fields":{...}}; an invalid frame adds "error"
// ("checksum", "unknown-code", "length", "incomplete"), and "code" is null when CODE names no
// command. Not thread-safe.
class CommandLog {
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // Creates or truncates the file. Returns false (with errno set) when it cannot be opened.
    bool Open(const std::string& path);
    // Appends the frame's line; does nothing when no file is open.
    void Record(const ReceivedFrame& frame);
    // The line for `frame`, without its line end.
    static std::string Line(const ReceivedFrame& frame);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace velmora::antsim
