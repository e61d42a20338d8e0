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

    // A new recording is made in two steps, so that a recording's name never shows a file without
    // its header, whatever stops the process: the header goes into a hidden temporary file
    // (CreateTemporary), which then takes the recording's name (Publish).

    // Creates a hidden temporary file (0600) in the folder. The descriptor, or -errno; `path` is
    // set to the file's path.
    int CreateTemporary(std::string& path) const;
    // Gives the temporary file the name of a recording of `portName` begun at `start`, never over
    // an existing file. 0, or the errno; `path` is set to the recording's path either way.
    int Publish(const std::string& temporary, std::string_view portName, LinkTime start,
                std::string& path) const;
    // Removes the temporary files that processes killed between the two steps left behind: those
    // older than a minute (a younger one may be another process's at work).
    void RemoveLeftovers() const;

private:
    std::string path_;
};

}  // namespace velmora
