#include "app/view/TrailLayer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace velmora {
namespace {

using Point = TrailLayer::Point;

// A long segment is repainted as pieces of at most this length, in pixels, and drawn cut to the
// rectangle it is drawn for when longer than kLong (a short one is drawn whole, as a full
// drawing does, to the last bit of its antialiasing).
constexpr double kPiece = 24.0;
constexpr double kLong = 64.0;

// The part of the line from `a` to `b` inside `box` (Liang-Barsky); false when none.
bool ClipLine(QPointF& a, QPointF& b, const QRectF& box) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                        box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    const QPointF from = a;
    if (t0 > 0.0) {
        a = from + QPointF(dx, dy) * t0;
    }
    if (t1 < 1.0) {
        b = from + QPointF(dx, dy) * t1;
    }
    return true;
}

// The pen index segment k (from point k-1 to point k) is drawn with; below 0 when it is not
// drawn.
int SegmentGroup(const std::vector<Point>& points, std::size_t k) {
    return points[k - 1].group >= 0 && points[k].group >= 0 ? points[k].group : -1;
}

}  // namespace

void TrailLayer::Invalidate() {
    pixmap_ = QPixmap();
    below_ = QPixmap();
    points_.clear();
}

QRect TrailLayer::SegmentRect(const Point& from, const Point& to) {
    return QRectF(from.place, to.place)
        .normalized()
        .adjusted(-kReach, -kReach, kReach, kReach)
        .toAlignedRect();
}

void TrailLayer::AddSegment(QRegion& region, const Point& from, const Point& to) {
    const QPointF step = to.place - from.place;
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::hypot(step.x(), step.y()) / kPiece)));
    for (int i = 0; i < pieces; ++i) {
        const Point a{from.at, from.place + step * (static_cast<double>(i) / pieces), 0};
        const Point b{to.at, from.place + step * (static_cast<double>(i + 1) / pieces), 0};
        region += SegmentRect(a, b);
    }
}

QRegion TrailLayer::Update(const QPixmap& background, std::vector<Point> points,
                           std::span<const QPen> pens, const QRectF& clip) {
    const QRect all(QPoint(), background.deviceIndependentSize().toSize());
    const bool whole = pixmap_.isNull() || pixmap_.size() != background.size() ||
                       pixmap_.devicePixelRatio() != background.devicePixelRatio();
    if (whole) {
        pixmap_ = QPixmap(background.size());
        pixmap_.setDevicePixelRatio(background.devicePixelRatio());
        below_ = pens.size() > 1 ? pixmap_ : QPixmap();
        below_.detach();
        points_ = std::move(points);
        Draw(background, all, all, pens, clip);
        return all;
    }

    // The old points missing from the front of the new ones left the trail.
    const std::vector<Point>& old = points_;
    std::size_t dropped = 0;
    while (dropped < old.size() && (points.empty() || old[dropped].at < points.front().at)) {
        ++dropped;
    }
    // What changed, and what of it in the older groups (the picture beneath the newest).
    QRegion changed;
    QRegion older;
    const int newest = static_cast<int>(pens.size()) - 1;
    const auto add = [&](const std::vector<Point>& from, std::size_t k) {
        const int group = SegmentGroup(from, k);
        if (group >= 0) {
            AddSegment(changed, from[k - 1], from[k]);
            if (group < newest) {
                AddSegment(older, from[k - 1], from[k]);
            }
        }
    };
    for (std::size_t k = 1; k < old.size(); ++k) {
        if (k - 1 < dropped) {
            add(old, k);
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
            add(old, k);
            add(points, i);
        }
    }
    // Segments that end at a new point.
    const std::size_t kept = old.size() - dropped;
    for (std::size_t i = std::max<std::size_t>(kept, 1); i < points.size(); ++i) {
        add(points, i);
    }
    points_ = std::move(points);
    changed &= all;
    older &= all;
    if (!changed.isEmpty()) {
        Draw(background, changed, older, pens, clip);
    }
    return changed;
}

void TrailLayer::Draw(const QPixmap& background, const QRegion& region, const QRegion& older,
                      std::span<const QPen> pens, const QRectF& clip) {
    // Each segment's group and reach, once for all the rectangles.
    std::vector<Segment> segments(points_.size());
    for (std::size_t k = 1; k < points_.size(); ++k) {
        const int group = SegmentGroup(points_, k);
        segments[k] = {group, group >= 0 ? SegmentRect(points_[k - 1], points_[k]) : QRect()};
    }
    // The older groups change only as the trail ages, once a second; the newest at every
    // delivery, over them.
    const std::size_t newest = pens.size() - 1;
    if (newest > 0) {
        Stroke(below_, background, older, segments, pens, 0, newest, clip);
    }
    Stroke(pixmap_, newest > 0 ? below_ : background, region, segments, pens, newest, pens.size(),
           clip);
}

void TrailLayer::Stroke(QPixmap& target, const QPixmap& under, const QRegion& region,
                        const std::vector<Segment>& segments, std::span<const QPen> pens,
                        std::size_t first, std::size_t last, const QRectF& clip) const {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    std::vector<QPainterPath> paths(pens.size());
    std::vector<std::optional<QPointF>> ends(pens.size());
    for (const QRect& r : region) {
        painter.setClipRect(r);
        painter.drawPixmap(0, 0, under);
        painter.setClipRect(clip, Qt::IntersectClip);
        // Long segments are cut where their ends and joins cannot reach into `r`: within it they
        // stroke exactly as the whole trail does.
        const QRectF near =
            QRectF(r).adjusted(-2.0 * kReach, -2.0 * kReach, 2.0 * kReach, 2.0 * kReach);
        for (std::size_t k = 1; k < points_.size(); ++k) {
            const Segment& segment = segments[k];
            const auto group = static_cast<std::size_t>(segment.group);
            if (segment.group < 0 || group < first || group >= last ||
                !segment.rect.intersects(r)) {
                for (auto& end : ends) {
                    end.reset();
                }
                continue;
            }
            QPointF a = points_[k - 1].place;
            QPointF b = points_[k].place;
            const QPointF step = b - a;
            if (step.x() * step.x() + step.y() * step.y() > kLong * kLong &&
                !ClipLine(a, b, near)) {
                for (auto& end : ends) {
                    end.reset();
                }
                continue;
            }
            std::optional<QPointF>& end = ends[group];
            if (!end || *end != a) {
                paths[group].moveTo(a);
            }
            paths[group].lineTo(b);
            // A segment cut short ends its piece of the path; so does one of another group.
            for (auto& other : ends) {
                other.reset();
            }
            if (b == points_[k].place) {
                end = b;
            }
        }
        // Oldest group first, as the polylines of a full drawing overlap.
        for (std::size_t group = first; group < last; ++group) {
            if (!paths[group].isEmpty()) {
                painter.setPen(pens[group]);
                painter.drawPath(paths[group]);
                paths[group].clear();
            }
        }
        for (auto& end : ends) {
            end.reset();
        }
    }
}

}  // namespace velmora
