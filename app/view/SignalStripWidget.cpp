/*
 * Paints signal level, event ticks and lock state as three rows over one time axis whose right
 * edge is the moment of painting. SignalArea is the root of the layout: the tick row hangs below
 * it, the lock row below that, and XOf maps times onto its width. A paint first fixes the time and
 * the level scale, has the still background painted for that scale, then draws the model's data
 * over it. That time is kept, so a tooltip looks for ticks where they were painted. A change of
 * size, font, palette or style drops both the cached area and the background.
 */
#include "app/view/SignalStripWidget.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// The scale does not end below this, so a weak signal is drawn low instead of being stretched to
// fill the chart.
constexpr double kFullBarVolts = 10.0;
constexpr int kGridMinutes = 2;
// The two lower rows and the gaps keep these pixel heights at any widget size; SignalArea takes
// them off the height, so resizing changes the level chart alone.
constexpr double kTickRowHeight = 16.0;
constexpr double kLockRowHeight = 14.0;
constexpr double kRowGap = 4.0;
// A pause in the reports longer than this breaks the signal line instead of bridging it.
constexpr auto kGap = std::chrono::seconds(5);
// How far from a tick the pointer may be to read it, in pixels.
constexpr double kTickReach = 3.0;
constexpr int kMaxTooltipLines = 6;

const QColor kPlotColour(252, 253, 255);
const QColor kGridColour(222, 228, 235);
const QColor kAxisColour(96, 110, 125);

QColor Colour(Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

const QColor SignalStripWidget::kSignalColour(25, 118, 210);
const QColor SignalStripWidget::kLockedColour(0, 0, 255);
const QColor SignalStripWidget::kUnlockedColour(255, 0, 0);

SignalStripWidget::SignalStripWidget(const AntennaViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // The chart is pure painting, so this name is what a screen reader gets to announce.
    setAccessibleName(LoadedText(str::kSignalHistory));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt then skips clearing the widget before a paint, so each paint has to cover the whole
    // rectangle; DrawBackground's first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRectF SignalStripWidget::SignalArea() const {
    // Asked for every point drawn: measuring the captions each time would cost more than the
    // drawing.
    if (signalArea_) {
        return *signalArea_;
    }
    const QFontMetricsF metrics(font());
    // The left margin fits the widest of the captions written there, with "10 V" standing for the
    // scale's labels.
    const double captions = std::max({metrics.horizontalAdvance(QStringLiteral("10 V")),
                                      metrics.horizontalAdvance(LoadedText(str::kEvents)),
                                      metrics.horizontalAdvance(LoadedText(str::kLock))});
    // Captions end 6 pixels left of the chart, which leaves 8 of these 14 pixels free at the
    // widget's edge.
    const double left = captions + 14.0;
    // At least 10 pixels in both directions, so a tiny widget does not turn the rectangle inside
    // out.
    const double right = std::max(left + 10.0, width() - 12.0);
    // The topmost scale label is centred on the chart's upper edge and needs half a line above it.
    const double top = metrics.height() * 0.7;
    // What remains above the two rows, their gaps and 1.5 lines for the minute labels. With a
    // height of 220 and a line height of 16, the chart ends at 158, the ticks take 162 to 178 and
    // the lock band 182 to 196.
    const double bottom =
        height() - metrics.height() * 1.5 - kTickRowHeight - kLockRowHeight - 2.0 * kRowGap;
    signalArea_ = QRectF(QPointF(left, top), QPointF(right, std::max(top + 10.0, bottom)));
    return *signalArea_;
}

QRectF SignalStripWidget::TickArea() const {
    const QRectF signal = SignalArea();
    return QRectF(signal.left(), signal.bottom() + kRowGap, signal.width(), kTickRowHeight);
}

QRectF SignalStripWidget::LockArea() const {
    const QRectF ticks = TickArea();
    return QRectF(ticks.left(), ticks.bottom() + kRowGap, ticks.width(), kLockRowHeight);
}

// Linear in age: `now` falls on the right edge and a time one history span old on the left. On an
// area 500 pixels wide with a span of 600 seconds, an age of 150 seconds lies 125 pixels from the
// right edge. The result is not clamped, so older times land left of the area and callers clip or
// skip them.
double SignalStripWidget::XOf(AntennaViewModel::TimePoint at,
                              AntennaViewModel::TimePoint now) const {
    const QRectF area = SignalArea();
    const double age = std::chrono::duration<double>(now - at).count();
    const double span = std::chrono::duration<double>(AntennaViewModel::kHistorySpan).count();
    return area.right() - area.width() * age / span;
}

QSize SignalStripWidget::sizeHint() const {
    return QSize(640, 220);
}

QSize SignalStripWidget::minimumSizeHint() const {
    return QSize(320, 140);
}

// Looks through the whole stored signal, also at points too old to be drawn. A highest level of
// 11.3 gives a top of 12; since the result is at least 10, dividing by it is fine.
double SignalStripWidget::ScaleTop() const {
    double top = kFullBarVolts;
    const auto& signal = model_.Signal();
    for (std::size_t i = 0; i < signal.size(); ++i) {
        top = std::max(top, signal[i].highest);
    }
    // Whole volts beyond the full bar, so the grid stays readable.
    return std::ceil(top);
}

QString SignalStripWidget::TicksNear(double x) const {
    QStringList lines;
    const auto& events = model_.Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Measured against the last painting's time, not the model's present one, because the
        // ticks on the screen stand where that painting put them.
        if (std::fabs(XOf(events[i].at, paintedAt_) - x) <= kTickReach) {
            lines << QString::fromStdString(events[i].line);
        }
    }
    // The newest lines near the pointer; a dense burst would not fit on the screen.
    if (lines.size() > kMaxTooltipLines) {
        lines = lines.mid(lines.size() - kMaxTooltipLines);
    }
    return lines.join(u'\n');
}

bool SignalStripWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Half the work of aiming is taken off the user: the gaps above and below the row count as
        // part of it.
        const QRectF ticks = TickArea().adjusted(0, -kRowGap, 0, kRowGap);
        const QString text = ticks.contains(help->pos()) ? TicksNear(help->pos().x()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            // An ignored help event is offered to the parent widget next, while returning true
            // keeps QWidget's own tooltip handling out.
            event->ignore();
        } else {
            // Qt hides the tip once the pointer leaves this rectangle, 7 pixels wide around the
            // pointer, so a neighbouring tick gets a tooltip of its own.
            const QRect near(help->pos().x() - static_cast<int>(kTickReach),
                             static_cast<int>(ticks.top()), 2 * static_cast<int>(kTickReach) + 1,
                             static_cast<int>(ticks.height()));
            QToolTip::showText(help->globalPos(), text, this, near);
        }
        return true;
    }
    return QWidget::event(event);
}

void SignalStripWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // The font decides the margins and captions, the palette the window colour, and both are
        // baked into the background.
        background_.Invalidate();
        signalArea_.reset();
    }
    QWidget::changeEvent(event);
}

void SignalStripWidget::resizeEvent(QResizeEvent* event) {
    background_.Invalidate();
    signalArea_.reset();
    QWidget::resizeEvent(event);
}

void SignalStripWidget::DrawBackground(QPainter& painter, double top) const {
    const QRectF area = SignalArea();
    const QRectF ticks = TickArea();
    const QRectF lock = LockArea();
    const QFontMetricsF metrics(font());
    // Covers the margins as well, as the opaque paint attribute demands.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(area, kPlotColour);
    painter.fillRect(ticks, kPlotColour);
    painter.fillRect(lock, kPlotColour);
    painter.setFont(font());

    // The level grid, and the time grid every two minutes: the time axis is counted back from
    // the right edge, so it stands still while the data moves.
    const double step = top > 20.0 ? std::ceil(top / 5.0) : 2.0;
    // Lines stand 2 V apart up to a top of 20; above that the step is a fifth of the top, rounded
    // up. A top of 23 gives a step of 5 and lines at 0, 5, 10, 15 and 20.
    for (double volts = 0.0; volts <= top + 1e-9; volts += step) {
        const double y = area.bottom() - area.height() * volts / top;
        painter.setPen(QPen(kGridColour, 1.0));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(kAxisColour);
        // The unit goes on the highest line alone, the one after which another step would pass the
        // top: "10 V" above a plain 8, 6, 4, 2 and 0.
        const QString label =
            volts + step > top + 1e-9 ? QStringLiteral("%1 V").arg(volts) : QString::number(volts);
        painter.drawText(
            QRectF(0.0, y - metrics.height() / 2.0, area.left() - 6.0, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const double span = std::chrono::duration<double>(AntennaViewModel::kHistorySpan).count();
    // The span is counted in minutes here but in seconds above, hence the factor of 60 in the
    // position.
    const int minutes = static_cast<int>(AntennaViewModel::kHistorySpan.count());
    for (int ago = kGridMinutes; ago <= minutes; ago += kGridMinutes) {
        const double x = area.right() - area.width() * ago * 60.0 / span;
        painter.setPen(QPen(kGridColour, 1.0));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, lock.bottom()));
        painter.setPen(kAxisColour);
        const QString label = LoadedText(str::kMinutesAgo).arg(ago);
        const double labelWidth = metrics.horizontalAdvance(label);
        // The label of the oldest line would be centred on the chart's left edge and run into the
        // captions; it is pushed right to begin at that edge.
        const double left =
            std::clamp(x - labelWidth / 2.0, area.left(), area.right() - labelWidth);
        painter.drawText(QPointF(left, lock.bottom() + metrics.ascent() + 3.0), label);
    }
    painter.setPen(kAxisColour);
    painter.drawText(QRectF(0.0, ticks.top(), area.left() - 6.0, ticks.height()),
                     Qt::AlignRight | Qt::AlignVCenter, LoadedText(str::kEvents));
    painter.drawText(QRectF(0.0, lock.top(), area.left() - 6.0, lock.height()),
                     Qt::AlignRight | Qt::AlignVCenter, LoadedText(str::kLock));
}

void SignalStripWidget::paintEvent(QPaintEvent*) {
    // Read once and used for all three rows, so that they line up even if time passes during the
    // paint.
    const AntennaViewModel::TimePoint now = model_.Now();
    paintedAt_ = now;
    const double top = ScaleTop();
    QPainter painter(this);
    // The grid is drawn for the same top that yOf divides by below, so levels and grid lines
    // agree.
    background_.Paint(painter, *this, top, [&](QPainter& still) { DrawBackground(still, top); });

    const QRectF area = SignalArea();
    const QRectF ticks = TickArea();
    const QRectF lock = LockArea();
    // Levels outside the scale are held at its edges, so a negative one lies on the bottom line.
    const auto yOf = [&area, top](double volts) {
        return area.bottom() - area.height() * std::clamp(volts, 0.0, top) / top;
    };

    // The signal: the band of each second's lowest to highest level, and the last levels as a
    // line, both broken where the reports paused.
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip keeps thick line ends out of the margins and must be gone again before the frame
    // and the lower rows are drawn.
    painter.save();
    painter.setClipRect(area);
    const auto& signal = model_.Signal();
    const auto start = now - AntennaViewModel::kHistorySpan;
    std::size_t first = 0;
    // Skips the points older than the chart, relying on the signal being stored oldest first.
    while (first < signal.size() && signal[first].at < start) {
        ++first;
    }
    QColor band = kSignalColour;
    band.setAlphaF(0.18);
    const QPen linePen(kSignalColour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPolygonF envelope;
    QPolygonF line;
    std::size_t runStart = first;
    // Looks for the last point of each unbroken run and draws the run there. Points at 0, 1, 2, 9
    // and 10 seconds make two runs, since the 7 seconds between the third and fourth exceed kGap.
    for (std::size_t i = first; i < signal.size(); ++i) {
        const bool last = i + 1 == signal.size() || signal[i + 1].at - signal[i].at > kGap;
        if (!last) {
            continue;
        }
        envelope.clear();
        line.clear();
        for (std::size_t j = runStart; j <= i; ++j) {
            const double x = XOf(signal[j].at, now);
            envelope << QPointF(x, yOf(signal[j].highest));
            line << QPointF(x, yOf(signal[j].last));
        }
        // Back along the lowest levels from the run's end to its start, which closes the band.
        // Testing before decrementing lets the unsigned index reach 0 without wrapping.
        for (std::size_t j = i + 1; j-- > runStart;) {
            envelope << QPointF(XOf(signal[j].at, now), yOf(signal[j].lowest));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(band);
        painter.drawPolygon(envelope);
        painter.setPen(linePen);
        painter.setBrush(Qt::NoBrush);
        // A polyline through one point draws nothing, so a lone report becomes a dot as wide as
        // the pen.
        if (line.size() == 1) {
            painter.drawPoint(line.front());
        } else {
            painter.drawPolyline(line);
        }
        runStart = i + 1;
    }
    painter.restore();
    // The restore brought back the state saved with antialiasing on; the frame and the ticks are
    // to be sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kGridColour.darker(115), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    // Ticks: one line per pixel column and colour, however many lines fell into it, drawn in one
    // call per colour; the last colour of a column wins, so a red fault is not hidden under blue.
    const auto& events = model_.Events();
    // One column more than the width, because a tick exactly on the right edge passes the test
    // below: at a width of 500 its index is 500.
    const int columns = std::max(1, static_cast<int>(std::ceil(ticks.width())) + 1);
    std::vector<int> columnEvent(static_cast<std::size_t>(columns), -1);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const double x = XOf(events[i].at, now);
        if (x < ticks.left() || x > ticks.right()) {
            continue;
        }
        const auto column = static_cast<std::size_t>(x - ticks.left());
        const int previous = columnEvent[column];
        // A later event takes the column unless that would replace red by another colour: blue,
        // red, blue stays red.
        if (previous < 0 || !(events[static_cast<std::size_t>(previous)].colour == kRed) ||
            events[i].colour == kRed) {
            columnEvent[column] = static_cast<int>(i);
        }
    }
    std::vector<std::pair<Rgb, QVector<QLineF>>> byColour;
    for (int column = 0; column < columns; ++column) {
        const int event = columnEvent[static_cast<std::size_t>(column)];
        if (event < 0) {
            continue;
        }
        const Rgb colour = events[static_cast<std::size_t>(event)].colour;
        auto group = std::find_if(byColour.begin(), byColour.end(),
                                  [&colour](const auto& entry) { return entry.first == colour; });
        if (group == byColour.end()) {
            group = byColour.insert(byColour.end(), {colour, {}});
        }
        const double x = ticks.left() + column + 0.5;
        group->second.append(QLineF(x, ticks.top() + 2.0, x, ticks.bottom() - 2.0));
    }
    for (const auto& [colour, lines] : byColour) {
        painter.setPen(QPen(Colour(colour), 1.0));
        painter.drawLines(lines);
    }

    // A state shorter than a pixel is widened to one, so a brief loss of lock still shows.
    for (const AntennaViewModel::LockSpan& span : model_.LockSpans(now)) {
        const double from = XOf(span.from, now);
        const double to = std::max(XOf(span.to, now), from + 1.0);
        QColor colour = span.locked ? kLockedColour : kUnlockedColour;
        colour.setAlphaF(0.75);
        painter.fillRect(QRectF(QPointF(from, lock.top()), QPointF(to, lock.bottom())), colour);
    }
}

}  // namespace velmora
