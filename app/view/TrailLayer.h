#pragma once

#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "app/view/AntennaViewModel.h"

namespace velmora {

// A plot's trail drawn into a picture over what stands still, kept equal to a full drawing of the
// trail as it is now by drawing again only where it changed: its newest point moved or came,
// older points passed into an older (fainter) age group or left the span. A delivery at the line
// rate so strokes a few segments instead of thousands.
//
// The trail is drawn as polylines, one per age group, each from the last point of the group
// before on, with round caps and joins; segment i-1 to i belongs to point i's group. Within a
// region, only the segments that reach into it are stroked (as one path per group, so overlaps
// within a group are blended once, as in one polyline): what lies farther away cannot touch it.
class TrailLayer {
public:
    using TimePoint = AntennaViewModel::TimePoint;

    // A trail point as drawn: its time, its place in widget coordinates and its age group, an
    // index into the pens (below 0: not drawn).
    struct Point {
        TimePoint at;
        QPointF place;
        int group = -1;
    };

    // How far a segment's stroke may reach beyond its end points, for pens up to 2 pixels wide,
    // antialiasing included.
    static constexpr double kReach = 3.0;

    // The time the trail's ages are counted at for `now`: the whole second before it. The trail
    // fades and leaves its span in steps of a second, each step redrawing the places where points
    // pass into an older group all at once instead of a little at every delivery, which over a
    // dense trail costs ten times more; a second of fading cannot be seen.
    static TimePoint AgeingTime(TimePoint now) {
        return std::chrono::floor<std::chrono::seconds>(now);
    }

    // The next Update draws the whole picture again (the background or the mapping changed).
    void Invalidate();
    bool IsNull() const { return pixmap_.isNull(); }

    // The trail's points as drawn now, oldest first, for `trail`: `group(i)` gives a point's age
    // group and `place(i)` its place, asked again only for points not drawn yet and the newest
    // drawn one (the one that may still move), unless the picture is to be drawn whole.
    template <typename Place, typename Group>
    std::vector<Point> Follow(const TimeRing<AntennaViewModel::TrailPoint>& trail, Place place,
                              Group group) const;

    // Brings the picture to `points` over `background` (of the widget's size and pixel ratio),
    // drawing segment i-1 to i with pens[points[i].group], clipped to `clip`. Returns the region
    // that changed, in widget coordinates (all of it when the picture was drawn whole).
    QRegion Update(const QPixmap& background, std::vector<Point> points, std::span<const QPen> pens,
                   const QRectF& clip);

    const QPixmap& Pixmap() const { return pixmap_; }
    // The points as drawn into the picture.
    const std::vector<Point>& Points() const { return points_; }

private:
    // The rectangle segment `from`-`to` can paint in.
    static QRect SegmentRect(const Point& from, const Point& to);
    // Adds to `region` where segment `from`-`to` can paint: a long segment as the rectangles
    // around its pieces, so that a slew across the plot does not repaint all of it.
    static void AddSegment(QRegion& region, const Point& from, const Point& to);
    // A segment's pen index (below 0: not drawn) and where it can paint.
    struct Segment {
        int group = -1;
        QRect rect;
    };
    // Draws `region` of the picture again from `background` and points_, `older` of it also
    // beneath the newest group.
    void Draw(const QPixmap& background, const QRegion& region, const QRegion& older,
              std::span<const QPen> pens, const QRectF& clip);
    // Draws `region` of `target` again: `under`, then the groups from `first` to before `last`,
    // one rectangle at a time, each with only the parts of the segments near it.
    void Stroke(QPixmap& target, const QPixmap& under, const QRegion& region,
                const std::vector<Segment>& segments, std::span<const QPen> pens, std::size_t first,
                std::size_t last, const QRectF& clip) const;

    QPixmap pixmap_;
    // The background with every group but the newest, when there are several.
    QPixmap below_;
    std::vector<Point> points_;
};

template <typename Place, typename Group>
std::vector<TrailLayer::Point> TrailLayer::Follow(
    const TimeRing<AntennaViewModel::TrailPoint>& trail, Place place, Group group) const {
    std::vector<Point> points;
    points.reserve(trail.size());
    // points_ and the trail are both oldest first; points_ may begin with points the trail has
    // dropped since.
    std::size_t known = 0;
    if (!pixmap_.isNull()) {
        while (known < points_.size() && trail.size() > 0 && points_[known].at < trail[0].at) {
            ++known;
        }
    }
    for (std::size_t i = 0; i < trail.size(); ++i) {
        const std::size_t old = known + i;
        // Every point but the newest stays where it was put; the newest moves until the next one
        // comes.
        const bool settled =
            !pixmap_.isNull() && old + 1 < points_.size() && points_[old].at == trail[i].at;
        points.push_back({trail[i].at, settled ? points_[old].place : place(i), group(i)});
    }
    return points;
}

}  // namespace velmora
