#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/RecordingFailure.h"
#include "capture/RecordingsFolder.h"
#include "serial/LinkTap.h"

namespace velmora {

// The files of the recordings, on the recorder's writer thread: a session's file is created with
// its section and interface blocks, packet blocks are appended to it, and the folder is kept within
// its size cap by removing the oldest recordings first. A session that outgrows a quarter of the
// cap goes on in a new file, so that the cap always holds the latest of it.
//
// Or, for a recording the user names, every session goes into one given file, each in a section
// of its own, without a size cap.
//
// Every failure closes the file, leaves it holding only whole blocks (readable by any pcapng
// reader) and is returned; the writer then records nothing more. Not thread-safe.
class RecordingWriter {
public:
    // The recordings folder `folder`. `sizeCap` is in bytes; `application` names the program in
    // each file's section header.
    RecordingWriter(std::string folder, std::uint64_t sizeCap, std::string application);

    struct OneFile {
        std::string path;
    };
    // The file `file.path`: the first session empties it, or creates it for the user only (0600,
    // as the recordings folder's: the site's position is in there); later sessions are appended.
    RecordingWriter(OneFile file, std::string application);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Starts the file of a session on `link` begun at `start`, closing the previous one first.
    std::optional<RecordingFailure> Open(const LinkDescription& link, LinkTime start);
    // Appends whole pcapng blocks (AppendPcapngPacket) to the open file; nothing without one.
    std::optional<RecordingFailure> Append(std::span<const std::uint8_t> blocks);
    // Makes what has been appended durable (fdatasync), so that a power cut keeps it.
    std::optional<RecordingFailure> Sync();
    // Saves and closes the open file.
    std::optional<RecordingFailure> Close();

    bool isOpen() const { return fd_ >= 0; }
    // The open file, or the last one.
    const std::string& path() const { return path_; }

private:
    std::optional<RecordingFailure> StartFile(LinkTime start);
    std::optional<RecordingFailure> Fail(RecordingFailure::Step step, int error);
    void KeepCap();

    std::optional<RecordingFailure> StartOneFile();

    RecordingsFolder folder_;
    // The one file of every session; empty for the recordings folder.
    std::string file_;
    bool fileStarted_ = false;
    std::uint64_t sizeCap_;
    std::uint64_t partLimit_;
    std::string application_;
    LinkDescription link_;
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
    bool dirty_ = false;
    // The other recordings of the folder, oldest first, as seen when the file was started.
    std::vector<RecordingsFolder::Recording> others_;
    std::uint64_t othersSize_ = 0;
};

}  // namespace velmora
