#pragma once

// A plot's trail drawn once into a picture over what stands still, so that a repaint at the line
// rate draws only the trail's newest part (the tail, from the picture's last point on) and the
// marks. The trail's older points fade with their age and leave it after its span, so the picture
// is drawn again now and then; between times it differs from a full drawing only by that ageing.

#include <QPainter>
#include <QPixmap>

#include <chrono>
#include <cstddef>
#include <optional>

#include "app/view/AntennaViewModel.h"

namespace velmora {

class TrailLayer {
public:
    using TimePoint = AntennaViewModel::TimePoint;
    using Trail = TimeRing<AntennaViewModel::TrailPoint>;

    // How long a picture serves while the trail ages: a trail fades over minutes, so a second
    // cannot be seen, while drawing thousands of points a display frame would cost a core.
    static constexpr std::chrono::seconds kRedrawAfter{1};

    void Invalidate() { pixmap_ = QPixmap(); }
    bool IsNull() const { return pixmap_.isNull(); }

    // True when the picture must be drawn again to show `trail` at `now`: there is none, it was
    // drawn kRedrawAfter or longer ago (or at a later time), or its last point has left the trail.
    bool Due(const Trail& trail, TimePoint now) const {
        return pixmap_.isNull() || now < drawnAt_ || now - drawnAt_ >= kRedrawAfter ||
               TailIndex(trail) == kMissing;
    }

    // The index in `trail` of the picture's last point, where the tail goes on (0 when the
    // picture holds no point). Meaningful while !Due.
    std::size_t TailStart(const Trail& trail) const {
        const std::size_t index = TailIndex(trail);
        return index == kMissing ? 0 : index;
    }

    // Draws the picture anew: `background`, then draw(painter, count) drawing the trail's first
    // `count` points at `now`. The newest point stays out of it: it moves until the next one
    // comes.
    template <typename Draw>
    void Redraw(const QPixmap& background, const Trail& trail, TimePoint now, Draw draw) {
        pixmap_ = background;
        const std::size_t count = trail.size() >= 2 ? trail.size() - 1 : 0;
        {
            QPainter painter(&pixmap_);
            draw(painter, count);
        }
        drawnAt_ = now;
        lastAt_ = count > 0 ? std::optional<TimePoint>(trail[count - 1].at) : std::nullopt;
    }

    const QPixmap& Pixmap() const { return pixmap_; }

private:
    static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

    std::size_t TailIndex(const Trail& trail) const {
        if (!lastAt_) {
            return 0;
        }
        // The last point is one of the newest: search from the end.
        for (std::size_t i = trail.size(); i-- > 0;) {
            if (trail[i].at == *lastAt_) {
                return i;
            }
            if (trail[i].at < *lastAt_) {
                break;
            }
        }
        return kMissing;
    }

    QPixmap pixmap_;
    TimePoint drawnAt_{};
    // The time of the picture's last point; nothing when it holds none.
    std::optional<TimePoint> lastAt_;
};

}  // namespace velmora
