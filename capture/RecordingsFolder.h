#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "serial/LinkTap.h"

namespace velmora {

// The folder of recordings and the files in it that are recordings: one per session (or part of a
// long session), named by the COM name and the local time it began,
// "COM1_2024-03-05_14-07-09.pcapng", with "_2", "_3" ... when that name is taken. Only files
// named so count as recordings; nothing else in the folder is ever removed.
class RecordingsFolder {
public:
    struct Recording {
        std::string path;
        std::uint64_t size = 0;
        timespec modified{};
    };

    // $XDG_STATE_HOME/velmora/recordings, or ~/.local/state/velmora/recordings when that variable
    // is unset, empty or not an absolute path (as the XDG base directory rules say); the home is
    // $HOME, else the password database's. Empty when there is no home.
    static std::string DefaultPath();

    // The name of a recording of `portName` begun at `start`; `attempt` 1 gives the plain name,
    // 2 and above add "_<attempt>". Characters of the port name other than letters, digits, "-"
    // and "." become "_", so that no name can reach outside the folder.
    static std::string FileName(std::string_view portName, LinkTime start, unsigned attempt);
    static bool IsRecordingName(std::string_view name);

    explicit RecordingsFolder(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // Creates the folder and its missing parents, for the user only (0700). 0, or the errno of the
    // step that failed.
    int Create() const;

    // The recordings in the folder, oldest first (by modification time, then name).
    std::vector<Recording> List() const;

    // Creates the file of a new recording (0600), never over an existing file. The descriptor, or
    // -errno; `path` is set to the file's path either way.
    int CreateFile(std::string_view portName, LinkTime start, std::string& path) const;

private:
    std::string path_;
};

}  // namespace velmora
