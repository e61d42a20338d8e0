/*
 * Draws a close view of the search, centred on the target or, without one, on the current
 * pointing. CurrentFrame picks the centre and the span, PointOf turns angles into pixels with
 * them, and RefreshTrail keeps background and trail together in one pixmap. UpdateMoving refreshes
 * that pixmap, measures the marks and requests a repaint of the changed places; paintEvent copies
 * the pixmap and draws the marks over it. pending_ carries the measured marks from the one to the
 * other.
 */
#include "app/view/SearchDetailWidget.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/view/SkyPlotWidget.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// The spans the view chooses from, in degrees of azimuth either side of the centre, and how far
// from the centre a trail point may lie and still widen the span.
constexpr std::array<double, 5> kHalfSpans = {3.0, 6.0, 10.0, 15.0, 25.0};
// Equal to the widest of kHalfSpans: a point further out would fit no span, so it is ignored
// rather than forcing the widest one.
constexpr double kReach = 25.0;
constexpr std::array<double, 4> kGridSteps = {1.0, 2.0, 5.0, 10.0};

// How far each moving part may paint beyond its place, pens and antialiasing included.
constexpr int kCurrentReach = 10;
// The reaches size the repaint rectangles in Marks and the tests in paintEvent. A mark drawn
// larger needs a larger reach here, or a partial repaint leaves its edge behind.
constexpr int kTargetReach = 14;
constexpr int kPeakReach = 11;

const QColor kPlotColour(252, 253, 255);
const QColor kGridColour(222, 228, 235);
const QColor kAxisColour(96, 110, 125);

// An offset from the centre as the axes show it: "+2°", "0°", "-2°".
QString OffsetText(double degrees) {
    return (degrees > 0.0 ? QStringLiteral("+") : QString()) + QString::number(degrees) + u'°';
}

// The signed difference a - b of two azimuths, in -180 to 180.
double AzimuthOffset(double a, double b) {
    // Taking the remainder to the nearest whole turn crosses north the short way: 359 minus 1
    // gives -2, not 358.
    return std::remainder(a - b, 360.0);
}

QPen TrailPen() {
    QColor colour = SkyPlotWidget::kTrailColour;
    colour.setAlphaF(0.8);
    return QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QRect Around(QPointF at, int reach) {
    // The extra pixel puts the rounded position in the middle: a reach of 10 gives a square of 21
    // by 21.
    return QRect(at.toPoint() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
}

}  // namespace

// The angles are compared exactly, so the smallest move of the centre makes another frame and
// RefreshTrail places the whole trail anew.
bool SearchDetailWidget::Frame::operator==(const Frame& other) const {
    if (half != other.half || centre.has_value() != other.centre.has_value()) {
        return false;
    }
    return !centre || (centre->azimuth == other.centre->azimuth &&
                       centre->elevation == other.centre->elevation);
}

SearchDetailWidget::SearchDetailWidget(const AntennaViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(LoadedText(str::kAroundTarget));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt does not erase the widget before painting, so paintEvent has to cover the whole region
    // itself. The pixmap does this, as DrawBackground starts by filling the full rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize SearchDetailWidget::sizeHint() const {
    return QSize(300, 220);
}

QSize SearchDetailWidget::minimumSizeHint() const {
    return QSize(160, 120);
}

// The margins follow the font: elevation labels on the left, the title above, azimuth labels
// below. In a very small widget the width or height can fall below zero, which CurrentFrame
// catches.
QRectF SearchDetailWidget::PlotArea() const {
    const QFontMetricsF metrics(font());
    return QRectF(
        QPointF(metrics.horizontalAdvance(QStringLiteral("+25°")) + 8.0, metrics.height() * 1.4),
        QPointF(width() - 6.0, height() - metrics.height() * 1.3));
}

std::optional<AntennaViewModel::Pointing> SearchDetailWidget::Centre() const {
    if (const auto target = model_.Target()) {
        return target;
    }
    return model_.Current();
}

double SearchDetailWidget::HalfSpan() const {
    const std::optional<AntennaViewModel::Pointing> centre = Centre();
    if (!centre) {
        return kHalfSpans.front();
    }
    const QRectF area = PlotArea();
    const double aspect = area.width() > 0.0 ? area.height() / area.width() : 1.0;
    double needed = 0.0;
    const auto consider = [&](const AntennaViewModel::Pointing& pointing) {
        const double across = std::fabs(AzimuthOffset(pointing.azimuth, centre->azimuth));
        const double up = std::fabs(pointing.elevation - centre->elevation);
        if (across <= kReach && up <= kReach) {
            // Both axes share one scale, so an elevation offset is converted to the azimuth span
            // it needs. In a plot of 300 by 150 pixels the aspect is 0.5, and 4° up needs a half
            // span of 8°.
            needed = std::max({needed, across, aspect > 0.0 ? up / aspect : up});
        }
    };
    // The points the trail shows.
    const auto now = TrailLayer::AgeingTime(model_.Now());
    const auto& trail = model_.Trail();
    for (std::size_t i = 0; i < trail.size(); ++i) {
        if (now - trail[i].at <= AntennaViewModel::kTrailSpan) {
            consider(trail[i].pointing);
        }
    }
    // Considered apart from the trail, whose last point may have aged out while the antenna stood
    // still.
    if (const auto current = model_.Current()) {
        consider(*current);
    }
    for (const double half : kHalfSpans) {
        // The margin of 5% keeps the outermost point off the edge: 5.8° exceeds 6 * 0.95 = 5.7, so
        // the span becomes 10. If no span is wide enough, the widest is used and some points fall
        // outside the plot.
        if (needed <= half * 0.95) {
            return half;
        }
    }
    return kHalfSpans.back();
}

void SearchDetailWidget::resizeEvent(QResizeEvent* event) {
    background_.Invalidate();
    trail_.Invalidate();
    QWidget::resizeEvent(event);
}

void SearchDetailWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // A new font also changes the margins of PlotArea, so the trail has to be placed again,
        // not just the labels.
        background_.Invalidate();
        trail_.Invalidate();
    }
    QWidget::changeEvent(event);
}

void SearchDetailWidget::DrawBackground(QPainter& painter, double half) const {
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QFontMetricsF metrics(font());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(0.0, 0.0, width(), metrics.height() * 1.2),
                     Qt::AlignLeft | Qt::AlignVCenter, LoadedText(str::kAroundTarget));
    painter.setFont(font());

    const QRectF area = PlotArea();
    painter.fillRect(area, kPlotColour);
    // A half span of zero stands for nothing to plot. Returning here also keeps the scale below
    // from dividing by zero.
    if (half <= 0.0) {
        painter.setPen(kAxisColour);
        painter.drawText(area, Qt::AlignCenter, LoadedText(str::kUnknown));
        return;
    }

    // A grid labelled as offsets from the centre, as fine as its labels leave room for.
    const double scale = area.width() / (2.0 * half);
    const QPointF middle = area.center();
    const double labelRoom = metrics.horizontalAdvance(QStringLiteral("-25°")) * 1.8;
    double step = kGridSteps.back();
    // Takes the finest step that leaves 1.8 label widths between lines. With a label of 25 pixels
    // that is 45; at 10 pixels per degree, steps of 1 and 2 give 10 and 20, so 5 is chosen with
    // 50.
    for (const double candidate : kGridSteps) {
        if (candidate * scale >= labelRoom) {
            step = candidate;
            break;
        }
    }
    // The degrees above the centre follow from the shared scale: a half span of 10 over 300 pixels
    // is 15 pixels per degree, so a height of 180 shows 6° up and down.
    const double halfUp = area.height() / (2.0 * scale);
    // Starts a whole number of steps left of the centre, so one line falls on it: half 15 with
    // step 10 draws -10, 0 and 10. The steps are whole numbers, so the sum reaches exactly 0.0,
    // which the test for the darker line relies on.
    for (double offset = -std::floor(half / step) * step; offset <= half; offset += step) {
        const double x = middle.x() + offset * scale;
        painter.setPen(QPen(offset == 0.0 ? kGridColour.darker(125) : kGridColour, 1.0));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(kAxisColour);
        const QString label = OffsetText(offset);
        const double width = metrics.horizontalAdvance(label);
        // A label that would stick out past the plot is left out rather than pushed into its
        // neighbour.
        if (x - width / 2.0 >= area.left() - 2.0 && x + width / 2.0 <= area.right() + 2.0) {
            painter.drawText(QPointF(x - width / 2.0, area.bottom() + metrics.ascent() + 2.0),
                             label);
        }
    }
    for (double offset = -std::floor(halfUp / step) * step; offset <= halfUp; offset += step) {
        // Screen y grows downwards, so a higher elevation needs a smaller y.
        const double y = middle.y() - offset * scale;
        painter.setPen(QPen(offset == 0.0 ? kGridColour.darker(125) : kGridColour, 1.0));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(kAxisColour);
        painter.drawText(
            QRectF(0.0, y - metrics.height() / 2.0, area.left() - 4.0, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, OffsetText(offset));
    }
    painter.setPen(QPen(kGridColour.darker(115), 1.0));
    painter.drawRect(area);
}

SearchDetailWidget::Frame SearchDetailWidget::CurrentFrame() const {
    const QRectF area = PlotArea();
    Frame frame{Centre(), 0.0};
    // Without a centre, or with a plot under 10 pixels either way, the frame stays empty. The
    // other methods take half <= 0 as the sign for this and test it before they call PointOf.
    if (!frame.centre || area.width() < 10.0 || area.height() < 10.0) {
        return Frame{};
    }
    frame.half = HalfSpan();
    return frame;
}

// Needs a frame with a centre and half above zero, since it reads the one and divides by the
// other. At 15 pixels per degree, a pointing 2° right of and 1° above the centre lies 30 pixels
// right of and 15 above the middle.
QPointF SearchDetailWidget::PointOf(const Frame& frame,
                                    const AntennaViewModel::Pointing& pointing) const {
    const QRectF area = PlotArea();
    const double scale = area.width() / (2.0 * frame.half);  // pixels per degree
    return area.center() + QPointF(AzimuthOffset(pointing.azimuth, frame.centre->azimuth) * scale,
                                   -(pointing.elevation - frame.centre->elevation) * scale);
}

SearchDetailWidget::Moving SearchDetailWidget::ComputeMoving(const Frame& frame) const {
    Moving moving;
    if (frame.half <= 0.0) {
        return moving;
    }
    // The peak among the points the trail shows.
    const auto now = TrailLayer::AgeingTime(model_.Now());
    const auto& trail = model_.Trail();
    const AntennaViewModel::TrailPoint* peak = nullptr;
    for (std::size_t i = 0; i < trail.size(); ++i) {
        // The strict comparison keeps the oldest of equally strong points, so the mark does not
        // wander while the level only repeats its best value.
        if (trail[i].signal && now - trail[i].at <= AntennaViewModel::kTrailSpan &&
            (peak == nullptr || *trail[i].signal > *peak->signal)) {
            peak = &trail[i];
        }
    }
    if (peak != nullptr) {
        moving.peak = PointOf(frame, peak->pointing);
    }
    if (const auto target = model_.Target()) {
        moving.target = PointOf(frame, *target);
    }
    if (const auto current = model_.Current()) {
        moving.current = PointOf(frame, *current);
    }
    return moving;
}

QRegion SearchDetailWidget::RefreshTrail(const Frame& frame) {
    // The points in the layer were placed with the old frame; a new centre or span moves them all,
    // so nothing of the layer can be kept.
    if (!(frame == layerFrame_)) {
        trail_.Invalidate();
        layerFrame_ = frame;
    }
    // The labels are offsets from the centre, so the background depends on the half span but not
    // on the centre: a moving target does not redraw the grid.
    const QPixmap& background = background_.Get(
        *this, frame.half, [&](QPainter& still) { DrawBackground(still, frame.half); });
    static const std::array<QPen, 1> pens = {TrailPen()};
    const auto now = TrailLayer::AgeingTime(model_.Now());
    const auto& trail = model_.Trail();
    const bool empty = frame.half <= 0.0;
    // An empty frame gets placeholder points, as PointOf cannot work with it, and the second
    // function then gives -1 for each of them. Otherwise it gives 0, the index of the only pen, to
    // points still within the trail's span.
    auto points = trail_.Follow(
        trail, [&](std::size_t i) { return empty ? QPointF() : PointOf(frame, trail[i].pointing); },
        [&](std::size_t i) {
            return !empty && now - trail[i].at <= AntennaViewModel::kTrailSpan ? 0 : -1;
        });
    return trail_.Update(background, std::move(points), pens, PlotArea());
}

std::vector<ShownMarks::Mark> SearchDetailWidget::Marks(const Moving& moving) const {
    // The marks are clipped to the plotting area: nothing outside it moves.
    const QRect area = PlotArea().toAlignedRect();
    std::vector<ShownMarks::Mark> marks;
    const auto add = [&](SkyMark kind, const std::optional<QPointF>& at, int reach) {
        if (at) {
            // A mark wholly outside the plot has an empty rectangle and is left out, so its moves
            // there cause no repaint.
            const QRect r = Around(*at, reach) & area;
            if (!r.isEmpty()) {
                marks.push_back({static_cast<int>(kind), *at, QString(), r});
            }
        }
    };
    add(SkyMark::Peak, moving.peak, kPeakReach);
    add(SkyMark::Target, moving.target, kTargetReach);
    add(SkyMark::Current, moving.current, kCurrentReach);
    return marks;
}

void SearchDetailWidget::UpdateMoving() {
    const Frame frame = CurrentFrame();
    QRegion dirty = RefreshTrail(frame);
    Moving next = ComputeMoving(frame);
    dirty += shown_.MoveTo(Marks(next));
    // Kept for the paint event that follows: the model may have changed again by then, and marks
    // measured anew could lie outside the region requested here.
    pending_ = std::move(next);
    update(dirty);
}

void SearchDetailWidget::paintEvent(QPaintEvent* event) {
    const QRegion region = event->region();
    const bool whole = (QRegion(rect()) - region).isEmpty();
    // Into the backing store, as opposed to a grab.
    const bool onScreen = ShownMarks::PaintsOnScreen(redirected(nullptr), backingStore());
    // A repaint of the whole view shows the model as it is now; a partial one what UpdateMoving
    // measured, so that every mark lies inside the rectangles it repaints.
    Moving fresh;
    // Without a pixmap even a partial repaint has to build the picture first, as there is nothing
    // to copy.
    const bool now = whole || trail_.IsNull();
    if (now) {
        const Frame frame = CurrentFrame();
        const QRegion changed = RefreshTrail(frame);
        // The screen may not have been painted here (a grab): it follows the new picture.
        update(changed);
        fresh = ComputeMoving(frame);
    }
    const Moving& moving = now ? fresh : pending_;

    QPainter painter(this);
    painter.drawPixmap(0, 0, trail_.Pixmap());
    // Tests the frame the pixmap was drawn for, so the marks always fit the picture beneath them.
    // Without a plot the pixmap already shows the text for an unknown position.
    if (layerFrame_.half <= 0.0) {
        return;
    }
    painter.setClipRect(PlotArea());
    painter.setRenderHint(QPainter::Antialiasing);
    // Marks whose reach misses the region are skipped. The current pointing is drawn last and so
    // stays on top where marks meet.
    if (moving.peak && region.intersects(Around(*moving.peak, kPeakReach))) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Peak, *moving.peak);
    }
    if (moving.target && region.intersects(Around(*moving.target, kTargetReach))) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Target, *moving.target);
    }
    if (moving.current && region.intersects(Around(*moving.current, kCurrentReach))) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Current, *moving.current);
    }
    shown_.Painted(Marks(moving), onScreen, whole);
    // Later partial repaints go on from these marks. A grab leaves pending_ alone, because the
    // screen still shows the earlier ones.
    if (onScreen && whole) {
        pending_ = moving;
    }
}

}  // namespace velmora
