/*
 * Starts a private X server and a private D-Bus session as child processes, then poses as a screen
 * reader on the accessibility bus and counts the events each sender emits. The session's
 * constructor is a chain in which each step uses the result of the one before: session bus
 * address, launcher, accessibility bus address, registry, event subscriptions. The first step
 * found to fail stores its reason and ends the chain, so the later members stay empty. Queries
 * afterwards reopen the accessibility connection by its stored name and translate bus names into
 * process ids through a shared cache.
 */
#include "bench/app/DesktopSession.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>

#include <chrono>

namespace velmora::bench {
namespace {

using namespace std::chrono_literals;

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The events a screen reader listens to.
const char* const kEventKinds[] = {"object:", "window:", "focus:"};
// The same three groups as D-Bus interfaces. The names above tell the registry what is wanted,
// while these select the signals delivered to OnEvent, so a group added to one array needs its
// counterpart in the other.
const char* const kEventInterfaces[] = {
    "org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window", "org.a11y.atspi.Event.Focus"};
constexpr int kCallTimeoutMs = 5000;

// A timeout or a D-Bus error comes back as a message of another type than ReplyMessage, so callers
// check the type before reading arguments. QDBus::Block runs no event loop while waiting, hence
// OnEvent cannot run in the middle of a call.
QDBusMessage Call(QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace

XServer::XServer() {
    if (!ProgramInstalled("Xvfb")) {
        return;
    }
    // With -displayfd 1 Xvfb picks a free display itself and writes its number to standard output
    // once it is ready: the line "99" becomes ":99". -noreset keeps the server from resetting when
    // its last client leaves.
    server_ = std::make_unique<BenchProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        EnvironmentWith({}));
    if (const std::optional<std::string> number = server_->ReadLine(20s)) {
        display_ = ":" + *number;
    }
}

AccessibilitySession::AccessibilitySession(const std::string& runtimeDir) {
    const std::string launcher = "/usr/libexec/at-spi-bus-launcher";
    if (!ProgramInstalled("dbus-daemon") || access(launcher.c_str(), X_OK) != 0) {
        failure_ = "dbus-daemon or at-spi-bus-launcher is not installed";
        return;
    }
    // --nofork keeps the daemon itself as the child held here, and --print-address=1 puts its
    // address on standard output for ReadLine.
    sessionBus_ = std::make_unique<BenchProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
        EnvironmentWith({{"XDG_RUNTIME_DIR", runtimeDir}}));
    const std::optional<std::string> address = sessionBus_->ReadLine(10s);
    if (!address || address->empty()) {
        failure_ = "the session bus did not start";
        return;
    }
    sessionAddress_ = *address;
    // Without DISPLAY the launcher leaves the X server's root window alone: there its bus address
    // would switch on the bridge of every application on the display, also in the runs without it.
    launcher_ = std::make_unique<BenchProcess>(
        std::vector<std::string>{launcher, "--launch-immediately"},
        EnvironmentWith({{"DBUS_SESSION_BUS_ADDRESS", sessionAddress_},
                         {"XDG_RUNTIME_DIR", runtimeDir},
                         {"DISPLAY", ""}}),
        false);

    // Qt keeps connections in a process-wide table by name; the object's address in the name keeps
    // two live sessions apart.
    sessionName_ = QStringLiteral("velmora-bench-session-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection session =
        QDBusConnection::connectToBus(QString::fromStdString(sessionAddress_), sessionName_);
    if (!session.isConnected()) {
        failure_ = "cannot connect to the session bus";
        return;
    }
    QString accessibilityAddress;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The launcher may not own its bus name yet, so an error reply means another try after 50 ms.
    // The deadline is tested only between calls, so a last call can overrun it by up to
    // kCallTimeoutMs.
    while (accessibilityAddress.isEmpty() && std::chrono::steady_clock::now() < deadline) {
        const QDBusMessage reply =
            Call(session, kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"), {});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            accessibilityAddress = reply.arguments().front().toString();
        } else {
            QThread::msleep(50);
        }
    }
    if (accessibilityAddress.isEmpty()) {
        failure_ = "the accessibility bus did not start";
        return;
    }
    // What a desktop sets when a screen reader is started.
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        // Set expects a variant as its third argument; a bare bool would be sent with the wrong
        // signature. The replies are not examined, so a refusal does not make the session fail.
        Call(session, kBusService, kBusPath, kProperties, QStringLiteral("Set"),
             {QStringLiteral("org.a11y.Status"), QString::fromLatin1(property),
              QVariant::fromValue(QDBusVariant(true))});
    }

    // Stored before connecting, so that the destructor also removes a connection that failed to
    // open.
    accessibilityName_ =
        QStringLiteral("velmora-bench-a11y-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection accessibility =
        QDBusConnection::connectToBus(accessibilityAddress, accessibilityName_);
    if (!accessibility.isConnected()) {
        failure_ = "cannot connect to the accessibility bus";
        return;
    }
    // Starts the registry, to which the applications' bridges then report.
    const QDBusMessage children =
        Call(accessibility, kRegistry, kRootPath, QStringLiteral("org.a11y.atspi.Accessible"),
             QStringLiteral("GetChildren"), {});
    if (children.type() != QDBusMessage::ReplyMessage) {
        failure_ = "the accessibility registry did not answer";
        return;
    }
    for (const char* kind : kEventKinds) {
        Call(accessibility, kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
             QStringLiteral("RegisterEvent"),
             {QString::fromLatin1(kind), QStringList(), QString()});
    }
    for (const char* interface : kEventInterfaces) {
        // No sender, path or signal name is given, so every signal of the interface arrives,
        // whichever application sends it.
        accessibility.connect(QString(), QString(), QString::fromLatin1(interface), QString(), this,
                              SLOT(OnEvent(QDBusMessage)));
    }
}

// Undoes the start in reverse: connections first, then the launcher, and last the session bus the
// launcher depends on. After an early failure the names may be empty and the pointers null, which
// is harmless here.
AccessibilitySession::~AccessibilitySession() {
    if (!accessibilityName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(accessibilityName_);
    }
    if (!sessionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(sessionName_);
    }
    launcher_.reset();
    sessionBus_.reset();
}

void AccessibilitySession::OnEvent(const QDBusMessage& message) {
    ++eventsBySender_[message.service()];
}

// Caches successful answers only, so a failed lookup is asked again next time. The bus can name
// the process only while the sender is connected; once cached, the id remains available after the
// application exits.
std::optional<pid_t> AccessibilitySession::ProcessOf(const QString& busName) {
    const auto known = processBySender_.find(busName);
    if (known != processBySender_.end()) {
        return known->second;
    }
    QDBusConnection accessibility(accessibilityName_);
    const QDBusMessage reply =
        Call(accessibility, QStringLiteral("org.freedesktop.DBus"),
             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
             QStringLiteral("GetConnectionUnixProcessID"), {busName});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const auto pid = static_cast<pid_t>(reply.arguments().front().toUInt());
    processBySender_[busName] = pid;
    return pid;
}

std::map<pid_t, std::string> AccessibilitySession::Applications() {
    std::map<pid_t, std::string> applications;
    if (!Ready()) {
        return applications;
    }
    QDBusConnection accessibility(accessibilityName_);
    const QDBusMessage reply =
        Call(accessibility, kRegistry, kRootPath, QStringLiteral("org.a11y.atspi.Accessible"),
             QStringLiteral("GetChildren"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return applications;
    }
    // Must be const: that selects the reading overloads of beginStructure and endStructure, where
    // a non-const argument would select the writing ones. Each element is a pair of bus name and
    // object path, read in that order.
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    std::vector<std::pair<QString, QDBusObjectPath>> children;
    list.beginArray();
    while (!list.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        list.beginStructure();
        list >> bus >> path;
        list.endStructure();
        children.emplace_back(bus, path);
    }
    list.endArray();
    for (const auto& [bus, path] : children) {
        const std::optional<pid_t> pid = ProcessOf(bus);
        if (!pid) {
            continue;
        }
        const QDBusMessage name =
            Call(accessibility, bus, path.path(), kProperties, QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        // Get wraps the value in a variant, which is unwrapped before the text is read. An
        // application whose name cannot be read is still listed, with an empty name.
        const QString text =
            name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty()
                ? name.arguments().front().value<QDBusVariant>().variant().toString()
                : QString();
        // Keyed by process, so if one process registers twice the later entry's name wins.
        applications[*pid] = text.toStdString();
    }
    return applications;
}

// Adds up all connections of one process: with 30 events from ":1.4" and 12 from ":1.9", both
// owned by `pid`, the result is 42. Senders that cannot be resolved match no process and are left
// out.
long AccessibilitySession::EventsFrom(pid_t pid) {
    long events = 0;
    for (const auto& [sender, count] : eventsBySender_) {
        if (ProcessOf(sender) == pid) {
            events += count;
        }
    }
    return events;
}

}  // namespace velmora::bench
