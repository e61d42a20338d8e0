/*
 * Reads the recording settings once, at construction, and creates the Recorder that Tap hands out
 * if they allow it. Faulty settings are logged and do not stop the construction; recorder_ stays
 * null only when recording is disabled or no folder is known. Every message passes through Log,
 * which fills a pattern from the string table.
 */
#include "app/window/ConsoleRecording.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/RecordingConfig.h"
#include "capture/RecordingsFolder.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "resources/SystemErrorText.h"
#include "resources/Version.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

// Where the recordings would go when the environment names no home at all, for the message.
constexpr char kFolderWithoutHome[] = "$XDG_STATE_HOME/velmora/recordings";

// `pattern` with %1, %2 ... replaced by the arguments in one pass, so that an argument that holds
// "%2" (a file name may) stays as it is.
std::string Fill(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The number is 0 for ordinary text. Only one digit is read, so "%12" means the first
        // argument followed by "2".
        const std::size_t number = pattern[i] == '%' && i + 1 < pattern.size() &&
                                           pattern[i + 1] >= '1' && pattern[i + 1] <= '9'
                                       ? static_cast<std::size_t>(pattern[i + 1] - '0')
                                       : 0;
        // A marker without an argument, such as "%3" with two arguments, is copied as it stands.
        if (number != 0 && number <= arguments.size()) {
            text += arguments[number - 1];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace

ConsoleRecording::ConsoleRecording(const std::string& configPath, LogLine log)
    : log_(std::move(log)) {
    const ConfigFile::Loaded loaded = ConfigFile::Load(configPath);
    // A missing file is not reported; the settings are read from loaded.file in either case.
    if (loaded.error != 0 && loaded.error != ENOENT) {
        Log(str::kRecordingConfigUnreadable, {configPath, SystemErrorText(loaded.error)}, kRed);
    }
    const RecordingConfig config = RecordingConfig::Read(loaded.file);
    for (const RecordingConfig::Problem& problem : config.problems) {
        const std::string line = std::to_string(problem.line);
        if (problem.kind == RecordingConfig::Problem::Kind::BadValue) {
            Log(str::kRecordingBadSetting,
                {configPath, line, problem.key, problem.value, problem.fallback}, kRed);
        } else {
            Log(str::kRecordingUnknownSetting, {configPath, line, problem.key}, kRed);
        }
    }
    // Checked after the problems are logged, so they are told even when recording is off.
    if (!config.enabled) {
        return;
    }
    RecorderSettings settings;
    settings.folder = RecordingsFolder::DefaultPath();
    settings.sizeCap = config.SizeCapBytes();
    settings.application = std::string("velmora ") + kVersion;
    if (settings.folder.empty()) {
        Log(str::kRecordingCannotCreate, {kFolderWithoutHome, SystemErrorText(ENOENT)}, kRed);
        return;
    }
    // The writer thread says why it stopped; the alarm log takes lines from any thread.
    recorder_ = std::make_unique<Recorder>(settings, [this](const RecordingFailure& failure) {
        // Failures to create the folder or the file share one message; every other step counts as
        // a write failure.
        const bool creating = failure.step == RecordingFailure::Step::CreateFolder ||
                              failure.step == RecordingFailure::Step::CreateFile;
        Log(creating ? str::kRecordingCannotCreate : str::kRecordingCannotWrite,
            {failure.path, SystemErrorText(failure.error)}, kRed);
    });
}

// Members go in reverse order, recorder_ before log_, so the failure callback still finds log_
// while the recorder is being destroyed.
ConsoleRecording::~ConsoleRecording() = default;

LinkTap* ConsoleRecording::Tap() {
    // Ownership stays here: the pointer must not be used after this object is gone.
    return recorder_.get();
}

void ConsoleRecording::Log(int textId, const std::vector<std::string>& arguments, Rgb colour) {
    log_(LocalTimeStamp() + Fill(StringTable::Loaded().Text(textId), arguments), colour);
}

}  // namespace velmora
