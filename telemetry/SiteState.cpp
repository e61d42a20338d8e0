#include "telemetry/SiteState.h"

#include "protocol/WorkingState.h"
#include "resources/StringIds.h"

namespace velmora {

const std::string* SiteSnapshot::Field(AntennaField field) const {
    const auto found = fields.find(AntennaFieldName(field));
    return found == fields.end() ? nullptr : &found->second;
}

SiteState::SiteState(const StringTable& strings) : strings_(strings) {}

bool SiteState::Apply(std::span<const Report> reports, SiteSnapshot::TimePoint now,
                      std::vector<SiteEvent>& events) {
    if (reports.empty()) {
        return false;
    }
    events_ = &events;
    now_ = now;
    ReplayReports(reports, *this);
    events_ = nullptr;
    snapshot_.reportTime = now;
    return true;
}

void SiteState::SetField(AntennaField field, const std::string& text) {
    const std::string_view name = AntennaFieldName(field);
    const auto found = snapshot_.fields.find(name);
    if (found != snapshot_.fields.end()) {
        found->second.assign(text);
    } else {
        snapshot_.fields.emplace(name, text);
    }
}

void SiteState::SetSignalBar(int position) {
    snapshot_.signalBar = position;
}

void SiteState::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    if (pane == Pane::Lock) {
        snapshot_.lockPane = ColouredLine{text, colour};
        snapshot_.locked = text == strings_.Text(str::kLocked);
        return;
    }
    if (snapshot_.lastEvent) {
        snapshot_.lastEvent->text.assign(text);
        snapshot_.lastEvent->colour = colour;
    } else {
        snapshot_.lastEvent = ColouredLine{text, colour};
    }
    // Working-state lines are blue.
    if (colour != kBlue) {
        return;
    }
    // A working-state line is its time stamp, a blank of its own and the state's text, which
    // begins with a blank: no other event line ends that way.
    for (int code = 0; code < kWorkingStateCount; ++code) {
        const std::string& state = strings_.Text(str::kStateIdle + code);
        if (text.size() > state.size() && text.ends_with(state) &&
            text[text.size() - state.size() - 1] == ' ') {
            snapshot_.workingState = code;
            snapshot_.workingStateText = state;
            return;
        }
    }
}

void SiteState::AddLogLine(const std::string& text, Rgb colour) {
    if (events_ != nullptr) {
        events_->push_back(SiteEvent{text, colour, now_});
    }
}

void SiteState::SetCompassEnabled(bool enabled) {
    snapshot_.compassEnabled = enabled;
}

// The console shows a box; the same text is the event pane's line, which the state carries.
void SiteState::ShowInformation(const std::string&, const std::string&) {}

}  // namespace velmora
