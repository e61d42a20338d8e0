// Wireshark's tshark with our Lua dissector on a recording made by the recorder: every block's
// report type, validity and value, every command and status change agree with velmora-decode
// --json on the same file, and so do the times.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/Recorder.h"
#include "protocol/CommandFrame.h"
#include "protocol/StatusFrame.h"
#include "tests/decode/DecodeToolFixture.h"
#include "tests/support/ChildProcess.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::RunResult;

// Microseconds since the epoch of tshark's "1709618829.502000000".
std::int64_t EpochMicros(const std::string& text) {
    // The first six of the nine decimals are kept, which drops the nanoseconds: the example
    // becomes 1709618829502000. This relies on a point followed by at least six digits.
    const std::size_t point = text.find('.');
    return std::stoll(text.substr(0, point)) * 1000000 + std::stoll(text.substr(point + 1, 6));
}

// Microseconds since the epoch of our "2024-03-05T06:07:09.502000Z".
std::int64_t Rfc3339Micros(const std::string& text) {
    // The first 19 characters are the date and time, and the six digits after the point start at
    // index 20. timegm reads the parts as UTC, where mktime would shift them by the local zone.
    // The example gives 1709618829502000, the same as the tshark example above.
    std::tm parts{};
    std::istringstream(text.substr(0, 19)) >> std::get_time(&parts, "%Y-%m-%dT%H:%M:%S");
    return static_cast<std::int64_t>(timegm(&parts)) * 1000000 + std::stoll(text.substr(20, 6));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    // getline does not deliver an empty part after a final separator, so it is added here: "a\t"
    // gives "a" and "". Without it, a tshark row whose last field is empty would come out one
    // column short.
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

// The lines of a program's output, each ended by a line feed.
std::vector<std::string> Lines(const std::string& text) {
    // The final line feed is cut off first, because Split would otherwise add an empty line after
    // it: "a\nb\n" gives two lines, not three.
    return text.empty() ? std::vector<std::string>{} : Split(text.substr(0, text.size() - 1), '\n');
}

// Returns a view, not a copy, so the string must outlive its use. A temporary passed within a call
// lasts until that full expression ends.
std::span<const std::uint8_t> Span(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every report type the console decodes, some twice with other codes, and one of each kind that
// it drops or ignores.
std::vector<StatusFrame> Reports() {
    using namespace std::string_literals;
    // The s suffix keeps values that hold a zero byte; as plain C strings they would end at it.
    // The value "\x10" is written apart from "045" because the hex escape would otherwise swallow
    // those digits too.
    std::vector<StatusFrame> reports = {
        BuildStatusFrame(10, "\x01"),
        BuildStatusFrame(11, "E105.50"),
        BuildStatusFrame(12, "L"),
        BuildStatusFrame(13, "1000.000"),
        BuildStatusFrame(14, "E116.40"),
        BuildStatusFrame(15, "N39.90"),
        BuildStatusFrame(16, "180.00"),
        BuildStatusFrame(17, " 45.20"),
        BuildStatusFrame(18, " -3.5"),
        BuildStatusFrame(19, "  12.5"),
        BuildStatusFrame(20, " 45.0"),
        BuildStatusFrame(21, "\t 90.0"),
        BuildStatusFrame(22, "1.15"),
        BuildStatusFrame(23, "\x03"),
        BuildStatusFrame(23, "\x02"),
        BuildStatusFrame(24, "\x00"s),
        BuildStatusFrame(25, "\x01"),
        BuildStatusFrame(26, "\x00"s),
        BuildStatusFrame(27, "\x01"),
        BuildStatusFrame(28, " -1.25"),
        BuildStatusFrame(29, "  2.50"),
        BuildStatusFrame(30, "  0.50"),
        BuildStatusFrame(31, "\x03"),
        BuildStatusFrame(33, "+01.25"),
        BuildStatusFrame(36, "+00.50"),
        BuildStatusFrame(38, "+10.00"),
        BuildStatusFrame(39,
                         "\x10"
                         "045"),
        BuildStatusFrame(39, "\x03"),
        BuildStatusFrame(40, "271.3"),
        BuildStatusFrame(41, "\x00\x1d"s),
        BuildStatusFrame(48, "\x02"),
        BuildStatusFrame(45, "\x01"),
    };
    StatusFrame broken = BuildStatusFrame(20, " 45.0");
    // Changing the checksum alone leaves the type and value readable, so this last of the 33
    // reports tests how both sides treat an invalid block.
    ++broken[kStatusChecksumOffset];
    reports.push_back(broken);
    return reports;
}

// The five commands are fewer than the reports, so the recording loop below can send one after
// each of the first five reports and use them all up.
std::vector<CommandFrame> Commands() {
    SearchRequest search;
    search.sourceIndex = 1;
    search.sourcePosition = "E105.50";
    search.beaconFrequency = "1000.000";
    search.targetIndex = -1;
    search.targetPosition = "W020.00";
    // value() throws if the search request is refused, which fails the test rather than leaving a
    // command out unnoticed.
    return {BuildSimpleCommand(CommandCode::Stop),
            BuildManualMove(CommandCode::AzimuthCw, 125, "12.5"),
            BuildSetLocation(true, 116.4, true, 39.9),
            BuildCompensation(CommandCode::SetElevationOffset, 1.25),
            BuildSearchTarget(search).value()};
}

// Types whose field the console fills with the value as it stands in the frame (angles without
// their leading blanks), and those whose log line ends with it.
const std::set<int> kValueFields = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30, 33, 36, 38, 40};
// Types in neither set, such as 23, are compared by type and validity only, because the console
// shows a text of its own for them instead of the value.
const std::set<int> kValueLogLines = {28, 29};

class WiresharkDissectorTest : public testing::ToolTest {};

// Records a made-up session, decodes it with the tool and with tshark, then walks both results
// side by side. Neither result is checked against fixed texts; the test demands that they agree
// and that nothing is missing.
TEST_F(WiresharkDissectorTest, TsharkWithTheDissectorAgreesWithTheDecoder) {
    // tshark reads the files as an unprivileged user, as Wireshark asks of everyone, so that it
    // runs our script whatever its Lua settings say about root.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const fs::path folder = fs::path(dir_) / "recordings";
    {
        // The inner block ends the recorder's life before anything reads the file.
        RecorderSettings settings;
        settings.folder = folder.string();
        settings.application = "velmora test";
        Recorder recorder(settings, {});
        // Time is advanced by hand from here on, so the events get distinct, rising times without
        // any sleeping, and the lost and restored link takes no real seconds.
        LinkTime at = LinkClock::now();
        recorder.LinkOpened(at, {"COM1", "/dev/pts/3", "115200 8N1", kLineRts});
        recorder.NoiseReceived(at += 1ms, Span("\r\nxx"));
        const std::vector<CommandFrame> commands = Commands();
        std::size_t command = 0;
        for (const StatusFrame& report : Reports()) {
            recorder.BlockReceived(at += 3ms, report);
            if (command < commands.size()) {
                recorder.FrameSent(at += 1ms, commands[command++].bytes());
            }
        }
        recorder.LinkChanged(at += 1s, LinkChange::Lost);
        recorder.LinkChanged(at += 1s, LinkChange::Restored);
        recorder.LinkChanged(at += 1s, LinkChange::Closed);
    }
    // The recorder picks the file name, so the test looks for it. There must be exactly one file,
    // or the first directory entry might not be the recording.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    const fs::path recording = fs::directory_iterator(folder)->path();
    // Both the folder and the file are opened to other users, since tshark may run as nobody and
    // must be able to enter the one and read the other.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(recording, fs::perms::owner_read | fs::perms::others_read);

    const RunResult decoded = Run({"--json", "--lang", "en", recording.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    std::vector<Json> events;
    for (const std::string& line : Lines(decoded.out)) {
        events.push_back(Json::parse(line));
    }

    std::vector<std::string> arguments = {"-n",
                                          "-r",
                                          recording.string(),
                                          "-X",
                                          std::string("lua_script:") + VELMORA_DISSECTOR_PATH,
                                          "-T",
                                          "fields",
                                          "-E",
                                          "separator=/t"};
    // The order of these fields fixes the column numbers used below: row[0] is the time, row[1]
    // the kind, and so on up to row[7]. A new field belongs at the end, with the expected row size
    // raised to match.
    for (const char* field :
         {"frame.time_epoch", "velmora.kind", "velmora.report.type", "velmora.report.value",
          "velmora.valid", "velmora.command.code", "velmora.status", "velmora.lost"}) {
        arguments.insert(arguments.end(), {"-e", field});
    }
    std::string program = "/usr/bin/tshark";
    if (::geteuid() == 0) {
        // The setpriv options go in front, so after "--" come tshark and its own arguments
        // unchanged. They must be inserted before the program name is replaced, because the list
        // still needs the path of tshark.
        arguments.insert(arguments.begin(),
                         {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program});
        program = "/usr/bin/setpriv";
    }
    const testing::ProgramResult tshark = testing::RunProgram(
        program, arguments, {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "LC_ALL=C"}, "");
    ASSERT_EQ(tshark.exitCode(), 0) << tshark.err;

    std::size_t next = 0;
    std::size_t reports = 0;
    std::size_t noise = 0;
    for (const std::string& line : Lines(tshark.out)) {
        SCOPED_TRACE(line);
        const std::vector<std::string> row = Split(line, '\t');
        ASSERT_EQ(row.size(), 8u);
        const std::string& kind = row[1];
        if (kind == "noise") {
            ++noise;  // the decoder drops what lies outside blocks, as the console does
            continue;
        }
        // Each row other than noise uses up one decoder event, so the two lists stay in step. This
        // check has to stand before the index is used.
        ASSERT_LT(next, events.size()) << "tshark shows more than the decoder";
        const Json& event = events[next++];
        SCOPED_TRACE(event.dump());
        EXPECT_EQ(EpochMicros(row[0]), Rfc3339Micros(event["time"]));
        if (kind == "status report") {
            ++reports;
            ASSERT_EQ(event["direction"], "received");
            EXPECT_EQ(row[4] == "1", event["valid"].get<bool>());
            // The type is taken from the raw block, so it can be checked for invalid blocks too.
            // Six bytes fill the first 12 hex digits, and the next two are the type: "13" is 19.
            EXPECT_EQ(std::stoi(row[2]),
                      std::stoi(event["block"].get<std::string>().substr(12, 2), nullptr, 16));
            // For an invalid block the comparison ends here; only time, direction, validity and
            // the raw type have to agree.
            if (!event["valid"].get<bool>()) {
                continue;
            }
            const int type = event["type"];
            EXPECT_EQ(std::stoi(row[2]), type);
            for (const Json& action : event["actions"]) {
                // A report may cause several actions, so only those that carry the field text, or
                // below the log line, are compared with the value from tshark.
                if (kValueFields.contains(type) && action.contains("field")) {
                    EXPECT_EQ(row[3], action["text"]);
                }
                if (kValueLogLines.contains(type) && action.contains("log")) {
                    EXPECT_TRUE(action["log"].get<std::string>().ends_with(row[3]));
                }
            }
        } else if (kind == "command") {
            ASSERT_EQ(event["direction"], "sent");
            // tshark gives the code in hexadecimal and the JSON holds a number, so the text is
            // parsed with base 16 before comparing.
            EXPECT_EQ(std::stoi(row[5], nullptr, 16), event["code"]);
            EXPECT_EQ(row[4] == "1", event["valid"].get<bool>());
        } else {
            ASSERT_EQ(event["direction"], "status");
            // Link events have their text in one of two columns: a status change in
            // velmora.status, any other remaining kind in velmora.lost.
            EXPECT_EQ(kind == "status change" ? row[6] : row[7], event["status"]);
        }
    }
    // The loop only notices surplus rows from tshark; this catches events that the decoder has and
    // tshark lacks.
    EXPECT_EQ(next, events.size()) << "the decoder shows more than tshark";
    // All 33 reports must have appeared, the one with the broken checksum included, which also
    // shows that the loop did not pass over an empty output.
    EXPECT_EQ(reports, Reports().size());
    EXPECT_EQ(noise, 1u);
}

}  // namespace
}  // namespace velmora
