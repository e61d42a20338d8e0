#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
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
// changes nothing.
//
// At the full link rate reports come far faster than a screen can show them, and every widget
// change costs a layout and a repaint. So the changes of a display frame are gathered here and
// shown together, once, when it ends: a control shows its latest value at most one display frame
// late, log lines keep their order and colours, and nothing is armed while no report comes. The
// information box shows everything gathered before it first.
//
// Threads: the reports may come from any thread (the link's monitor thread decodes its blocks
// itself, so that the GUI thread wakes once a display frame rather than once a block). The
// widgets are changed on the GUI thread only, where the sink is created; the information box is
// shown there, and a report from another thread waits until it has been closed.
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

    // GUI thread: shows every gathered change now.
    void Flush();
    // True when no change waits and the display-frame timer is stopped, as while no report comes.
    bool IsIdle() const;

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

    // What the next flush shows. A field, the bar, a pane and the compass show only their latest
    // value; every log line is added.
    struct Changes {
        std::array<std::optional<std::string>, kFieldCount> fields;
        std::optional<int> signalBar;
        std::optional<PaneChange> lockPane;
        std::optional<PaneChange> eventPane;
        std::vector<LogLine> logLines;
        std::optional<bool> compassEnabled;
    };

    bool OnGuiThread() const;
    QWidget* Control(int page, int controlId);
    // Records a change under the lock and arms the flush at the first change of a display frame.
    template <typename Change>
    void Gather(const Change& change);
    void Show(Changes& changes);
    // GUI thread, at the end of each display frame while the timer ticks.
    void OnDisplayFrame();

    CVelmoraDlg& window_;
    // Controls found before; a page's controls live as long as the page.
    std::map<std::pair<int, int>, QPointer<QWidget>> controls_;

    mutable std::mutex lock_;
    Changes gathered_;
    // Changes wait in gathered_.
    bool pending_ = false;
    // The display-frame timer runs, or has been asked to start. While reports keep coming it
    // ticks once a display frame; the first tick that finds nothing stops it.
    bool ticking_ = false;
    // GUI thread; also the context of the calls carried over to it.
    QTimer flushTimer_;
};

}  // namespace velmora
