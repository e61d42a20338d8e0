/*
 * Start opens the capture and builds the reader chain; a single-shot timer then drives OnTick,
 * which pulls one event at a time, asks the pacer when it is due, and either plays it or sleeps
 * until then. Play hands blocks and link-status lines to the receiver and advances the recorded
 * time that Now reports. Pausing, resuming and the end of the capture meet in state_, which the
 * tick loop checks before each event, so a pause made while one is being played holds back the
 * next.
 */
#include "app/window/ReplaySource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "app/window/ConsoleReceiver.h"
#include "protocol/StatusDecoder.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "resources/SystemErrorText.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the GUI thread plays events in one go before it serves the window again.
constexpr auto kSlice = std::chrono::milliseconds(8);

}  // namespace

ReplaySource::ReplaySource(ReplayRequest request, ConsoleReceiver& receiver, Hooks hooks,
                           QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      receiver_(receiver),
      hooks_(std::move(hooks)),
      pacer_(request_.speed),
      createdAt_(Clock::now()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplaySource::OnTick);
}

ReplaySource::~ReplaySource() {
    timer_.stop();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ReplaySource::Start() {
    if (started_) {
        return;
    }
    // Set before the open, so a failed start is not tried again.
    started_ = true;
    // A pipe or a terminal would hold the GUI thread in its reads: only files are replayed.
    fd_ = ::open(request_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::string error;
    struct stat status {};
    if (fd_ < 0) {
        error = SystemErrorText(errno);
    } else if (::fstat(fd_, &status) != 0) {
        error = SystemErrorText(errno);
    } else if (!S_ISREG(status.st_mode)) {
        // O_NONBLOCK lets the open return at once even on a pipe without a writer, so this check
        // is reached.
        error = "not a file";
    }
    if (!error.empty()) {
        error = "'" + request_.path + "': " + error;
        // Set directly, not through SetState, so that stateChanged does not run inside Start; both
        // hooks follow from the event loop.
        state_ = State::Ended;
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (hooks_.stateChanged) {
                    hooks_.stateChanged();
                }
                if (hooks_.failed) {
                    hooks_.failed(error);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    reader_ = std::make_unique<CaptureReader>(
        request_.path, [fd = fd_](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
            // Gives the byte count, 0 at the end of the file, or the negated errno; a read
            // interrupted by a signal is repeated.
            for (;;) {
                const ssize_t count = ::read(fd, buffer.data(), buffer.size());
                if (count >= 0 || errno != EINTR) {
                    return count < 0 ? -errno : count;
                }
            }
        });
    source_ = std::make_unique<CaptureBlockSource>(*reader_);
    // If the replay was paused before Start, this tick plays nothing and TogglePause arms the
    // timer on resuming.
    timer_.start(0);
}

void ReplaySource::TogglePause() {
    if (state_ == State::Ended) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (state_ == State::Playing) {
        pacer_.Pause(now);
        timer_.stop();
        SetState(State::Paused);
    } else {
        pacer_.Resume(now);
        SetState(State::Playing);
        // Before Start there is nothing to play, and during a tick the running loop sees Playing
        // again and carries on by itself.
        if (started_ && !ticking_) {
            timer_.start(0);
        }
    }
}

Clock::time_point ReplaySource::Now() const {
    if (!first_) {
        return createdAt_;
    }
    // Counts recorded time, not divided by the speed: with a first event at 12:00:00 and the
    // latest at 12:00:05, this is createdAt_ plus 5 s.
    return createdAt_ + std::chrono::duration_cast<Clock::duration>(reached_ - *first_);
}

void ReplaySource::OnTick() {
    // A modal box opened while an event is shown runs an event loop of its own, in which a
    // resumed replay may arm the timer again; the outer tick goes on where it stopped.
    if (ticking_ || !source_) {
        return;
    }
    // Play works on a reference to pending_, which a nested tick would overwrite by reading the
    // next event.
    ticking_ = true;
    Clock::time_point now = Clock::now();
    const Clock::time_point sliceEnd = now + kSlice;
    while (state_ == State::Playing) {
        // An event read but not yet due stays in pending_ across ticks and pauses, so it is
        // neither lost nor read twice.
        if (!hasPending_) {
            hasPending_ = source_->Next(pending_);
            if (!hasPending_) {
                End();
                break;
            }
        }
        const Clock::time_point due = pacer_.DueAt(pending_.time, now);
        if (due > now) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
            timer_.start(static_cast<int>(wait.count()));
            break;
        }
        hasPending_ = false;
        Play(pending_);
        now = Clock::now();
        // Tested after playing, so a tick that finds a due event plays at least one, and a slow
        // one may overrun the slice. The zero timer gives the event loop a turn before the next
        // slice.
        if (now >= sliceEnd) {
            timer_.start(0);
            break;
        }
    }
    ticking_ = false;
}

void ReplaySource::Play(const CapturedEvent& event) {
    // An event stamped earlier than one already played is still played, but leaves reached_ alone
    // so that Now does not go back.
    if (!first_) {
        first_ = event.time;
        reached_ = event.time;
    } else if (event.time > reached_) {
        reached_ = event.time;
    }
    switch (event.kind) {
        case CapturedEvent::Kind::Block:
            ++blocksPlayed_;
            receiver_.Receive(event.block, Stamp(event.time));
            break;
        case CapturedEvent::Kind::Status: {
            // The lines the console writes when a link goes and comes back; opening and closing
            // the port write none.
            const std::string_view status(reinterpret_cast<const char*>(event.bytes.data()),
                                          event.bytes.size());
            if (status == kStatusLinkLost) {
                receiver_.AddLogLine(Stamp(event.time) + StringTable::Loaded().Text(str::kLinkLost),
                                     kRed);
            } else if (status == kStatusLinkRestored) {
                receiver_.AddLogLine(
                    Stamp(event.time) + StringTable::Loaded().Text(str::kLinkRestored), kGreen);
            }
            break;
        }
        // Nothing is shown for these, though their times have already moved the clock above.
        case CapturedEvent::Kind::Sent:
        case CapturedEvent::Kind::Lost:
            break;
    }
}

void ReplaySource::End() {
    timer_.stop();
    SetState(State::Ended);
    // The lambda copies the text, and with this as its context the call is dropped if the replay
    // is destroyed first.
    if (const std::string& error = reader_->error(); !error.empty() && hooks_.failed) {
        // Shown from the event loop, not from inside the slice that found it.
        QMetaObject::invokeMethod(
            this, [this, error] { hooks_.failed(error); }, Qt::QueuedConnection);
    }
}

void ReplaySource::SetState(State state) {
    if (state_ == state) {
        return;
    }
    // Stored before the hook runs, so a hook that calls state() gets the new value.
    state_ = state;
    if (hooks_.stateChanged) {
        hooks_.stateChanged();
    }
}

// The text is rebuilt only when the second changes: events at 14:07:09.2 and 14:07:09.9 share one.
// The returned reference is to that cache, so a later call may change its contents.
const std::string& ReplaySource::Stamp(CaptureTime time) {
    const std::time_t second = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
    // stampValid_ is needed because stampSecond_ starts at 0, itself a possible time.
    if (!stampValid_ || second != stampSecond_) {
        std::tm local{};
        localtime_r(&second, &local);
        char text[32];
        const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        stampText_.assign(text, length);
        stampSecond_ = second;
        stampValid_ = true;
    }
    return stampText_;
}

}  // namespace velmora
