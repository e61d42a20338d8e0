#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/view/AntennaViewModel.h"
#include "app/view/BackgroundCache.h"
#include "app/view/ShownMarks.h"
#include "app/view/TrailLayer.h"

namespace velmora {

// A close view of the sky around the target pointing (or the current pointing while there is no
// target), where a search sweeps a few degrees and the sky plot is too coarse to show it:
// azimuth across and elevation up, both in degrees from the centre, at the same scale. It draws
// the trail, the place of its highest signal, the target and the current pointing with the sky
// plot's marks, and widens its span to take in the trail nearby. QPainter only; the trail drawn
// into a picture over the grid (TrailLayer) where it changed, a moving antenna repainting only
// the rectangles that changed.
class SearchDetailWidget : public QWidget {
    Q_OBJECT

public:
    explicit SearchDetailWidget(const AntennaViewModel& model, QWidget* parent = nullptr);

    // The plotting area, in widget coordinates.
    QRectF PlotArea() const;
    // The azimuth half-span shown, in degrees, for the model as it is now.
    double HalfSpan() const;
    // Shows the model's trail, peak, target and current pointing as they are now, repainting only
    // where the trail changed and the rectangles the marks leave and enter (all of the view when
    // its centre or span changed).
    void UpdateMoving();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the picture is drawn for: the centre and the half-span (0: nothing to show).
    struct Frame {
        std::optional<AntennaViewModel::Pointing> centre;
        double half = 0.0;
        bool operator==(const Frame& other) const;
    };
    // What moves, as one repaint draws it, in widget coordinates.
    struct Moving {
        std::optional<QPointF> peak;
        std::optional<QPointF> target;
        std::optional<QPointF> current;
    };

    std::optional<AntennaViewModel::Pointing> Centre() const;
    Frame CurrentFrame() const;
    // Where `pointing` lies in `frame` (which has a centre).
    QPointF PointOf(const Frame& frame, const AntennaViewModel::Pointing& pointing) const;
    // The title, the plotting area and its grid for a half-span of `half` degrees (0: nothing to
    // show).
    void DrawBackground(QPainter& painter, double half) const;
    // Brings the trail's picture up to the model in `frame`; returns the region that changed.
    QRegion RefreshTrail(const Frame& frame);
    Moving ComputeMoving(const Frame& frame) const;
    // Where each part of `moving` draws, within the plotting area.
    std::vector<ShownMarks::Mark> Marks(const Moving& moving) const;

    const AntennaViewModel& model_;
    BackgroundCache background_;
    // The background with the trail over it, drawn for `layerFrame_`.
    TrailLayer trail_;
    Frame layerFrame_;
    // What the next partial repaint draws, and the marks on the screen.
    Moving pending_;
    ShownMarks shown_;
};

}  // namespace velmora
