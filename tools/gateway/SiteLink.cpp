/*
 * Carries one site's traffic between its port and the broker: frames become state and events, and
 * command payloads become frames. Callbacks from other threads only leave something behind, such
 * as a queued command, a frame in the receiver or a flag, and wake the loop; Service then does the
 * work. An attempt to open the port ends in OpenEnded, called at once by TryOpen or later by
 * Service, and there the reopener and the availability are brought up to date. Start comes before
 * Service, and Shutdown closes the port before it publishes "offline".
 */
#include "tools/gateway/SiteLink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>

#include "catalogue/SatelliteCatalogue.h"
#include "resources/Blanks.h"
#include "resources/StringIds.h"
#include "resources/SystemErrorText.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/RemotePorts.h"
#include "telemetry/TelemetryJson.h"
#include "telemetry/Topics.h"
#include "tools/gateway/SiteCommand.h"

namespace velmora {
namespace {

// 0 when `path` is a file this process can read; its errno otherwise.
int CatalogueReadError(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    struct stat status {};
    // Opening a directory read-only succeeds, so its type has to be asked for. The error is saved
    // before close, which may change errno.
    const int error = ::fstat(descriptor, &status) != 0 ? errno
                      : S_ISDIR(status.st_mode)         ? EISDIR
                                                        : 0;
    ::close(descriptor);
    return error;
}

// The console's error report, a box of several lines, as one line of the log: journald and syslog
// take each line as an entry of its own, which would lose the site's name on all but the first.
std::string OneLine(std::string_view report) {
    // Blank lines are skipped, and pieces are joined by "; " or, after a colon, by a space:
    // "Error:\nno port\n\nretry" becomes "Error: no port; retry".
    std::string line;
    while (!report.empty()) {
        const std::size_t end = std::min(report.find('\n'), report.size());
        const std::string_view piece = TrimBlanks(report.substr(0, end));
        report.remove_prefix(std::min(end + 1, report.size()));
        if (piece.empty()) {
            continue;
        }
        if (!line.empty()) {
            line += line.back() == ':' ? " " : "; ";
        }
        line += piece;
    }
    return line;
}

}  // namespace

// The initializers use the members, not the parameters, which have been moved from; this relies on
// config_ and wake_ being declared before the members built from them. The period is the inverse
// of the rate: 5 a second gives 200 ms, 0.1 gives 10 s, and a rate of 0 must not get here.
SiteLink::SiteLink(SiteConfig config, MqttClient::Options broker, const StringTable& strings,
                   std::function<void()> wake)
    : config_(std::move(config)),
      strings_(strings),
      wake_(std::move(wake)),
      stateTopic_(TopicOf(config_.name, SiteTopic::State)),
      eventTopic_(TopicOf(config_.name, SiteTopic::Event)),
      availabilityTopic_(TopicOf(config_.name, SiteTopic::Availability)),
      resultTopic_(TopicOf(config_.name, SiteTopic::CommandResult)),
      receiver_(StatusReceiver::Hooks{wake_, {}}),
      state_(strings),
      period_(std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::duration<double>(1.0 / config_.rate))) {
    state_.Snapshot().rate = config_.rate;
    // Set before the client is made, because MQTT hands the will to the broker when it connects.
    broker.will = MqttClient::Message{availabilityTopic_, kOffline, 1, true};
    if (broker.clientId.empty()) {
        // The site's name keeps the ids apart: a broker closes the older of two connections that
        // use the same client id.
        broker.clientId = "velmora-gateway-" + config_.name;
    }
    MqttClient::Hooks hooks;
    hooks.connection = [this](bool up, const std::string& reason) {
        std::cerr << "velmora-gateway: site " << config_.name << ": broker "
                  << (up ? "connected" : "disconnected (" + reason + ")") << "\n"
                  << std::flush;
    };
    if (config_.commands) {
        hooks.message = [this](const std::string&, std::string_view payload, bool retained) {
            // An empty payload clears a retained command on the broker: nothing to carry out.
            if (payload.empty()) {
                return;
            }
            // A retained command would be carried out again at every start of the gateway.
            std::string text = retained ? std::string() : std::string(payload);
            {
                std::lock_guard guard(commandLock_);
                // Bounds the memory used while the loop is busy. With 16 commands waiting, the
                // next one is dropped and gets no answer.
                if (commands_.size() >= kMaxWaitingCommands) {
                    return;
                }
                // A single zero byte marks a retained command; HandleCommands answers it with a
                // refusal without parsing it.
                commands_.push_back(retained ? std::string(1, '\0') : std::move(text));
            }
            wake_();
        };
    }
    mqtt_ = std::make_unique<MqttClient>(std::move(broker), std::move(hooks));
    if (config_.commands) {
        mqtt_->Subscribe(TopicOf(config_.name, SiteTopic::Command), 1);
    }
}

// The port closes before the client stops. After Shutdown these calls are made a second time, so
// each must bear being repeated.
SiteLink::~SiteLink() {
    receiver_.Stop();
    serial_.Close();
    mqtt_->Stop();
}

bool SiteLink::Start(std::string& error) {
    // A catalogue that cannot be read would leave every satellite unnamed and refuse every search
    // without a word; a mistyped path is told at start instead.
    if (!config_.catalogue.empty()) {
        if (const int readError = CatalogueReadError(config_.catalogue); readError != 0) {
            error = "site " + config_.name + ": the catalogue " + config_.catalogue +
                    " cannot be read: " + SystemErrorText(readError);
            return false;
        }
    }
    // The names are in place before the port opens, so the first reports already find them.
    ReloadSatelliteNames();
    // The client starts before the port, because the end of the open publishes the availability
    // through it. A port that does not open does not make Start fail.
    if (!mqtt_->Start(error)) {
        error = "site " + config_.name + ": " + error;
        return false;
    }
    TryOpen(SteadyClock::now());
    return true;
}

// Without a catalogue, or when Bind fails, the list is replaced by an empty one; older names do
// not stay.
void SiteLink::ReloadSatelliteNames() {
    std::vector<std::string> names;
    if (!config_.catalogue.empty()) {
        SatelliteCatalogue catalogue;
        if (catalogue.Bind(config_.catalogue) == 0) {
            catalogue.ListNames(names);
        }
    }
    receiver_.Names().Replace(std::move(names));
}

void SiteLink::TryOpen(SteadyClock::time_point now) {
    // A reconnection tries quietly: the loss has been told once.
    const ConnectFailures failures =
        reopener_.Waiting() ? ConnectFailures::Quiet : ConnectFailures::Reported;
    // A remote port connects on a thread of its own; Service takes the outcome when it wakes the
    // loop, and the other sites go on meanwhile.
    const OpenProgress progress = serial_.BeginOpen(
        this, config_.portNumber, ConsoleLineSettings(config_.baudRate), failures);
    // Connecting is the one result left for later: Service then calls FinishOpen until the attempt
    // has ended.
    if (progress != OpenProgress::Connecting) {
        OpenEnded(progress == OpenProgress::Open, now);
    }
}

// A port that opened but whose monitor did not start counts as a failure and is closed again
// below.
void SiteLink::OpenEnded(bool opened, SteadyClock::time_point now) {
    if (opened && serial_.StartMonitor()) {
        // Read before Stop clears it: this tells a restored link, which is logged, from a first
        // open, which is not.
        const bool restored = reopener_.Waiting();
        reopener_.Stop();
        if (restored) {
            receiver_.AddLogLine(LocalTimeStamp() + strings_.Text(str::kLinkRestored), kGreen);
        }
        SetAvailability(kOnline);
        return;
    }
    serial_.Close();
    if (reopener_.Waiting()) {
        // Calling Wait here instead would reset the attempt count, and a remote port's backoff
        // would never grow.
        reopener_.TryFailed(now);
    } else {
        std::cerr << "velmora-gateway: site " << config_.name << ": cannot open "
                  << ComPortName(config_.portNumber) << " now; trying again "
                  << (InstalledRemotePort(config_.portNumber) ? "with backoff" : "when it appears")
                  << "\n"
                  << std::flush;
        reopener_.Wait(config_.portNumber, now);
    }
    SetAvailability(kLinkLost);
}

void SiteLink::LinkLost(SteadyClock::time_point now) {
    // The flag only says that a loss was signalled; the port itself is asked whether it still
    // holds.
    if (!serial_.IsDeviceLost()) {
        return;
    }
    serial_.Close();
    std::cerr << "velmora-gateway: site " << config_.name << ": " << ComPortName(config_.portNumber)
              << " lost; waiting for it to come back\n"
              << std::flush;
    receiver_.AddLogLine(LocalTimeStamp() + strings_.Text(str::kLinkLost), kRed);
    // Must come before TryOpen: it makes that try quiet, lets OpenEnded see a success as a
    // restored link, and has any directory watch running before the try, so a device that returns
    // in between is noticed.
    reopener_.Wait(config_.portNumber, now);
    SetAvailability(kLinkLost);
    // The device may have come back before the watch began; a remote port waits for its backoff.
    if (!InstalledRemotePort(config_.portNumber)) {
        TryOpen(now);
    }
}

void SiteLink::SetAvailability(const char* availability) {
    // Compares addresses, not text, so callers must pass the shared constants. The pointer starts
    // as null, so the first call publishes.
    if (availability_ == availability) {
        return;
    }
    availability_ = availability;
    mqtt_->Publish({availabilityTopic_, availability, 1, true});
}

// The order matters. Link changes come before commands, so a command is judged by the port's
// present state; reports come before the state, so a publication in the same pass includes them.
void SiteLink::Service(SteadyClock::time_point now) {
    if (serial_.IsConnecting()) {
        const OpenProgress progress = serial_.FinishOpen();
        if (progress != OpenProgress::Connecting) {
            OpenEnded(progress == OpenProgress::Open, now);
        }
    }
    if (deviceLost_.exchange(false)) {
        LinkLost(now);
    }
    // Not asked while connecting, since ShouldTry uses up watcher events and advances the backoff.
    if (!serial_.IsConnecting() && reopener_.Waiting() && reopener_.ShouldTry(now)) {
        TryOpen(now);
    }
    HandleCommands();
    if (receiver_.HasReports() && (!lastTake_ || now - *lastTake_ >= kTakePeriod)) {
        TakeReports(now);
    }
    if (stateDirty_ && (!lastPublish_ || now - *lastPublish_ >= period_)) {
        PublishState(now);
    }
}

// Must mirror the conditions in Service, or the loop would sleep past work or wake for nothing. A
// default time point is the clock's epoch and so already due, which suits a first take or
// publication. With a 200 ms period and a last publication at 10.0 s, a changed state is due at
// 10.2 s.
std::optional<SiteLink::SteadyClock::time_point> SiteLink::NextDeadline() const {
    // While the port connects, its end wakes the loop; the next try is planned from there.
    std::optional<SteadyClock::time_point> next;
    if (!serial_.IsConnecting()) {
        next = reopener_.NextTry();
    }
    const auto earliest = [&next](SteadyClock::time_point at) {
        if (!next || at < *next) {
            next = at;
        }
    };
    if (receiver_.HasReports()) {
        earliest(lastTake_ ? *lastTake_ + kTakePeriod : SteadyClock::time_point{});
    }
    if (stateDirty_) {
        earliest(lastPublish_ ? *lastPublish_ + period_ : SteadyClock::time_point{});
    }
    return next;
}

void SiteLink::TakeReports(SteadyClock::time_point now) {
    lastTake_ = now;
    const std::vector<Report> reports = receiver_.TakeReports();
    events_.clear();
    // Leaves stateDirty_ as it is, so an earlier change that is still unpublished stays due.
    if (!state_.Apply(reports, std::chrono::system_clock::now(), events_)) {
        return;
    }
    stateDirty_ = true;
    // Events go out one by one, while the state is only marked: ten changes within one period give
    // a single state message, but all their events.
    for (const SiteEvent& event : events_) {
        mqtt_->Publish({eventTopic_, EncodeEvent(config_.name, event), 1, false});
    }
}

void SiteLink::PublishState(SteadyClock::time_point now) {
    lastPublish_ = now;
    stateDirty_ = false;
    // Copied just before encoding, so the message carries the client's drop count as of now.
    state_.Snapshot().eventsDropped = mqtt_->Snapshot().dropped;
    mqtt_->Publish({stateTopic_, EncodeState(config_.name, state_.Snapshot()), 1, true});
    ++statesPublished_;
}

void SiteLink::HandleCommands() {
    std::deque<std::string> commands;
    {
        std::lock_guard guard(commandLock_);
        // Swapping empties the queue in one short step, so the MQTT thread is not held up while
        // catalogues are read and frames are written.
        commands.swap(commands_);
    }
    for (const std::string& payload : commands) {
        CommandOutcome outcome;
        if (payload == std::string(1, '\0')) {
            outcome.error =
                "retained commands are not carried out; publish commands without "
                "the retain flag";
        } else {
            // The lookup runs only for a search whose fields passed their checks, so stop and stow
            // never touch the catalogue.
            outcome = ParseSiteCommand(payload, [this](const std::string& name) {
                // The catalogue as it is now, as the console's Search page reads it.
                ReloadSatelliteNames();
                return LookUpSatellite(config_.catalogue, name);
            });
            // Tested after parsing, so a malformed command is told its own fault even when the
            // port is closed. Nothing is kept for later: the sender must repeat a command refused
            // here.
            if (outcome.frame && !LinkOpen()) {
                outcome.frame.reset();
                outcome.error = "the port " + ComPortName(config_.portNumber) + " is not open" +
                                (serial_.IsConnecting() ? " (connecting to its server)" : "");
            }
        }
        if (outcome.frame) {
            serial_.WriteToPort(outcome.frame->data(), outcome.frame->size());
        }
        std::cerr << "velmora-gateway: site " << config_.name << ": command "
                  << (outcome.command.empty() ? "?" : outcome.command) << ": "
                  << (outcome.error.empty() ? "sent" : outcome.error) << "\n"
                  << std::flush;
        // "ok" means that the frame was handed to the port, not that the antenna carried it out.
        mqtt_->Publish({resultTopic_, EncodeCommandResult(outcome), 1, false});
    }
}

// The receiver and the port stop first, then "offline" goes out while the client still runs. It
// has to precede Stop, because a broker discards the will after an orderly disconnect. The wait
// for the broker is bounded by limit.
void SiteLink::Shutdown(std::chrono::milliseconds limit) {
    receiver_.Stop();
    serial_.Close();
    reopener_.Stop();
    if (!mqtt_->PublishAndWait({availabilityTopic_, kOffline, 1, true}, limit)) {
        std::cerr << "velmora-gateway: site " << config_.name
                  << ": the broker did not take 'offline'; its will says so instead\n";
    }
    mqtt_->Stop();
}

void SiteLink::HandOffFrame(StatusFrame block) {
    receiver_.Receive(block);
}

void SiteLink::ReportError(const std::string& text) {
    std::cerr << "velmora-gateway: site " << config_.name << ": " << OneLine(text) << "\n"
              << std::flush;
}

// Blocks the calling thread; finished is tested under serveLock_, at first and after each wake-up,
// so it must not take that lock itself.
void SiteLink::ServeUntil(const std::function<bool()>& finished) {
    std::unique_lock lock(serveLock_);
    served_.wait(lock, finished);
}

void SiteLink::WakeOwner() {
    {
        // Taking the lock orders the wake-up after ServeUntil's last test of finished().
        std::lock_guard lock(serveLock_);
        served_.notify_all();
    }
    // The end of a connection attempt, which the loop takes in Service.
    wake_();
}

void SiteLink::DeviceLost() {
    // Stored before the wake-up, so the Service pass it causes finds the flag. Several signals
    // before that pass count as one loss.
    deviceLost_.store(true);
    wake_();
}

}  // namespace velmora
