#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>

#include "app/view/AntennaViewModel.h"
#include "app/view/BackgroundCache.h"

namespace velmora {

// The last ten minutes as a strip chart, now at the right edge: the signal level (the band
// between its lowest and highest level in each second, and a line through the last), beneath it
// the event pane's lines as ticks in their own colours, and beneath those the lock state as a
// band (locked in the lock pane's blue, not locked in its red, nothing before the first report).
// Hovering over a tick shows its line. Drawn with QPainter: what stands still (grids, scale,
// captions) once into a pixmap at the screen's pixel ratio, the data from the model on every
// repaint.
class SignalStripWidget : public QWidget {
    Q_OBJECT

public:
    static const QColor kSignalColour;
    static const QColor kLockedColour;
    static const QColor kUnlockedColour;

    explicit SignalStripWidget(const AntennaViewModel& model, QWidget* parent = nullptr);

    // The areas of the chart, in widget coordinates: the signal level (0 V at the bottom), the
    // row of event ticks and the lock band. All three share one time axis.
    // The areas follow the widget's size and font; they are worked out once for both.
    QRectF SignalArea() const;
    QRectF TickArea() const;
    QRectF LockArea() const;
    // The x coordinate of time `at` when the right edge is `now`.
    double XOf(AntennaViewModel::TimePoint at, AntennaViewModel::TimePoint now) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The top of the level scale: 10 V, the full signal bar, or more when a level exceeds it.
    double ScaleTop() const;
    // The lines of the ticks within a few pixels of `x`, oldest first, as one text.
    QString TicksNear(double x) const;
    // What stands still: the areas, the grids, the scale and the captions, for a scale up to
    // `top` volts.
    void DrawBackground(QPainter& painter, double top) const;

    const AntennaViewModel& model_;
    // The right edge of the last painting, so a tooltip matches what is shown.
    AntennaViewModel::TimePoint paintedAt_{};
    BackgroundCache background_;
    // The signal area for the current size and font; empty until needed after a change.
    mutable std::optional<QRectF> signalArea_;
};

}  // namespace velmora
