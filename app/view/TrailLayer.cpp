#include "app/view/TrailLayer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

using Point = TrailLayer::Point;

// The pen index segment k (from point k-1 to point k) is drawn with; below 0 when it is not
// drawn.
int SegmentGroup(const std::vector<Point>& points, std::size_t k) {
    return points[k - 1].group >= 0 && points[k].group >= 0 ? points[k].group : -1;
}

}  // namespace

void TrailLayer::Invalidate() {
    pixmap_ = QPixmap();
    points_.clear();
}

QRect TrailLayer::SegmentRect(const Point& from, const Point& to) {
    return QRectF(from.place, to.place)
        .normalized()
        .adjusted(-kReach, -kReach, kReach, kReach)
        .toAlignedRect();
}

QRegion TrailLayer::Update(const QPixmap& background, std::vector<Point> points,
                           std::span<const QPen> pens, const QRectF& clip) {
    const QRect all(QPoint(), background.deviceIndependentSize().toSize());
    const bool whole = pixmap_.isNull() || pixmap_.size() != background.size() ||
                       pixmap_.devicePixelRatio() != background.devicePixelRatio();
    if (whole) {
        pixmap_ = QPixmap(background.size());
        pixmap_.setDevicePixelRatio(background.devicePixelRatio());
        points_ = std::move(points);
        Draw(background, all, pens, clip);
        return all;
    }

    // The old points missing from the front of the new ones left the trail.
    const std::vector<Point>& old = points_;
    std::size_t dropped = 0;
    while (dropped < old.size() && (points.empty() || old[dropped].at < points.front().at)) {
        ++dropped;
    }
    QRegion changed;
    const auto add = [&changed](const QRect& r) { changed += r; };
    for (std::size_t k = 1; k < old.size(); ++k) {
        if (k - 1 < dropped) {
            if (SegmentGroup(old, k) >= 0) {
                add(SegmentRect(old[k - 1], old[k]));
            }
            continue;
        }
        const std::size_t i = k - dropped;  // The same segment among the new points.
        if (i >= points.size() || points[i].at != old[k].at) {
            // Not the same trail: the picture is drawn whole.
            Invalidate();
            return Update(background, std::move(points), pens, clip);
        }
        const bool same = SegmentGroup(old, k) == SegmentGroup(points, i) &&
                          old[k - 1].place == points[i - 1].place &&
                          old[k].place == points[i].place;
        if (!same) {
            if (SegmentGroup(old, k) >= 0) {
                add(SegmentRect(old[k - 1], old[k]));
            }
            if (SegmentGroup(points, i) >= 0) {
                add(SegmentRect(points[i - 1], points[i]));
            }
        }
    }
    // Segments that end at a new point.
    const std::size_t kept = old.size() - dropped;
    for (std::size_t i = std::max<std::size_t>(kept, 1); i < points.size(); ++i) {
        if (SegmentGroup(points, i) >= 0) {
            add(SegmentRect(points[i - 1], points[i]));
        }
    }
    points_ = std::move(points);
    changed &= all;
    if (!changed.isEmpty()) {
        Draw(background, changed, pens, clip);
    }
    return changed;
}

void TrailLayer::Draw(const QPixmap& background, const QRegion& region, std::span<const QPen> pens,
                      const QRectF& clip) {
    QPainter painter(&pixmap_);
    painter.setClipRegion(region);
    painter.drawPixmap(0, 0, background);
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRect bounds = region.boundingRect();
    // Oldest group first, as the polylines of a full drawing overlap.
    for (std::size_t group = 0; group < pens.size(); ++group) {
        QPainterPath path;
        bool open = false;
        for (std::size_t k = 1; k < points_.size(); ++k) {
            bool take = SegmentGroup(points_, k) == static_cast<int>(group);
            if (take) {
                const QRect r = SegmentRect(points_[k - 1], points_[k]);
                take = r.intersects(bounds) && region.intersects(r);
            }
            if (!take) {
                open = false;
                continue;
            }
            if (!open) {
                path.moveTo(points_[k - 1].place);
                open = true;
            }
            path.lineTo(points_[k].place);
        }
        if (!path.isEmpty()) {
            painter.setPen(pens[group]);
            painter.drawPath(path);
        }
    }
}

}  // namespace velmora
