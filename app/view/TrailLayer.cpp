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
    for (std::size_t k = 1; k < old.size(); ++k) {
        if (k - 1 < dropped) {
            if (SegmentGroup(old, k) >= 0) {
                AddSegment(changed, old[k - 1], old[k]);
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
                AddSegment(changed, old[k - 1], old[k]);
            }
            if (SegmentGroup(points, i) >= 0) {
                AddSegment(changed, points[i - 1], points[i]);
            }
        }
    }
    // Segments that end at a new point.
    const std::size_t kept = old.size() - dropped;
    for (std::size_t i = std::max<std::size_t>(kept, 1); i < points.size(); ++i) {
        if (SegmentGroup(points, i) >= 0) {
            AddSegment(changed, points[i - 1], points[i]);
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const QRect& r : region) {
        painter.setClipRect(r);
        painter.drawPixmap(0, 0, background);
        painter.setClipRect(clip, Qt::IntersectClip);
        // Segments are cut where their ends and joins cannot reach into `r`: within it they
        // stroke exactly as the whole trail does.
        const QRectF near =
            QRectF(r).adjusted(-2.0 * kReach, -2.0 * kReach, 2.0 * kReach, 2.0 * kReach);
        // Oldest group first, as the polylines of a full drawing overlap.
        for (std::size_t group = 0; group < pens.size(); ++group) {
            QPainterPath path;
            std::optional<QPointF> end;
            for (std::size_t k = 1; k < points_.size(); ++k) {
                if (SegmentGroup(points_, k) != static_cast<int>(group)) {
                    end.reset();
                    continue;
                }
                QPointF a = points_[k - 1].place;
                QPointF b = points_[k].place;
                const QPointF step = b - a;
                const bool whole = step.x() * step.x() + step.y() * step.y() <= kLong * kLong;
                if (whole ? !SegmentRect(points_[k - 1], points_[k]).intersects(r)
                          : !ClipLine(a, b, near)) {
                    end.reset();
                    continue;
                }
                if (!end || *end != a) {
                    path.moveTo(a);
                }
                path.lineTo(b);
                // A segment cut short ends its piece of the path.
                end = b == points_[k].place ? std::optional<QPointF>(b) : std::nullopt;
            }
            if (!path.isEmpty()) {
                painter.setPen(pens[group]);
                painter.drawPath(path);
            }
        }
    }
}

}  // namespace velmora
