#pragma once

#include <optional>

#include <span>
#include <string>
#include <vector>
#include "serial/RemotePorts.h"

#include "resources/StringTable.h"
#include "tools/cli/CommandLineResult.h"

namespace velmora {

// What velmora-decode was asked to do. Every mode shares the printing options; the input fields
// say where the bytes come from: files (byte streams or captures), standard input, or a port.
struct DecodeOptions {
    Language language = Language::English;
    // A fixed time stamp "YYYY-MM-DD HH:MM:SS" for every line; nothing means local time at
    // decoding.
    std::optional<std::string> clock;
    // The SatelliteNames list, in order, as given by repeated --name.
    std::vector<std::string> satelliteNames;
    // A catalogue file whose section names are the SatelliteNames list, as the console reads it.
    std::optional<std::string> cataloguePath;
    bool json = false;
    // Files read one after the other as one stream; empty means standard input.
    std::vector<std::string> inputFiles;
    // Live monitor: the port COM<n> to open instead of reading files (or the remote port of a
    // URL, with `port` 0), its line speed, and the number of blocks after which to stop (nothing:
    // until SIGINT or SIGTERM).
    std::optional<unsigned> port;
    std::optional<RemoteEndpoint> remote;
    // The configuration file whose [ports] maps COM names to remote ports.
    std::optional<std::string> configPath;
    std::optional<unsigned> baudRate;  // a product's rate; the first product's when not given
    std::optional<unsigned long> frames;
    // With --port: the file that records the session as the console does (pcapng), emptied first.
    std::optional<std::string> recordFile;
};

// Parses the arguments after the program name into `options`, which hold a meaningful value only
// when the result says Run. Options take their value as the next argument or after "="
// ("--lang zh", "--lang=zh"); "--" ends the options; every other argument is an input file.
// `defaultLanguage` applies when --lang is not given.
CommandLineResult ParseDecodeOptions(std::span<const char* const> arguments,
                                     Language defaultLanguage, DecodeOptions& options);

}  // namespace velmora
