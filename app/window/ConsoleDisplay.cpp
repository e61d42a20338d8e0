/*
 * Reduces a delivery of reports to as few widget writes as possible. OnReports cuts the delivery
 * at each information report, and Show handles one stretch at a time: it keeps a pointer to the
 * last report for each field, the signal bar, the event pane and the compass, adds log lines as it
 * meets them, and writes the rest afterwards. Lock texts queue in waitingLock_ instead, which
 * ShowWaitingLock empties both at the end of a stretch and when the hold timer fires.
 */
#include "app/window/ConsoleDisplay.h"

#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <array>

#include "app/window/ConsoleWidgets.h"
#include "app/window/FieldControlTable.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// CompassHeading has to stay the last enumerator, since Show uses the raw enum value as an index
// into an array of this size.
constexpr std::size_t kFieldCount = static_cast<std::size_t>(AntennaField::CompassHeading) + 1;

}  // namespace

ConsoleDisplay::ConsoleDisplay(ConsoleWidgets& widgets) : widgets_(widgets) {
    // A single-shot timer is already inactive when it emits timeout, so the isActive() check in
    // ShowWaitingLock lets the callback through.
    lockHold_.setSingleShot(true);
    // A coarse timer may fire early, before the hold is over.
    lockHold_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&lockHold_, &QTimer::timeout, [this] { ShowWaitingLock(); });
}

QWidget* ConsoleDisplay::Control(PageIndex page, int controlId) {
    // A first lookup inserts a null pointer. Null is searched for again on every call, so a page
    // created later is still found, and so is a control whose predecessor was destroyed.
    QPointer<QWidget>& cached = controls_[{page, controlId}];
    if (cached.isNull()) {
        if (QWidget* pageWidget = widgets_.Page(page)) {
            cached = FindControl(pageWidget, controlId);
        }
    }
    return cached.data();
}

void ConsoleDisplay::OnReports(std::span<const Report> reports) {
    auto from = reports.begin();
    for (auto report = reports.begin(); report != reports.end(); ++report) {
        if (report->kind != Report::Kind::Information) {
            continue;
        }
        // The operator reads the box against what the reports before it have shown.
        Show({from, report});
        ShowMessageText(widgets_.MessageOwner(), QString::fromStdString(report->text),
                        QString::fromStdString(report->caption), MessageIcon::Information);
        // The next stretch starts after the box's own report. Two adjacent information reports
        // give an empty stretch, which Show accepts.
        from = report + 1;
    }
    Show({from, reports.end()});
}

void ConsoleDisplay::Show(std::span<const Report> reports) {
    // These pointers refer into the span and are used only during this call; null means the
    // stretch brought nothing for that field.
    std::array<const Report*, kFieldCount> fields{};
    const Report* signalBar = nullptr;
    const Report* eventPane = nullptr;
    const Report* compass = nullptr;
    bool logged = false;
    CColorListBox& log = widgets_.AlarmLog();
    for (const Report& report : reports) {
        switch (report.kind) {
            case Report::Kind::Field:
                fields[static_cast<std::size_t>(report.field)] = &report;
                break;
            case Report::Kind::SignalBar:
                signalBar = &report;
                break;
            case Report::Kind::PaneText:
                if (report.pane == Pane::Lock) {
                    // Copied, because the text may wait for the timer long after the reports are
                    // gone.
                    waitingLock_.push_back({report.text, report.colour});
                } else {
                    eventPane = &report;
                }
                break;
            case Report::Kind::LogLine:
                log.AddColoredString(QString::fromStdString(report.text),
                                     report.colour.ToColorRef());
                logged = true;
                break;
            case Report::Kind::Compass:
                compass = &report;
                break;
            case Report::Kind::Information:
                break;
        }
    }
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (fields[index] != nullptr) {
            ShowField(static_cast<AntennaField>(index), fields[index]->text);
        }
    }
    if (signalBar != nullptr) {
        QProgressBar& bar = widgets_.SignalBar();
        // A progress bar ignores values outside its range; the bar shows them as empty or full.
        bar.setValue(std::clamp(signalBar->value, bar.minimum(), bar.maximum()));
    }
    if (eventPane != nullptr) {
        widgets_.ShowPaneText(Pane::Event, QString::fromStdString(eventPane->text),
                              eventPane->colour);
    }
    ShowWaitingLock();
    if (logged) {
        // Selecting once after the loop is enough, however many lines were added.
        log.SelectRow(log.Count() - 1);
    }
    if (compass != nullptr) {
        const bool enabled = compass->value != 0;
        if (QWidget* enable = Control(PageIndex::Settings, str::kEnableCompass)) {
            enable->setEnabled(!enabled);
        }
        if (QWidget* disable = Control(PageIndex::Settings, str::kDisableCompass)) {
            disable->setEnabled(enabled);
        }
    }
}

void ConsoleDisplay::ShowWaitingLock() {
    // While the hold runs, new texts only collect; the timeout calls this method again.
    if (waitingLock_.empty() || lockHold_.isActive()) {
        return;
    }
    // A text shown 30 ms ago keeps the pane for another 50 ms. Before the first text there is
    // nothing to hold.
    if (shownLock_ && sinceLockShown_.isValid() && sinceLockShown_.elapsed() < kLockHoldMs) {
        lockHold_.start(kLockHoldMs - static_cast<int>(sinceLockShown_.elapsed()));
        return;
    }
    // The changes in order, without repeats and without what the pane shows already.
    std::vector<LockText> changes;
    // With A shown and A, B, B, C waiting, changes becomes B, C. Colour counts too, and an empty
    // shownLock_ differs from every text.
    for (LockText& text : waitingLock_) {
        const std::optional<LockText>& before =
            changes.empty() ? shownLock_ : std::optional<LockText>(changes.back());
        if (before != text) {
            changes.push_back(std::move(text));
        }
    }
    waitingLock_.clear();
    if (changes.empty()) {
        return;
    }
    const LockText& next = changes.front();
    widgets_.ShowPaneText(Pane::Lock, QString::fromStdString(next.text), next.colour);
    shownLock_ = next;
    sinceLockShown_.start();
    // With A shown, the changes B, C, D show B now and leave D waiting, while B, A, B show B and
    // leave nothing, because the last state is already on the pane.
    if (changes.back() != next) {
        waitingLock_.push_back(std::move(changes.back()));
        lockHold_.start(kLockHoldMs);
    }
}

void ConsoleDisplay::ShowField(AntennaField field, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    for (const FieldControl& control : ControlsOfField(field)) {
        // The cast gives null both for a control not found and for one that is not a line edit,
        // and both are skipped.
        auto* edit = qobject_cast<QLineEdit*>(Control(control.page, control.controlId));
        // Setting an unchanged text would still lay it out again.
        if (edit != nullptr && edit->text() != shown) {
            // The field draws its whole rectangle, so a new text repaints only the field, not the
            // group box and the labels around it.
            edit->setAttribute(Qt::WA_OpaquePaintEvent);
            edit->setText(shown);
        }
    }
}

}  // namespace velmora
