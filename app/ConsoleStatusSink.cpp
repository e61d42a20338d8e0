#include "app/ConsoleStatusSink.h"

#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

#include "app/CVelmoraDlg.h"
#include "app/FieldControlTable.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage5.h"

namespace velmora {

ConsoleStatusSink::ConsoleStatusSink(CVelmoraDlg& window) : window_(window) {}

QWidget* ConsoleStatusSink::Control(int page, int controlId) {
    QPointer<QWidget>& cached = controls_[{page, controlId}];
    if (cached.isNull()) {
        if (QWidget* pageWidget = window_.Page(static_cast<PageIndex>(page))) {
            cached = FindControl(pageWidget, controlId);
        }
    }
    return cached.data();
}

void ConsoleStatusSink::SetField(AntennaField field, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    for (const FieldControl& control : ControlsOfField(field)) {
        if (auto* edit = qobject_cast<QLineEdit*>(
                Control(static_cast<int>(control.page), control.controlId))) {
            edit->setText(shown);
        }
    }
}

void ConsoleStatusSink::SetSignalBar(int position) {
    QProgressBar& bar = window_.StatusPage().SignalBar();
    // A progress bar ignores values outside its range; the bar shows them as empty or full.
    bar.setValue(std::clamp(position, bar.minimum(), bar.maximum()));
}

void ConsoleStatusSink::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    window_.ShowPaneText(pane, QString::fromStdString(text), colour);
}

void ConsoleStatusSink::AddLogLine(const std::string& text, Rgb colour) {
    CColorListBox& log = window_.AlarmPage().AlarmLog();
    log.AddColoredString(QString::fromStdString(text), colour.ToColorRef());
    log.SelectRow(log.Count() - 1);
}

void ConsoleStatusSink::SetCompassEnabled(bool enabled) {
    const int settings = static_cast<int>(PageIndex::Settings);
    if (QWidget* enable = Control(settings, kCompassEnableButton)) {
        enable->setEnabled(!enabled);
    }
    if (QWidget* disable = Control(settings, kCompassDisableButton)) {
        disable->setEnabled(enabled);
    }
}

void ConsoleStatusSink::ShowInformation(const std::string& text, const std::string& caption) {
    ShowMessageText(&window_, QString::fromStdString(text), QString::fromStdString(caption),
                    MessageIcon::Information);
}

}  // namespace velmora
