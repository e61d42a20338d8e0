#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchProcess.h"

namespace velmora::bench {

// An X server of its own (Xvfb on a free display), as the desktop a console runs on.
class XServer {
public:
    // Starts Xvfb; Display() is empty when it could not start.
    XServer();
    const std::string& Display() const { return display_; }

private:
    std::unique_ptr<BenchProcess> server_;
    std::string display_;
};

// A desktop session's D-Bus with the accessibility bus (AT-SPI) and its registry, switched on as
// a desktop does when a screen reader starts (org.a11y.Status: IsEnabled and ScreenReaderEnabled).
// This process then acts as the screen reader: it registers for the object, window and focus
// events, as Orca does, so that the applications' bridges send them, and counts what each sends.
// GUI thread of this process only; the events are counted while its event loop runs.
class AccessibilitySession : public QObject {
    Q_OBJECT

public:
    // `runtimeDir` is the XDG_RUNTIME_DIR of the session (the bus sockets go there).
    explicit AccessibilitySession(const std::string& runtimeDir);
    ~AccessibilitySession() override;

    // False when a part did not start; Failure() says which.
    bool Ready() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

    // The session bus, for the applications' DBUS_SESSION_BUS_ADDRESS.
    const std::string& SessionBusAddress() const { return sessionAddress_; }

    // The applications registered on the accessibility desktop, by process id, with their names.
    std::map<pid_t, std::string> Applications();
    // Accessibility events received so far from the process `pid`.
    long EventsFrom(pid_t pid);

private slots:
    void OnEvent(const QDBusMessage& message);

private:
    std::optional<pid_t> ProcessOf(const QString& busName);

    std::string failure_;
    std::unique_ptr<BenchProcess> sessionBus_;
    std::unique_ptr<BenchProcess> launcher_;
    std::string sessionAddress_;
    QString sessionName_;
    QString accessibilityName_;
    std::map<QString, long> eventsBySender_;
    std::map<QString, pid_t> processBySender_;
};

}  // namespace velmora::bench
