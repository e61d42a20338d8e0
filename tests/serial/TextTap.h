/*
 * Turns the calls a port makes on its tap into short lines of text, so that a test can compare a
 * whole session with one list. The overrides pass through Add, whose mutex lets the monitor thread
 * record while the test reads a copy through Events. Times are ignored, which keeps the expected
 * list independent of the clock.
 */
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "serial/LinkTap.h"

namespace velmora::testing {

// What a recorder would be told, as text: "opened COM7 DEVICE 115200 8N1", "noise 2", "block",
// "sent 9", "lost", "restored", "closed".
class TextTap : public LinkTap {
public:
    // " RTS" is added only if controlLines equals kLineRts exactly.
    void LinkOpened(LinkTime, const LinkDescription& link) override {
        Add("opened " + link.portName + ' ' + link.device + ' ' + link.line +
            (link.controlLines == kLineRts ? " RTS" : ""));
    }
    void NoiseReceived(LinkTime, std::span<const std::uint8_t> bytes) override {
        Add("noise " + std::string(bytes.begin(), bytes.end()));
    }
    void BlockReceived(LinkTime, const StatusFrame& block) override {
        Add("block " + std::string(block.begin(), block.end()));
    }
    void FrameSent(LinkTime, std::span<const std::uint8_t> frame) override {
        Add("sent " + std::to_string(frame.size()));
    }
    // A change other than Closed or Lost is written as "restored".
    void LinkChanged(LinkTime, LinkChange change) override {
        Add(change == LinkChange::Closed ? "closed"
            : change == LinkChange::Lost ? "lost"
                                         : "restored");
    }
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace velmora::testing
