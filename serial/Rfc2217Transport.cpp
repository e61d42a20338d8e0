#include "serial/Rfc2217Transport.h"

#include <libtelnet.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace velmora {

namespace {

// The Telnet option of RFC 2217 and its commands, client to server; the server answers each with
// the command plus kServerReply.
constexpr unsigned char kComPortOption = 44;
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerReply = 100;
// SET-CONTROL: RTS signal on. PURGE-DATA: the server's receive buffer (from the device).
constexpr std::uint8_t kControlRtsOn = 11;
constexpr std::uint8_t kPurgeReceiveBuffer = 1;

// What the client does (WILL) and lets the server do (DO). COM-PORT-OPTION is the client's only:
// the server answers it, it does not offer it.
bool WeMay(unsigned char option) {
    return option == TELNET_TELOPT_BINARY || option == TELNET_TELOPT_SGA ||
           option == kComPortOption;
}

bool ServerMay(unsigned char option) {
    return option == TELNET_TELOPT_BINARY || option == TELNET_TELOPT_SGA;
}

// The baud rates a line may ask for; any other asks the server for its current rate (value 0).
constexpr unsigned kRates[] = {50,    75,    110,    134,    150,    200,   300,
                               600,   1200,  1800,   2400,   4800,   9600,  19200,
                               38400, 57600, 115200, 230400, 460800, 921600};

std::uint32_t BaudValue(unsigned baudRate) {
    for (const unsigned rate : kRates) {
        if (rate == baudRate) {
            return rate;
        }
    }
    return 0;
}

std::uint8_t DataSizeValue(unsigned dataBits) {
    return dataBits >= 5 && dataBits <= 8 ? static_cast<std::uint8_t>(dataBits) : 0;
}

std::uint8_t ParityValue(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 1;
        case Parity::Odd:
            return 2;
        case Parity::Even:
            return 3;
        case Parity::Mark:
            return 4;
        case Parity::Space:
            return 5;
    }
    return 0;
}

std::uint8_t StopSizeValue(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::One:
            return 1;
        case StopBits::Two:
            return 2;
        case StopBits::OneAndHalf:
            return 3;
    }
    return 0;
}

// How long SET-CONTROL's answer may come after those of the line settings.
constexpr std::chrono::milliseconds kControlGrace(250);

constexpr const char* kSettingNames[] = {"", "baud rate", "data size", "parity", "stop size"};

}  // namespace

Rfc2217Transport::Rfc2217Transport(int fd, std::string url)
    : SocketTransport(fd), url_(std::move(url)) {
    // libtelnet's own option negotiation tells nothing when the server refuses an option the client
    // asked for, so the options are negotiated here (each answered once per change of state, so
    // the two ends cannot loop) and libtelnet parses and escapes.
    telnet_ = telnet_init(nullptr, &Rfc2217Transport::OnEvent, TELNET_FLAG_PROXY, this);
}

Rfc2217Transport::~Rfc2217Transport() {
    if (telnet_ != nullptr) {
        telnet_free(telnet_);
    }
}

void Rfc2217Transport::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<Rfc2217Transport*>(self)->Handle(*event);
}

void Rfc2217Transport::Handle(const telnet_event_t& event) {
    switch (event.type) {
        case TELNET_EV_DATA:
            if (!negotiating_ && !discardLine_) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(event.data.buffer);
                line_.insert(line_.end(), bytes, bytes + event.data.size);
            }
            break;
        case TELNET_EV_SEND: {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(event.data.buffer);
            outgoing_.insert(outgoing_.end(), bytes, bytes + event.data.size);
            break;
        }
        case TELNET_EV_DO:
        case TELNET_EV_DONT:
        case TELNET_EV_WILL:
        case TELNET_EV_WONT:
            Negotiated(event.type, event.neg.telopt);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (event.sub.telopt == kComPortOption) {
                HandleComPort(reinterpret_cast<const std::uint8_t*>(event.sub.buffer),
                              event.sub.size);
            }
            break;
        case TELNET_EV_ERROR:
            broken_ = Failure{"sent a broken Telnet stream", EPROTO};
            break;
        default:
            // Line state and modem state notices, other commands and warnings change nothing.
            break;
    }
}

void Rfc2217Transport::Ask(unsigned char command, unsigned char option) {
    const bool ours = command == TELNET_WILL;
    (ours ? us_ : him_)[option] = OptionState::Asked;
    telnet_negotiate(telnet_, command, option);
}

void Rfc2217Transport::Negotiated(int type, unsigned char option) {
    const bool aboutUs = type == TELNET_EV_DO || type == TELNET_EV_DONT;
    const bool enable = type == TELNET_EV_DO || type == TELNET_EV_WILL;
    OptionState& state = (aboutUs ? us_ : him_)[option];
    const bool allowed = aboutUs ? WeMay(option) : ServerMay(option);
    if (enable && allowed) {
        // Asked for by us, this is the answer; offered by the server, it is agreed to once.
        if (state == OptionState::Off) {
            telnet_negotiate(telnet_, aboutUs ? TELNET_WILL : TELNET_DO, option);
        }
        state = OptionState::On;
    } else if (enable) {
        telnet_negotiate(telnet_, aboutUs ? TELNET_WONT : TELNET_DONT, option);
    } else {
        // Off: confirmed only when it was on, so that a refusal is not answered.
        if (state == OptionState::On) {
            telnet_negotiate(telnet_, aboutUs ? TELNET_WONT : TELNET_DONT, option);
        }
        state = OptionState::Off;
        if (negotiating_ && option == kComPortOption && aboutUs) {
            refused_ = Failure{"refused the COM-PORT-OPTION (RFC 2217)", EPROTONOSUPPORT};
        } else if (negotiating_ && option == TELNET_TELOPT_BINARY) {
            refused_ = Failure{"refused the BINARY option", EPROTONOSUPPORT};
        }
    }
    comPortAccepted_ = us_[kComPortOption] == OptionState::On;
    binaryOut_ = us_[TELNET_TELOPT_BINARY] == OptionState::On;
    binaryIn_ = him_[TELNET_TELOPT_BINARY] == OptionState::On;
}

void Rfc2217Transport::HandleComPort(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    const std::uint8_t command = bytes[0];
    if (command < kServerReply + kSetBaudRate || command > kServerReply + kSetControl) {
        return;
    }
    const std::size_t index = command - kServerReply;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < size && i <= 4; ++i) {
        value = (value << 8) | bytes[i];
    }
    answers_[index] = value;
}

void Rfc2217Transport::SendComPort(std::uint8_t command, std::span<const std::uint8_t> value) {
    std::array<char, 5> body{};
    body[0] = static_cast<char>(command);
    for (std::size_t i = 0; i < value.size() && i + 1 < body.size(); ++i) {
        body[i + 1] = static_cast<char>(value[i]);
    }
    // libtelnet doubles every 0xFF of the value, as RFC 2217 requires.
    telnet_subnegotiation(telnet_, kComPortOption, body.data(), 1 + value.size());
}

bool Rfc2217Transport::Flush() {
    std::size_t done = 0;
    while (done < outgoing_.size()) {
        const ssize_t sent = Send(std::span(outgoing_).subspan(done));
        if (sent < 0) {
            outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<long>(done));
            return false;
        }
        if (sent == 0) {
            break;
        }
        done += static_cast<std::size_t>(sent);
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<long>(done));
    return true;
}

void Rfc2217Transport::Process(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && !broken_) {
        telnet_recv(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
}

void Rfc2217Transport::SendSettings() {
    settingsSent_ = true;
    const std::uint32_t baud = BaudValue(asked_.baudRate);
    askedValues_[kSetBaudRate] = baud;
    askedValues_[kSetDataSize] = DataSizeValue(asked_.dataBits);
    askedValues_[kSetParity] = ParityValue(asked_.parity);
    askedValues_[kSetStopSize] = StopSizeValue(asked_.stopBits);
    askedValues_[kSetControl] = kControlRtsOn;
    const std::uint8_t baudBytes[] = {
        static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
        static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    // SET-CONTROL goes first: a server that answers in order and has answered the line settings
    // has answered it too, if it ever will (ser2net does not for a device without modem lines).
    const std::uint8_t rtsOn = kControlRtsOn;
    SendComPort(kSetControl, std::span(&rtsOn, 1));
    SendComPort(kSetBaudRate, baudBytes);
    for (const std::uint8_t command : {kSetDataSize, kSetParity, kSetStopSize}) {
        const std::uint8_t value = static_cast<std::uint8_t>(askedValues_[command]);
        SendComPort(command, std::span(&value, 1));
    }
}

bool Rfc2217Transport::SettingsAnswered() const {
    for (std::uint8_t command = kSetBaudRate; command <= kSetStopSize; ++command) {
        if (!answers_[command]) {
            return false;
        }
    }
    return true;
}

void Rfc2217Transport::CheckAnswers() {
    std::string changed;
    for (std::uint8_t command = kSetBaudRate; command <= kSetStopSize; ++command) {
        // A value of 0 asked for the server's own, which any answer is.
        if (askedValues_[command] != 0 && *answers_[command] != askedValues_[command]) {
            changed += std::string(changed.empty() ? "" : ", ") + kSettingNames[command] + " " +
                       std::to_string(*answers_[command]) + " (" +
                       std::to_string(askedValues_[command]) + ")";
        }
    }
    if (!changed.empty()) {
        notices_.push_back({LinkWarning::SettingNotTaken, url_ + ": " + changed});
    }
    if (!answers_[kSetControl] || *answers_[kSetControl] != kControlRtsOn) {
        notices_.push_back({LinkWarning::ControlNotAcknowledged, url_});
    }
}

std::optional<Rfc2217Transport::Failure> Rfc2217Transport::Negotiate(const LineSettings& line,
                                                                     int cancel) {
    if (telnet_ == nullptr) {
        return Failure{"could not be spoken to (no memory for the Telnet layer)", ENOMEM};
    }
    asked_ = line;
    Ask(TELNET_WILL, TELNET_TELOPT_BINARY);
    Ask(TELNET_DO, TELNET_TELOPT_BINARY);
    Ask(TELNET_WILL, kComPortOption);
    auto deadline = std::chrono::steady_clock::now() + kSettingsAnswer;
    bool graceGiven = false;
    std::array<std::uint8_t, 4096> received{};
    for (;;) {
        if (!Flush()) {
            return Failure{"closed the connection", errno};
        }
        if (broken_) {
            return broken_;
        }
        if (refused_) {
            return refused_;
        }
        if (comPortAccepted_ && !settingsSent_) {
            SendSettings();
            continue;
        }
        const bool settled = binaryIn_ && binaryOut_ && SettingsAnswered();
        if (settled && answers_[kSetControl]) {
            break;
        }
        // A server that answers out of order gets a moment more for SET-CONTROL.
        if (settled && !graceGiven) {
            graceGiven = true;
            deadline = std::min(deadline, std::chrono::steady_clock::now() + kControlGrace);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The line is set; an unanswered SET-CONTROL is the server's oversight, not a failure.
            if (settled) {
                break;
            }
            return Failure{"did not answer the line settings within 3 s", ETIMEDOUT};
        }
        pollfd waits[] = {{cancel, POLLIN, 0},
                          {fd_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0}};
        const int ready = poll(waits, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return Failure{"could not be waited for", errno};
        }
        if (waits[0].revents != 0) {
            return Failure{"was given up", ECANCELED};
        }
        if ((waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = Receive(received);
            if (got < 0) {
                return Failure{"closed the connection", errno};
            }
            // Bytes of the line before the settings are answered (a banner) are dropped.
            Process(std::span(received).first(static_cast<std::size_t>(got)));
        }
    }
    negotiating_ = false;
    CheckAnswers();
    return std::nullopt;
}

ssize_t Rfc2217Transport::Read(std::span<std::uint8_t> buffer) {
    if (broken_) {
        errno = broken_->errorNumber;
        return -1;
    }
    const ssize_t got = Receive(buffer);
    if (got <= 0) {
        return got;
    }
    line_.clear();
    Process(buffer.first(static_cast<std::size_t>(got)));
    // Answers to the server's negotiation, if any, leave at once; a failure shows at the next wait.
    Flush();
    if (broken_) {
        errno = broken_->errorNumber;
        return -1;
    }
    // The line bytes are never more than the bytes they came in.
    std::copy(line_.begin(), line_.end(), buffer.begin());
    return static_cast<ssize_t>(line_.size());
}

ssize_t Rfc2217Transport::Write(std::span<const std::uint8_t> bytes) {
    // libtelnet doubles every 0xFF. The whole request is taken: what the socket does not take now
    // is sent as it makes room, and counted as not yet left.
    telnet_send(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!Flush()) {
        return -1;
    }
    return static_cast<ssize_t>(bytes.size());
}

int Rfc2217Transport::OutputQueued() {
    Flush();
    return static_cast<int>(outgoing_.size()) + SocketTransport::OutputQueued();
}

void Rfc2217Transport::PurgeInput(Purge scope) {
    std::array<std::uint8_t, 4096> received{};
    discardLine_ = true;
    // What has arrived so far goes through the Telnet layer, for the answers it may hold.
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t got = Receive(received);
        if (got <= 0) {
            break;
        }
        Process(std::span(received).first(static_cast<std::size_t>(got)));
    }
    discardLine_ = false;
    if (scope == Purge::Ours) {
        return;
    }
    const std::uint8_t receiveBuffer = kPurgeReceiveBuffer;
    SendComPort(kPurgeData, std::span(&receiveBuffer, 1));
    Flush();
}

bool Rfc2217Transport::FeedForTest(std::span<const std::uint8_t> bytes,
                                   std::vector<std::uint8_t>& line) {
    line_.clear();
    Process(bytes);
    line.insert(line.end(), line_.begin(), line_.end());
    line_.clear();
    return !broken_;
}

}  // namespace velmora
