#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/view/SkyPlotWidget.h"
#include "geometry/LookAngles.h"

class QLabel;

namespace velmora {

class AntennaViewModel;
class SearchDetailWidget;
class SignalStripWidget;

// Where the known position comes from.
enum class PositionSource { None, Reported, Typed };

// The rows of values the view shows as text.
enum class ViewValue { Current, Target, Satellite, Signal, Lock, Position };

// The antenna view: a window of its own beside the main window with the sky plot, a close view
// of the search around the target, the signal strip chart, and the current values as text (which
// screen readers read, as they read the parts' names and descriptions). It only reads the model.
// Reports may change the model at the full line rate; the view repaints only while it is shown (not
// hidden, not minimized) and only what changed, and runs no timer while nothing changes: the marks
// of the sky plot and the close view at most once per display frame, the texts and the strip chart
// at most five times a second (a number that changes faster cannot be read, and the chart moves by
// one pixel in most of a second). Its size and place are kept in the user's settings. GUI thread
// only.
class AntennaView : public QWidget {
    Q_OBJECT

public:
    // The key of the window's geometry in the user-scope settings.
    static constexpr char kGeometryKey[] = "AntennaView/geometry";

    // A window of its own over `parent` (which it closes with); hidden until shown.
    explicit AntennaView(const AntennaViewModel& model, QWidget* parent = nullptr);
    ~AntennaView() override;

    // The model changed (AntennaViewModel::Change bits).
    void OnModelChanged(unsigned changes);
    // The catalogue's satellites that have an orbital position.
    void SetSatellites(std::vector<SkySatellite> satellites);
    // The position the look angles are computed from.
    void SetKnownPosition(std::optional<GroundPosition> position, PositionSource source);

    SkyPlotWidget& SkyPlot() { return *skyPlot_; }
    SignalStripWidget& SignalStrip() { return *signalStrip_; }
    // A value as the view shows it.
    QString ValueText(ViewValue value) const;

    // Repaints now whatever changed since the last repaint.
    void Refresh();
    // How often the texts and the strip chart are brought up to date at most.
    static constexpr int kSlowIntervalMs = 200;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SaveGeometry() const;
    // Draws the legend's icons at the screen's pixel ratio.
    void UpdateLegendIcons();
    int FrameIntervalMs() const;
    // Refreshes what is due, `all` now; arms the timer for what then still waits.
    void RefreshDue(bool all);
    // Arms the timer for the earliest pending part.
    void Schedule();
    // Milliseconds until a part refreshed `since` at most every `interval` may be refreshed again.
    static int Wait(const QElapsedTimer& since, int interval);

    const AntennaViewModel& model_;
    SkyPlotWidget* skyPlot_ = nullptr;
    SignalStripWidget* signalStrip_ = nullptr;
    SearchDetailWidget* searchDetail_ = nullptr;
    std::vector<QLabel*> values_;
    std::vector<std::pair<QLabel*, SkyMark>> legendIcons_;
    std::optional<GroundPosition> position_;
    PositionSource positionSource_ = PositionSource::None;
    // The changes not yet shown by the marks (drawn once a display frame) and by the texts and the
    // strip chart (drawn every kSlowIntervalMs).
    unsigned pendingMarks_ = 0;
    unsigned pendingSlow_ = 0;
    // Runs only while a change waits for its part's next refresh.
    QTimer frameTimer_;
    QElapsedTimer sinceMarks_;
    QElapsedTimer sinceSlow_;
};

}  // namespace velmora
