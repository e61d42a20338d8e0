#include "protocol/StatusDecoder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <ctime>
#include <optional>
#include <string_view>

#include "protocol/LeadingNumber.h"
#include "protocol/Polarization.h"
#include "protocol/ReportCodes.h"
#include "protocol/WorkingState.h"
#include "resources/Blanks.h"
#include "resources/GbkCodec.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// The working-state texts follow the states' codes, one a code.
static_assert(str::kStateIndirectPolarization == str::kStateIdle + kWorkingStateCount - 1);
static_assert(str::kStateLocked == str::kStateIdle + static_cast<int>(WorkingState::Locked));

constexpr const char* kFieldNames[] = {
    "SatelliteName",
    "OrbitPosition",
    "PolarizationMode",
    "BeaconFrequency",
    "Longitude",
    "Latitude",
    "TargetAzimuth",
    "TargetElevation",
    "TargetPolarization",
    "CurrentAzimuth",
    "CurrentElevation",
    "CurrentPolarization",
    "SignalLevel",
    "CompassRoll",
    "AzimuthCompensation",
    "ElevationCompensation",
    "PolarizationCompensation",
    "CompassHeading",
};
static_assert(std::size(kFieldNames) == static_cast<std::size_t>(AntennaField::CompassHeading) + 1);

// Texts in frames are in the console's code page; the sink gets UTF-8. Pure ASCII, which is what
// the controller sends, needs no conversion.
std::string ToUtf8(std::string_view bytes) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(bytes) : GbkToUtf8Lossy(bytes);
}

// The bar position of a signal text: its leading number times 100, truncated toward zero, held to
// the range of int so that a huge exponent cannot overflow.
int SignalBarPosition(std::string_view text) {
    const double scaled = LeadingNumber(text) * 100.0;
    if (scaled >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (scaled <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(std::trunc(scaled));
}

// One frame under decoding, with what every rule needs.
class Report {
public:
    Report(const StatusFrame& frame, const std::vector<std::string>& satelliteNames,
           const StringTable& strings, const TimeStampSource& timeStamp, StatusSink& sink)
        : frame(frame),
          names(satelliteNames),
          strings(strings),
          sink(sink),
          text_(FrameText(frame)),
          timeStampSource_(timeStamp) {}

    // Text positions [begin, begin + length), shorter or empty where the text ends earlier.
    std::string TextField(std::size_t begin, std::size_t length) const {
        return ToUtf8(RawField(begin, length));
    }

    std::string AngleText() const { return ToUtf8(RawAngleText()); }

    // Text positions 7 to 12 without leading white space; trailing characters stay.
    std::string_view RawAngleText() const {
        return TrimLeadingBlanks(RawField(kValueOffset, kValueLength));
    }

    // A letter or code read as a character of the text: 0 behind the text's end.
    char TextCharacter(std::size_t position) const {
        return position < text_.size() ? text_[position] : '\0';
    }

    // A code byte of the frame itself, as a signed 8-bit value.
    int SignedCode(std::size_t offset) const { return static_cast<std::int8_t>(frame[offset]); }

    const std::string& Text(int id) const { return strings.Text(id); }

    // The time stamp of this frame's lines; the clock is read once, so lines of one frame agree.
    const std::string& TimeStamp() {
        if (!timeStamp_) {
            timeStamp_ = timeStampSource_ ? timeStampSource_() : LocalTimeStamp();
        }
        return *timeStamp_;
    }

    std::string StampedLine(int id) { return TimeStamp() + Text(id); }

    const StatusFrame& frame;
    const std::vector<std::string>& names;
    const StringTable& strings;
    StatusSink& sink;

private:
    std::string_view RawField(std::size_t begin, std::size_t length) const {
        return begin < text_.size() ? text_.substr(begin, length) : std::string_view();
    }

    std::string_view text_;
    const TimeStampSource& timeStampSource_;
    std::optional<std::string> timeStamp_;
};

struct ReportRule;
using DecodeStep = void (*)(Report&, const ReportRule&);

// What one report type does. Each rule uses only the members its step reads.
struct ReportRule {
    ReportType type;
    DecodeStep decode;
    AntennaField field = AntennaField::SatelliteName;
    std::size_t textBegin = 0;   // Text fields: first text position.
    std::size_t textLength = 0;  // Text fields: number of positions.
    int textId = 0;              // Pitch prefix, or the failure text of a link report.
    int otherTextId = 0;         // The normal text of a link report.
    Rgb otherColour{};           // Its colour.
};

void DecodeAngleField(Report& report, const ReportRule& rule) {
    report.sink.SetField(rule.field, report.AngleText());
}

void DecodeTextField(Report& report, const ReportRule& rule) {
    report.sink.SetField(rule.field, report.TextField(rule.textBegin, rule.textLength));
}

void DecodeSatelliteNumber(Report& report, const ReportRule& rule) {
    const int index = report.SignedCode(kStatusCodeOffset);
    const bool named = index >= 0 && static_cast<std::size_t>(index) < report.names.size();
    report.sink.SetField(rule.field, named ? report.names[static_cast<std::size_t>(index)]
                                           : report.Text(str::kUnnamedSatellite));
}

void DecodeOrbitPosition(Report& report, const ReportRule& rule) {
    const int hemisphere = report.TextCharacter(kStatusCodeOffset) == 'E' ? str::kEast : str::kWest;
    report.sink.SetField(rule.field, report.Text(hemisphere) +
                                         report.TextField(kOrbitDigitsOffset, kOrbitDigitsLength));
}

void DecodePolarizationMode(Report& report, const ReportRule& rule) {
    const std::optional<Polarization> polarization =
        PolarizationFromLetter(report.TextCharacter(kStatusCodeOffset));
    if (polarization) {
        report.sink.SetField(rule.field, report.Text(PolarizationStringId(*polarization)));
    }
}

// A fault: the time-stamped line goes to the event pane and to the log, both red.
void ShowAndLogFault(Report& report, int textId) {
    const std::string line = report.StampedLine(textId);
    report.sink.ShowPaneText(Pane::Event, line, kRed);
    report.sink.AddLogLine(line, kRed);
}

void DecodeSignalLevel(Report& report, const ReportRule& rule) {
    report.sink.SetSignalBar(SignalBarPosition(report.RawAngleText()));
    report.sink.SetField(rule.field, report.AngleText());
}

void DecodePitch(Report& report, const ReportRule& rule) {
    report.sink.AddLogLine(report.Text(rule.textId) + report.AngleText(), kBlue);
}

struct LockRule {
    LockCode code;
    int paneText;
    Rgb paneColour;
    int eventText;  // 0: no event line.
};

constexpr LockRule kLockRules[] = {
    {LockCode::Unlocked, str::kUnlocked, kRed, 0},
    {LockCode::SearchFailed, str::kUnlocked, kRed, str::kSearchFailed},
    {LockCode::Locked, str::kLocked, kBlue, 0},
    {LockCode::HardwareError, str::kUnlocked, kRed, str::kSearchHardwareError},
};

void DecodeLockState(Report& report, const ReportRule&) {
    const int code = report.SignedCode(kStatusCodeOffset);
    for (const LockRule& lock : kLockRules) {
        if (static_cast<int>(lock.code) != code) {
            continue;
        }
        report.sink.ShowPaneText(Pane::Lock, report.Text(lock.paneText), lock.paneColour);
        if (lock.eventText != 0) {
            ShowAndLogFault(report, lock.eventText);
        }
        return;
    }
}

void DecodeLink(Report& report, const ReportRule& rule) {
    if (report.SignedCode(kStatusCodeOffset) == static_cast<int>(LinkCode::Failure)) {
        ShowAndLogFault(report, rule.textId);
    } else {
        report.sink.AddLogLine(report.StampedLine(rule.otherTextId), rule.otherColour);
    }
}

struct BeaconFaultText {
    BeaconFaultCode code;
    int textId;
};

constexpr BeaconFaultText kBeaconFaults[] = {
    {BeaconFaultCode::SettingFailed, str::kBeaconSettingFailed},
    {BeaconFaultCode::InvalidFrequency, str::kBeaconFrequencyInvalid}};

void DecodeBeaconFault(Report& report, const ReportRule&) {
    const int code = report.SignedCode(kStatusCodeOffset);
    for (const BeaconFaultText& fault : kBeaconFaults) {
        if (static_cast<int>(fault.code) == code) {
            ShowAndLogFault(report, fault.textId);
            return;
        }
    }
}

// An event of report 39. Every event shows a time-stamped line in the event pane; the rule says
// what comes with it.
struct EventRule {
    EventCode code;
    int textId;  // The pane text; for the out-of-range events the second log line's start.
    Rgb paneColour;
    bool loggedRed = false;    // The pane line is logged too, in red.
    bool information = false;  // The text alone is then shown in an information box.
    bool outOfRange = false;   // Two red log lines and the summary line in the pane.
};

using EC = EventCode;

constexpr EventRule kEventRules[] = {
    {EC::AutoSearchReceived, str::kAutoSearchReceived, kBlue},
    {EC::StopReceived, str::kStopReceived, kBlue},
    {EC::StowReceived, str::kStowReceived, kBlue},
    {EC::AzimuthCwReceived, str::kAzimuthCwReceived, kBlue},
    {EC::AzimuthCcwReceived, str::kAzimuthCcwReceived, kBlue},
    {EC::ElevationUpReceived, str::kElevationUpReceived, kBlue},
    {EC::ElevationDownReceived, str::kElevationDownReceived, kBlue},
    {EC::PolarizationCwReceived, str::kPolarizationCwReceived, kBlue},
    {EC::PolarizationCcwReceived, str::kPolarizationCcwReceived, kBlue},
    {EC::ChecksumError, str::kChecksumError, kBlue, true},
    {EC::SetLocationReceived, str::kSetLocationReceived, kBlue},
    {EC::SetAzimuthOffsetReceived, str::kSetAzimuthOffsetReceived, kBlue},
    {EC::SetElevationOffsetReceived, str::kSetElevationOffsetReceived, kBlue},
    {EC::SetPolarizationOffsetReceived, str::kSetPolarizationOffsetReceived, kBlue},
    {EC::OutOfRangeCw, str::kOutOfRangeTurnCw, kBlue, false, false, true},
    {EC::OutOfRangeCcw, str::kOutOfRangeTurnCcw, kRed, false, false, true},
    {EC::CompassCalStartReceived, str::kCompassCalStartReceived, kBlue},
    {EC::CompassCalEndReceived, str::kCompassCalEndReceived, kBlue},
    {EC::SearchTargetReceived, str::kSearchTargetReceived, kBlue},
    {EC::CompassCalibrationPrompt, str::kCompassCalibrationPrompt, kBlue, false, true},
    {EC::CompassCalibrated, str::kCompassCalibrated, kBlue, false, true},
    {EC::CompassEnabled, str::kCompassEnabled, kBlue},
    {EC::CompassDisabled, str::kCompassDisabled, kBlue},
};

void DecodeEvent(Report& report, const ReportRule&) {
    const int code = report.SignedCode(kStatusCodeOffset);
    const auto found = std::find_if(
        std::begin(kEventRules), std::end(kEventRules),
        [code](const EventRule& event) { return static_cast<int>(event.code) == code; });
    if (found == std::end(kEventRules)) {
        return;
    }
    const EventRule& event = *found;
    if (event.outOfRange) {
        report.sink.AddLogLine(report.StampedLine(str::kOutOfRange), kRed);
        report.sink.AddLogLine(report.Text(event.textId) +
                                   report.TextField(kRotationOffset, kRotationLength) +
                                   report.Text(str::kOutOfRangeDegrees),
                               kRed);
        report.sink.ShowPaneText(Pane::Event, report.StampedLine(str::kOutOfRangeSummary),
                                 event.paneColour);
        return;
    }
    const std::string line = report.StampedLine(event.textId);
    report.sink.ShowPaneText(Pane::Event, line, event.paneColour);
    if (event.loggedRed) {
        report.sink.AddLogLine(line, kRed);
    }
    if (event.information) {
        report.sink.ShowInformation(report.Text(event.textId),
                                    report.Text(str::kInformationCaption));
    }
}

void DecodeWorkingState(Report& report, const ReportRule&) {
    const int code = report.SignedCode(kWorkingStateOffset);
    const bool known = code >= 0 && code < kWorkingStateCount;
    // The stamp and the state text are set apart by one blank of their own, on top of the
    // state text's leading blank.
    const std::string line =
        report.TimeStamp() + " " + (known ? report.Text(str::kStateIdle + code) : std::string());
    report.sink.ShowPaneText(Pane::Event, line, kBlue);
}

void DecodeCompassMode(Report& report, const ReportRule&) {
    constexpr char kEnabled = static_cast<char>(CompassModeCode::Enabled);
    constexpr char kDisabled = static_cast<char>(CompassModeCode::Disabled);
    const char code = report.TextCharacter(kStatusCodeOffset);
    if (code == kEnabled || code == kDisabled) {
        report.sink.SetCompassEnabled(code == kEnabled);
    }
}

constexpr ReportRule Angle(ReportType type, AntennaField field) {
    return {type, DecodeAngleField, field};
}

constexpr ReportRule Text(ReportType type, AntennaField field, std::size_t begin,
                          std::size_t length) {
    return {type, DecodeTextField, field, begin, length};
}

constexpr ReportRule Link(ReportType type, int failureId, int normalId, Rgb normalColour) {
    return {type, DecodeLink, AntennaField::SatelliteName, 0, 0, failureId, normalId, normalColour};
}

constexpr ReportRule Pitch(ReportType type, int prefixId) {
    return {type, DecodePitch, AntennaField::SatelliteName, 0, 0, prefixId};
}

using RT = ReportType;
using AF = AntennaField;

constexpr ReportRule kReportRules[] = {
    {RT::SatelliteNumber, DecodeSatelliteNumber, AF::SatelliteName},
    {RT::OrbitPosition, DecodeOrbitPosition, AF::OrbitPosition},
    {RT::PolarizationMode, DecodePolarizationMode, AF::PolarizationMode},
    Text(RT::BeaconFrequency, AF::BeaconFrequency, kStatusDataOffset, kBeaconFrequencyLength),
    Text(RT::Longitude, AF::Longitude, kStatusDataOffset, kCoordinateLength),
    Text(RT::Latitude, AF::Latitude, kStatusDataOffset, kCoordinateLength),
    Angle(RT::TargetAzimuth, AF::TargetAzimuth),
    Angle(RT::TargetElevation, AF::TargetElevation),
    Angle(RT::TargetPolarization, AF::TargetPolarization),
    Angle(RT::CurrentAzimuth, AF::CurrentAzimuth),
    Angle(RT::CurrentElevation, AF::CurrentElevation),
    Angle(RT::CurrentPolarization, AF::CurrentPolarization),
    {RT::SignalLevel, DecodeSignalLevel, AF::SignalLevel},
    {RT::LockState, DecodeLockState},
    Link(RT::InclinometerLink, str::kInclinometerFailure, str::kInclinometerOk, kGreen),
    Link(RT::BeaconReceiverLink, str::kBeaconReceiverFailure, str::kBeaconReceiverOk, kGreen),
    Link(RT::GpsFix, str::kGpsUnlocated, str::kGpsOk, kBlue),
    Link(RT::CompassLink, str::kCompassFailure, str::kCompassOk, kBlue),
    Pitch(RT::CompassPitch, str::kCompassPitch),
    Pitch(RT::InclinometerPitch, str::kInclinometerPitch),
    Angle(RT::CompassRoll, AF::CompassRoll),
    {RT::BeaconFrequencyFault, DecodeBeaconFault},
    Angle(RT::AzimuthCompensation, AF::AzimuthCompensation),
    Angle(RT::ElevationCompensation, AF::ElevationCompensation),
    Angle(RT::PolarizationCompensation, AF::PolarizationCompensation),
    {RT::CommandEvent, DecodeEvent},
    Angle(RT::CompassHeading, AF::CompassHeading),
    {RT::WorkingState, DecodeWorkingState},
    {RT::CompassMode, DecodeCompassMode},
};

// The rule of each type byte, so that finding it costs one lookup; -1 for ignored types.
constexpr std::array<std::int8_t, 256> kRuleByType = [] {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kReportRules); ++i) {
        index[static_cast<std::uint8_t>(kReportRules[i].type)] = static_cast<std::int8_t>(i);
    }
    return index;
}();

}  // namespace

const char* AntennaFieldName(AntennaField field) {
    const auto index = static_cast<std::size_t>(field);
    return index < std::size(kFieldNames) ? kFieldNames[index] : "";
}

std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer, length);
}

void DecodeStatusFrame(const StatusFrame& frame, const std::vector<std::string>& satelliteNames,
                       const StringTable& strings, const TimeStampSource& timeStamp,
                       StatusSink& sink) {
    const int rule = kRuleByType[frame[kReportTypeOffset]];
    if (rule < 0) {
        return;
    }
    Report report(frame, satelliteNames, strings, timeStamp, sink);
    kReportRules[rule].decode(report, kReportRules[rule]);
}

}  // namespace velmora
