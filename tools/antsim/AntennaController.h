#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/LookAngles.h"
#include "protocol/ReportCodes.h"
#include "protocol/StatusFrame.h"
#include "protocol/WorkingState.h"
#include "tools/antsim/AntennaModel.h"
#include "tools/antsim/CommandParser.h"
#include "tools/antsim/FaultPlan.h"
#include "tools/antsim/SearchSequence.h"
#include "tools/antsim/SignalModel.h"
#include "tools/antsim/SimRandom.h"

namespace velmora::antsim {

// A satellite as the controller stores it: the texts of a SearchTarget command and the orbital
// position they stand for.
struct StoredSatellite {
    std::uint8_t number = 0;      // Index in the console's catalogue; kNothingSelected for none.
    char hemisphere = 'E';        // 'E' or 'W'.
    std::string position;         // DDD.dd, six characters.
    char polarization = 'H';      // 'H', 'V', 'L', 'R'.
    std::string beaconFrequency;  // DDDD.ddd, eight characters (MHz).
    double longitude = 0.0;       // Degrees east, west negative.
};

// The site of the antenna, in degrees (east and north positive).
struct Site {
    double longitude = 116.40;
    double latitude = 39.90;
};

// The antenna controller: carries out the console's commands on the antenna model and produces
// the reports that describe it. Time is simulated: every Tick() is kTickSeconds, so a run is
// the same for the same seed, commands and tick counts. Not thread-safe.
class AntennaController {
public:
    static constexpr double kTickSeconds = 0.02;
    // The controller takes this long between acknowledging a motion command and moving.
    static constexpr double kCommandLatencySeconds = 0.5;
    // Searches need the satellite at least this high; lower ones are refused as not found.
    static constexpr double kMinimumElevation = 5.0;
    static constexpr double kMinBeaconMhz = 950.0;
    static constexpr double kMaxBeaconMhz = 2150.0;
    static constexpr double kMaxStepDegrees = 20.0;

    AntennaController(std::uint32_t seed, FaultPlan faults, Site site);

    // Carries out one received frame: its acknowledgement (or event 11) and any reports it causes
    // at once are queued for TakeEvents().
    void Handle(const ReceivedFrame& frame);
    // Advances simulated time by one tick.
    void Tick();
    // Reports produced by commands and changes since the last call, oldest first.
    std::vector<StatusFrame> TakeEvents();

    // The periodic reports. Fast: the moving quantities (current angles, signal, heading, roll).
    // Slow: satellite, site, targets, lock state, compensation, compass mode. Heartbeat: link
    // states and pitch readings, which the console logs and so are sent rarely.
    void AppendFastReports(std::vector<StatusFrame>& out) const;
    void AppendSlowReports(std::vector<StatusFrame>& out) const;
    void AppendHeartbeatReports(std::vector<StatusFrame>& out) const;

    double now() const { return static_cast<double>(tick_) * kTickSeconds; }
    // The computed look angles of the stored satellite from the current site.
    LookAngles Theory() const;

private:
    enum class Activity { Idle, Searching, Stowing, Manual };
    enum class Link { Inclinometer = 0, BeaconReceiver, Gps, Compass };
    static constexpr int kLinkCount = 4;

    struct PendingEvent {
        double at;
        StatusFrame frame;
    };

    void Emit(const StatusFrame& frame) { events_.push_back(frame); }
    void EmitEvent(EventCode code);
    void SetWorkingState(WorkingState state);
    void SetLocked(bool locked);
    void EmitSatelliteReports();
    void EmitTargetReports();
    StatusFrame LongitudeReport() const;
    StatusFrame LatitudeReport() const;
    // Stops whatever runs (search, stow, manual motion) without a report of its own.
    void Interrupt();
    void FailSearch(LockCode lockCode);

    void HandleSearchTarget(const ReceivedFrame& frame);
    void HandleManualMove(CommandCode code, const ReceivedFrame& frame);
    void HandleSetLocation(const ReceivedFrame& frame);
    void HandleCompensation(CommandCode code, const ReceivedFrame& frame);
    void StartSearch(std::optional<StoredSatellite> indirect);
    void BeginPendingMotion();

    void TickLinks();
    void TickSearch();
    void TickStow();
    void TickManual();
    void Measure();

    double PolarizationGoal(const StoredSatellite& satellite) const;
    BeaconDirection Beacon() const;
    bool LinkFailed(Link link) const { return linkFailed_[static_cast<int>(link)]; }

    SimRandom random_;
    FaultPlan faults_;
    Site site_;
    std::int64_t tick_ = 0;
    AntennaModel antenna_;
    SearchSequence search_;
    Activity activity_ = Activity::Idle;
    std::optional<double> motionStartsAt_;
    std::optional<StoredSatellite> indirectTarget_;
    WorkingState manualState_ = WorkingState::Idle;
    Axis manualAxis_ = Axis::Azimuth;
    double manualDelta_ = 0.0;
    int stowPhase_ = 0;

    StoredSatellite satellite_;
    bool locked_ = false;
    WorkingState workingState_ = WorkingState::Idle;
    std::array<double, kAxisCount> compensation_{};
    bool compassEnabled_ = true;
    bool calibrating_ = false;
    std::array<bool, kLinkCount> linkFailed_{};

    // The installation's errors: where the beacon really is relative to the computed angles, and
    // the compass's deviation before calibration.
    double beaconAzimuthError_ = 0.0;
    double beaconElevationError_ = 0.0;
    double compassDeviation_ = 0.0;
    double vehicleHeading_ = 0.0;
    double vehicleRoll_ = 0.0;
    double vehiclePitch_ = 0.0;

    // The latest measurements, refreshed every tick.
    double signalLevel_ = 0.0;
    double heading_ = 0.0;
    double roll_ = 0.0;
    double compassPitch_ = 0.0;
    double inclinometerPitch_ = 0.0;

    std::vector<PendingEvent> pending_;
    std::vector<StatusFrame> events_;
};

}  // namespace velmora::antsim
