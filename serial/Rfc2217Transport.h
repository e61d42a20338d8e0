#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/LineSettings.h"
#include "serial/SocketTransport.h"

struct telnet_t;
union telnet_event_t;

namespace velmora {

// An RFC 2217 session with a serial device server ("rfc2217://"): Telnet in binary mode both ways
// with the COM-PORT-OPTION, through which the console sets the server's line. The Telnet layer
// (option negotiation, IAC escaping) is libtelnet's, a parser that does no I/O of its own, so it
// runs inside the monitor's poll loop: received bytes go through it, and what it answers or
// escapes is sent from here without waiting.
class Rfc2217Transport : public SocketTransport {
public:
    // How long a server may take to answer the options and the line settings.
    static constexpr std::chrono::seconds kSettingsAnswer{3};

    // Takes over the connected socket `fd` of the server at `url` (for warnings).
    Rfc2217Transport(int fd, std::string url);
    ~Rfc2217Transport() override;

    // Negotiates BINARY both ways and COM-PORT-OPTION, then sets baud rate, data size, parity and
    // stop size from `line` and RTS on. Bytes of the line that arrive before this is done (a
    // banner) are dropped. Blocks its caller (the connecting thread) until the server has answered
    // the settings, at most kSettingsAnswer, or `cancel` becomes readable. Nothing on success;
    // otherwise what went wrong, in words that name what the server did, with an errno for the
    // report. A SET-CONTROL left unanswered, or a setting answered with another value, is a notice.
    struct Failure {
        std::string what;
        int errorNumber = 0;
    };
    std::optional<Failure> Negotiate(const LineSettings& line, int cancel);
    const std::vector<LinkNotice>& Notices() const { return notices_; }

    ssize_t Read(std::span<std::uint8_t> buffer) override;
    ssize_t Write(std::span<const std::uint8_t> bytes) override;
    int OutputQueued() override;
    // Escaped bytes are never cut: a part of a Telnet command would garble the stream.
    void DiscardOutput() override {}
    // Ours, and with Purge::Everywhere PURGE-DATA of the server's receive buffer.
    void PurgeInput(Purge scope) override;

    // For the fuzz target: bytes as received from the server go through the Telnet layer, and the
    // line bytes they hold are appended to `line` (none while negotiation is under way, unless it
    // was skipped). False once the stream is broken.
    bool FeedForTest(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& line);
    void SkipNegotiationForTest() { negotiating_ = false; }

private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void Handle(const telnet_event_t& event);
    // Asks for an option (WILL or DO), or answers the server's word on one.
    void Ask(unsigned char command, unsigned char option);
    void Negotiated(int type, unsigned char option);
    void HandleComPort(const std::uint8_t* bytes, std::size_t size);
    void SendComPort(std::uint8_t command, std::span<const std::uint8_t> value);
    // Hands what is queued to the socket as far as it takes it; false on a hard error (errno).
    bool Flush();
    // Passes received bytes through the Telnet layer.
    void Process(std::span<const std::uint8_t> bytes);
    void SendSettings();
    bool SettingsAnswered() const;
    void CheckAnswers();

    std::string url_;
    telnet_t* telnet_ = nullptr;
    std::vector<std::uint8_t> outgoing_;
    // Line bytes taken from the Telnet layer by the current Read.
    std::vector<std::uint8_t> line_;
    bool negotiating_ = true;
    bool discardLine_ = false;
    std::optional<Failure> broken_;

    // Negotiation. The state of every option on each side: ours (WILL/WONT), the server's
    // (DO/DONT).
    enum class OptionState : std::uint8_t { Off, Asked, On };
    std::array<OptionState, 256> us_{};
    std::array<OptionState, 256> him_{};
    LineSettings asked_{};
    bool comPortAccepted_ = false;
    bool binaryOut_ = false;
    bool binaryIn_ = false;
    bool settingsSent_ = false;
    std::optional<Failure> refused_;
    // Answers by command (1 baud, 2 data size, 3 parity, 4 stop size, 5 control): the value.
    std::optional<std::uint32_t> answers_[6];
    std::uint32_t askedValues_[6] = {};
    std::vector<LinkNotice> notices_;
};

}  // namespace velmora
