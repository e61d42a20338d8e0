// What a serial device server sends, through the RFC 2217 session's Telnet layer (libtelnet) and
// its own option handling: during negotiation no line byte gets through and every answer is no
// longer than what it answers (so two ends cannot talk each other into a loop); afterwards the
// line bytes are never more than the bytes received, bytes without IAC pass unchanged, and any
// data with every 0xFF doubled comes back exactly, however the stream is cut.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/support/FuzzCheck.h"
#include "serial/Rfc2217Transport.h"

namespace {

using velmora::Rfc2217Transport;
using Bytes = std::vector<std::uint8_t>;

// A session on one end of a socket pair; the other end collects what it sends.
struct Session {
    std::unique_ptr<Rfc2217Transport> transport;
    int peer = -1;

    Session() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            std::abort();
        }
        transport = std::make_unique<Rfc2217Transport>(ends[0], "rfc2217://fuzz:1");
        peer = ends[1];
    }
    ~Session() { close(peer); }

    std::size_t Sent() {
        std::size_t total = 0;
        std::uint8_t buffer[4096];
        for (ssize_t got; (got = read(peer, buffer, sizeof buffer)) > 0;) {
            total += static_cast<std::size_t>(got);
        }
        return total;
    }
};

Bytes Feed(Session& session, std::span<const std::uint8_t> bytes, std::size_t cut) {
    Bytes line;
    cut = bytes.empty() ? 0 : cut % (bytes.size() + 1);
    if (session.transport->FeedForTest(bytes.first(cut), line)) {
        session.transport->FeedForTest(bytes.subspan(cut), line);
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t cut = data[0];
    const std::span<const std::uint8_t> input(data + 1, size - 1);

    {
        Session negotiating;
        const Bytes line = Feed(negotiating, input, cut);
        FUZZ_CHECK(line.empty(), "a line byte got through before the negotiation ended");
        FUZZ_CHECK(negotiating.Sent() <= input.size(), "answers outgrew what they answered");
    }
    {
        Session open;
        open.transport->SkipNegotiationForTest();
        const Bytes line = Feed(open, input, cut);
        FUZZ_CHECK(line.size() <= input.size(), "more line bytes than bytes received");
        bool hasIac = false;
        for (const std::uint8_t byte : input) {
            hasIac = hasIac || byte == 0xFF;
        }
        FUZZ_CHECK(hasIac || line == Bytes(input.begin(), input.end()),
                   "bytes without IAC did not pass unchanged");
    }
    {
        Session open;
        open.transport->SkipNegotiationForTest();
        Bytes escaped;
        for (const std::uint8_t byte : input) {
            escaped.push_back(byte);
            if (byte == 0xFF) {
                escaped.push_back(0xFF);
            }
        }
        const Bytes line = Feed(open, escaped, cut);
        FUZZ_CHECK(line == Bytes(input.begin(), input.end()),
                   "data with every 0xFF doubled did not come back exactly");
    }
    return 0;
}
