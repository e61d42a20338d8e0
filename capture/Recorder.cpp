#include "capture/Recorder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "capture/PcapngWriter.h"
#include "capture/RecordingWriter.h"

namespace velmora {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The most bytes one packet carries after its RTAC header; longer runs of noise take several.
constexpr std::size_t kMostPacketBytes = kMaxCapturePacketSize - kRtacHeaderSize;

}  // namespace

Recorder::Recorder(RecorderSettings settings, FailureHandler onFailure)
    : settings_(std::move(settings)),
      onFailure_(std::move(onFailure)),
      writer_([this] { WriterLoop(); }) {}

Recorder::~Recorder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    writer_.join();
}

void Recorder::LinkOpened(LinkTime at, const LinkDescription& link) {
    {
        std::lock_guard lock(mutex_);
        if (failed()) {
            return;
        }
        Step open;
        open.kind = Step::Kind::Open;
        open.link = link;
        open.at = at;
        queue_.push_back(std::move(open));
        sessionOpen_ = true;
        sessionLines_ = link.controlLines;
        controlLines_ = link.controlLines;
        lostSinceLast_ = 0;
        QueuePacket(at, RtacEvent::StatusChange, Bytes(kStatusOpened), false);
        urgent_ = true;
    }
    work_.notify_one();
}

void Recorder::NoiseReceived(LinkTime at, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kMostPacketBytes);
        Record(at, RtacEvent::DataReceived, bytes.first(piece));
        bytes = bytes.subspan(piece);
    }
}

void Recorder::BlockReceived(LinkTime at, const StatusFrame& block) {
    Record(at, RtacEvent::DataReceived, block);
}

void Recorder::FrameSent(LinkTime at, std::span<const std::uint8_t> frame) {
    Record(at, RtacEvent::DataSent, frame.first(std::min(frame.size(), kMostPacketBytes)));
}

void Recorder::LinkChanged(LinkTime at, LinkChange change) {
    {
        std::lock_guard lock(mutex_);
        if (!sessionOpen_) {
            return;
        }
        std::string_view status = kStatusClosed;
        switch (change) {
            case LinkChange::Closed:
                controlLines_ = 0;
                break;
            case LinkChange::Lost:
                status = kStatusLinkLost;
                controlLines_ = 0;
                break;
            case LinkChange::Restored:
                status = kStatusLinkRestored;
                controlLines_ = sessionLines_;
                break;
        }
        QueuePacket(at, RtacEvent::StatusChange, Bytes(status), false);
        if (change == LinkChange::Closed) {
            Step close;
            close.kind = Step::Kind::Close;
            queue_.push_back(std::move(close));
            sessionOpen_ = false;
        }
        urgent_ = true;
    }
    work_.notify_one();
}

void Recorder::WaitUntilWritten() {
    std::unique_lock lock(mutex_);
    const std::uint64_t asked = ++flushesAsked_;
    work_.notify_one();
    written_.wait(lock, [this, asked] { return flushesDone_ >= asked || writerGone_; });
}

std::uint64_t Recorder::droppedEvents() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string Recorder::currentFile() const {
    std::lock_guard lock(mutex_);
    return currentFile_;
}

void Recorder::Record(LinkTime at, RtacEvent event, std::span<const std::uint8_t> bytes) {
    if (failed()) {
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!sessionOpen_) {
            return;
        }
        // The writer sleeps while nothing is queued: the first packet wakes it, and so does a
        // queue half full, so that it writes before its interval is over.
        wake = queue_.empty();
        QueuePacket(at, event, bytes, true);
        if (!urgent_ && queuedBytes_ > settings_.queueCapacity / 2) {
            urgent_ = true;
            wake = true;
        }
    }
    if (wake) {
        work_.notify_one();
    }
}

void Recorder::QueuePacket(LinkTime at, RtacEvent event, std::span<const std::uint8_t> bytes,
                           bool mayDrop) {
    const std::size_t size = PcapngPacketSize(bytes.size());
    if (mayDrop && queuedBytes_ + size > settings_.queueCapacity) {
        ++lostSinceLast_;
        ++dropped_;
        return;
    }
    if (queue_.empty() || queue_.back().kind != Step::Kind::Packets) {
        Step packets;
        packets.bytes = std::move(spare_);
        packets.bytes.clear();
        queue_.push_back(std::move(packets));
    }
    std::vector<std::uint8_t>& out = queue_.back().bytes;
    const std::size_t before = out.size();
    const CaptureTime time = ToCaptureTime(at);
    if (lostSinceLast_ > 0) {
        const std::string lost = std::to_string(lostSinceLast_) + " events not recorded";
        AppendPcapngPacket(out, time, RtacEvent::DataLost, controlLines_, Bytes(lost));
        lostSinceLast_ = 0;
    }
    AppendPcapngPacket(out, time, event, controlLines_, bytes);
    queuedBytes_ += out.size() - before;
}

void Recorder::WriterLoop() {
    std::optional<RecordingWriter> writer;
    if (settings_.file.empty()) {
        writer.emplace(settings_.folder, settings_.sizeCap, settings_.application);
    } else {
        writer.emplace(RecordingWriter::OneFile{settings_.file}, settings_.application);
    }
    RecordingWriter& file = *writer;
    std::vector<Step> work;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto hurried = [this] {
            return stopping_ || urgent_ || flushesAsked_ > flushesDone_;
        };
        work_.wait(lock, [&] { return hurried() || !queue_.empty(); });
        // Whatever comes within the interval after the first event goes to the disk with it.
        work_.wait_for(lock, settings_.flushInterval, hurried);
        work.swap(queue_);
        queuedBytes_ = 0;
        urgent_ = false;
        const std::uint64_t asked = flushesAsked_;
        const bool stop = stopping_;
        lock.unlock();

        std::optional<RecordingFailure> failure;
        for (Step& step : work) {
            switch (step.kind) {
                case Step::Kind::Open:
                    failure = file.Open(step.link, step.at);
                    break;
                case Step::Kind::Packets:
                    failure = file.Append(step.bytes);
                    break;
                case Step::Kind::Close:
                    failure = file.Close();
                    break;
            }
            if (failure) {
                break;
            }
        }
        if (!failure) {
            failure = file.Sync();
        }

        lock.lock();
        currentFile_ = file.path();
        for (Step& step : work) {
            if (step.bytes.capacity() > spare_.capacity()) {
                spare_ = std::move(step.bytes);
            }
        }
        work.clear();
        if (failure) {
            failed_.store(true, std::memory_order_relaxed);
            sessionOpen_ = false;
            queue_.clear();
            queuedBytes_ = 0;
            lock.unlock();
            onFailure_(*failure);
            lock.lock();
        }
        flushesDone_ = asked;
        written_.notify_all();
        if (stop && queue_.empty()) {
            break;
        }
    }
    writerGone_ = true;
    written_.notify_all();
}

}  // namespace velmora
