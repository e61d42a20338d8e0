#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureFormat.h"
#include "capture/RecordingFailure.h"
#include "serial/LinkTap.h"

namespace velmora {

struct RecorderSettings {
    // Where the recordings go (RecordingsFolder::DefaultPath() for the console); created when
    // missing.
    std::string folder;
    // When not empty, every session goes into this one file instead, and the folder and the size
    // cap are not used (see RecordingWriter::OneFile).
    std::string file;
    // The most the folder's recordings may take together, in bytes; the oldest go first.
    std::uint64_t sizeCap = 200ull * 1024 * 1024;
    // Events reach the file at most this long after they happened (and are made durable then).
    std::chrono::milliseconds flushInterval{500};
    // Bytes of packets that may wait for the writer thread; events beyond are dropped, counted and
    // noted in the file as lost.
    std::size_t queueCapacity = 4 * 1024 * 1024;
    // The program as the files' section headers name it ("velmora 1.0").
    std::string application;
};

// The flight recorder of a link: keeps every session, from LinkOpened to Closed, as a pcapng file
// of link type 250 in a folder (see RecordingsFolder and RecordingWriter), or in the one file
// settings.file: a status packet at open, close, link lost and link restored, one packet per block
// received, per run of noise and per command frame sent.
//
// The link's threads only encode a packet into a bounded queue under a lock that is never held
// across I/O; a writer thread of the recorder's own appends the queue to the file at most
// flushInterval after an event and makes it durable, so a crash or a power cut loses at most that
// much. When a file cannot be created or written (unwritable folder, full disk), the recorder
// reports it once through `onFailure`, on its writer thread, and records nothing more; the link
// is not affected.
class Recorder final : public LinkTap {
public:
    using FailureHandler = std::function<void(const RecordingFailure&)>;

    Recorder(RecorderSettings settings, FailureHandler onFailure);
    // Writes what is queued and closes the file; a session still open simply ends there.
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void LinkOpened(LinkTime at, const LinkDescription& link) override;
    void NoiseReceived(LinkTime at, std::span<const std::uint8_t> bytes) override;
    void BlockReceived(LinkTime at, const StatusFrame& block) override;
    void FrameSent(LinkTime at, std::span<const std::uint8_t> frame) override;
    void LinkChanged(LinkTime at, LinkChange change) override;

    // Returns when everything told so far is in the file and durable (or recording has failed).
    // Waits for the disk: never call it on the link's threads.
    void WaitUntilWritten();

    // True once recording has stopped for a failure.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    // Events dropped because the queue was full.
    std::uint64_t droppedEvents() const;
    // The file of the session being recorded, or of the last one; empty before the first.
    std::string currentFile() const;

private:
    struct Step {
        enum class Kind { Open, Packets, Close };
        Kind kind = Kind::Packets;
        LinkDescription link;             // Open
        LinkTime at{};                    // Open
        std::vector<std::uint8_t> bytes;  // Packets: whole packet blocks
    };

    // Queues one packet of the open session, waking the writer when it should start.
    void Record(LinkTime at, RtacEvent event, std::span<const std::uint8_t> bytes);
    // Appends one packet to the queue, with mutex_ held; a packet that `mayDrop` is dropped (and
    // counted) when the queue has no room for it.
    void QueuePacket(LinkTime at, RtacEvent event, std::span<const std::uint8_t> bytes,
                     bool mayDrop);
    void WriterLoop();

    const RecorderSettings settings_;
    const FailureHandler onFailure_;

    mutable std::mutex mutex_;
    std::condition_variable work_;     // for the writer: something queued, urgent, stop
    std::condition_variable written_;  // for WaitUntilWritten
    std::vector<Step> queue_;
    std::size_t queuedBytes_ = 0;
    std::vector<std::uint8_t> spare_;  // a drained buffer, kept for its capacity
    bool sessionOpen_ = false;
    std::uint8_t sessionLines_ = 0;  // the control lines the link holds while it is up
    std::uint8_t controlLines_ = 0;  // as they are now
    std::uint64_t lostSinceLast_ = 0;
    std::uint64_t dropped_ = 0;
    bool urgent_ = false;
    bool stopping_ = false;
    bool writerGone_ = false;
    std::uint64_t flushesAsked_ = 0;
    std::uint64_t flushesDone_ = 0;
    std::string currentFile_;
    std::atomic<bool> failed_{false};

    std::thread writer_;
};

}  // namespace velmora
