#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "app/view/AntennaViewModel.h"
#include "app/view/BackgroundCache.h"

namespace velmora {

// A close view of the sky around the target pointing (or the current pointing while there is no
// target), where a search sweeps a few degrees and the sky plot is too coarse to show it:
// azimuth across and elevation up, both in degrees from the centre, at the same scale. It draws
// the trail, the place of its highest signal, the target and the current pointing with the sky
// plot's marks, and widens its span to take in the trail nearby. QPainter only.
class SearchDetailWidget : public QWidget {
    Q_OBJECT

public:
    explicit SearchDetailWidget(const AntennaViewModel& model, QWidget* parent = nullptr);

    // The plotting area, in widget coordinates.
    QRectF PlotArea() const;
    // The azimuth half-span shown, in degrees, for the model as it is now.
    double HalfSpan() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<AntennaViewModel::Pointing> Centre() const;
    // The title, the plotting area and its grid for a half-span of `half` degrees (0: nothing to
    // show).
    void DrawBackground(QPainter& painter, double half) const;

    const AntennaViewModel& model_;
    BackgroundCache background_;
};

}  // namespace velmora
