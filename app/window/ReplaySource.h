#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/CaptureBlockSource.h"
#include "capture/CaptureReader.h"
#include "capture/ReplayPacer.h"

namespace velmora {

class ConsoleReceiver;

// What the command line asks to replay.
struct ReplayRequest {
    std::string path;
    ReplaySpeed speed;
};

// Plays a recording of the link into the console's receiver as if it came over the link: every
// block the framing cuts from the received data, stamped with its recorded time; the link's
// losses and returns as the alarm-log lines the console writes for them; paced as recorded (times
// the speed, see ReplayPacer) or as fast as the receiver takes them. Frames the recording shows
// as sent are not sent again: a replay never touches a port.
//
// The capture is read on the GUI thread a little at a time, from a timer, so the window stays
// responsive and the receiver's display deliveries go on between the slices. GUI thread only.
class ReplaySource : public QObject {
public:
    enum class State { Playing, Paused, Ended };

    struct Hooks {
        // The state changed (paused, resumed, ended).
        std::function<void()> stateChanged;
        // The capture cannot be read (missing, not a capture, damaged): `error` names the file and,
        // where it has one, the offset. Called once, from the event loop, after the replay ended.
        std::function<void(const std::string& error)> failed;
    };

    ReplaySource(ReplayRequest request, ConsoleReceiver& receiver, Hooks hooks,
                 QObject* parent = nullptr);
    ~ReplaySource() override;

    // Opens the file and begins playing from the event loop; once.
    void Start();
    // Pauses a playing replay, resumes a paused one; nothing once it has ended.
    void TogglePause();

    State state() const { return state_; }
    const ReplayRequest& request() const { return request_; }
    // Blocks handed to the receiver so far.
    std::uint64_t blocksPlayed() const { return blocksPlayed_; }

    // The replay's clock for views that chart over time: steady, and moving with the recorded
    // times of the events played (never backwards, standing still while paused or between
    // events). Before the first event it is the time the replay was created.
    std::chrono::steady_clock::time_point Now() const;

private:
    // Plays what is due, for a slice of time at most, and arms the timer for what comes next.
    void OnTick();
    void Play(const CapturedEvent& event);
    void End();
    void SetState(State state);
    // "2024-03-05 14:07:09" in local time, as the console stamps its lines.
    const std::string& Stamp(CaptureTime time);

    ReplayRequest request_;
    ConsoleReceiver& receiver_;
    Hooks hooks_;
    ReplayPacer pacer_;
    int fd_ = -1;
    std::unique_ptr<CaptureReader> reader_;
    std::unique_ptr<CaptureBlockSource> source_;
    CapturedEvent pending_;
    bool hasPending_ = false;
    QTimer timer_;
    State state_ = State::Playing;
    bool started_ = false;
    bool ticking_ = false;
    std::uint64_t blocksPlayed_ = 0;

    std::chrono::steady_clock::time_point createdAt_;
    std::optional<CaptureTime> first_;
    CaptureTime reached_{};

    std::time_t stampSecond_ = 0;
    bool stampValid_ = false;
    std::string stampText_;
};

}  // namespace velmora
