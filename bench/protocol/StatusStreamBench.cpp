// Framing, validation and decoding of a recorded-like controller stream, into a sink that discards.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "protocol/StatusDecoder.h"

namespace velmora {
namespace {

class DiscardingSink : public StatusSink {
public:
    void SetField(AntennaField, const std::string& text) override { Use(text); }
    void SetSignalBar(int position) override { benchmark::DoNotOptimize(position); }
    void ShowPaneText(Pane, const std::string& text, Rgb) override { Use(text); }
    void AddLogLine(const std::string& text, Rgb) override { Use(text); }
    void SetCompassEnabled(bool enabled) override { benchmark::DoNotOptimize(enabled); }
    void ShowInformation(const std::string& text, const std::string&) override { Use(text); }

private:
    static void Use(const std::string& text) { benchmark::DoNotOptimize(text.data()); }
};

void Append(std::vector<std::uint8_t>& stream, std::uint8_t type, const std::string& data) {
    const StatusFrame frame = BuildStatusFrame(type, data);
    stream.insert(stream.end(), frame.begin(), frame.end());
}

// What a controller sends while it tracks: the current angles and the signal most of the time,
// lock and working state now and then, the occasional link report and acknowledgement, some line
// noise and a corrupted frame every so often. About 1000 frames.
std::vector<std::uint8_t> MixedStream() {
    std::vector<std::uint8_t> stream;
    for (int round = 0; round < 100; ++round) {
        const std::string angle = std::to_string(100 + round % 50) + ".5";
        Append(stream, 19, " " + angle);
        Append(stream, 20, "  45.20");
        Append(stream, 21, "  -3.10");
        Append(stream, 22, "  " + std::to_string(round % 10) + ".15");
        Append(stream, 23, round % 7 == 0 ? "\x02" : "\x03");
        Append(stream, 41, std::string("\x00", 1) + static_cast<char>(round % 34));
        Append(stream, 10, std::string(1, static_cast<char>(round % 4)));
        Append(stream, 11, "E105.50");
        Append(stream, round % 2 == 0 ? 24 : 26, round % 5 == 0 ? "\x01" : std::string("\x00", 1));
        Append(stream, 39,
               round % 3 == 0 ? "\x10"
                                "045"
                              : "\x03");
        if (round % 10 == 0) {
            Append(stream, 45, "\x01");  // A type the console ignores.
            const std::string noise = "\r\n\xff\x7f";
            stream.insert(stream.end(), noise.begin(), noise.end());
            Append(stream, 19, "  12.5");
            stream.back() ^= 0x01;  // Corrupted checksum.
        }
    }
    return stream;
}

void Run(benchmark::State& state, const TimeStampSource& clock, Language language) {
    const std::vector<std::uint8_t> stream = MixedStream();
    const std::vector<std::string> names = {"亚太6号", "中星10号", "AsiaSat 7", "Intelsat 20"};
    const StringTable strings(language);
    DiscardingSink sink;
    std::int64_t frames = 0;
    for (auto _ : state) {
        FrameAssembler assembler;
        for (const std::uint8_t byte : stream) {
            if (assembler.Feed(byte)) {
                ++frames;
                if (ValidateFrame(assembler.block())) {
                    DecodeStatusFrame(assembler.block(), names, strings, clock, sink);
                }
            }
        }
    }
    // Reported as items_per_second: delivered 16-byte blocks per second of CPU time.
    state.SetItemsProcessed(frames);
}

void BM_MixedStreamFixedClock(benchmark::State& state) {
    Run(
        state, [] { return std::string("2024-03-05 14:07:09"); },
        state.range(0) == 0 ? Language::English : Language::Chinese);
}
BENCHMARK(BM_MixedStreamFixedClock)->Arg(0)->Arg(1)->ArgName("chinese");

void BM_MixedStreamLocalTime(benchmark::State& state) {
    Run(state, LocalTimeStamp, Language::English);
}
BENCHMARK(BM_MixedStreamLocalTime);

}  // namespace
}  // namespace velmora
