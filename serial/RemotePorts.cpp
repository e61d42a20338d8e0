#include "serial/RemotePorts.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>

#include "resources/SystemErrorText.h"
#include "serial/ComPortName.h"
#include "settings/ConfigFile.h"

namespace velmora {

namespace {

struct Scheme {
    std::string_view prefix;
    RemoteProtocol protocol;
};

constexpr Scheme kSchemes[] = {
    {"rfc2217://", RemoteProtocol::Rfc2217},
    {"socket://", RemoteProtocol::Raw},
};

// Callers need not check `why` themselves; with a null pointer the reason is dropped.
void Tell(std::string* why, std::string text) {
    if (why != nullptr) {
        *why = std::move(text);
    }
}

std::mutex& InstalledLock() {
    static std::mutex lock;
    return lock;
}

// Built on first use, which avoids any dependence on static initialization order. The reference is
// to shared state: hold InstalledLock for as long as it is used.
RemotePorts& Installed() {
    static RemotePorts ports;
    return ports;
}

}  // namespace

std::string RemoteEndpoint::Url() const {
    const std::string_view scheme =
        protocol == RemoteProtocol::Rfc2217 ? "rfc2217://" : "socket://";
    return std::string(scheme) + Server();
}

std::string RemoteEndpoint::Server() const {
    // `host` is stored without brackets, so a colon in it marks an IPv6 address. Host "::1" with
    // port 4001 gives "[::1]:4001"; without the brackets the port could not be told from the
    // address.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<RemoteEndpoint> ParseRemoteUrl(std::string_view url, std::string* why) {
    RemoteEndpoint endpoint;
    std::string_view rest;
    bool known = false;
    for (const Scheme& scheme : kSchemes) {
        if (url.starts_with(scheme.prefix)) {
            endpoint.protocol = scheme.protocol;
            rest = url.substr(scheme.prefix.size());
            known = true;
        }
    }
    if (!known) {
        const std::size_t colon = url.find("://");
        Tell(why, colon == std::string_view::npos
                      ? "not a URL (use rfc2217://HOST:PORT or socket://HOST:PORT)"
                      : "unknown scheme \"" + std::string(url.substr(0, colon)) +
                            "\" (use rfc2217:// or socket://)");
        return std::nullopt;
    }
    // pyserial's URLs may carry options after the port; none of them is taken here, and a path or
    // option silently ignored would hide a typing error.
    std::string_view portText;
    // The bracket form is split at the closing bracket, since the address has colons of its own:
    // "[::1]:4001" gives host "::1" and port text "4001".
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            Tell(why, "an IPv6 address without its closing bracket");
            return std::nullopt;
        }
        endpoint.host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (!rest.starts_with(':')) {
            Tell(why, "no port after the host");
            return std::nullopt;
        }
        portText = rest.substr(1);
    } else {
        // Splitting at the last colon lets the next check catch a bare IPv6 address: "::1:4001"
        // leaves the host "::1", which still holds a colon and is refused.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            endpoint.host = std::string(rest);
            Tell(why, endpoint.host.empty() ? "no host" : "no port after the host");
            return std::nullopt;
        }
        endpoint.host = std::string(rest.substr(0, colon));
        if (endpoint.host.find(':') != std::string::npos) {
            Tell(why, "an IPv6 address must be written in brackets");
            return std::nullopt;
        }
        portText = rest.substr(colon + 1);
    }
    if (endpoint.host.empty()) {
        Tell(why, "no host");
        return std::nullopt;
    }
    if (portText.empty()) {
        Tell(why, "no port after the host");
        return std::nullopt;
    }
    unsigned long port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be digits: "4001/x" stops at the slash and is refused here. An overlong
    // number such as 99999999999999999999999 is read to its end with result_out_of_range, and is
    // let through to get the range message below.
    if (end != portText.data() + portText.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        Tell(why, "the port \"" + std::string(portText) + "\" is not a number");
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range || port < 1 || port > 65535) {
        Tell(why, "the port " + std::string(portText) + " is outside 1 to 65535");
        return std::nullopt;
    }
    // The range check above makes this narrowing lossless.
    endpoint.port = static_cast<std::uint16_t>(port);
    return endpoint;
}

RemotePorts RemotePorts::FromConfig(const ConfigFile& config, std::vector<std::string>& problems) {
    RemotePorts ports;
    const ConfigFile::Section* section = config.Find(kSection);
    if (section == nullptr) {
        return ports;
    }
    // Holds the lines of accepted mappings only, so a bad COM3 entry does not block a good COM3
    // further down.
    std::map<unsigned, int> lineOf;
    for (const ConfigFile::Entry& entry : section->entries) {
        const std::string where =
            "line " + std::to_string(entry.line) + ": [ports] " + entry.key + ": ";
        const std::optional<unsigned> number = ComPortNumber(entry.key);
        if (!number) {
            problems.push_back(where + "not a port name (COM1 to COM255); left out");
            continue;
        }
        std::string why;
        const std::optional<RemoteEndpoint> endpoint = ParseRemoteUrl(entry.value, &why);
        if (!endpoint) {
            problems.push_back(where + "\"" + entry.value + "\": " + why + "; left out");
            continue;
        }
        // Two mappings of one name: neither can be the one meant, so the first stays and the
        // later one is named.
        if (const auto earlier = lineOf.find(*number); earlier != lineOf.end()) {
            problems.push_back(where + "already mapped on line " + std::to_string(earlier->second) +
                               "; left out");
            continue;
        }
        lineOf[*number] = entry.line;
        ports.Add(*number, *endpoint);
    }
    return ports;
}

// The pointer refers into the map and lasts only as long as that entry does.
const RemoteEndpoint* RemotePorts::Find(unsigned number) const {
    const auto found = ports_.find(number);
    return found == ports_.end() ? nullptr : &found->second;
}

// Replaces the whole table; earlier mappings are not merged in.
void InstallRemotePorts(RemotePorts ports) {
    std::lock_guard lock(InstalledLock());
    Installed() = std::move(ports);
}

// Returns a copy made under the lock, because a pointer into the table could dangle once another
// installation replaces it.
std::optional<RemoteEndpoint> InstalledRemotePort(unsigned number) {
    std::lock_guard lock(InstalledLock());
    const RemoteEndpoint* endpoint = Installed().Find(number);
    return endpoint != nullptr ? std::optional<RemoteEndpoint>(*endpoint) : std::nullopt;
}

void LoadRemotePorts(const std::string& configPath, std::string_view program) {
    const ConfigFile::Loaded loaded = ConfigFile::Load(configPath);
    const std::string prefix = std::string(program) + ": " + configPath + ": ";
    // ENOENT is passed over in silence because having no configuration file is a normal setup.
    // Either way the function goes on to install a table.
    if (loaded.error != 0 && loaded.error != ENOENT) {
        std::fprintf(stderr, "%scannot be read (%s); no remote ports\n", prefix.c_str(),
                     SystemErrorText(loaded.error).c_str());
    }
    std::vector<std::string> problems;
    RemotePorts ports = RemotePorts::FromConfig(loaded.file, problems);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), problem.c_str());
    }
    InstallRemotePorts(std::move(ports));
}

}  // namespace velmora
