#include "tools/decode/BlockPrinter.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>

#include "protocol/CommandFrame.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

std::string Hex(std::span<const std::uint8_t> block) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * block.size());
    for (const std::uint8_t byte : block) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::string ColourName(Rgb colour) {
    if (colour == kRed) {
        return "red";
    }
    if (colour == kGreen) {
        return "green";
    }
    if (colour == kBlue) {
        return "blue";
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// Texts are JSON strings in both forms, so that blanks at either end and control characters can be
// seen. Satellite names from the command line may not be UTF-8; their bad bytes print as U+FFFD.
std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Quoted(const std::string& text) {
    return Dump(Json(text));
}

// Collects the decoder's calls in order, in both printed forms.
class PrintingSink : public StatusSink {
public:
    void SetField(AntennaField field, const std::string& text) override {
        Add({{"field", AntennaFieldName(field)}, {"text", text}},
            std::string(AntennaFieldName(field)) + " = " + Quoted(text));
    }
    void SetSignalBar(int position) override {
        Add({{"bar", position}}, "signal bar = " + std::to_string(position));
    }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        const char* name = pane == Pane::Lock ? "lock" : "event";
        Add({{"pane", name}, {"text", text}, {"colour", ColourName(colour)}},
            std::string(name) + " pane (" + ColourName(colour) + "): " + Quoted(text));
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        Add({{"log", text}, {"colour", ColourName(colour)}},
            "alarm log (" + ColourName(colour) + "): " + Quoted(text));
    }
    void SetCompassEnabled(bool enabled) override {
        Add({{"compass", enabled ? "enabled" : "disabled"}},
            enabled ? "compass enabled" : "compass disabled");
    }
    void ShowInformation(const std::string& text, const std::string& caption) override {
        Add({{"message", text}, {"caption", caption}},
            "message box " + Quoted(caption) + ": " + Quoted(text));
    }

    Json actions = Json::array();
    std::vector<std::string> lines;

private:
    void Add(Json action, std::string line) {
        actions.push_back(std::move(action));
        lines.push_back(std::move(line));
    }
};

}  // namespace

BlockPrinter::BlockPrinter(std::ostream& out, Settings settings)
    : out_(out),
      settings_(std::move(settings)),
      fixedClock_(static_cast<bool>(settings_.clock)),
      strings_(settings_.language),
      recordedClock_([this] { return times_.LocalSeconds(blockTime_); }) {
    if (!settings_.clock) {
        settings_.clock = LocalTimeStamp;
    }
}

void BlockPrinter::PrintBlock(const StatusFrame& block) {
    Print(block, nullptr);
}

void BlockPrinter::PrintReceived(const StatusFrame& block, CaptureTime time) {
    Print(block, &time);
}

void BlockPrinter::Print(const StatusFrame& block, const CaptureTime* time) {
    ++blockNumber_;
    const bool valid = ValidateFrame(block);
    PrintingSink sink;
    if (valid) {
        if (time != nullptr) {
            blockTime_ = *time;
        }
        const TimeStampSource& clock =
            time != nullptr && !fixedClock_ ? recordedClock_ : settings_.clock;
        DecodeStatusFrame(block, settings_.satelliteNames, strings_, clock, sink);
    }
    const int type = block[kReportTypeOffset];
    if (settings_.json) {
        Json line;
        if (time != nullptr) {
            line["time"] = times_.Utc(*time);
            line["direction"] = "received";
        }
        line["block"] = Hex(block);
        line["valid"] = valid;
        if (valid) {
            line["type"] = type;
            line["actions"] = std::move(sink.actions);
        }
        out_ << Dump(line) << '\n';
    } else {
        out_ << "block " << blockNumber_ << "  ";
        if (time != nullptr) {
            out_ << times_.Local(*time) << "  ";
        }
        out_ << Hex(block) << "  ";
        if (!valid) {
            out_ << "invalid, dropped\n";
        } else {
            const char* name = ReportTypeName(static_cast<std::uint8_t>(type));
            out_ << "type " << type << ' ' << (name != nullptr ? name : "(not in use)");
            out_ << (name == nullptr      ? ", ignored\n"
                     : sink.lines.empty() ? ", nothing shown\n"
                                          : "\n");
            for (const std::string& text : sink.lines) {
                out_ << "  " << text << '\n';
            }
        }
    }
    Flush();
}

void BlockPrinter::PrintSent(std::span<const std::uint8_t> frame, CaptureTime time) {
    const bool valid = IsValidCommandFrame(frame);
    const bool hasCode = frame.size() > kCommandCodeOffset;
    const char* name =
        hasCode ? CommandCodeName(static_cast<CommandCode>(frame[kCommandCodeOffset])) : nullptr;
    if (settings_.json) {
        Json line;
        line["time"] = times_.Utc(time);
        line["direction"] = "sent";
        line["frame"] = Hex(frame);
        line["valid"] = valid;
        if (hasCode) {
            line["code"] = frame[kCommandCodeOffset];
            line["name"] = name != nullptr ? Json(name) : Json(nullptr);
        }
        out_ << Dump(line) << '\n';
    } else {
        out_ << "sent  " << times_.Local(time) << "  " << Hex(frame) << "  "
             << (valid ? name : "invalid") << '\n';
    }
    Flush();
}

void BlockPrinter::PrintStatus(std::string_view status, std::string_view link, CaptureTime time) {
    if (settings_.json) {
        Json line;
        line["time"] = times_.Utc(time);
        line["direction"] = "status";
        line["status"] = std::string(status);
        if (!link.empty()) {
            line["link"] = std::string(link);
        }
        out_ << Dump(line) << '\n';
    } else {
        out_ << "status  " << times_.Local(time) << "  " << Quoted(std::string(status));
        if (!link.empty()) {
            out_ << "  " << Quoted(std::string(link));
        }
        out_ << '\n';
    }
    Flush();
}

void BlockPrinter::Flush() {
    if (settings_.flushEachBlock) {
        out_.flush();
    }
}

}  // namespace velmora
