#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/StatusDecoder.h"

namespace velmora {

class CVelmoraDlg;

// Shows what the decoder reports in the main window's widgets: fields in their page controls, the
// signal bar, the two status-bar panes, the alarm log, the compass buttons and the information
// box. Controls are looked up by page and id, so a report for a control that does not exist (yet)
// changes nothing. GUI thread only.
//
// At the full link rate reports come far faster than a screen can show them, and every widget
// change costs a layout and a repaint. So the changes of a display frame are gathered here and
// shown together, once, when it ends: a control shows its latest value at most one display frame
// late, log lines keep their order and colours, and nothing is armed while no report comes. The
// information box shows everything gathered before it first.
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

    // Shows every gathered change now.
    void Flush();
    // True while changes wait for the end of the display frame.
    bool HasPending() const;

private:
    static constexpr std::size_t kFieldCount =
        static_cast<std::size_t>(AntennaField::CompassHeading) + 1;

    struct PaneChange {
        std::string text;
        Rgb colour;
    };
    struct LogLine {
        std::string text;
        Rgb colour;
    };

    QWidget* Control(int page, int controlId);
    void Schedule();

    CVelmoraDlg& window_;
    // Controls found before; a page's controls live as long as the page.
    std::map<std::pair<int, int>, QPointer<QWidget>> controls_;

    // What the next flush shows. A field, the bar, a pane and the compass show only their latest
    // value; every log line is added.
    std::array<std::optional<std::string>, kFieldCount> fields_;
    std::optional<int> signalBar_;
    std::optional<PaneChange> lockPane_;
    std::optional<PaneChange> eventPane_;
    std::vector<LogLine> logLines_;
    std::optional<bool> compassEnabled_;
    QTimer flushTimer_;
};

}  // namespace velmora
