#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/SkyPlotWidget.h"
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
// Reports may change the model at the full line rate; the view repaints at most once per display
// frame, only while it is shown and only what changed, and runs no timer while nothing changes. Its
// size and place are kept in the user's settings. GUI thread only.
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
    SearchDetailWidget& SearchDetail() { return *searchDetail_; }
    // A value as the view shows it.
    QString ValueText(ViewValue value) const;

    // Repaints now whatever changed since the last repaint.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SaveGeometry() const;
    // Draws the legend's icons at the screen's pixel ratio.
    void UpdateLegendIcons();
    int FrameIntervalMs() const;

    const AntennaViewModel& model_;
    SkyPlotWidget* skyPlot_ = nullptr;
    SignalStripWidget* signalStrip_ = nullptr;
    SearchDetailWidget* searchDetail_ = nullptr;
    std::vector<QLabel*> values_;
    std::vector<std::pair<QLabel*, SkyMark>> legendIcons_;
    std::optional<GroundPosition> position_;
    PositionSource positionSource_ = PositionSource::None;
    // The changes not yet shown.
    unsigned pending_ = 0;
    // Runs only while a change waits for the next display frame.
    QTimer frameTimer_;
    QElapsedTimer sinceRefresh_;
};

}  // namespace velmora
