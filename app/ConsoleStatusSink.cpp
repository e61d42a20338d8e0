/*
 * Gathers what the decoder reports, from whichever thread, and shows it in the widgets in step
 * with the display. The setters record their change through Gather under lock_, which also starts
 * a timer on the GUI thread; each tick goes through OnDisplayFrame and Flush to Show. Fields,
 * panes and the signal bar keep only their latest value between two updates, while log lines are
 * all kept in order. The timer stops after a tick that finds nothing new.
 */
#include "app/ConsoleStatusSink.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "app/CVelmoraDlg.h"
#include "app/FieldControlTable.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage5.h"

namespace velmora {
namespace {

// One frame of the screen, in whole milliseconds; 60 Hz where the screen does not say.
int DisplayFrameMilliseconds() {
    // 60 Hz gives 16.67, rounded to 17 milliseconds, and 144 Hz gives 7. The lower limit of 1
    // matters above 2000 Hz, where rounding would give 0 and the timer would fire on every pass of
    // the event loop.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate =
        screen != nullptr && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    return std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
}

}  // namespace

ConsoleStatusSink::ConsoleStatusSink(CVelmoraDlg& window) : window_(window) {
    flushTimer_.setInterval(DisplayFrameMilliseconds());
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { OnDisplayFrame(); });
}

QWidget* ConsoleStatusSink::Control(int page, int controlId) {
    // The QPointer becomes null when its widget is destroyed, so the control is then looked up
    // again. A failed lookup also leaves null and is repeated on the next call.
    QPointer<QWidget>& cached = controls_[{page, controlId}];
    if (cached.isNull()) {
        if (QWidget* pageWidget = window_.Page(static_cast<PageIndex>(page))) {
            cached = FindControl(pageWidget, controlId);
        }
    }
    return cached.data();
}

bool ConsoleStatusSink::OnGuiThread() const {
    // The timer belongs to the thread that constructed this sink, which must therefore be the GUI
    // thread.
    return QThread::currentThread() == flushTimer_.thread();
}

template <typename Change>
void ConsoleStatusSink::Gather(const Change& change) {
    bool arm = false;
    {
        std::lock_guard lock(lock_);
        change(gathered_);
        pending_ = true;
        // ticking_ is true from the moment a start is requested, not only once the timer runs. Of
        // several changes in a row, only the first one arms it.
        arm = !ticking_;
        ticking_ = true;
    }
    if (!arm) {
        return;
    }
    const auto start = [this] {
        if (!flushTimer_.isActive()) {
            flushTimer_.start();
        }
    };
    if (OnGuiThread()) {
        start();
    } else {
        // A QTimer can only be started from its own thread, so the start is queued there.
        QMetaObject::invokeMethod(&flushTimer_, start, Qt::QueuedConnection);
    }
}

void ConsoleStatusSink::SetField(AntennaField field, const std::string& text) {
    Gather([&](Changes& changes) { changes.fields[static_cast<std::size_t>(field)] = text; });
}

void ConsoleStatusSink::SetSignalBar(int position) {
    Gather([&](Changes& changes) { changes.signalBar = position; });
}

void ConsoleStatusSink::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    Gather([&](Changes& changes) {
        (pane == Pane::Lock ? changes.lockPane : changes.eventPane) = PaneChange{text, colour};
    });
}

void ConsoleStatusSink::AddLogLine(const std::string& text, Rgb colour) {
    // Appended, not overwritten as in the other setters, so no log line is lost between two
    // updates.
    Gather([&](Changes& changes) { changes.logLines.push_back(LogLine{text, colour}); });
}

void ConsoleStatusSink::SetCompassEnabled(bool enabled) {
    Gather([&](Changes& changes) { changes.compassEnabled = enabled; });
}

void ConsoleStatusSink::ShowInformation(const std::string& text, const std::string& caption) {
    const auto show = [&] {
        // The operator reads the box against what the reports before it have shown.
        Flush();
        ShowMessageText(&window_, QString::fromStdString(text), QString::fromStdString(caption),
                        MessageIcon::Information);
    };
    if (OnGuiThread()) {
        show();
    } else {
        // Blocks the calling thread until the box has been shown and `show` returns, which keeps
        // the captured references valid. On the GUI thread the same call would deadlock, hence the
        // direct call above.
        QMetaObject::invokeMethod(&flushTimer_, show, Qt::BlockingQueuedConnection);
    }
}

bool ConsoleStatusSink::IsIdle() const {
    std::lock_guard lock(lock_);
    return !pending_ && !ticking_ && !flushTimer_.isActive();
}

void ConsoleStatusSink::OnDisplayFrame() {
    {
        std::lock_guard lock(lock_);
        // A display frame without changes ends the ticking until the next change.
        if (!pending_) {
            // Cleared under the same lock that guards pending_: a change arriving just afterwards
            // finds ticking_ false and arms the timer again.
            ticking_ = false;
            flushTimer_.stop();
            return;
        }
    }
    Flush();
}

void ConsoleStatusSink::Flush() {
    Changes changes;
    {
        std::lock_guard lock(lock_);
        // Takes the whole batch and leaves an empty one. The lock is released before Show, so
        // decoding does not wait for the widgets.
        std::swap(changes, gathered_);
        pending_ = false;
    }
    Show(changes);
}

void ConsoleStatusSink::Show(Changes& changes) {
    // The index is the AntennaField value. An absent text means unchanged, while an empty one
    // clears the field; one field can have several controls.
    for (std::size_t index = 0; index < changes.fields.size(); ++index) {
        const std::optional<std::string>& text = changes.fields[index];
        if (!text) {
            continue;
        }
        const QString shown = QString::fromStdString(*text);
        for (const FieldControl& control : ControlsOfField(static_cast<AntennaField>(index))) {
            auto* edit = qobject_cast<QLineEdit*>(
                Control(static_cast<int>(control.page), control.controlId));
            // Setting an unchanged text would still lay it out again.
            if (edit != nullptr && edit->text() != shown) {
                edit->setText(shown);
            }
        }
    }
    if (changes.signalBar) {
        QProgressBar& bar = window_.StatusPage().SignalBar();
        // A progress bar ignores values outside its range; the bar shows them as empty or full.
        bar.setValue(std::clamp(*changes.signalBar, bar.minimum(), bar.maximum()));
    }
    for (auto [pane, change] :
         {std::pair{Pane::Lock, &changes.lockPane}, {Pane::Event, &changes.eventPane}}) {
        if (*change) {
            window_.ShowPaneText(pane, QString::fromStdString((*change)->text), (*change)->colour);
        }
    }
    if (!changes.logLines.empty()) {
        CColorListBox& log = window_.AlarmPage().AlarmLog();
        for (const LogLine& line : changes.logLines) {
            log.AddColoredString(QString::fromStdString(line.text), line.colour.ToColorRef());
        }
        // Done once after the whole batch, so the selection ends on the newest line.
        log.SelectRow(log.Count() - 1);
    }
    // The two buttons get opposite states: with the compass enabled, Enable is greyed out and
    // Disable can be pressed.
    if (changes.compassEnabled) {
        const int settings = static_cast<int>(PageIndex::Settings);
        if (QWidget* enable = Control(settings, kCompassEnableButton)) {
            enable->setEnabled(!*changes.compassEnabled);
        }
        if (QWidget* disable = Control(settings, kCompassDisableButton)) {
            disable->setEnabled(*changes.compassEnabled);
        }
    }
}

}  // namespace velmora
