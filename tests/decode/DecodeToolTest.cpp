// Runs the built velmora-decode on byte streams made here and compares its output exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/StatusFrame.h"
#include "resources/Version.h"
#include "tests/decode/DecodeToolFixture.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using testing::RunResult;
using testing::ToolTest;

// Feeds velmora-decode hand-made byte streams through standard input or files and compares what it
// prints, in JSON and readable form, in English and Chinese. Frame makes one 16-byte report, and
// MixedStream strings many of them together with noise so that two tests can check the same bytes
// in both languages. Every run is a fresh process with a scratch directory and a small set of
// variables from the fixture, so results depend on the arguments, input, locale and working
// directory given. The later tests cover the command line: file order, usage errors, satellite
// names, help and version.
std::string Bytes(const StatusFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

// The result is "#tavix", the type, 8 data bytes filled up with zeros, and the low byte of the sum
// of the 15 bytes before. Type 19 with "  12.5" sums to 0x168 and so ends in 0x68.
std::string Frame(std::uint8_t type, const std::string& data) {
    return Bytes(BuildStatusFrame(type, data));
}

// Several report types, invalid blocks and noise, in the order of the expected lines below.
std::string MixedStream() {
    std::string broken = Frame(20, " 45.0");
    // Byte 15 is the checksum. The right value for this frame is 0x4a, so it goes out as 0x4b and
    // the block must be reported as invalid.
    broken[15] = static_cast<char>(broken[15] + 1);
    // Literals are split after "\x01" and "\x10" because a hex escape would swallow the digits
    // that follow. The s suffix keeps data that begins with a zero byte, such as "\x00\x1d", from
    // being taken as empty. After the stray "#", the 16-byte block takes in only 15 bytes of the
    // next frame; that frame's last byte and "xyz" are then skipped as noise, and the type 30
    // frame decodes normally. The closing "#tav" leaves a block unfinished.
    return "\r\nnoise"s + Frame(19, "  12.5") + Frame(22, "1.15") + broken + Frame(23, "\x02") +
           Frame(10, "\x01") + Frame(11, "E105.50") + Frame(12, "L") +
           Frame(13,
                 "10\x01"
                 "0.000") +
           Frame(45, "\x01") + Frame(24, "\x00"s) + Frame(28, " -1.25") +
           Frame(39,
                 "\x10"
                 "045") +
           Frame(39, "\x16") + Frame(41, "\x00\x1d"s) + Frame(41, "\x00\x40"s) + Frame(48, "\x02") +
           "#" /* a stray "#" swallows the next frame */ + Frame(19, "999.99") + "xyz" +
           Frame(30, "  0.50") + "#tav";
}

// The order counts: a type 10 report holds an index from zero, so its 0x01 picks the second name.
// The quotes in that name check the escaping in JSON.
const std::vector<std::string> kNames = {"--name", "AsiaSat 7", "--name", "Intelsat \"20\""};
// Fixes the stamps in the messages, which otherwise could not be compared exactly. The expected
// texts repeat this value.
constexpr const char* kClock = "2024-03-05 14:07:09";

TEST_F(ToolTest, JsonEnglish) {
    std::vector<std::string> arguments = {"--json", "--lang", "en", "--clock", kClock};
    arguments.insert(arguments.end(), kNames.begin(), kNames.end());
    const RunResult result = Run(arguments, MixedStream());
    EXPECT_EQ(result.exitCode, 0);
    // The 4 bytes are the "#tav" at the end of the stream. An unfinished block is mentioned here
    // but leaves the exit code at 0 and prints no line in the output.
    EXPECT_EQ(result.err, "velmora-decode: input ended inside a block (4 of 16 bytes)\n");
    EXPECT_EQ(
        result.out,
        R"({"block":"23746176697813202031322e35000068","valid":true,"type":19,"actions":[{"field":"CurrentAzimuth","text":"12.5"}]}
{"block":"23746176697816312e3135000000002a","valid":true,"type":22,"actions":[{"bar":114},{"field":"SignalLevel","text":"1.15"}]}
{"block":"237461766978142034352e300000004b","valid":false}
{"block":"23746176697817020000000000000068","valid":true,"type":23,"actions":[{"pane":"lock","text":"Unlocked satellite","colour":"red"},{"pane":"event","text":"2024-03-05 14:07:09 Search satellite failure","colour":"red"},{"log":"2024-03-05 14:07:09 Search satellite failure","colour":"red"}]}
{"block":"2374617669780a01000000000000005a","valid":true,"type":10,"actions":[{"field":"SatelliteName","text":"Intelsat \"20\""}]}
{"block":"2374617669780b453130352e353000c8","valid":true,"type":11,"actions":[{"field":"OrbitPosition","text":"East LONG105.50"}]}
{"block":"2374617669780c4c00000000000000a7","valid":true,"type":12,"actions":[{"field":"PolarizationMode","text":"Left  hand circularly"}]}
{"block":"2374617669780d313001302e303030ac","valid":true,"type":13,"actions":[{"field":"BeaconFrequency","text":"10\u00010.000"}]}
{"block":"2374617669782d01000000000000007d","valid":true,"type":45,"actions":[]}
{"block":"23746176697818000000000000000067","valid":true,"type":24,"actions":[{"log":"2024-03-05 14:07:09 Inclinometer OK","colour":"green"}]}
{"block":"2374617669781c202d312e323500007e","valid":true,"type":28,"actions":[{"log":" The pitch of the compass: -1.25","colour":"blue"}]}
{"block":"2374617669782710303435000000001f","valid":true,"type":39,"actions":[{"log":"2024-03-05 14:07:09  The azimuth is out of range, please STOW the antenna first and turn off the power","colour":"red"},{"log":"supply,Then lockwise rotation the antenna clockwise 045 degrees, Re_reach the satellite","colour":"red"},{"pane":"event","text":"2024-03-05 14:07:09 The azimuth is beyond the scope. For details, see the Alarm page ","colour":"blue"}]}
{"block":"2374617669782716000000000000008c","valid":true,"type":39,"actions":[{"pane":"event","text":"2024-03-05 14:07:09 The compass is successfully calibrated. Please turn off the power and restart the antenna system.","colour":"blue"},{"message":" The compass is successfully calibrated. Please turn off the power and restart the antenna system.","caption":"Information"}]}
{"block":"23746176697829001d00000000000095","valid":true,"type":41,"actions":[{"pane":"event","text":"2024-03-05 14:07:09  Antenna already locked satellite","colour":"blue"}]}
{"block":"237461766978290040000000000000b8","valid":true,"type":41,"actions":[{"pane":"event","text":"2024-03-05 14:07:09 ","colour":"blue"}]}
{"block":"23746176697830020000000000000081","valid":true,"type":48,"actions":[{"compass":"disabled"}]}
{"block":"23237461766978133939392e39390000","valid":false}
{"block":"2374617669781e2020302e3530000070","valid":true,"type":30,"actions":[{"field":"CompassRoll","text":"0.50"}]}
)");
}

TEST_F(ToolTest, JsonChineseFromTheLocale) {
    // There is no --lang here, so the language can come only from the LANG that Run sets below.
    // The --clock=value spelling is covered as well; its value has to match the stamps in the
    // expected lines.
    std::vector<std::string> arguments = {"--json", "--clock=2024-03-05 14:07:09"};
    arguments.insert(arguments.end(), kNames.begin(), kNames.end());
    const RunResult result = Run(arguments, MixedStream(), "zh_CN.UTF-8");
    EXPECT_EQ(result.exitCode, 0);
    // Blocks, types and actions are the same as in the English test, and only the texts differ.
    // The leading "E" of type 11 is translated too, so "E105.50" becomes "东经105.50".
    EXPECT_EQ(
        result.out,
        R"({"block":"23746176697813202031322e35000068","valid":true,"type":19,"actions":[{"field":"CurrentAzimuth","text":"12.5"}]}
{"block":"23746176697816312e3135000000002a","valid":true,"type":22,"actions":[{"bar":114},{"field":"SignalLevel","text":"1.15"}]}
{"block":"237461766978142034352e300000004b","valid":false}
{"block":"23746176697817020000000000000068","valid":true,"type":23,"actions":[{"pane":"lock","text":"未锁定卫星","colour":"red"},{"pane":"event","text":"2024-03-05 14:07:09 搜索卫星失败","colour":"red"},{"log":"2024-03-05 14:07:09 搜索卫星失败","colour":"red"}]}
{"block":"2374617669780a01000000000000005a","valid":true,"type":10,"actions":[{"field":"SatelliteName","text":"Intelsat \"20\""}]}
{"block":"2374617669780b453130352e353000c8","valid":true,"type":11,"actions":[{"field":"OrbitPosition","text":"东经105.50"}]}
{"block":"2374617669780c4c00000000000000a7","valid":true,"type":12,"actions":[{"field":"PolarizationMode","text":"左旋极化"}]}
{"block":"2374617669780d313001302e303030ac","valid":true,"type":13,"actions":[{"field":"BeaconFrequency","text":"10\u00010.000"}]}
{"block":"2374617669782d01000000000000007d","valid":true,"type":45,"actions":[]}
{"block":"23746176697818000000000000000067","valid":true,"type":24,"actions":[{"log":"2024-03-05 14:07:09 倾角仪通信正常","colour":"green"}]}
{"block":"2374617669781c202d312e323500007e","valid":true,"type":28,"actions":[{"log":" 电子罗盘输出俯仰角: -1.25","colour":"blue"}]}
{"block":"2374617669782710303435000000001f","valid":true,"type":39,"actions":[{"log":"2024-03-05 14:07:09 天线方位角超出寻星范围，请首先将天线收起，关闭电源，","colour":"red"},{"log":"                                  然后将天线顺时针旋转 045 度后重新进行寻星","colour":"red"},{"pane":"event","text":"2024-03-05 14:07:09 超出寻星范围，详情参见告警信息页面","colour":"blue"}]}
{"block":"2374617669782716000000000000008c","valid":true,"type":39,"actions":[{"pane":"event","text":"2024-03-05 14:07:09 电子罗盘校准成功，请关闭天线电源，重新启动天线系统","colour":"blue"},{"message":" 电子罗盘校准成功，请关闭天线电源，重新启动天线系统","caption":"提示信息"}]}
{"block":"23746176697829001d00000000000095","valid":true,"type":41,"actions":[{"pane":"event","text":"2024-03-05 14:07:09  天线锁定卫星","colour":"blue"}]}
{"block":"237461766978290040000000000000b8","valid":true,"type":41,"actions":[{"pane":"event","text":"2024-03-05 14:07:09 ","colour":"blue"}]}
{"block":"23746176697830020000000000000081","valid":true,"type":48,"actions":[{"compass":"disabled"}]}
{"block":"23237461766978133939392e39390000","valid":false}
{"block":"2374617669781e2020302e3530000070","valid":true,"type":30,"actions":[{"field":"CompassRoll","text":"0.50"}]}
)");
}

TEST_F(ToolTest, ReadableOutput) {
    std::string broken = Frame(20, " 45.0");
    broken[15] = static_cast<char>(broken[15] + 1);
    // The order gives the block numbers, and the invalid frame uses up number 2. Three frames show
    // nothing for different reasons: a bad checksum, a lock state of 5 that has no text, and type
    // 45, which is not in use.
    const std::string stream = Frame(22, "1.15") + broken + Frame(23, "\x05") + Frame(45, "") +
                               Frame(23, "\x02") + Frame(39, "\x15") + Frame(48, "\x01");
    const RunResult result = Run({"--lang", "en", "--clock", kClock}, stream);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              R"(block 1  23746176697816312e3135000000002a  type 22 SignalLevel
  signal bar = 114
  SignalLevel = "1.15"
block 2  237461766978142034352e300000004b  invalid, dropped
block 3  2374617669781705000000000000006b  type 23 LockState, nothing shown
block 4  2374617669782d00000000000000007c  type 45 (not in use), ignored
block 5  23746176697817020000000000000068  type 23 LockState
  lock pane (red): "Unlocked satellite"
  event pane (red): "2024-03-05 14:07:09 Search satellite failure"
  alarm log (red): "2024-03-05 14:07:09 Search satellite failure"
block 6  2374617669782715000000000000008b  type 39 CommandEvent
  event pane (blue): "2024-03-05 14:07:09 The compass receives the calibration command. Please turn the antenna rotate 360 degrees, then click the 'End Cali.' button. "
  message box "Information": " The compass receives the calibration command. Please turn the antenna rotate 360 degrees, then click the 'End Cali.' button. "
block 7  23746176697830010000000000000080  type 48 CompassMode
  compass enabled
)");
}

TEST_F(ToolTest, FilesAreOneStreamInOrder) {
    // A frame cut across two files is still one block; a third file named twice is read twice.
    const std::string frame = Frame(19, "  12.5");
    // Ends with "#tavi", the first 5 bytes of the frame; the second file supplies the other 11. A
    // decoder started anew for each file would lose this block.
    const std::string first = WriteFile("first", "noise" + frame.substr(0, 5));
    const std::string second = WriteFile("second", frame.substr(5));
    const std::string third = WriteFile("third", Frame(20, " 45.0"));
    // Once files are named, standard input is not read. The valid type 21 frame put there would
    // add a line if it were.
    const RunResult result = Run({"--json", "--clock", kClock, first, second, third, third},
                                 "ignored standard input " + Frame(21, "1"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(
        result.out,
        R"({"block":"23746176697813202031322e35000068","valid":true,"type":19,"actions":[{"field":"CurrentAzimuth","text":"12.5"}]}
{"block":"237461766978142034352e300000004a","valid":true,"type":20,"actions":[{"field":"CurrentElevation","text":"45.0"}]}
{"block":"237461766978142034352e300000004a","valid":true,"type":20,"actions":[{"field":"CurrentElevation","text":"45.0"}]}
)");
}

TEST_F(ToolTest, EmptyInputPrintsNothing) {
    const RunResult result = Run({"--json"}, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    // With no block begun there is nothing to warn about, unlike a stream that ends after "#tav".
    EXPECT_EQ(result.err, "");
}

TEST_F(ToolTest, UsageErrorsExitWithTwo) {
    // Readable and valid, so that the case which names it before a missing file shows whether the
    // tool starts decoding too early.
    const std::string good = WriteFile("good", Frame(19, "  12.5"));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // "09600" is refused although it equals 9600 as a number, so the spelling counts. The second
    // --clock case has the right shape but month 13, so the fields are checked for range. A
    // directory can be opened for reading on Linux and fails only when read, which makes it a
    // different case from the missing file.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-j"}, "unknown option '-j'"},
        {{"--lang", "fr"}, "--lang takes en or zh, not 'fr'"},
        {{"--lang"}, "--lang needs a value"},
        {{"--name"}, "--name needs a value"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--clock", "2024-03-05"}, "--clock takes a time stamp"},
        {{"--clock", "2024-13-05 14:07:09"}, "--clock takes a time stamp"},
        {{"--port", "COM1", "--baud", "4800"}, "--baud takes 9600 or 115200, not '4800'"},
        {{"--port", "COM1", "--baud", "09600"}, "--baud takes 9600 or 115200, not '09600'"},
        {{good, dir_ + "/missing"},
         "cannot read '" + dir_ + "/missing': No such file or directory"},
        {{dir_}, "cannot read '" + dir_ + "': Is a directory"},
    };
    for (const Case& c : cases) {
        // Needs at least one argument in each case, as front() of an empty vector is undefined.
        // Some cases share their first argument, and the standard error printed below tells those
        // apart.
        SCOPED_TRACE(c.arguments.front());
        // The valid frame on standard input would show up in the output if the tool went on in
        // spite of the error.
        const RunResult result = Run(c.arguments, Frame(19, "  12.5"));
        EXPECT_EQ(result.exitCode, 2);
        // Nothing is decoded when the command line is wrong, not even the files before the bad one.
        EXPECT_EQ(result.out, "");
        // Looks for the message instead of comparing everything, since some entries give only its
        // beginning, and more text may follow.
        EXPECT_NE(result.err.find("velmora-decode: " + c.message), std::string::npos) << result.err;
    }
}

// Satellite names come from --name, else --catalogue, else ./satinfo.ini in the working directory.
TEST_F(ToolTest, SatelliteNamesFromACatalogue) {
    // GBK "中星6A" as a Windows-written catalogue holds it.
    const std::string catalogue = WriteFile("satinfo.ini",
                                            "[AsiaSat 7]\r\nsatpstn=E105.50\r\n[\xd6\xd0\xd0\xc7"
                                            "6A]\r\nsatpstn=E125.00\r\n");
    // Index 1 asks for the second section of the catalogue. The first, "AsiaSat 7", would show up
    // if the index were counted from one.
    const std::string second = Frame(10, "\x01");
    // The name is in UTF-8 here, so the test also checks that the GBK bytes of the file are
    // converted.
    const std::string expected =
        "{\"block\":\"2374617669780a01000000000000005a\",\"valid\":true,\"type\":10,"
        "\"actions\":[{\"field\":\"SatelliteName\",\"text\":\"中星6A\"}]}\n";
    ASSERT_EQ(second.size(), 16u);

    EXPECT_EQ(Run({"--json", "--catalogue", catalogue}, second).out, expected);
    // Nothing names the catalogue this time. It is found because WriteFile put it into dir_ as
    // satinfo.ini and the tool is started in that directory.
    EXPECT_EQ(Run({"--json"}, second, "C", dir_).out, expected);
    // --name wins over the working directory's file.
    const RunResult named = Run({"--json", "--name", "A", "--name", "B"}, second, "C", dir_);
    // "B" is the second --name, again index 1. A name taken from the satinfo.ini present in dir_
    // would be "中星6A".
    EXPECT_NE(named.out.find("\"text\":\"B\""), std::string::npos) << named.out;

    // A catalogue that was asked for by name must exist; the tool does not carry on without names.
    const RunResult missing = Run({"--catalogue", dir_ + "/none.ini"}, second);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no catalogue file at"), std::string::npos) << missing.err;
    // Both options together are a usage error, even though the catalogue is readable, and the
    // frame is left undecoded.
    const RunResult both = Run({"--catalogue", catalogue, "--name", "A"}, second);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.out, "");
}

TEST_F(ToolTest, HelpAndEndOfOptions) {
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    // After "--" an argument that looks like an option is a file name.
    const RunResult dashed = Run({"--", "--json"});
    EXPECT_EQ(dashed.exitCode, 2);
    // The message proves that "--json" was taken as a file name. It relies on there being no file
    // of that name in the directory the tests run in.
    EXPECT_NE(dashed.err.find("cannot read '--json'"), std::string::npos) << dashed.err;
}

TEST_F(ToolTest, VersionAndTheSectionsOfTheHelp) {
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Built from kVersion, so a new version number needs no change here. The comparison is exact
    // and allows no further lines.
    EXPECT_EQ(version.out, std::string("velmora-decode ") + kVersion + "\n");
    const RunResult help = Run({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    // The line breaks inside the parts tie them to the start of a line: "\n  2 " matches an entry
    // of the exit status list, not just any 2 in the text. The checks do not stop at the first
    // failure, so one run names every part that is absent.
    for (const char* part :
         {"Usage: velmora-decode [OPTIONS] [FILE...]\n",
          "  or:  velmora-decode [OPTIONS] --port COM<n>", "--lang en|zh", "\nExit status:\n  0 ",
          "\n  2 ", "\nEnvironment:\n", "LC_MESSAGES", "VELMORA_PORTS_DIR"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
}

}  // namespace
}  // namespace velmora
