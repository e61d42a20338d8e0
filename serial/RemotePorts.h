#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class ConfigFile;

// How a remote port is spoken to over TCP.
enum class RemoteProtocol {
    Rfc2217,  // "rfc2217://": Telnet with COM-PORT-OPTION; the console sets the line
    Raw,      // "socket://": bare bytes; the device server's own line settings apply
};

// A serial device server's port, as pyserial's URL forms name it: "rfc2217://HOST:PORT" or
// "socket://HOST:PORT". HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct RemoteEndpoint {
    RemoteProtocol protocol = RemoteProtocol::Rfc2217;
    std::string host;  // without brackets
    std::uint16_t port = 0;

    // The URL again, brackets around an IPv6 address: "rfc2217://[::1]:4001".
    std::string Url() const;
    // "HOST:PORT", as error reports name the server.
    std::string Server() const;

    bool operator==(const RemoteEndpoint&) const = default;
};

// Reads a URL of either form. Nothing when it is not one, with the reason in `why` (when given):
// an unknown scheme, no host, no port, or a port outside 1 to 65535.
std::optional<RemoteEndpoint> ParseRemoteUrl(std::string_view url, std::string* why = nullptr);

// The section [ports] of the configuration file: keys COM<n> mapping a COM name to a remote port.
// A mapping overrides the local device of the same number.
class RemotePorts {
public:
    static constexpr char kSection[] = "ports";

    // The mappings of `config`. Each bad entry (a key that is not COM1 to COM255, a value that is
    // not one of the two URL forms, a name mapped twice) is left out, with one line in `problems`
    // that names the file's line and says what is wrong; nothing else changes.
    static RemotePorts FromConfig(const ConfigFile& config, std::vector<std::string>& problems);

    // The endpoint of COM<number>; nullptr when it is not mapped.
    const RemoteEndpoint* Find(unsigned number) const;
    const std::map<unsigned, RemoteEndpoint>& All() const { return ports_; }

    void Add(unsigned number, RemoteEndpoint endpoint) { ports_[number] = std::move(endpoint); }

private:
    std::map<unsigned, RemoteEndpoint> ports_;
};

// The mappings every COM name of this process is resolved with (ComPortDevice, ProbeComPorts,
// SerialPort::Open); none until installed. Installed once at start-up, before ports are opened;
// any thread may read them.
void InstallRemotePorts(RemotePorts ports);
std::optional<RemoteEndpoint> InstalledRemotePort(unsigned number);

// What the console, velmora-decode and the gateway call at start: reads [ports] from the
// configuration file at `configPath`, installs the good mappings and writes one line per bad entry
// to standard error, each beginning with `program` and a colon. A file that does not exist maps
// nothing and says nothing; one that cannot be read says so once.
void LoadRemotePorts(const std::string& configPath, std::string_view program);

}  // namespace velmora
