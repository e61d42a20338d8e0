/*
 * Turns each received frame, valid or not, into one line of JSON and appends it to an open file.
 * Record checks for the file, has Line build the text and flushes it; Line needs no file and can
 * be used alone.
 */
#include "tools/antsim/CommandLog.h"

#include <nlohmann/json.hpp>

#include "tools/antsim/CommandPayload.h"

namespace velmora::antsim {
namespace {

const char* ErrorName(FrameError error) {
    switch (error) {
        case FrameError::Checksum:
            return "checksum";
        case FrameError::UnknownCode:
            return "unknown-code";
        case FrameError::Length:
            return "length";
        case FrameError::Incomplete:
            return "incomplete";
        case FrameError::None:
            break;
    }
    return nullptr;
}

}  // namespace

CommandLog::~CommandLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool CommandLog::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

std::string CommandLog::Line(const ReceivedFrame& frame) {
    // An ordered_json keeps its keys in the order of insertion, so the assignments below fix their
    // order in the log.
    nlohmann::ordered_json line;
    line["hex"] = CommandPayload::Hex(frame.bytes);
    line["valid"] = frame.valid();
    // Both arms are JSON values so that a missing code becomes null.
    line["code"] = frame.code ? nlohmann::ordered_json(CommandCodeName(*frame.code))
                              : nlohmann::ordered_json(nullptr);
    const std::vector<std::uint8_t> payload = frame.Payload();
    // An incomplete frame has an empty payload, so its fields stay empty even when its code is
    // known.
    line["fields"] = CommandPayload::Fields(frame.code, payload);
    if (const char* error = ErrorName(frame.error)) {
        line["error"] = error;
    }
    return line.dump();
}

void CommandLog::Record(const ReceivedFrame& frame) {
    if (file_ == nullptr) {
        return;
    }
    const std::string line = Line(frame);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace velmora::antsim
