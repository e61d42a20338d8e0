#include "app/view/SearchDetailWidget.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>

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
constexpr double kReach = 25.0;
constexpr std::array<double, 4> kGridSteps = {1.0, 2.0, 5.0, 10.0};

const QColor kPlotColour(252, 253, 255);
const QColor kGridColour(222, 228, 235);
const QColor kAxisColour(96, 110, 125);

// An offset from the centre as the axes show it: "+2°", "0°", "-2°".
QString OffsetText(double degrees) {
    return (degrees > 0.0 ? QStringLiteral("+") : QString()) + QString::number(degrees) + u'°';
}

// The signed difference a - b of two azimuths, in -180 to 180.
double AzimuthOffset(double a, double b) {
    return std::remainder(a - b, 360.0);
}

}  // namespace

SearchDetailWidget::SearchDetailWidget(const AntennaViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(LoadedText(str::kAroundTarget));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize SearchDetailWidget::sizeHint() const {
    return QSize(300, 220);
}

QSize SearchDetailWidget::minimumSizeHint() const {
    return QSize(160, 120);
}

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
            needed = std::max({needed, across, aspect > 0.0 ? up / aspect : up});
        }
    };
    const auto now = model_.Now();
    const auto& trail = model_.Trail();
    for (std::size_t i = 0; i < trail.size(); ++i) {
        if (now - trail[i].at <= AntennaViewModel::kTrailSpan) {
            consider(trail[i].pointing);
        }
    }
    if (const auto current = model_.Current()) {
        consider(*current);
    }
    for (const double half : kHalfSpans) {
        if (needed <= half * 0.95) {
            return half;
        }
    }
    return kHalfSpans.back();
}

void SearchDetailWidget::resizeEvent(QResizeEvent* event) {
    background_.Invalidate();
    QWidget::resizeEvent(event);
}

void SearchDetailWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        background_.Invalidate();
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
    for (const double candidate : kGridSteps) {
        if (candidate * scale >= labelRoom) {
            step = candidate;
            break;
        }
    }
    const double halfUp = area.height() / (2.0 * scale);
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

void SearchDetailWidget::paintEvent(QPaintEvent*) {
    const std::optional<AntennaViewModel::Pointing> centre = Centre();
    const QRectF area = PlotArea();
    const bool empty = !centre || area.width() < 10.0 || area.height() < 10.0;
    // 0 stands for the empty view.
    const double half = empty ? 0.0 : HalfSpan();
    QPainter painter(this);
    background_.Paint(painter, *this, half, [&](QPainter& still) { DrawBackground(still, half); });
    if (empty) {
        return;
    }
    const double scale = area.width() / (2.0 * half);  // pixels per degree
    const QPointF middle = area.center();
    const auto pointOf = [&](const AntennaViewModel::Pointing& pointing) {
        return middle + QPointF(AzimuthOffset(pointing.azimuth, centre->azimuth) * scale,
                                -(pointing.elevation - centre->elevation) * scale);
    };

    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto now = model_.Now();
    const auto& trail = model_.Trail();
    QPolygonF line;
    const AntennaViewModel::TrailPoint* peak = nullptr;
    for (std::size_t i = 0; i < trail.size(); ++i) {
        if (now - trail[i].at > AntennaViewModel::kTrailSpan) {
            continue;
        }
        line << pointOf(trail[i].pointing);
        if (trail[i].signal && (peak == nullptr || *trail[i].signal > *peak->signal)) {
            peak = &trail[i];
        }
    }
    QColor trailColour = SkyPlotWidget::kTrailColour;
    trailColour.setAlphaF(0.8);
    painter.setPen(QPen(trailColour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    if (peak != nullptr) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Peak, pointOf(peak->pointing));
    }
    if (const auto target = model_.Target()) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Target, pointOf(*target));
    }
    if (const auto current = model_.Current()) {
        SkyPlotWidget::DrawMark(painter, SkyMark::Current, pointOf(*current));
    }
    painter.restore();
}

}  // namespace velmora
