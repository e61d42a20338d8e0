#pragma once

#include <string>

namespace velmora {

// Why recording stopped: the step that failed, on which path, and the system's errno.
struct RecordingFailure {
    enum class Step { CreateFolder, CreateFile, Write, Sync };
    Step step = Step::Write;
    std::string path;
    int error = 0;

    // "cannot write '/path/COM1_....pcapng': No space left on device", for logs and tools; the
    // console words it from its string table.
    std::string Text() const;
};

}  // namespace velmora
