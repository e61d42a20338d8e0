#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/SiteSnapshot.h"

namespace velmora {

// What the fleet window shows, kept from the messages of every site's topics: one row a site
// with its latest state and availability, and the events of all sites merged in arrival order.
// A payload that does not parse is counted and changes nothing. Plain C++; one thread.
class FleetModel {
public:
    using SteadyClock = std::chrono::steady_clock;
    using SystemClock = std::chrono::system_clock;

    enum class Status { Online, Stale, LinkLost, Offline, Unknown };

    // A site whose state has not come for this many of its publish periods is stale.
    static constexpr int kStalePeriods = 3;
    // The merged events keep their newest part past this.
    static constexpr std::size_t kMaxEvents = 5000;

    struct Site {
        std::string name;
        std::optional<std::string> availability;  // "online", "link-lost", "offline"
        std::optional<SiteSnapshot> state;
        SteadyClock::time_point stateSeen{};  // when the last state was current
        // Changes with every state or availability taken, so that a view redraws only the
        // sites that changed.
        std::uint64_t revision = 0;
    };

    struct Event {
        std::string site;
        SiteEvent event;
    };

    // One message of the fleet's topics, taken at `now` (steady) and `wallNow` (the system's
    // clock, to age a retained state by its report time). False when it was not understood.
    bool OnMessage(std::string_view topic, std::string_view payload, bool retained,
                   SteadyClock::time_point now, SystemClock::time_point wallNow);

    Status StatusOf(const Site& site, SteadyClock::time_point now) const;
    // True for a site that is not online, or online without a lock.
    bool NeedsAttention(const Site& site, SteadyClock::time_point now) const;

    // The sites, those that need attention first (offline, link lost, stale, unknown, not
    // locked), then by name.
    std::vector<const Site*> Rows(SteadyClock::time_point now) const;
    std::size_t SiteCount() const { return sites_.size(); }
    std::size_t AttentionCount(SteadyClock::time_point now) const;

    const std::deque<Event>& Events() const { return events_; }
    // Events appended since construction, for a view that appends only what is new.
    std::uint64_t EventsAppended() const { return eventsAppended_; }

    std::uint64_t BadPayloads() const { return badPayloads_; }

    // The next moment a site turns stale without a message; nothing when none can.
    std::optional<SteadyClock::time_point> NextStaleChange(SteadyClock::time_point now) const;

private:
    Site& SiteNamed(const std::string& name);
    static std::chrono::nanoseconds StaleAfter(const Site& site);

    std::map<std::string, Site> sites_;
    std::deque<Event> events_;
    std::uint64_t eventsAppended_ = 0;
    std::uint64_t badPayloads_ = 0;
};

}  // namespace velmora
