// velmora-decode: prints what the console would show for a recorded byte stream of the antenna
// controller, or live for the blocks arriving at a serial port (--port). Exit status: 0 at the end
// of the input or of the monitoring, 1 when the port cannot be opened, 2 for a wrong command line
// or an unreadable input.
#include <iostream>
#include <span>

#include "tools/decode/BlockPrinter.h"
#include "tools/decode/CatalogueNames.h"
#include "tools/decode/DecodeOptions.h"
#include "tools/decode/InputFiles.h"
#include "tools/decode/LiveMonitor.h"
#include "tools/decode/StreamDecoder.h"

int main(int argc, char** argv) {
    using namespace velmora;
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
    BlockPrinter printer(std::cout, std::move(settings));
    if (options.port) {
        return RunLiveMonitor(options, printer);
    }
    StreamDecoder decoder(printer);
    error = ReadInputFiles(options.inputFiles, [&decoder](std::span<const std::uint8_t> bytes) {
        decoder.Feed(bytes);
    });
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
