// velmora-decode: prints what the console would show for a recorded byte stream or a capture of
// the antenna controller's line, or live for the blocks arriving at a serial port (--port). Exit
// status: 0 at the end of the input or of the monitoring, 1 when the port cannot be opened, 2 for a
// wrong command line or an unreadable or damaged input.
#include <algorithm>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "tools/decode/BlockPrinter.h"
#include "tools/decode/CatalogueNames.h"
#include "tools/decode/DecodeOptions.h"
#include "tools/decode/InputFiles.h"
#include "tools/decode/LiveMonitor.h"
#include "tools/decode/StreamDecoder.h"

int main(int argc, char** argv) {
    using namespace velmora;
    // The standard streams are the only output; they need no syncing with C stdio.
    std::ios::sync_with_stdio(false);
    DecodeOptions options;
    const CommandLineResult parsed = ParseDecodeOptions(
        std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
        LanguageFromEnvironment(), options);
    if (const std::optional<int> status = FinishCommandLine(parsed, "velmora-decode")) {
        return *status;
    }

    std::string error;
    std::optional<std::vector<std::string>> names = ResolveSatelliteNames(options, error);
    if (!names) {
        std::cerr << "velmora-decode: " << error << "\n";
        return kUsageExitCode;
    }

    BlockPrinter::Settings settings;
    settings.language = options.language;
    settings.json = options.json;
    settings.satelliteNames = std::move(*names);
    if (options.clock) {
        settings.clock = [stamp = *options.clock] { return stamp; };
    }
    // Whoever reads a pipe or watches a port wants each block as it comes; files are read whole.
    settings.flushEachBlock = options.port || options.inputFiles.empty() ||
                              std::find(options.inputFiles.begin(), options.inputFiles.end(),
                                        "-") != options.inputFiles.end();
    BlockPrinter printer(std::cout, std::move(settings));
    if (options.port) {
        return RunLiveMonitor(options, printer);
    }
    StreamDecoder decoder(printer);
    std::vector<std::string> notes;
    error = ReadInputFiles(
        options.inputFiles,
        [&decoder](std::span<const std::uint8_t> bytes) { decoder.Feed(bytes); },
        [&decoder, &notes](CaptureReader& reader) {
            if (const int pending = decoder.FeedCapture(reader); pending != 0) {
                notes.push_back("'" + reader.name() + "' ended inside a block (" +
                                std::to_string(pending) + " of 16 bytes)");
            }
        },
        notes);
    std::cout.flush();
    for (const std::string& note : notes) {
        std::cerr << "velmora-decode: " << note << "\n";
    }
    if (!error.empty()) {
        std::cerr << "velmora-decode: " << error << "\n";
        return kUsageExitCode;
    }
    if (decoder.pendingBytes() != 0) {
        std::cerr << "velmora-decode: input ended inside a block (" << decoder.pendingBytes()
                  << " of 16 bytes)\n";
    }
    return 0;
}
