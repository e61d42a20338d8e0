/*
 * Draws the sky as a disc, zenith in the middle and horizon at the rim, in three layers. The still
 * picture holds rings, letters and satellites; the trail's picture is built over it; peak, target
 * and current pointing are painted on top at each repaint. UpdateMoving measures these marks,
 * keeps them in pending_ and asks for a repaint of what changed, which paintEvent then draws from
 * pending_; a repaint of the whole plot measures afresh. Drawing the still picture also records
 * its text boxes, which the peak's label avoids, so the picture must be up to date before the
 * marks are measured.
 */
#include "app/view/SkyPlotWidget.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/view/AntennaViewModel.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Rings every 30 degrees of elevation, spokes every 30 degrees of azimuth.
constexpr int kRingStep = 30;
constexpr int kSpokeStep = 30;
// The compass letters N, E, S, W.
constexpr std::array<int, 4> kCompassTexts = {str::kCompassNorth, str::kCompassEast,
                                              str::kCompassSouth, str::kCompassWest};
// The trail is drawn in this many groups by age, the oldest faintest.
constexpr int kTrailAgeGroups = 6;

// How far each moving part may paint beyond its place, pens and antialiasing included.
constexpr int kCurrentReach = 10;
// The target's arms end 12 pixels out and its pen adds one; the last pixel is for antialiasing and
// rounding. Enlarging a shape in DrawMark means enlarging its reach here, or traces of it stay
// behind when it moves.
constexpr int kTargetReach = 14;
constexpr int kPeakReach = 11;
constexpr double kTrailReach = 3.0;
// The halo extends 1.5 pixels beyond the letters, and letters may overhang their measured box a
// little.
constexpr double kLabelReach = 4.0;

const QColor kSkyColour(247, 250, 253);
const QColor kRingColour(176, 190, 205);
const QColor kLabelColour(96, 110, 125);

// The pen of the trail's points in age group `group` (0 the oldest).
QPen TrailPen(int group) {
    QColor colour = SkyPlotWidget::kTrailColour;
    // Opacity rises evenly with the group, from about 0.36 for group 0 to 0.9 for group 5.
    colour.setAlphaF(0.25 + 0.65 * (group + 1) / kTrailAgeGroups);
    return QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A square with an odd side, so that the rounded place is its middle pixel: a reach of 10 gives 21
// by 21 pixels. Rounding can shift it by half a pixel, which the reach has to cover.
QRect Around(QPointF at, int reach) {
    return QRect(at.toPoint() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
}

}  // namespace

const QColor SkyPlotWidget::kCurrentColour(211, 47, 47);
const QColor SkyPlotWidget::kTargetColour(46, 125, 50);
const QColor SkyPlotWidget::kTrailColour(25, 118, 210);
const QColor SkyPlotWidget::kSatelliteColour(84, 110, 122);
const QColor SkyPlotWidget::kHighlightColour(230, 120, 0);
const QColor SkyPlotWidget::kPeakColour(255, 193, 7);

SkyPlotWidget::SkyPlotWidget(const AntennaViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(LoadedText(str::kSkyPlot));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Everything is painted here, over the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkyPlotWidget::SetSatellites(std::vector<SkySatellite> satellites) {
    satellites_ = std::move(satellites);
    PlaceSatellites();
}

void SkyPlotWidget::SetKnownPosition(std::optional<GroundPosition> position) {
    // Going on with an equal position would redraw the still picture, and with it the trail, for
    // nothing.
    if (position == position_) {
        return;
    }
    position_ = position;
    PlaceSatellites();
}

void SkyPlotWidget::SetHighlightedSatellite(const QString& name) {
    if (name == highlighted_) {
        return;
    }
    highlighted_ = name;
    // A null picture means out of date: EnsureStill draws it anew when it is next needed. The
    // satellites keep their places, so the look angles need no new computation.
    still_ = QPixmap();
    update();
}

// Turns the satellites' longitudes into look angles from the known position; with no position the
// list stays empty. Called after a change to either input, as both decide the result.
void SkyPlotWidget::PlaceSatellites() {
    placed_.clear();
    if (position_) {
        for (const SkySatellite& satellite : satellites_) {
            const LookAngles angles = ComputeLookAngles(*position_, satellite.longitude);
            // PointOf holds negative elevations at the horizon, so without this test satellites
            // below it would appear on the rim.
            if (angles.elevation >= 0.0) {
                placed_.push_back({satellite.name, angles});
            }
        }
    }
    still_ = QPixmap();
    update();
}

QRectF SkyPlotWidget::SkyRect() const {
    // Room outside the rim for the compass letters.
    const double margin = fontMetrics().height() * 1.5;
    // The largest square that fits inside the margins, but at least 10 pixels. In a widget of 420
    // by 420 with a line height of 16, the margin is 24 and the disc 372 across.
    const double side = std::max(10.0, std::min(width(), height()) - 2.0 * margin);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QPointF SkyPlotWidget::PointOf(double azimuth, double elevation) const {
    const QRectF sky = SkyRect();
    // The distance from the centre grows evenly as the elevation falls: 90 degrees is the centre,
    // 30 degrees lies two thirds out and 0 is the rim. Elevations beyond these limits are held at
    // the centre or the rim.
    const double radius = sky.width() / 2.0 * (90.0 - std::clamp(elevation, 0.0, 90.0)) / 90.0;
    return sky.center() +
           QPointF(radius * std::sin(azimuth * kDegree), -radius * std::cos(azimuth * kDegree));
}

QSize SkyPlotWidget::sizeHint() const {
    return QSize(420, 420);
}

QSize SkyPlotWidget::minimumSizeHint() const {
    return QSize(200, 200);
}

void SkyPlotWidget::resizeEvent(QResizeEvent* event) {
    still_ = QPixmap();
    QWidget::resizeEvent(event);
}

void SkyPlotWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // Label sizes and the window colour are part of the picture, so it cannot outlive them.
        still_ = QPixmap();
    }
    QWidget::changeEvent(event);
}

// Draws the still picture if it was dropped or if the widget now has another pixel ratio, as after
// a move to a different screen. Otherwise it returns at once, which makes it cheap to call before
// each use.
void SkyPlotWidget::EnsureStill() {
    const qreal ratio = devicePixelRatioF();
    if (!still_.isNull() && still_.devicePixelRatio() == ratio) {
        return;
    }
    // Sized in device pixels; with the ratio set on it, the drawing below goes on using widget
    // coordinates.
    still_ = QPixmap(size() * ratio);
    still_.setDevicePixelRatio(ratio);
    still_.fill(palette().color(QPalette::Window));
    QPainter still(&still_);
    still.setRenderHint(QPainter::Antialiasing);
    // The two drawing calls append their text boxes, so boxes of the previous picture must go
    // first or the peak's label would avoid places that are now empty.
    stillTextBoxes_.clear();
    DrawStill(still);
    DrawSatellites(still);
    // The trail's picture was built over the former still picture and would go on showing it.
    trail_.Invalidate();
}

void SkyPlotWidget::UpdateMoving() {
    // Comes before ComputeMoving because it also brings the still picture and its text boxes up to
    // date, and the peak's label is placed by these.
    QRegion dirty = RefreshTrail();
    Moving next = ComputeMoving();
    // Gives the rectangles to clear as well as those to fill. pending_ is replaced after
    // measuring, since ComputeMoving takes the previous label's outline from it.
    dirty += shown_.MoveTo(Marks(next));
    pending_ = std::move(next);
    update(dirty);
}

void SkyPlotWidget::paintEvent(QPaintEvent* event) {
    const QRegion region = event->region();
    // Whole when nothing of the widget's rectangle lies outside the region to repaint.
    const bool whole = (QRegion(rect()) - region).isEmpty();
    // Into the backing store, as opposed to a grab.
    const bool onScreen = ShownMarks::PaintsOnScreen(redirected(nullptr), backingStore());
    // A repaint of the whole plot shows the model as it is now; a partial one what UpdateMoving
    // measured, so that every mark lies inside the rectangles it repaints.
    Moving fresh;
    // A missing picture or one for another pixel ratio also calls for fresh marks, since the
    // pending ones may have been measured before it was due to be redrawn.
    const bool now = whole || trail_.IsNull() || still_.isNull() ||
                     still_.devicePixelRatio() != devicePixelRatioF();
    if (now) {
        const QRegion changed = RefreshTrail();
        // The screen may not have been painted here (a grab): it follows the new picture.
        update(changed);
        fresh = ComputeMoving();
    }
    const Moving& moving = now ? fresh : pending_;
    QPainter painter(this);
    // This picture already includes the still one, so a single copy covers the whole widget, as
    // the opaque paint attribute demands. Qt clips it to the region being repainted.
    painter.drawPixmap(0, 0, trail_.Pixmap());
    painter.setRenderHint(QPainter::Antialiasing);
    DrawMoving(painter, moving, region);
    shown_.Painted(Marks(moving), onScreen, whole);
    // Later partial repaints have to draw the marks that are now on the screen. A grab leaves
    // pending_ alone, as the screen may still show the earlier marks.
    if (onScreen && whole) {
        pending_ = moving;
    }
}

// Draws from back to front: disc, rings and spokes, then the texts. Besides painting, it records
// the compass letters' boxes in stillTextBoxes_.
void SkyPlotWidget::DrawStill(QPainter& painter) const {
    const QRectF sky = SkyRect();
    const QPointF centre = sky.center();
    const double radius = sky.width() / 2.0;

    painter.setPen(QPen(kRingColour, 1.2));
    painter.setBrush(kSkyColour);
    painter.drawEllipse(sky);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kRingColour, 0.8, Qt::DashLine));
    // Leaves out 0 and 90 degrees, which are the rim and the centre; the rings for 30 and 60
    // degrees have two thirds and one third of the radius.
    for (int elevation = kRingStep; elevation < 90; elevation += kRingStep) {
        const double r = radius * (90.0 - elevation) / 90.0;
        painter.drawEllipse(centre, r, r);
    }
    for (int azimuth = 0; azimuth < 360; azimuth += kSpokeStep) {
        painter.drawLine(centre, PointOf(azimuth, 0.0));
    }

    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    painter.setFont(small);
    painter.setPen(kLabelColour);
    for (int elevation = kRingStep; elevation < 90; elevation += kRingStep) {
        // The numbers stand just right of the north spoke, each a little above its ring.
        const QPointF at = PointOf(0.0, elevation);
        painter.drawText(at + QPointF(3.0, -3.0), QStringLiteral("%1°").arg(elevation));
    }

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QFontMetricsF metrics(bold);
    for (std::size_t i = 0; i < kCompassTexts.size(); ++i) {
        // The texts are listed clockwise from north, so the index times 90 is the azimuth.
        const double azimuth = 90.0 * static_cast<double>(i);
        const QString text = LoadedText(kCompassTexts[i]);
        const QPointF direction(std::sin(azimuth * kDegree), -std::cos(azimuth * kDegree));
        // The letter's middle lies 0.75 of a line height outside the rim, which puts it in the
        // middle of the margin of 1.5 line heights that SkyRect leaves.
        const QPointF at = centre + direction * (radius + metrics.height() * 0.75);
        QRectF box(QPointF(), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        box.moveCenter(at);
        painter.drawText(box, Qt::AlignCenter, text);
        stillTextBoxes_.push_back(box);
    }

    // Without a position no satellites are placed; this note in the lower half of the disc tells
    // the user why they are absent.
    if (!position_) {
        QFont note = font();
        note.setItalic(true);
        painter.setFont(note);
        painter.setPen(kLabelColour);
        const QRectF line(sky.left(), centre.y() + radius * 0.45, sky.width(),
                          QFontMetricsF(note).height() * 2.5);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         LoadedText(str::kPositionUnknown));
    }
}

// The one place where the marks' shapes are defined, used for the plot and for MarkIcon, so an
// icon looks like what it stands for. Saving and restoring the painter lets callers draw marks
// between other things without setting up pen and brush again.
void SkyPlotWidget::DrawMark(QPainter& painter, SkyMark mark, QPointF at) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (mark) {
        case SkyMark::Current:
            painter.setPen(QPen(Qt::white, 2.0));
            painter.setBrush(kCurrentColour);
            painter.drawEllipse(at, 6.5, 6.5);
            break;
        case SkyMark::Target:
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kTargetColour, 2.0));
            painter.drawEllipse(at, 8.0, 8.0);
            // The arms run from 4 to 12 pixels out, leaving the middle open so that what the
            // target stands on can be seen.
            painter.drawLine(at + QPointF(-12, 0), at + QPointF(-4, 0));
            painter.drawLine(at + QPointF(4, 0), at + QPointF(12, 0));
            painter.drawLine(at + QPointF(0, -12), at + QPointF(0, -4));
            painter.drawLine(at + QPointF(0, 4), at + QPointF(0, 12));
            break;
        case SkyMark::Trail:
            // A short sample stroke for an icon; the trail in the plot is drawn through trail_.
            painter.setPen(QPen(kTrailColour, 2.0, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(at + QPointF(-8, 4), at + QPointF(8, -4));
            break;
        case SkyMark::Satellite:
        case SkyMark::Highlighted: {
            const bool highlighted = mark == SkyMark::Highlighted;
            const double size = highlighted ? 5.5 : 3.5;
            const QColor colour = highlighted ? kHighlightColour : kSatelliteColour;
            QPolygonF diamond;
            diamond << at + QPointF(0, -size) << at + QPointF(size, 0) << at + QPointF(0, size)
                    << at + QPointF(-size, 0);
            painter.setPen(QPen(colour.darker(125), 1.0));
            painter.setBrush(colour);
            painter.drawPolygon(diamond);
            break;
        }
        case SkyMark::Peak: {
            QPolygonF star;
            // Ten corners 36 degrees apart, in turn 7 and 3 pixels from the centre, make a star of
            // five points with the first one upwards.
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 == 0 ? 7.0 : 3.0;
                const double angle = i * 36.0 * kDegree;
                star << at + QPointF(r * std::sin(angle), -r * std::cos(angle));
            }
            painter.setPen(QPen(kPeakColour.darker(150), 1.0));
            painter.setBrush(kPeakColour);
            painter.drawPolygon(star);
            break;
        }
    }
    painter.restore();
}

// `side` is in logical pixels, and the picture has `pixelRatio` times as many. The marks are not
// scaled to it: the target, 13 pixels to each side with its pen, needs a side of 26 to fit.
QPixmap SkyPlotWidget::MarkIcon(SkyMark mark, int side, qreal pixelRatio) {
    QPixmap icon(QSize(side, side) * pixelRatio);
    icon.setDevicePixelRatio(pixelRatio);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    DrawMark(painter, mark, QPointF(side / 2.0, side / 2.0));
    return icon;
}

void SkyPlotWidget::DrawSatellites(QPainter& painter) const {
    QFont labelFont = font();
    labelFont.setPointSizeF(font().pointSizeF() * 0.85);
    QFont highlightFont = font();
    highlightFont.setBold(true);

    // The highlighted satellite first, so that its label always finds room; the others only where
    // their labels do not cover one already drawn. Marks go under every label.
    std::vector<const PlacedSatellite*> order;
    for (const PlacedSatellite& satellite : placed_) {
        order.push_back(&satellite);
    }
    // Keeping the order among the others means that the same satellites win their labels at each
    // redraw.
    std::stable_partition(order.begin(), order.end(), [this](const PlacedSatellite* satellite) {
        return satellite->name == highlighted_;
    });
    // Backwards, so that the highlighted diamond is painted last and lies over its neighbours.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const bool highlighted = (*it)->name == highlighted_;
        DrawMark(painter, highlighted ? SkyMark::Highlighted : SkyMark::Satellite,
                 PointOf((*it)->angles.azimuth, (*it)->angles.elevation));
    }

    std::vector<QRectF> taken;
    for (const PlacedSatellite* satellite : order) {
        const bool highlighted = satellite->name == highlighted_;
        const QPointF at = PointOf(satellite->angles.azimuth, satellite->angles.elevation);
        const QFont& font = highlighted ? highlightFont : labelFont;
        const QFontMetricsF metrics(font);
        const QSizeF text(metrics.horizontalAdvance(satellite->name), metrics.height());
        // The highlighted label keeps clear of the target mark, which usually stands on it.
        const double gap = highlighted ? 14.0 : 6.0;
        // Tried in this order: below, right, left, above.
        const std::array<QRectF, 4> candidates = {
            QRectF(at + QPointF(-text.width() / 2.0, gap), text),
            QRectF(at + QPointF(gap, -text.height() / 2.0), text),
            QRectF(at - QPointF(gap + text.width(), text.height() / 2.0), text),
            QRectF(at - QPointF(text.width() / 2.0, gap + text.height()), text)};
        for (const QRectF& box : candidates) {
            const bool free = std::none_of(taken.begin(), taken.end(), [&box](const QRectF& other) {
                return other.intersects(box);
            });
            // The first highlighted satellite finds nothing taken and gets the place below its
            // mark. The exception for the last candidate matters when several satellites share the
            // highlighted name: such a label is then drawn above, even over another. Other
            // satellites with no free place keep their diamond without a label.
            if (free || (highlighted && &box == &candidates.back())) {
                DrawLabel(painter, LabelPath(box, satellite->name, font),
                          highlighted ? kHighlightColour.darker(140) : kLabelColour);
                taken.push_back(box);
                // Remembered beyond this call, so that the peak's label can keep off these names
                // too.
                stillTextBoxes_.push_back(box);
                break;
            }
        }
    }
}

QPainterPath SkyPlotWidget::LabelPath(const QRectF& box, const QString& text, const QFont& font) {
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // Text in a path is placed by its baseline, which lies one ascent below the top of the box.
    path.addText(box.left(), box.top() + metrics.ascent(), font, text);
    return path;
}

void SkyPlotWidget::DrawLabel(QPainter& painter, const QPainterPath& path, const QColor& colour) {
    // A halo in the sky's colour keeps the label readable over rings and the trail.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kSkyColour, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The halo goes first: half of its 3 pixel stroke falls inside the letters, and the filling
    // then covers that half, so they keep their full weight.
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

// Has trail_ follow the model's trail, giving it a place and an age group for each point, and
// returns the region that changed. The first callback runs through PointOf, so the places hold for
// the present widget size.
QRegion SkyPlotWidget::RefreshTrail() {
    EnsureStill();
    static const std::array<QPen, kTrailAgeGroups> pens = [] {
        std::array<QPen, kTrailAgeGroups> all;
        for (int group = 0; group < kTrailAgeGroups; ++group) {
            all[static_cast<std::size_t>(group)] = TrailPen(group);
        }
        return all;
    }();
    const AntennaViewModel::TimePoint now = TrailLayer::AgeingTime(model_.Now());
    const auto& trail = model_.Trail();
    const auto span = AntennaViewModel::kTrailSpan;
    auto points = trail_.Follow(
        trail,
        [&](std::size_t i) {
            return PointOf(trail[i].pointing.azimuth, trail[i].pointing.elevation);
        },
        [&](std::size_t i) {
            // Age groups, newest last; nothing beyond the span.
            const auto age = now - trail[i].at;
            if (age > span) {
                return -1;
            }
            // The newest points are younger than the time ages are counted at.
            const double share = std::max(0.0, std::chrono::duration<double>(age) / span);
            // The share of the span that has passed picks the group: 0 gives 5, the newest, and
            // 0.5 gives 2. A share of exactly 1 would give -1, which means not drawn, so it is
            // raised to 0.
            return std::clamp(kTrailAgeGroups - 1 - static_cast<int>(kTrailAgeGroups * share), 0,
                              kTrailAgeGroups - 1);
        });
    return trail_.Update(still_, std::move(points), pens, rect());
}

// Measures the marks without changing the widget; the callers decide whether the result becomes
// pending_. A mark the model has no value for stays empty and is skipped from there on.
SkyPlotWidget::Moving SkyPlotWidget::ComputeMoving() const {
    Moving moving;
    // The peak among the points the trail shows.
    const AntennaViewModel::TimePoint now = TrailLayer::AgeingTime(model_.Now());
    const auto& trail = model_.Trail();
    // A single point is no trail, and a star on it would say nothing about where the signal was
    // highest.
    if (trail.size() > 1) {
        const AntennaViewModel::TrailPoint* peak = nullptr;
        for (std::size_t i = 0; i < trail.size(); ++i) {
            // Points without a signal value are passed over. As the comparison is strict, the
            // first of several equal values stays the peak, and the star does not jump between
            // them.
            if (trail[i].signal && now - trail[i].at <= AntennaViewModel::kTrailSpan &&
                (peak == nullptr || *trail[i].signal > *peak->signal)) {
                peak = &trail[i];
            }
        }
        if (peak != nullptr) {
            const QPointF at = PointOf(peak->pointing.azimuth, peak->pointing.elevation);
            moving.peak = at;
            QFont bold = font();
            bold.setBold(true);
            moving.peakText = QStringLiteral("%1 V").arg(*peak->signal, 0, 'f', 2);
            const QFontMetricsF metrics(bold);
            // Beside the star where no label of the still picture is; above it to the right
            // when there is no such place.
            const QSizeF size(metrics.horizontalAdvance(moving.peakText), metrics.height());
            const std::array<QRectF, 4> candidates = {
                QRectF(at + QPointF(9.0, -size.height() - 2.0), size),
                QRectF(at + QPointF(-9.0 - size.width(), -size.height() - 2.0), size),
                QRectF(at + QPointF(9.0, 2.0), size),
                QRectF(at + QPointF(-9.0 - size.width(), 2.0), size)};
            const auto free =
                std::find_if(candidates.begin(), candidates.end(), [this](const QRectF& box) {
                    return std::none_of(
                        stillTextBoxes_.begin(), stillTextBoxes_.end(),
                        [&box](const QRectF& other) { return other.intersects(box); });
                });
            // The first free place wins, in the order above right, above left, below right, below
            // left.
            moving.peakBox = free != candidates.end() ? *free : candidates.front();
            // The outline of the text is the costly part: kept while the label stays.
            moving.peakLabel =
                pending_.peakText == moving.peakText && pending_.peakBox == moving.peakBox
                    ? pending_.peakLabel
                    : LabelPath(moving.peakBox, moving.peakText, bold);
        }
    }
    if (const auto target = model_.Target()) {
        moving.target = PointOf(target->azimuth, target->elevation);
    }
    if (const auto current = model_.Current()) {
        moving.current = PointOf(current->azimuth, current->elevation);
    }
    return moving;
}

// Joins the star's square with the label's box, widened for the halo; rounding outwards keeps
// partly covered edge pixels inside. Both Marks and DrawMoving use it, so what is asked to be
// repainted and what is drawn agree.
QRect SkyPlotWidget::PeakRect(const Moving& moving) {
    if (!moving.peak) {
        return QRect();
    }
    return Around(*moving.peak, kPeakReach) |
           moving.peakBox.adjusted(-kLabelReach, -kLabelReach, kLabelReach, kLabelReach)
               .toAlignedRect();
}

std::vector<ShownMarks::Mark> SkyPlotWidget::Marks(const Moving& moving) {
    std::vector<ShownMarks::Mark> marks;
    if (moving.peak) {
        // The text is part of the mark, so a new voltage at an unchanged place still causes a
        // repaint.
        marks.push_back(
            {static_cast<int>(SkyMark::Peak), *moving.peak, moving.peakText, PeakRect(moving)});
    }
    if (moving.target) {
        marks.push_back({static_cast<int>(SkyMark::Target), *moving.target, QString(),
                         Around(*moving.target, kTargetReach)});
    }
    if (moving.current) {
        marks.push_back({static_cast<int>(SkyMark::Current), *moving.current, QString(),
                         Around(*moving.current, kCurrentReach)});
    }
    return marks;
}

// Skips marks that lie wholly outside the region; one that is partly inside is drawn in full and
// clipped by Qt. The order puts the target over the peak and the current pointing over both, so
// the antenna's place stays visible when they coincide.
void SkyPlotWidget::DrawMoving(QPainter& painter, const Moving& moving,
                               const QRegion& region) const {
    if (moving.peak && region.intersects(PeakRect(moving))) {
        DrawMark(painter, SkyMark::Peak, *moving.peak);
        DrawLabel(painter, moving.peakLabel, kPeakColour.darker(170));
    }
    if (moving.target && region.intersects(Around(*moving.target, kTargetReach))) {
        DrawMark(painter, SkyMark::Target, *moving.target);
    }
    if (moving.current && region.intersects(Around(*moving.current, kCurrentReach))) {
        DrawMark(painter, SkyMark::Current, *moving.current);
    }
}

}  // namespace velmora
