#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/view/AntennaViewModel.h"
#include "app/view/ShownMarks.h"
#include "app/view/TrailLayer.h"
#include "geometry/LookAngles.h"

namespace velmora {

// The marks of the sky plot, also drawn as the legend's icons.
enum class SkyMark { Current, Target, Trail, Satellite, Highlighted, Peak };

// A satellite of the catalogue as the sky plot places it: its name and orbital longitude
// (degrees east, west negative).
struct SkySatellite {
    QString name;
    double longitude = 0.0;
};

// The sky as seen from the antenna, drawn with QPainter: north up, azimuth clockwise, the zenith
// (elevation 90) at the centre and the horizon on the rim. On it the catalogue's satellites at
// their look angles from the known position (the one the antenna reports as its satellite
// highlighted), the trail of the current pointing with the place of its highest signal, the
// target pointing and the current pointing.
// The still part (sky, rings, satellites) is drawn once into a pixmap at the screen's pixel
// ratio and only drawn again when it changes, the trail into a second one over it (TrailLayer)
// where it changed; a moving antenna repaints only the rectangles that changed (UpdateMoving).
class SkyPlotWidget : public QWidget {
    Q_OBJECT

public:
    // The colours of the marks, for the legend and for tests that look at the pixels.
    static const QColor kCurrentColour;
    static const QColor kTargetColour;
    static const QColor kTrailColour;
    static const QColor kSatelliteColour;
    static const QColor kHighlightColour;
    static const QColor kPeakColour;

    SkyPlotWidget(const AntennaViewModel& model, QWidget* parent = nullptr);

    // Draws `mark` centred on `at`.
    static void DrawMark(QPainter& painter, SkyMark mark, QPointF at);
    // `mark` as a legend icon of `side` pixels square (logical), sharp at `pixelRatio`.
    static QPixmap MarkIcon(SkyMark mark, int side, qreal pixelRatio);

    // The catalogue's satellites; those that cannot be placed are left out by the caller.
    void SetSatellites(std::vector<SkySatellite> satellites);
    // The position the look angles are computed from; nothing when none is known.
    void SetKnownPosition(std::optional<GroundPosition> position);
    // The name of the satellite to highlight (the one the antenna reports); empty for none.
    void SetHighlightedSatellite(const QString& name);
    // Shows the model's trail, peak, target and current pointing as they are now, repainting only
    // where the trail changed and the rectangles the marks leave and enter.
    void UpdateMoving();

    // The square around the horizon circle, in widget coordinates.
    QRectF SkyRect() const;
    // Where a pointing lies on the plot; elevations outside 0 to 90 are drawn on the rim or at
    // the zenith.
    QPointF PointOf(double azimuth, double elevation) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct PlacedSatellite {
        QString name;
        LookAngles angles;
    };

    // What moves, as one repaint draws it, in widget coordinates.
    struct Moving {
        std::optional<QPointF> peak;
        QString peakText;
        QRectF peakBox;
        QPainterPath peakLabel;
        std::optional<QPointF> target;
        std::optional<QPointF> current;
    };
    // Where each part of `moving` draws.
    static QRect PeakRect(const Moving& moving);
    static std::vector<ShownMarks::Mark> Marks(const Moving& moving);

    void PlaceSatellites();
    // Draws the still part again when there is none for the widget's size and pixel ratio.
    void EnsureStill();
    void DrawStill(QPainter& painter) const;
    void DrawSatellites(QPainter& painter) const;
    // Brings the trail's picture up to the model; returns the region that changed.
    QRegion RefreshTrail();
    Moving ComputeMoving() const;
    // Draws the parts of `moving` that reach into `region`.
    void DrawMoving(QPainter& painter, const Moving& moving, const QRegion& region) const;
    // The outline of `text` in `box`, for DrawLabel.
    static QPainterPath LabelPath(const QRectF& box, const QString& text, const QFont& font);
    // A label's outline with a halo in the sky's colour around the letters.
    static void DrawLabel(QPainter& painter, const QPainterPath& path, const QColor& colour);

    const AntennaViewModel& model_;
    std::vector<SkySatellite> satellites_;
    std::optional<GroundPosition> position_;
    QString highlighted_;
    std::vector<PlacedSatellite> placed_;
    // The still part; null when it must be drawn again.
    QPixmap still_;
    // Where the still picture has text (compass letters, satellite labels), for the moving
    // labels to keep clear of; drawn again with it.
    mutable std::vector<QRectF> stillTextBoxes_;
    // The still part with the trail over it, as it fades with its age.
    TrailLayer trail_;
    // What the next partial repaint draws, and the marks on the screen.
    Moving pending_;
    ShownMarks shown_;
};

}  // namespace velmora
