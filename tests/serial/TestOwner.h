#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serial/SerialPort.h"

namespace velmora::testing {

// What the owner has seen so far.
struct OwnerState {
    std::vector<StatusFrame> frames;
    std::vector<std::string> reports;
    std::uint64_t handOffsWaiting = 0;
    int serveUntilCalls = 0;
    int wakes = 0;
    int devicesLost = 0;
    std::vector<LinkNotice> notices;
};

// The owner window made of plain threads. The test's own thread plays the owner's thread: a
// hand-off from the monitor thread waits until that thread serves it, in WaitFor or in ServeUntil,
// just as the main window handles a blocking queued call only when its event loop runs.
class TestOwner : public SerialPortOwner {
public:
    void HandOffFrame(StatusFrame block) override {
        std::unique_lock lock(mutex_);
        pending_.push_back(block);
        const std::uint64_t ticket = ++requested_;
        state_.handOffsWaiting = requested_ - served_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return served_ >= ticket; });
    }

    void ReportError(const std::string& text) override {
        std::lock_guard lock(mutex_);
        state_.reports.push_back(text);
        changed_.notify_all();
    }

    void ServeUntil(const std::function<bool()>& finished) override {
        std::unique_lock lock(mutex_);
        ++state_.serveUntilCalls;
        for (;;) {
            ServePending();
            if (serveWork_ && serveWhen_()) {
                const std::function<void()> work = std::exchange(serveWork_, nullptr);
                lock.unlock();
                work();
                lock.lock();
            }
            if (finished()) {
                return;
            }
            if (serveWork_) {
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            } else {
                changed_.wait(lock);
            }
        }
    }

    void DeviceLost() override {
        std::lock_guard lock(mutex_);
        ++state_.devicesLost;
        changed_.notify_all();
    }

    void Notice(const LinkNotice& notice) override {
        std::lock_guard lock(mutex_);
        state_.notices.push_back(notice);
    }

    // `work` runs on the owner's thread inside the next ServeUntil, as an event the owner handles
    // while it waits (the operator's click), once `when` holds; looked at every few ms.
    void WhileServing(std::function<bool()> when, std::function<void()> work) {
        std::lock_guard lock(mutex_);
        serveWhen_ = std::move(when);
        serveWork_ = std::move(work);
    }

    void WakeOwner() override {
        std::lock_guard lock(mutex_);
        ++state_.wakes;
        changed_.notify_all();
    }

    // Owner's thread: waits until `condition` holds, at most `limit`. Hand-offs are served
    // meanwhile unless `serve` is false, which holds the monitor thread in its hand-off. The
    // condition may also look at things outside the owner, which are checked every few ms.
    bool WaitFor(const std::function<bool(const OwnerState&)>& condition, bool serve = true,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (serve) {
                ServePending();
            }
            if (condition(state_)) {
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            changed_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(5)));
        }
    }

    OwnerState State() {
        std::lock_guard lock(mutex_);
        return state_;
    }

private:
    void ServePending() {
        state_.frames.insert(state_.frames.end(), pending_.begin(), pending_.end());
        pending_.clear();
        served_ = requested_;
        state_.handOffsWaiting = 0;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    OwnerState state_;
    // Handed off but not yet served.
    std::vector<StatusFrame> pending_;
    std::function<bool()> serveWhen_;
    std::function<void()> serveWork_;
    std::uint64_t requested_ = 0;
    std::uint64_t served_ = 0;
};

}  // namespace velmora::testing
