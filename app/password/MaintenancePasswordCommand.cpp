#include "app/password/MaintenancePasswordCommand.h"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string_view>

#include "app/password/MaintenancePassword.h"
#include "resources/StringIds.h"
#include "resources/SystemErrorText.h"

namespace velmora {
namespace {

// The signals that end a prompt; the terminal's echo is restored before they take effect.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void RecordSignal(int number) {
    pendingSignal = number;
}

// A word as it was typed; its bytes are wiped when it goes.
class Secret {
public:
    Secret() { bytes_.reserve(MaintenancePassword::kMaxWordBytes + 1); }
    ~Secret() { Wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Keeps what fits the reserved buffer, so that it never grows (and leaves a copy behind);
    // a longer line is only marked as too long.
    void Append(char c) {
        if (bytes_.size() < bytes_.capacity()) {
            bytes_.push_back(c);
        } else {
            tooLong_ = true;
        }
    }
    bool tooLong() const { return tooLong_; }
    void DropTrailingCarriageReturn() {
        if (!bytes_.empty() && bytes_.back() == '\r') {
            bytes_.back() = '\0';
            bytes_.pop_back();
        }
    }
    std::string_view view() const { return bytes_; }
    bool operator==(const Secret& other) const { return bytes_ == other.bytes_; }

private:
    void Wipe() { explicit_bzero(bytes_.data(), bytes_.capacity()); }
    std::string bytes_;
    bool tooLong_ = false;
};

enum class LineStatus { Read, EndOfInput, Interrupted, Failed };

// Reads one line (without its LF) byte by byte, so that nothing after it is consumed. With
// `waitMask`, the signals that end a prompt are blocked except while waiting for input, so that
// one arriving between two reads still ends the wait.
LineStatus ReadLine(int fd, Secret& line, const sigset_t* waitMask, int& error) {
    bool any = false;
    for (;;) {
        if (pendingSignal != 0) {
            return LineStatus::Interrupted;
        }
        pollfd ready{fd, POLLIN, 0};
        if (ppoll(&ready, 1, nullptr, waitMask) < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return LineStatus::Failed;
        }
        char c = 0;
        const ssize_t count = ::read(fd, &c, 1);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            error = errno;
            return LineStatus::Failed;
        }
        if (count == 0) {
            return any ? LineStatus::Read : LineStatus::EndOfInput;
        }
        any = true;
        if (c == '\n') {
            return LineStatus::Read;
        }
        line.Append(c);
    }
}

void WriteText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Switches the terminal's echo off (the line end is still echoed) and catches the signals that
// would otherwise leave it off; they are blocked but while waiting for input (WaitMask). All is
// undone when the guard goes.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) : fd_(fd) {
        pendingSignal = 0;
        sigset_t ending;
        sigemptyset(&ending);
        for (const int number : kEndingSignals) {
            sigaddset(&ending, number);
        }
        sigprocmask(SIG_BLOCK, &ending, &previousMask_);
        struct sigaction action {};
        action.sa_handler = RecordSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a signal must end the read
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &action, &previous_[i]);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        // Being stopped with the echo off would leave the shell without echo.
        sigaction(SIGTSTP, &ignore, &previousStop_);
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
            quiet.c_lflag |= ECHONL;
            restore_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~QuietTerminal() {
        if (restore_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
        sigaction(SIGTSTP, &previousStop_, nullptr);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
        // A signal that came after the last wait now takes its own course.
        sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    // The signal mask to wait for input with: the one from before, without the block.
    const sigset_t* WaitMask() const { return &previousMask_; }

private:
    int fd_;
    termios saved_{};
    bool restore_ = false;
    struct sigaction previous_[std::size(kEndingSignals)]{};
    struct sigaction previousStop_ {};
    sigset_t previousMask_{};
};

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// Whether `text` is well-formed UTF-8: no stray or missing continuation byte, no overlong form,
// no surrogate half and nothing beyond U+10FFFF. The dialog hands over UTF-8 only, so a word in
// another encoding (a terminal set to GBK) could never match there.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;   // the range of the byte after the lead, which rules out the
        unsigned char high = 0xbf;  // overlong forms, the surrogates and what lies above U+10FFFF
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The C1 control characters U+0080 to U+009F, in UTF-8 "\xc2\x80" to "\xc2\x9f".
bool HoldsC1Control(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (static_cast<unsigned char>(text[i]) == 0xc2 && next >= 0x80 && next <= 0x9f) {
            return true;
        }
    }
    return false;
}

// The UTF-8 forms of the white space that the dialog trims besides the blank and the control
// characters: U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsUnicodeSpace(std::string_view character) {
    static constexpr std::string_view kSpaces[] = {
        "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
        "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
        "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
        "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",
    };
    return std::find(std::begin(kSpaces), std::end(kSpaces), character) != std::end(kSpaces);
}

bool StartsOrEndsWithSpace(std::string_view word) {
    if (word.front() == ' ' || word.back() == ' ') {
        return true;
    }
    for (std::size_t length = 2; length <= 3 && length <= word.size(); ++length) {
        if (IsUnicodeSpace(word.substr(0, length)) ||
            IsUnicodeSpace(word.substr(word.size() - length))) {
            return true;
        }
    }
    return false;
}

// The dialog compares the trimmed text, so a word with white space at its ends could never be
// typed there; control characters, C0 and C1, cannot be typed into it at all. `word` is UTF-8.
bool FitsTheDialog(const Secret& word) {
    const std::string_view text = word.view();
    return !text.empty() && !word.tooLong() && text.size() <= MaintenancePassword::kMaxWordBytes &&
           std::none_of(text.begin(), text.end(), IsControl) && !HoldsC1Control(text) &&
           !StartsOrEndsWithSpace(text);
}

}  // namespace

MaintenancePasswordCommand::MaintenancePasswordCommand(std::string configPath,
                                                       const StringTable& texts)
    : configPath_(std::move(configPath)), texts_(texts) {}

int MaintenancePasswordCommand::Run(int input, int output, int errors) {
    const auto fail = [&](const std::string& message) {
        WriteText(errors, "velmora: " + message + "\n");
        return 1;
    };
    const auto withError = [&](int id, const std::string& subject, int error) {
        return texts_.Text(id) + subject + (subject.empty() ? "" : ": ") + SystemErrorText(error);
    };

    Secret word;
    Secret repeated;
    const bool terminal = isatty(input) != 0;
    int readError = 0;
    LineStatus status = LineStatus::Read;
    {
        std::optional<QuietTerminal> quiet;
        const sigset_t* waitMask = nullptr;
        if (terminal) {
            quiet.emplace(input);
            waitMask = quiet->WaitMask();
            WriteText(errors, texts_.Text(str::kNewPasswordPrompt));
        }
        status = ReadLine(input, word, waitMask, readError);
        if (terminal && status == LineStatus::Read) {
            WriteText(errors, texts_.Text(str::kRepeatPasswordPrompt));
            status = ReadLine(input, repeated, waitMask, readError);
        }
    }
    if (status == LineStatus::Interrupted) {
        // The terminal is itself again; now the signal may do what it would have done.
        const int number = pendingSignal;
        WriteText(errors, "\n");
        std::signal(number, SIG_DFL);
        std::raise(number);
        return 1;
    }
    if (status == LineStatus::Failed) {
        return fail(withError(str::kCannotReadPassword, "", readError));
    }
    if (status == LineStatus::EndOfInput) {
        return fail(texts_.Text(str::kNoPasswordGiven));
    }
    word.DropTrailingCarriageReturn();
    repeated.DropTrailingCarriageReturn();
    if (word.view().empty()) {
        return fail(texts_.Text(str::kNoPasswordGiven));
    }
    if (!word.tooLong() && !IsUtf8(word.view())) {
        return fail(texts_.Text(str::kPasswordNotUtf8));
    }
    if (!FitsTheDialog(word)) {
        return fail(texts_.Text(str::kUnfitPassword));
    }
    if (terminal && !(word == repeated)) {
        return fail(texts_.Text(str::kPasswordsDiffer));
    }

    const MaintenancePassword::SetResult result = MaintenancePassword(configPath_).Set(word.view());
    switch (result.failure) {
        case MaintenancePassword::Failure::None:
            WriteText(output, texts_.Text(str::kPasswordSetIn) + configPath_ + "\n");
            return 0;
        case MaintenancePassword::Failure::Read:
            return fail(withError(str::kCannotReadConfig, configPath_, result.error));
        case MaintenancePassword::Failure::Write:
            return fail(withError(str::kCannotWriteConfig, configPath_, result.error));
        case MaintenancePassword::Failure::Hash:
            break;
    }
    return fail(withError(str::kCannotHashPassword, "", result.error));
}

}  // namespace velmora
