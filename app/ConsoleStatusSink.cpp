#include "app/ConsoleStatusSink.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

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
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate =
        screen != nullptr && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    return std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
}

}  // namespace

ConsoleStatusSink::ConsoleStatusSink(CVelmoraDlg& window) : window_(window) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(DisplayFrameMilliseconds());
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { Flush(); });
}

QWidget* ConsoleStatusSink::Control(int page, int controlId) {
    QPointer<QWidget>& cached = controls_[{page, controlId}];
    if (cached.isNull()) {
        if (QWidget* pageWidget = window_.Page(static_cast<PageIndex>(page))) {
            cached = FindControl(pageWidget, controlId);
        }
    }
    return cached.data();
}

void ConsoleStatusSink::Schedule() {
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void ConsoleStatusSink::SetField(AntennaField field, const std::string& text) {
    fields_[static_cast<std::size_t>(field)] = text;
    Schedule();
}

void ConsoleStatusSink::SetSignalBar(int position) {
    signalBar_ = position;
    Schedule();
}

void ConsoleStatusSink::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    (pane == Pane::Lock ? lockPane_ : eventPane_) = PaneChange{text, colour};
    Schedule();
}

void ConsoleStatusSink::AddLogLine(const std::string& text, Rgb colour) {
    logLines_.push_back(LogLine{text, colour});
    Schedule();
}

void ConsoleStatusSink::SetCompassEnabled(bool enabled) {
    compassEnabled_ = enabled;
    Schedule();
}

void ConsoleStatusSink::ShowInformation(const std::string& text, const std::string& caption) {
    // The operator reads the box against what the reports before it have shown.
    Flush();
    ShowMessageText(&window_, QString::fromStdString(text), QString::fromStdString(caption),
                    MessageIcon::Information);
}

bool ConsoleStatusSink::HasPending() const {
    return flushTimer_.isActive();
}

void ConsoleStatusSink::Flush() {
    flushTimer_.stop();
    for (std::size_t index = 0; index < fields_.size(); ++index) {
        std::optional<std::string>& text = fields_[index];
        if (!text) {
            continue;
        }
        const QString shown = QString::fromStdString(*text);
        text.reset();
        for (const FieldControl& control : ControlsOfField(static_cast<AntennaField>(index))) {
            auto* edit = qobject_cast<QLineEdit*>(
                Control(static_cast<int>(control.page), control.controlId));
            // Setting an unchanged text would still lay it out again.
            if (edit != nullptr && edit->text() != shown) {
                edit->setText(shown);
            }
        }
    }
    if (signalBar_) {
        QProgressBar& bar = window_.StatusPage().SignalBar();
        // A progress bar ignores values outside its range; the bar shows them as empty or full.
        bar.setValue(std::clamp(*signalBar_, bar.minimum(), bar.maximum()));
        signalBar_.reset();
    }
    for (auto [pane, change] : {std::pair{Pane::Lock, &lockPane_}, {Pane::Event, &eventPane_}}) {
        if (*change) {
            window_.ShowPaneText(pane, QString::fromStdString((*change)->text), (*change)->colour);
            change->reset();
        }
    }
    if (!logLines_.empty()) {
        CColorListBox& log = window_.AlarmPage().AlarmLog();
        for (const LogLine& line : logLines_) {
            log.AddColoredString(QString::fromStdString(line.text), line.colour.ToColorRef());
        }
        logLines_.clear();
        log.SelectRow(log.Count() - 1);
    }
    if (compassEnabled_) {
        const int settings = static_cast<int>(PageIndex::Settings);
        if (QWidget* enable = Control(settings, kCompassEnableButton)) {
            enable->setEnabled(!*compassEnabled_);
        }
        if (QWidget* disable = Control(settings, kCompassDisableButton)) {
            disable->setEnabled(*compassEnabled_);
        }
        compassEnabled_.reset();
    }
}

}  // namespace velmora
