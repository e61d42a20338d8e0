/*
 * Turns the messages of the sites' topics into one record per site and a single bounded event
 * list, and derives each site's status when asked. OnMessage is what changes the records;
 * StatusOf, Rows and AttentionCount compute from them and the caller's `now`, so a site turns
 * stale without anything being written. Because of that, a caller has to ask again at the moment
 * NextStaleChange gives, even when no message came.
 */
#include "app/fleet/FleetModel.h"

#include <algorithm>

#include "telemetry/TelemetryJson.h"
#include "telemetry/Topics.h"

namespace velmora {
namespace {

// The order of the rows: what needs the operator most comes first.
int Rank(FleetModel::Status status, bool locked) {
    // Lower ranks sort first. Only an online site with a reported lock gets 5, the value
    // NeedsAttention compares against, so a new rank means adjusting that limit too.
    switch (status) {
        case FleetModel::Status::Offline:
            return 0;
        case FleetModel::Status::LinkLost:
            return 1;
        case FleetModel::Status::Stale:
            return 2;
        case FleetModel::Status::Unknown:
            return 3;
        case FleetModel::Status::Online:
            return locked ? 5 : 4;
    }
    return 0;
}

}  // namespace

bool FleetModel::OnMessage(std::string_view topic, std::string_view payload, bool retained,
                           SteadyClock::time_point now, SystemClock::time_point wallNow) {
    const std::optional<ParsedTopic> parsed = ParseTopic(topic);
    if (!parsed) {
        ++badPayloads_;
        return false;
    }
    switch (parsed->kind) {
        case SiteTopic::State: {
            std::optional<DecodedState> decoded = DecodeState(payload);
            // The site named inside the payload has to agree with the one in the topic; otherwise
            // the message counts as bad and no row is created.
            if (!decoded || decoded->site != parsed->site) {
                break;
            }
            Site& site = SiteNamed(parsed->site);
            // A retained state may be old: it counts from its report time, never from the future.
            SteadyClock::time_point seen = now;
            // With a report time 10 s before `wallNow`, `seen` becomes `now` - 10 s, so a site
            // publishing once a second is stale at once.
            if (retained && decoded->state.reportTime && *decoded->state.reportTime < wallNow) {
                seen = now - std::chrono::duration_cast<SteadyClock::duration>(
                                 wallNow - *decoded->state.reportTime);
            }
            site.state = std::move(decoded->state);
            site.stateSeen = seen;
            ++site.revision;
            return true;
        }
        case SiteTopic::Availability: {
            if (payload != kOnline && payload != kLinkLost && payload != kOffline) {
                break;
            }
            Site& site = SiteNamed(parsed->site);
            site.availability = std::string(payload);
            ++site.revision;
            return true;
        }
        case SiteTopic::Event: {
            std::optional<DecodedEvent> decoded = DecodeEvent(payload);
            if (!decoded || decoded->site != parsed->site) {
                break;
            }
            // Called for its side effect: a site first heard of through an event gets a row, with
            // status Unknown until its availability comes.
            SiteNamed(parsed->site);
            events_.push_back(Event{parsed->site, std::move(decoded->event)});
            ++eventsAppended_;
            while (events_.size() > kMaxEvents) {
                events_.pop_front();
            }
            return true;
        }
        case SiteTopic::Command:
        case SiteTopic::CommandResult:
            break;
    }
    ++badPayloads_;
    return false;
}

FleetModel::Site& FleetModel::SiteNamed(const std::string& name) {
    // Creates the record on first use. Map nodes never move, so the pointers Rows returns stay
    // valid as other sites are added.
    Site& site = sites_[name];
    site.name = name;
    return site;
}

std::chrono::nanoseconds FleetModel::StaleAfter(const Site& site) {
    // A rate of 2 gives 3 / 2 = 1.5 s; without a state, or with a rate of 0 or less, 1.0 stands in
    // and gives 3 s, which also avoids dividing by zero.
    const double rate = site.state && site.state->rate > 0 ? site.state->rate : 1.0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(kStalePeriods / rate));
}

FleetModel::Status FleetModel::StatusOf(const Site& site, SteadyClock::time_point now) const {
    if (site.availability == kOffline) {
        return Status::Offline;
    }
    if (site.availability == kLinkLost) {
        return Status::LinkLost;
    }
    // An availability that has not come yet is an empty optional, which differs from kOnline and
    // so ends here.
    if (site.availability != kOnline) {
        return Status::Unknown;
    }
    if (!site.state || now - site.stateSeen > StaleAfter(site)) {
        return Status::Stale;
    }
    return Status::Online;
}

bool FleetModel::NeedsAttention(const Site& site, SteadyClock::time_point now) const {
    // A lock that was not reported counts as not locked, giving rank 4.
    return Rank(StatusOf(site, now), site.state && site.state->locked.value_or(false)) < 5;
}

std::vector<const FleetModel::Site*> FleetModel::Rows(SteadyClock::time_point now) const {
    std::vector<std::pair<int, const Site*>> ranked;
    ranked.reserve(sites_.size());
    for (const auto& [name, site] : sites_) {
        ranked.emplace_back(
            Rank(StatusOf(site, now), site.state && site.state->locked.value_or(false)), &site);
    }
    // The map is in name order already; a stable sort keeps it within each rank.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Site*> rows;
    rows.reserve(ranked.size());
    for (const auto& [rank, site] : ranked) {
        rows.push_back(site);
    }
    return rows;
}

std::size_t FleetModel::AttentionCount(SteadyClock::time_point now) const {
    return static_cast<std::size_t>(std::count_if(
        sites_.begin(), sites_.end(),
        [this, now](const auto& entry) { return NeedsAttention(entry.second, now); }));
}

std::optional<FleetModel::SteadyClock::time_point> FleetModel::NextStaleChange(
    SteadyClock::time_point now) const {
    std::optional<SteadyClock::time_point> next;
    for (const auto& [name, site] : sites_) {
        if (StatusOf(site, now) != Status::Online) {
            continue;
        }
        // StatusOf needs an age strictly above the limit, so the extra millisecond puts the
        // returned moment past it: at rate 1, 3.001 s after the state was seen.
        const SteadyClock::time_point at =
            site.stateSeen + std::chrono::duration_cast<SteadyClock::duration>(StaleAfter(site)) +
            std::chrono::milliseconds(1);
        if (!next || at < *next) {
            next = at;
        }
    }
    return next;
}

}  // namespace velmora
