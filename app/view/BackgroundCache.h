#pragma once

// What stands still in a plot (frame, grid, captions), drawn once into a pixmap at the screen's
// pixel ratio, so a repaint at the line rate draws only what moves.

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace velmora {

class BackgroundCache {
public:
    // The next Paint draws the background again (the widget's size, font, palette or style
    // changed).
    void Invalidate() { pixmap_ = QPixmap(); }

    // The background, first drawn into the cache with draw(QPainter&) when there is none, the
    // pixel ratio changed or it was drawn for another `scale`.
    template <typename Draw>
    const QPixmap& Get(const QWidget& widget, double scale, Draw draw) {
        const qreal ratio = widget.devicePixelRatioF();
        if (pixmap_.isNull() || pixmap_.devicePixelRatio() != ratio || scale_ != scale) {
            pixmap_ = QPixmap(widget.size() * ratio);
            pixmap_.setDevicePixelRatio(ratio);
            QPainter still(&pixmap_);
            draw(still);
            scale_ = scale;
        }
        return pixmap_;
    }

    // Paints the background onto `painter`, as Get draws it.
    template <typename Draw>
    void Paint(QPainter& painter, const QWidget& widget, double scale, Draw draw) {
        painter.drawPixmap(0, 0, Get(widget, scale, draw));
    }

private:
    QPixmap pixmap_;
    double scale_ = 0.0;
};

}  // namespace velmora
