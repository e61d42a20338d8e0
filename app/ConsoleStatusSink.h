#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <utility>

#include "protocol/StatusDecoder.h"

namespace velmora {

class CVelmoraDlg;

// Shows what the decoder reports in the main window's widgets: fields in their page controls, the
// signal bar, the two status-bar panes, the alarm log, the compass buttons and the information
// box. Controls are looked up by page and id, so a report for a control that does not exist (yet)
// changes nothing. GUI thread only.
class ConsoleStatusSink : public StatusSink {
public:
    explicit ConsoleStatusSink(CVelmoraDlg& window);

    void SetField(AntennaField field, const std::string& text) override;
    // Positions outside 0 to 1000 show an empty or a full bar.
    void SetSignalBar(int position) override;
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override;
    void AddLogLine(const std::string& text, Rgb colour) override;
    void SetCompassEnabled(bool enabled) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;

private:
    QWidget* Control(int page, int controlId);

    CVelmoraDlg& window_;
    // Controls found before; a page's controls live as long as the page.
    std::map<std::pair<int, int>, QPointer<QWidget>> controls_;
};

}  // namespace velmora
