#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pages/PageIndex.h"
#include "protocol/ReportListener.h"

namespace velmora {

class ConsoleWidgets;

// Shows the reports in the console's widgets: fields in their page controls, the signal bar, the
// two status-bar panes, the alarm log, the compass buttons and the information box. Of a delivery,
// a control shows only its latest value, while every log line is added in order; an information
// box shows what came before it first. Controls are looked up by page and id, so a report for a
// control that does not exist (yet) changes nothing. GUI thread only.
//
// The lock pane is the exception to "only the latest": a lock that is lost and comes back within
// one delivery must not pass unseen. Every lock text shown stays at least kLockHoldMs; of the
// texts that arrive meanwhile, the first that differs from the pane is shown next and the last one
// after it (the flickers between are folded), so the pane always ends on the latest state.
class ConsoleDisplay : public ReportListener {
public:
    // As long as a delivery period: a state held that long is seen.
    static constexpr int kLockHoldMs = 80;

    explicit ConsoleDisplay(ConsoleWidgets& widgets);

    void OnReports(std::span<const Report> reports) override;

    // True while a lock text waits for the one shown to have been held.
    bool LockTextWaiting() const { return !waitingLock_.empty(); }

private:
    struct LockText {
        std::string text;
        Rgb colour;
        friend bool operator==(const LockText&, const LockText&) = default;
    };
    // Shows the next waiting lock text when the one shown has been held long enough, or arms the
    // hold timer for it.
    void ShowWaitingLock();

    QWidget* Control(PageIndex page, int controlId);
    // Shows the latest value of every field, bar, pane and compass report in `reports` and every
    // log line, in order.
    void Show(std::span<const Report> reports);
    void ShowField(AntennaField field, const std::string& text);

    ConsoleWidgets& widgets_;
    // Controls found before; a page's controls live as long as the page.
    std::map<std::pair<PageIndex, int>, QPointer<QWidget>> controls_;
    // The lock pane: what it shows, and what waits (the next change, then the latest).
    std::optional<LockText> shownLock_;
    std::vector<LockText> waitingLock_;
    QElapsedTimer sinceLockShown_;
    QTimer lockHold_;
};

}  // namespace velmora
