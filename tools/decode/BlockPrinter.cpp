/*
 * Turns one event at a time, a received block, a sent frame or a status change, into text and
 * hands it to the stream in one write. For a received block, Print validates it and lets the
 * decoder call a PrintingSink, which collects the actions in a buffer of their own. The head line
 * is built afterwards, since its wording depends on the verdict and on the number of actions. The
 * text buffers are emptied and refilled for the next event, while the block number runs on through
 * the printer's life.
 */
#include "tools/decode/BlockPrinter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "protocol/CommandFrame.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// Two lower-case digits a byte, high half first, so a leading zero is kept: 0x0A gives "0a".
void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
}

// A 64-bit long needs at most 20 characters with its sign, so 24 are enough. to_chars writes no
// terminating zero, which is why the text is appended by its two end pointers.
void AppendNumber(std::string& out, long number) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end);
}

// Appends `text` as a JSON string, in both printed forms, so that blanks at either end and control
// characters can be seen. Satellite names from the command line may not be UTF-8; their bad bytes
// print as U+FFFD. nlohmann/json does the escaping; a text of printable ASCII without quote or
// backslash, which it would copy as it is, is copied here without asking it.
void AppendQuoted(std::string& out, std::string_view text) {
    // A byte from 0x80 up fails this test whether char is signed (negative, below 0x20) or
    // unsigned (above 0x7F), so UTF-8 text takes the library's path. An empty text counts as plain
    // and gives "".
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// The result is either a literal or points into `other`, so it may be used only as long as the
// caller's buffer lives.
const char* ColourName(Rgb colour, char (&other)[8]) {
    if (colour == kRed) {
        return "red";
    }
    if (colour == kGreen) {
        return "green";
    }
    if (colour == kBlue) {
        return "blue";
    }
    // Fills the buffer to its last place: "#", six digits and the terminating zero. Red 255, green
    // 128, blue 0 gives "#ff8000".
    std::snprintf(other, sizeof other, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return other;
}

// Writes the decoder's calls in order, in the chosen form: JSON objects separated by commas, or
// one indented line each.
class PrintingSink : public StatusSink {
public:
    PrintingSink(std::string& out, bool json) : out_(out), json_(json) {}

    void SetField(AntennaField field, const std::string& text) override {
        const char* name = AntennaFieldName(field);
        // Begin() writes the separator and counts the action, so a method calls it exactly once
        // and before it appends anything else.
        if (Begin()) {
            out_ += "{\"field\":\"";
            out_ += name;
            out_ += "\",\"text\":";
            AppendQuoted(out_, text);
            out_ += '}';
        } else {
            out_ += name;
            out_ += " = ";
            AppendQuoted(out_, text);
            out_ += '\n';
        }
    }
    void SetSignalBar(int position) override {
        // Begin() runs before += appends, so its comma or indent comes ahead of this text.
        out_ += Begin() ? "{\"bar\":" : "signal bar = ";
        AppendNumber(out_, position);
        // Asks json_ here, because a second Begin() would count another action and write another
        // separator.
        out_ += json_ ? '}' : '\n';
    }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        const char* name = pane == Pane::Lock ? "lock" : "event";
        char other[8];
        if (Begin()) {
            out_ += "{\"pane\":\"";
            out_ += name;
            out_ += "\",\"text\":";
            AppendQuoted(out_, text);
            out_ += ",\"colour\":\"";
            out_ += ColourName(colour, other);
            out_ += "\"}";
        } else {
            out_ += name;
            out_ += " pane (";
            out_ += ColourName(colour, other);
            out_ += "): ";
            AppendQuoted(out_, text);
            out_ += '\n';
        }
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        char other[8];
        if (Begin()) {
            out_ += "{\"log\":";
            AppendQuoted(out_, text);
            out_ += ",\"colour\":\"";
            out_ += ColourName(colour, other);
            out_ += "\"}";
        } else {
            out_ += "alarm log (";
            out_ += ColourName(colour, other);
            out_ += "): ";
            AppendQuoted(out_, text);
            out_ += '\n';
        }
    }
    void SetCompassEnabled(bool enabled) override {
        if (Begin()) {
            out_ += enabled ? "{\"compass\":\"enabled\"}" : "{\"compass\":\"disabled\"}";
        } else {
            out_ += enabled ? "compass enabled\n" : "compass disabled\n";
        }
    }
    void ShowInformation(const std::string& text, const std::string& caption) override {
        if (Begin()) {
            out_ += "{\"message\":";
            AppendQuoted(out_, text);
            out_ += ",\"caption\":";
            AppendQuoted(out_, caption);
            out_ += '}';
        } else {
            out_ += "message box ";
            AppendQuoted(out_, caption);
            out_ += ": ";
            AppendQuoted(out_, text);
            out_ += '\n';
        }
    }

    // Counts in both forms; Print uses it to tell a block that changed nothing on the display.
    int count() const { return count_; }

private:
    // Starts the next action; true for the JSON form.
    bool Begin() {
        // The comma goes in front of every action but the first, so no trailing comma has to be
        // removed when Print closes the array.
        if (json_ && count_ > 0) {
            out_ += ',';
        }
        if (!json_) {
            out_ += "  ";
        }
        ++count_;
        return json_;
    }

    std::string& out_;
    bool json_;
    int count_ = 0;
};

}  // namespace

// fixedClock_ must be set from settings_ before the body fills in a default clock, or a clock
// given by the caller could not be told from the default. recordedClock_ keeps `this`, so the
// printer has to stay where it was constructed.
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
    // Invalid blocks are numbered too, so the number gives a block's place among those received.
    ++blockNumber_;
    const bool valid = ValidateFrame(block);
    actions_.clear();
    PrintingSink sink(actions_, settings_.json);
    if (valid) {
        if (time != nullptr) {
            // Set before decoding, because recordedClock_ reads it whenever the decoder asks for
            // the time.
            blockTime_ = *time;
        }
        // The recorded time is used only for a capture without a clock from the caller. A clock
        // from the caller wins in both cases, and a stream block has no recorded time to use.
        const TimeStampSource& clock =
            time != nullptr && !fixedClock_ ? recordedClock_ : settings_.clock;
        DecodeStatusFrame(block, settings_.satelliteNames, strings_, clock, sink);
    }
    // Read from an invalid block as well, but printed only when the block is valid.
    const int type = block[kReportTypeOffset];
    line_.clear();
    if (settings_.json) {
        line_ += '{';
        if (time != nullptr) {
            line_ += "\"time\":\"";
            times_.AppendUtc(line_, *time);
            line_ += "\",\"direction\":\"received\",";
        }
        line_ += "\"block\":\"";
        AppendHex(line_, block);
        line_ += valid ? "\",\"valid\":true" : "\",\"valid\":false";
        if (valid) {
            line_ += ",\"type\":";
            AppendNumber(line_, type);
            line_ += ",\"actions\":[";
            line_ += actions_;
            line_ += ']';
        }
        line_ += "}\n";
    } else {
        line_ += "block ";
        AppendNumber(line_, static_cast<long>(blockNumber_));
        line_ += "  ";
        if (time != nullptr) {
            times_.AppendLocal(line_, *time);
            line_ += "  ";
        }
        AppendHex(line_, block);
        line_ += "  ";
        if (!valid) {
            line_ += "invalid, dropped\n";
        } else {
            const char* name = ReportTypeName(static_cast<std::uint8_t>(type));
            line_ += "type ";
            AppendNumber(line_, type);
            line_ += ' ';
            line_ += name != nullptr ? name : "(not in use)";
            // The missing name is tested first, then the count. A named type without actions ends
            // in ", nothing shown"; one with actions ends the line bare, and its indented lines
            // follow.
            line_ += name == nullptr     ? ", ignored\n"
                     : sink.count() == 0 ? ", nothing shown\n"
                                         : "\n";
            line_ += actions_;
        }
    }
    Write();
}

void BlockPrinter::PrintSent(std::span<const std::uint8_t> frame, CaptureTime time) {
    const bool valid = IsValidCommandFrame(frame);
    // A sent frame can have any length, so the code byte is read only when the frame reaches it.
    const bool hasCode = frame.size() > kCommandCodeOffset;
    const char* name =
        hasCode ? CommandCodeName(static_cast<CommandCode>(frame[kCommandCodeOffset])) : nullptr;
    line_.clear();
    if (settings_.json) {
        line_ += "{\"time\":\"";
        times_.AppendUtc(line_, time);
        line_ += "\",\"direction\":\"sent\",\"frame\":\"";
        AppendHex(line_, frame);
        line_ += valid ? "\",\"valid\":true" : "\",\"valid\":false";
        // Depends on the length and not on the verdict, so an invalid frame that is long enough
        // still shows its code.
        if (hasCode) {
            line_ += ",\"code\":";
            AppendNumber(line_, frame[kCommandCodeOffset]);
            line_ += ",\"name\":";
            if (name != nullptr) {
                AppendQuoted(line_, name);
            } else {
                line_ += "null";
            }
        }
        line_ += "}\n";
    } else {
        line_ += "sent  ";
        times_.AppendLocal(line_, time);
        line_ += "  ";
        AppendHex(line_, frame);
        line_ += "  ";
        line_ += valid ? name : "invalid";
        line_ += '\n';
    }
    Write();
}

void BlockPrinter::PrintStatus(std::string_view status, std::string_view link, CaptureTime time) {
    line_.clear();
    if (settings_.json) {
        line_ += "{\"time\":\"";
        times_.AppendUtc(line_, time);
        line_ += "\",\"direction\":\"status\",\"status\":";
        AppendQuoted(line_, status);
        if (!link.empty()) {
            line_ += ",\"link\":";
            AppendQuoted(line_, link);
        }
        line_ += "}\n";
    } else {
        line_ += "status  ";
        times_.AppendLocal(line_, time);
        line_ += "  ";
        AppendQuoted(line_, status);
        if (!link.empty()) {
            line_ += "  ";
            AppendQuoted(line_, link);
        }
        line_ += '\n';
    }
    Write();
}

// The whole event goes out in one call. Without flushEachBlock the text may wait in the stream's
// buffer until somebody else flushes it.
void BlockPrinter::Write() {
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    if (settings_.flushEachBlock) {
        out_.flush();
    }
}

}  // namespace velmora
