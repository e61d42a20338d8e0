#pragma once

#include "tools/decode/BlockPrinter.h"
#include "tools/decode/DecodeOptions.h"

namespace velmora {

// Exit status of a live monitor run.
inline constexpr int kLiveMonitorCannotOpen = 1;
// The recording of --record could not be created or written whole (the monitoring went on).
inline constexpr int kRecordingFailed = 2;

// Opens options.port with the console's own SerialPort and line settings (8N1, RTS on, the
// console's event mask and write-buffer size), prints every delivered block through `printer`
// until SIGINT or SIGTERM or until options.frames blocks have been printed, then closes the port.
// With options.recordFile, the session is recorded into that file as the console records its
// sessions. Error reports of the port go to standard error. A stop signal while a remote port
// connects ends the attempt at once. Returns 0, kLiveMonitorCannotOpen when the port cannot be
// opened (saying why, in options.language) or monitored, or kRecordingFailed. Call from the main
// thread before any other thread exists: it blocks SIGINT and SIGTERM for the whole process to
// receive them itself.
int RunLiveMonitor(const DecodeOptions& options, BlockPrinter& printer);

}  // namespace velmora
