/*
 * Simulates the controller of a satellite antenna: it takes received command frames, keeps the
 * state a real unit would have, and reports it in status frames. Handle checks and acknowledges a
 * command and changes state at once, but motion is only scheduled through motionStartsAt_, so the
 * axes begin to move in a later Tick. Each Tick moves the axes, updates the sensor links and
 * readings, sends delayed events that are due, and then advances the one running activity: search,
 * stow or manual step. Changes are reported as they happen and TakeEvents drains the queued
 * frames, while the Append functions describe the current state without altering it. Random values
 * come from one seeded generator, so the order of the draws is part of the behaviour.
 */
#include "tools/antsim/AntennaController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "protocol/ReportCodes.h"
#include "tools/antsim/CommandPayload.h"
#include "tools/antsim/ReportFrames.h"

namespace velmora::antsim {
namespace {

// Acknowledgement events (report 39) by command.
struct Acknowledgement {
    CommandCode code;
    EventCode event;
};

// SearchTarget is acknowledged with event 20 in both search modes: the event answers the
// command, and there is no event of its own for an indirect search.
constexpr Acknowledgement kAcknowledgements[] = {
    {CommandCode::SearchTarget, EventCode::SearchTargetReceived},
    {CommandCode::Stop, EventCode::StopReceived},
    {CommandCode::Stow, EventCode::StowReceived},
    {CommandCode::AzimuthCw, EventCode::AzimuthCwReceived},
    {CommandCode::AzimuthCcw, EventCode::AzimuthCcwReceived},
    {CommandCode::ElevationUp, EventCode::ElevationUpReceived},
    {CommandCode::ElevationDown, EventCode::ElevationDownReceived},
    {CommandCode::PolarizationCw, EventCode::PolarizationCwReceived},
    {CommandCode::PolarizationCcw, EventCode::PolarizationCcwReceived},
    {CommandCode::SetLocation, EventCode::SetLocationReceived},
    {CommandCode::SetAzimuthOffset, EventCode::SetAzimuthOffsetReceived},
    {CommandCode::SetElevationOffset, EventCode::SetElevationOffsetReceived},
    {CommandCode::SetPolarizationOffset, EventCode::SetPolarizationOffsetReceived},
    {CommandCode::CompassCalStart, EventCode::CompassCalStartReceived},
    {CommandCode::CompassCalEnd, EventCode::CompassCalEndReceived},
    {CommandCode::AutoSearch, EventCode::AutoSearchReceived},
    {CommandCode::CompassEnable, EventCode::CompassEnabled},
    {CommandCode::CompassDisable, EventCode::CompassDisabled},
};

// Every command has its acknowledgement; the parser hands on no other code.
EventCode AcknowledgementOf(CommandCode code) {
    const auto found = std::find_if(std::begin(kAcknowledgements), std::end(kAcknowledgements),
                                    [code](const Acknowledgement& a) { return a.code == code; });
    // A code without a row yields event 0, so a new command needs its row in the table before
    // Handle can acknowledge it properly.
    return found == std::end(kAcknowledgements) ? EventCode{0} : found->event;
}

// Both calibration delays are added to now(), in seconds like the command latency, and count from
// the command that schedules the event.
constexpr double kCalibrationPromptDelay = 1.0;
constexpr double kCalibrationDoneDelay = 2.0;

// The satellite stored before any SearchTarget: the first entry of the demo catalogue.
const StoredSatellite kDefaultSatellite{0, 'E', "105.50", 'H', "1152.500", 105.5};

// Measurement noise of the sensors, peak to peak.
constexpr double kSignalNoise = 0.06;
// Serves heading, roll and compass pitch. Being peak to peak, it is halved where it is used: a
// draw from -0.2 to 0.2 divided by 2 gives at most 0.1 degrees either way.
constexpr double kCompassNoise = 0.2;
constexpr double kInclinometerNoise = 0.04;
// Not noise but a bound: the largest constant compass error, in degrees either way, that remains
// once a calibration has ended.
constexpr double kCalibratedDeviation = 0.3;

// Reads a fixed-width number field like atof would, but refuses what is not entirely a number.
std::optional<double> ParseNumber(const std::string& text) {
    // Without this test an empty text would count as 0: strtod consumes nothing, so its end
    // pointer equals both the start and the end of the text and passes the check below.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, so "105.50" passes while "105.5x" and "105.5
    // " are refused. strtod also understands "inf" and "nan", which the finiteness test turns
    // away, so callers can compare the value with plain range checks.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Builds a satellite from the text fields of a command, or nothing when the position is not a
// number from 0 to 180 or the polarization is not one of H, V, L and R. The frequency is stored
// unchecked, because HandleSearchTarget answers a bad one with a fault report of its own.
std::optional<StoredSatellite> MakeSatellite(std::uint8_t number, char hemisphere,
                                             const std::string& position, char polarization,
                                             const std::string& frequency) {
    const std::optional<double> degrees = ParseNumber(position);
    if (!degrees || *degrees < 0.0 || *degrees > 180.0 ||
        std::string_view("HVLR").find(polarization) == std::string_view::npos) {
        return std::nullopt;
    }
    StoredSatellite satellite;
    satellite.number = number;
    // Any letter other than E counts as west, so the stored hemisphere and the sign of the
    // longitude always agree.
    satellite.hemisphere = hemisphere == 'E' ? 'E' : 'W';
    satellite.position = position;
    satellite.polarization = polarization;
    satellite.beaconFrequency = frequency;
    // East is positive and west negative: E with "105.50" gives 105.5, W with "030.00" gives -30.
    // The position text itself is kept as received, for the reports.
    satellite.longitude = satellite.hemisphere == 'E' ? *degrees : -*degrees;
    return satellite;
}

// Azimuth is the fallback, so the function is meant only for the three offset commands that Handle
// routes to HandleCompensation.
Axis CompensationAxis(CommandCode code) {
    if (code == CommandCode::SetElevationOffset) {
        return Axis::Elevation;
    }
    return code == CommandCode::SetPolarizationOffset ? Axis::Polarization : Axis::Azimuth;
}

}  // namespace

AntennaController::AntennaController(std::uint32_t seed, FaultPlan faults, Site site)
    : random_(seed), faults_(std::move(faults)), site_(site), satellite_(kDefaultSatellite) {
    // The hidden errors of this simulated installation are drawn once and stay for the run, apart
    // from the compass deviation, which calibration can reduce. Adding, removing or reordering a
    // draw here changes every later value for the same seed.
    beaconAzimuthError_ = random_.Uniform(-1.5, 1.5);
    beaconElevationError_ = random_.Uniform(-0.8, 0.8);
    compassDeviation_ = random_.Uniform(-3.0, 3.0);
    vehicleHeading_ = random_.Uniform(0.0, 360.0);
    vehicleRoll_ = random_.Uniform(-2.0, 2.0);
    vehiclePitch_ = random_.Uniform(-2.0, 2.0);
    // Comes last because it uses the errors and vehicle angles drawn above. It gives the periodic
    // reports real readings even before the first Tick.
    Measure();
}

// The calculated direction of the stored satellite from the site, without the hidden beacon
// errors. Target reports and the start of a search use it, whereas the signal level follows
// Beacon().
LookAngles AntennaController::Theory() const {
    return ComputeLookAngles(site_.longitude, site_.latitude, satellite_.longitude);
}

double AntennaController::PolarizationGoal(const StoredSatellite& satellite) const {
    if (satellite.polarization != 'H' && satellite.polarization != 'V') {
        return 0.0;  // Circular polarization does not depend on the axis.
    }
    const double skew =
        ComputeLookAngles(site_.longitude, site_.latitude, satellite.longitude).polarizationSkew;
    if (satellite.polarization == 'H') {
        return skew;
    }
    // Vertical lies 90 degrees from horizontal, and the turn is taken towards zero so that a skew
    // within -90 to 90 gives a goal in the same range: 30 becomes -60, -30 becomes 60, and 0
    // becomes 90.
    return skew > 0.0 ? skew - 90.0 : skew + 90.0;
}

// Where the signal really is: up to 1.5 degrees in azimuth and 0.8 in elevation away from
// Theory(). Because of this gap a search that starts at the calculated angles still has something
// to find.
BeaconDirection AntennaController::Beacon() const {
    const LookAngles theory = Theory();
    BeaconDirection beacon;
    beacon.azimuth = AntennaModel::WrapAzimuth(theory.azimuth + beaconAzimuthError_);
    beacon.elevation = theory.elevation + beaconElevationError_;
    beacon.polarization = PolarizationGoal(satellite_);
    beacon.linear = satellite_.polarization == 'H' || satellite_.polarization == 'V';
    const std::optional<double> frequency = ParseNumber(satellite_.beaconFrequency);
    // The beacon can be received only with the satellite above the horizon, a readable frequency
    // within the limits and no search failure fault active. An empty optional ends the chain
    // before it is dereferenced.
    beacon.present = theory.elevation > 0.0 && frequency && *frequency >= kMinBeaconMhz &&
                     *frequency <= kMaxBeaconMhz &&
                     !faults_.IsActive(FaultKind::SearchFailure, now());
    return beacon;
}

std::vector<StatusFrame> AntennaController::TakeEvents() {
    std::vector<StatusFrame> taken;
    // The swap leaves events_ empty, so each frame is handed out once.
    taken.swap(events_);
    return taken;
}

void AntennaController::EmitEvent(EventCode code) {
    Emit(CodeReport(ReportType::CommandEvent, code));
}

// Reports only a change, so TickSearch can pass the search state on in every tick without flooding
// the console with equal reports.
void AntennaController::SetWorkingState(WorkingState state) {
    if (state != workingState_) {
        workingState_ = state;
        Emit(WorkingStateReport(static_cast<std::uint8_t>(state)));
    }
}

void AntennaController::SetLocked(bool locked) {
    // Also silent when nothing changes, which lets several steps of one command clear the lock and
    // still produce a single Unlocked report.
    if (locked != locked_) {
        locked_ = locked;
        Emit(CodeReport(ReportType::LockState, locked ? LockCode::Locked : LockCode::Unlocked));
    }
}

void AntennaController::EmitSatelliteReports() {
    Emit(CodeReport(ReportType::SatelliteNumber, satellite_.number));
    Emit(OrbitReport(satellite_.hemisphere, satellite_.position));
    Emit(CodeReport(ReportType::PolarizationMode,
                    static_cast<std::uint8_t>(satellite_.polarization)));
    Emit(TextReport(ReportType::BeaconFrequency, satellite_.beaconFrequency));
}

void AntennaController::EmitTargetReports() {
    const LookAngles theory = Theory();
    Emit(ValueReport(ReportType::TargetAzimuth, theory.azimuth, 1));
    Emit(ValueReport(ReportType::TargetElevation, theory.elevation, 1));
    Emit(ValueReport(ReportType::TargetPolarization, PolarizationGoal(satellite_), 1));
}

// Ends whatever is running or waiting to start. The lock, the working state and the delayed events
// in pending_ stay as they are, so each caller must set the lock and working state that fit its
// own case.
void AntennaController::Interrupt() {
    search_.Abort();
    antenna_.Stop();
    activity_ = Activity::Idle;
    motionStartsAt_.reset();
}

void AntennaController::FailSearch(LockCode lockCode) {
    Interrupt();
    // SetLocked is bypassed on purpose: the report must carry the reason for the failure instead
    // of Unlocked, and must go out even though the lock was already cleared when the search was
    // requested.
    locked_ = false;
    Emit(CodeReport(ReportType::LockState, lockCode));
    SetWorkingState(WorkingState::Idle);
}

void AntennaController::Handle(const ReceivedFrame& frame) {
    if (frame.error == FrameError::Incomplete) {
        return;  // Nothing complete arrived to be checked.
    }
    // A damaged frame and an intact one without a known command code get the same answer, and
    // neither changes any state.
    if (!frame.valid() || !frame.code) {
        EmitEvent(EventCode::ChecksumError);
        return;
    }
    const CommandCode code = *frame.code;
    // These commands carry data that may be unusable, so their handlers check it first and send
    // the acknowledgement themselves. A command that leaves this switch by the default is
    // acknowledged at once below, so a new command with a payload belongs here.
    switch (code) {
        case CommandCode::SearchTarget:
            HandleSearchTarget(frame);
            return;
        case CommandCode::SetLocation:
            HandleSetLocation(frame);
            return;
        case CommandCode::SetAzimuthOffset:
        case CommandCode::SetElevationOffset:
        case CommandCode::SetPolarizationOffset:
            HandleCompensation(code, frame);
            return;
        case CommandCode::AzimuthCw:
        case CommandCode::AzimuthCcw:
        case CommandCode::ElevationUp:
        case CommandCode::ElevationDown:
        case CommandCode::PolarizationCw:
        case CommandCode::PolarizationCcw:
            HandleManualMove(code, frame);
            return;
        default:
            break;
    }
    EmitEvent(AcknowledgementOf(code));
    switch (code) {
        case CommandCode::Stop:
            Interrupt();
            // Interrupt leaves the lock alone, so stopping an antenna that is locked and at rest
            // keeps it locked. Starting a search, stow or manual move has already cleared the
            // lock, so stopping one of those ends in Idle.
            SetWorkingState(locked_ ? WorkingState::Locked : WorkingState::Idle);
            break;
        case CommandCode::Stow:
            Interrupt();
            SetLocked(false);
            activity_ = Activity::Stowing;
            stowPhase_ = 0;
            // Only the start time is set here. BeginPendingMotion gives the first move and reports
            // the homing state once the latency has passed.
            motionStartsAt_ = now() + kCommandLatencySeconds;
            break;
        case CommandCode::AutoSearch:
            // Searches for the satellite already stored, which is the default one until a
            // SearchTarget or a completed indirect search has replaced it.
            StartSearch(std::nullopt);
            break;
        case CommandCode::CompassCalStart:
            calibrating_ = true;
            pending_.push_back(
                {now() + kCalibrationPromptDelay,
                 CodeReport(ReportType::CommandEvent, EventCode::CompassCalibrationPrompt)});
            break;
        case CommandCode::CompassCalEnd:
            // An end without a start is acknowledged above but has no further effect.
            if (calibrating_) {
                calibrating_ = false;
                // The deviation is limited, not removed: 2.1 becomes 0.3, while 0.1 stays 0.1. The
                // next Measure already uses it, although the calibrated event follows only two
                // seconds later.
                compassDeviation_ =
                    std::clamp(compassDeviation_, -kCalibratedDeviation, kCalibratedDeviation);
                pending_.push_back(
                    {now() + kCalibrationDoneDelay,
                     CodeReport(ReportType::CommandEvent, EventCode::CompassCalibrated)});
            }
            break;
        case CommandCode::CompassEnable:
            compassEnabled_ = true;
            Emit(CodeReport(ReportType::CompassMode, CompassModeCode::Enabled));
            break;
        case CommandCode::CompassDisable:
            compassEnabled_ = false;
            Emit(CodeReport(ReportType::CompassMode, CompassModeCode::Disabled));
            break;
        default:
            break;
    }
}

void AntennaController::HandleSearchTarget(const ReceivedFrame& frame) {
    const std::optional<SearchFields> fields = CommandPayload::Search(frame.Payload());
    // Source and target share the one beacon frequency of the command. For a source of E 105.50
    // and a target of W 030.00, the longitudes become 105.5 and -30.
    const std::optional<StoredSatellite> source =
        fields ? MakeSatellite(fields->sourceSatellite, fields->sourceHemisphere,
                               fields->sourcePosition, fields->sourcePolarization,
                               fields->beaconFrequency)
               : std::nullopt;
    const std::optional<StoredSatellite> target =
        fields ? MakeSatellite(fields->targetSatellite, fields->targetHemisphere,
                               fields->targetPosition, fields->targetPolarization,
                               fields->beaconFrequency)
               : std::nullopt;
    const bool indirect =
        fields && fields->searchMode == static_cast<std::uint8_t>(SearchMode::Indirect);
    const bool direct =
        fields && fields->searchMode == static_cast<std::uint8_t>(SearchMode::Direct);
    // The target fields matter only in an indirect search; a direct one is accepted whatever they
    // hold. All of this is decided before any state changes, so a refused command leaves a running
    // activity untouched.
    if (!source || (!direct && !indirect) || (indirect && !target)) {
        EmitEvent(EventCode::ChecksumError);  // The controller's only answer to unusable data.
        return;
    }
    EmitEvent(AcknowledgementOf(CommandCode::SearchTarget));
    Interrupt();
    SetLocked(false);
    satellite_ = *source;
    EmitSatelliteReports();
    EmitTargetReports();
    const std::optional<double> frequency = ParseNumber(satellite_.beaconFrequency);
    // The satellite is stored and reported before its frequency is judged, so the console sees the
    // rejected value next to the fault. The command counts as received, and the failure follows as
    // reports of its own.
    if (!frequency || *frequency < kMinBeaconMhz || *frequency > kMaxBeaconMhz) {
        Emit(CodeReport(ReportType::BeaconFrequencyFault, BeaconFaultCode::InvalidFrequency));
        FailSearch(LockCode::SearchFailed);
        return;
    }
    if (faults_.Take(FaultKind::BeaconFrequency, now())) {
        Emit(CodeReport(ReportType::BeaconFrequencyFault, BeaconFaultCode::SettingFailed));
        FailSearch(LockCode::SearchFailed);
        return;
    }
    StartSearch(indirect ? target : std::nullopt);
}

void AntennaController::StartSearch(std::optional<StoredSatellite> indirect) {
    // AutoSearch comes here directly, so the reset is needed even though HandleSearchTarget has
    // already done it. Repeating it sends no second report.
    Interrupt();
    SetLocked(false);
    // Assigned for every search, so that a target left over from an interrupted indirect search
    // cannot carry into a direct one.
    indirectTarget_ = std::move(indirect);
    activity_ = Activity::Searching;
    motionStartsAt_ = now() + kCommandLatencySeconds;
}

void AntennaController::HandleManualMove(CommandCode code, const ReceivedFrame& frame) {
    const std::optional<std::string> step = CommandPayload::StepAngle(frame.Payload());
    const std::optional<double> degrees = step ? ParseNumber(*step) : std::nullopt;
    // The step has no sign of its own, since the command gives the direction; a negative number is
    // therefore refused like one above the limit.
    if (!degrees || *degrees < 0.0 || *degrees > kMaxStepDegrees) {
        EmitEvent(EventCode::ChecksumError);
        return;
    }
    struct Move {
        CommandCode code;
        Axis axis;
        double sign;
        WorkingState state;
    };
    static constexpr Move kMoves[] = {
        {CommandCode::AzimuthCw, Axis::Azimuth, 1.0, WorkingState::ManualAzimuthCw},
        {CommandCode::AzimuthCcw, Axis::Azimuth, -1.0, WorkingState::ManualAzimuthCcw},
        {CommandCode::ElevationUp, Axis::Elevation, 1.0, WorkingState::ManualElevationUp},
        {CommandCode::ElevationDown, Axis::Elevation, -1.0, WorkingState::ManualElevationDown},
        {CommandCode::PolarizationCw, Axis::Polarization, 1.0, WorkingState::ManualPolarizationCw},
        {CommandCode::PolarizationCcw, Axis::Polarization, -1.0,
         WorkingState::ManualPolarizationCcw},
    };
    // The result is used without a check because Handle passes on only the six codes in the table.
    // Another movement command needs a row here as well as a case there.
    const Move* move = std::find_if(std::begin(kMoves), std::end(kMoves),
                                    [code](const Move& m) { return m.code == code; });
    EmitEvent(AcknowledgementOf(code));
    Interrupt();
    SetLocked(false);
    activity_ = Activity::Manual;
    manualAxis_ = move->axis;
    // The sign turns the step into a relative move: "5.0" with AzimuthCcw gives -5.
    manualDelta_ = move->sign * *degrees;
    manualState_ = move->state;
    motionStartsAt_ = now() + kCommandLatencySeconds;
}

void AntennaController::HandleSetLocation(const ReceivedFrame& frame) {
    const std::optional<LocationFields> fields = CommandPayload::Location(frame.Payload());
    const std::optional<double> longitude = fields ? ParseNumber(fields->longitude) : std::nullopt;
    const std::optional<double> latitude = fields ? ParseNumber(fields->latitude) : std::nullopt;
    if (!longitude || !latitude || *longitude < 0.0 || *longitude > 180.0 || *latitude < 0.0 ||
        *latitude > 90.0) {
        EmitEvent(EventCode::ChecksumError);
        return;
    }
    EmitEvent(AcknowledgementOf(CommandCode::SetLocation));
    // The fields hold magnitudes and the letters supply the sign: W with "116.40" gives -116.4.
    // Any letter other than E or N counts as west or south.
    site_.longitude = fields->longitudeHemisphere == 'E' ? *longitude : -*longitude;
    site_.latitude = fields->latitudeHemisphere == 'N' ? *latitude : -*latitude;
    Emit(LongitudeReport());
    Emit(LatitudeReport());
    // The look angles depend on the site, so the targets change with it. The axes are not moved; a
    // search already under way keeps the goals it was started with.
    EmitTargetReports();
}

void AntennaController::HandleCompensation(CommandCode code, const ReceivedFrame& frame) {
    const std::optional<CompensationFields> fields = CommandPayload::Compensation(frame.Payload());
    const std::optional<double> angle = fields ? ParseNumber(fields->angle) : std::nullopt;
    if (!angle || *angle < 0.0 || *angle > 90.0 || (fields->sign != '+' && fields->sign != '-')) {
        EmitEvent(EventCode::ChecksumError);
        return;
    }
    const Axis axis = CompensationAxis(code);
    EmitEvent(AcknowledgementOf(code));
    // The axis value is the index, and both kReports below and AppendSlowReports rely on the order
    // azimuth, elevation, polarization. A minus sign with "1.50" stores -1.5.
    compensation_[static_cast<int>(axis)] = fields->sign == '-' ? -*angle : *angle;
    static constexpr ReportType kReports[kAxisCount] = {ReportType::AzimuthCompensation,
                                                        ReportType::ElevationCompensation,
                                                        ReportType::PolarizationCompensation};
    Emit(ValueReport(kReports[static_cast<int>(axis)], compensation_[static_cast<int>(axis)], 2));
}

void AntennaController::BeginPendingMotion() {
    // Cleared first, so that the next Tick goes on to the activity instead of starting the motion
    // again.
    motionStartsAt_.reset();
    switch (activity_) {
        case Activity::Searching: {
            // A search needs both the receiver and the inclinometer, so a failed link ends it
            // before any axis moves. The hardware is checked ahead of the elevation, which makes
            // HardwareError the reported reason when both apply.
            if (LinkFailed(Link::BeaconReceiver) || LinkFailed(Link::Inclinometer)) {
                FailSearch(LockCode::HardwareError);
                return;
            }
            const LookAngles theory = Theory();
            if (theory.elevation < kMinimumElevation) {
                FailSearch(LockCode::SearchFailed);
                return;
            }
            // The goal is the calculated direction, not Beacon(), so the search has to find the
            // hidden offset from the measured signal level.
            const PointingGoal beacon{theory.azimuth, theory.elevation,
                                      PolarizationGoal(satellite_)};
            std::optional<PointingGoal> indirect;
            if (indirectTarget_) {
                const LookAngles target =
                    ComputeLookAngles(site_.longitude, site_.latitude, indirectTarget_->longitude);
                indirect = PointingGoal{target.azimuth, target.elevation,
                                        PolarizationGoal(*indirectTarget_)};
            }
            search_.Start(antenna_, beacon, indirect);
            SetWorkingState(search_.state());
            break;
        }
        case Activity::Stowing:
            stowPhase_ = 0;
            // Stowing moves one axis at a time, polarization first; TickStow gives the next move
            // when the previous one has ended.
            antenna_.MoveTo(Axis::Polarization, AntennaModel::kPolarization.stow);
            SetWorkingState(WorkingState::HomingPolarization);
            break;
        case Activity::Manual:
            antenna_.Step(manualAxis_, manualDelta_);
            SetWorkingState(manualState_);
            break;
        case Activity::Idle:
            break;
    }
}

void AntennaController::TickSearch() {
    // Faults and failed links are looked at before the search step, so one that is due ends the
    // search even in a tick that could have locked.
    if (faults_.Take(FaultKind::HardwareError, now())) {
        FailSearch(LockCode::HardwareError);
        return;
    }
    for (FaultKind kind : {FaultKind::OutOfRange, FaultKind::OutOfRangeCcw}) {
        if (faults_.Take(kind, now())) {
            // Unlike FailSearch this sends no lock report: StartSearch has already cleared the
            // lock, and the out-of-range report gives the reason.
            Interrupt();
            const EventCode event =
                kind == FaultKind::OutOfRange ? EventCode::OutOfRangeCw : EventCode::OutOfRangeCcw;
            Emit(OutOfRangeReport(static_cast<std::uint8_t>(event), random_.Integer(10, 170)));
            SetWorkingState(WorkingState::Idle);
            return;
        }
    }
    if (faults_.Take(FaultKind::BeaconFrequency, now())) {
        Emit(CodeReport(ReportType::BeaconFrequencyFault, BeaconFaultCode::SettingFailed));
        FailSearch(LockCode::SearchFailed);
        return;
    }
    if (LinkFailed(Link::BeaconReceiver) || LinkFailed(Link::Inclinometer)) {
        FailSearch(LockCode::HardwareError);
        return;
    }
    // The signal level was measured earlier in the same Tick, after the axes advanced, so it
    // belongs to the positions the search now judges.
    const SearchOutcome outcome = search_.Step(antenna_, signalLevel_);
    if (outcome == SearchOutcome::NotFound) {
        FailSearch(LockCode::SearchFailed);
        return;
    }
    if (outcome == SearchOutcome::Locked) {
        activity_ = Activity::Idle;
        // From here on the indirect target is the stored satellite. Beacon(), the target angles
        // and the slow reports all follow satellite_, so it must be replaced once the antenna has
        // settled on the target.
        if (indirectTarget_) {
            satellite_ = *indirectTarget_;
            indirectTarget_.reset();
            EmitSatelliteReports();
            EmitTargetReports();
        }
        SetWorkingState(WorkingState::Locked);
        SetLocked(true);
        return;
    }
    SetWorkingState(search_.state());
}

void AntennaController::TickStow() {
    if (antenna_.IsMoving()) {
        return;
    }
    // Counts the finished moves: 1 after polarization starts azimuth, 2 after azimuth starts
    // elevation, and 3 ends the stow.
    ++stowPhase_;
    if (stowPhase_ == 1) {
        antenna_.MoveTo(Axis::Azimuth, AntennaModel::kAzimuth.stow);
        SetWorkingState(WorkingState::HomingAzimuth);
    } else if (stowPhase_ == 2) {
        antenna_.MoveTo(Axis::Elevation, AntennaModel::kElevation.stow);
        SetWorkingState(WorkingState::HomingElevation);
    } else {
        activity_ = Activity::Idle;
        SetWorkingState(WorkingState::Idle);
    }
}

void AntennaController::TickManual() {
    if (!antenna_.IsMoving()) {
        // The lock cleared by the manual command stays off; only a completed search sets it again.
        activity_ = Activity::Idle;
        SetWorkingState(WorkingState::Idle);
    }
}

void AntennaController::TickLinks() {
    // Both tables must keep the same order, because one index picks the fault, the report and the
    // slot in linkFailed_.
    static constexpr FaultKind kKinds[kLinkCount] = {
        FaultKind::Inclinometer, FaultKind::BeaconReceiver, FaultKind::Gps, FaultKind::Compass};
    static constexpr ReportType kReports[kLinkCount] = {
        ReportType::InclinometerLink, ReportType::BeaconReceiverLink, ReportType::GpsFix,
        ReportType::CompassLink};
    for (int i = 0; i < kLinkCount; ++i) {
        const bool failed = faults_.IsActive(kKinds[i], now());
        // Only a change is reported here; AppendHeartbeatReports repeats the current state of
        // every link.
        if (failed != linkFailed_[i]) {
            linkFailed_[i] = failed;
            Emit(CodeReport(kReports[i], failed ? LinkCode::Failure : LinkCode::Normal));
        }
    }
}

void AntennaController::Measure() {
    // A failed receiver reads exactly 0 with no noise. Otherwise the noise adds at most 0.03
    // either way, which can push a weak signal below zero and makes the clamp necessary.
    const double level = LinkFailed(Link::BeaconReceiver)
                             ? 0.0
                             : SignalModel::Level(antenna_.Position(Axis::Azimuth),
                                                  antenna_.Position(Axis::Elevation),
                                                  antenna_.Position(Axis::Polarization), Beacon()) +
                                   random_.Uniform(-kSignalNoise, kSignalNoise) / 2.0;
    signalLevel_ = std::clamp(level, 0.0, 9.99);
    // Deviation and noise can carry the sum past either end of the circle, so it is wrapped again.
    heading_ = AntennaModel::WrapAzimuth(vehicleHeading_ + compassDeviation_ +
                                         random_.Uniform(-kCompassNoise, kCompassNoise) / 2.0);
    roll_ = vehicleRoll_ + random_.Uniform(-kCompassNoise, kCompassNoise) / 2.0;
    compassPitch_ = vehiclePitch_ + random_.Uniform(-kCompassNoise, kCompassNoise) / 2.0;
    // Both pitch readings come from the same vehicle pitch with separate noise, so they are close
    // but seldom equal.
    inclinometerPitch_ =
        vehiclePitch_ + random_.Uniform(-kInclinometerNoise, kInclinometerNoise) / 2.0;
}

void AntennaController::Tick() {
    // Time advances first, then the axes, links and readings, so that the faults, due times and
    // search step below all see the same moment.
    ++tick_;
    antenna_.Advance(kTickSeconds);
    TickLinks();
    Measure();

    // Delayed events, in the order they were scheduled.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->at <= now()) {
            Emit(it->frame);
            // erase returns the element after the removed one, so the iterator moves on only in
            // the other branch and no event is skipped.
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }

    if (motionStartsAt_) {
        if (*motionStartsAt_ <= now()) {
            BeginPendingMotion();
        }
        // The activity must not run during the latency: TickStow would take the still axes for
        // finished moves and count its phases before the first one was given.
        return;
    }
    switch (activity_) {
        case Activity::Searching:
            TickSearch();
            break;
        case Activity::Stowing:
            TickStow();
            break;
        case Activity::Manual:
            TickManual();
            break;
        case Activity::Idle:
            break;
    }
}

// Uses the readings of the last Measure and draws nothing, so asking for reports does not disturb
// the random sequence.
void AntennaController::AppendFastReports(std::vector<StatusFrame>& out) const {
    out.push_back(ValueReport(ReportType::CurrentAzimuth, antenna_.Position(Axis::Azimuth), 1));
    out.push_back(ValueReport(ReportType::CurrentElevation, antenna_.Position(Axis::Elevation), 1));
    out.push_back(
        ValueReport(ReportType::CurrentPolarization, antenna_.Position(Axis::Polarization), 1));
    out.push_back(ValueReport(ReportType::SignalLevel, signalLevel_, 2));
    if (!LinkFailed(Link::Compass)) {
        out.push_back(ValueReport(ReportType::CompassHeading, heading_, 1));
        out.push_back(ValueReport(ReportType::CompassRoll, roll_, 1));
    }
}

StatusFrame AntennaController::LongitudeReport() const {
    // Seven characters as the console shows them: the hemisphere and DDD.dd ("E116.40").
    char text[16];
    // The width of six includes the point and pads with zeros: -5.5 is written "W005.50". The sign
    // is carried by the letter alone.
    std::snprintf(text, sizeof text, "%c%06.2f", site_.longitude < 0.0 ? 'W' : 'E',
                  std::fabs(site_.longitude));
    return TextReport(ReportType::Longitude, text);
}

StatusFrame AntennaController::LatitudeReport() const {
    // The hemisphere and DD.dd, padded with a blank to seven characters ("N39.90 ").
    char text[16];
    // The same scheme with two digits before the point: -9.5 becomes "S09.50" and the closing
    // blank.
    std::snprintf(text, sizeof text, "%c%05.2f ", site_.latitude < 0.0 ? 'S' : 'N',
                  std::fabs(site_.latitude));
    return TextReport(ReportType::Latitude, text);
}

// Repeats stored settings and targets whether or not they changed, so a console that missed the
// event reports can catch up.
void AntennaController::AppendSlowReports(std::vector<StatusFrame>& out) const {
    const LookAngles theory = Theory();
    out.push_back(CodeReport(ReportType::SatelliteNumber, satellite_.number));
    out.push_back(OrbitReport(satellite_.hemisphere, satellite_.position));
    out.push_back(CodeReport(ReportType::PolarizationMode,
                             static_cast<std::uint8_t>(satellite_.polarization)));
    out.push_back(TextReport(ReportType::BeaconFrequency, satellite_.beaconFrequency));
    out.push_back(LongitudeReport());
    out.push_back(LatitudeReport());
    out.push_back(ValueReport(ReportType::TargetAzimuth, theory.azimuth, 1));
    out.push_back(ValueReport(ReportType::TargetElevation, theory.elevation, 1));
    out.push_back(ValueReport(ReportType::TargetPolarization, PolarizationGoal(satellite_), 1));
    out.push_back(
        CodeReport(ReportType::LockState, locked_ ? LockCode::Locked : LockCode::Unlocked));
    out.push_back(ValueReport(ReportType::AzimuthCompensation, compensation_[0], 2));
    out.push_back(ValueReport(ReportType::ElevationCompensation, compensation_[1], 2));
    out.push_back(ValueReport(ReportType::PolarizationCompensation, compensation_[2], 2));
    out.push_back(CodeReport(ReportType::CompassMode, compassEnabled_ ? CompassModeCode::Enabled
                                                                      : CompassModeCode::Disabled));
}

void AntennaController::AppendHeartbeatReports(std::vector<StatusFrame>& out) const {
    out.push_back(CodeReport(ReportType::InclinometerLink, LinkFailed(Link::Inclinometer)
                                                               ? LinkCode::Failure
                                                               : LinkCode::Normal));
    out.push_back(CodeReport(ReportType::BeaconReceiverLink, LinkFailed(Link::BeaconReceiver)
                                                                 ? LinkCode::Failure
                                                                 : LinkCode::Normal));
    out.push_back(CodeReport(ReportType::GpsFix,
                             LinkFailed(Link::Gps) ? LinkCode::Failure : LinkCode::Normal));
    out.push_back(CodeReport(ReportType::CompassLink,
                             LinkFailed(Link::Compass) ? LinkCode::Failure : LinkCode::Normal));
    // A failed sensor still has its link state reported, but its reading is left out, so the
    // console gets no value that looks current.
    if (!LinkFailed(Link::Compass)) {
        out.push_back(ValueReport(ReportType::CompassPitch, compassPitch_, 1));
    }
    if (!LinkFailed(Link::Inclinometer)) {
        out.push_back(ValueReport(ReportType::InclinometerPitch, inclinometerPitch_, 1));
    }
}

}  // namespace velmora::antsim
