/*
 * Shows the antenna's live state from AntennaViewModel in its own window: sky plot, signal strip,
 * search detail, text values and legend. Model changes arrive as bits in OnModelChanged and wait
 * in two masks: pendingMarks_ for the moving marks, paced by the screen's frame rate, and
 * pendingSlow_ for the texts and the signal strip, paced by kSlowIntervalMs. Schedule refreshes at
 * once or starts the single-shot timer; RefreshDue empties the masks that are due and calls
 * Schedule again. While the view is hidden or minimized, model changes are only collected, and
 * showing it refreshes everything.
 */
#include "app/view/AntennaView.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/view/AntennaViewModel.h"
#include "app/view/SearchDetailWidget.h"
#include "app/view/SignalStripWidget.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// The caption of each row of values, in the order of ViewValue.
constexpr int kValueCaptions[] = {str::kCurrentPointing, str::kTargetPointing, str::kSatellite,
                                  str::kSignalLevel,     str::kLock,           str::kPosition};
constexpr int kValueCount = static_cast<int>(std::size(kValueCaptions));

constexpr int kDefaultFrameRate = 60;
constexpr int kLegendIconSide = 26;

struct LegendEntry {
    SkyMark mark;
    int text;
};
constexpr LegendEntry kLegend[] = {
    {SkyMark::Current, str::kCurrentPointing},
    {SkyMark::Target, str::kTargetPointing},
    {SkyMark::Trail, str::kTrail},
    {SkyMark::Peak, str::kHighestSignal},
    {SkyMark::Satellite, str::kCatalogueSatellite},
    {SkyMark::Highlighted, str::kSearchedSatellite},
};

QString Degrees(double value) {
    // One decimal, and no "-0.0" for a value that rounds to zero.
    const double rounded = std::round(value * 10.0) / 10.0;
    // For example -0.04 rounds to -0.0, which compares equal to 0.0 and is replaced by the
    // positive zero, giving "0.0".
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 1);
}

QString PointingText(const std::optional<AntennaViewModel::Pointing>& pointing) {
    if (!pointing) {
        return LoadedText(str::kUnknown);
    }
    return LoadedText(str::kPointingAngles)
        .arg(Degrees(pointing->azimuth), Degrees(pointing->elevation));
}

// The sign becomes a letter and the number is printed without it: -12.5 with 'E' and 'W' gives
// "W12.50". Zero counts as positive.
QString Coordinate(double value, char positive, char negative) {
    return QStringLiteral("%1%2")
        .arg(QChar::fromLatin1(value < 0.0 ? negative : positive))
        .arg(std::fabs(value), 0, 'f', 2);
}

}  // namespace

AntennaView::AntennaView(const AntennaViewModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model) {
    setWindowTitle(LoadedText(str::kAntennaView));
    setAccessibleName(LoadedText(str::kAntennaView));

    skyPlot_ = new SkyPlotWidget(model, this);
    signalStrip_ = new SignalStripWidget(model, this);
    searchDetail_ = new SearchDetailWidget(model, this);

    auto* values = new QFormLayout;
    values->setLabelAlignment(Qt::AlignLeft);
    values->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    values->setVerticalSpacing(8);
    // The labels enter values_ in the order of kValueCaptions, and ViewValue is used as the index
    // into both. A new value therefore needs the same place in the enum and in the captions.
    for (const int caption : kValueCaptions) {
        auto* value = new QLabel(this);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        auto* label = new QLabel(LoadedText(caption), this);
        label->setBuddy(value);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        values->addRow(label, value);
        values_.push_back(value);
    }
    auto* legend = new QGridLayout;
    legend->setHorizontalSpacing(6);
    legend->setVerticalSpacing(2);
    legend->setColumnStretch(1, 1);
    for (const LegendEntry& entry : kLegend) {
        auto* icon = new QLabel(this);
        icon->setFixedSize(kLegendIconSide, kLegendIconSide);
        auto* text = new QLabel(LoadedText(entry.text), this);
        text->setWordWrap(true);
        // Read once, before the icon is added: adding it grows the grid, and a second rowCount()
        // would put the text one row below its icon.
        const int row = legend->rowCount();
        legend->addWidget(icon, row, 0);
        legend->addWidget(text, row, 1);
        // The icon labels stay empty until UpdateLegendIcons draws them when the window is shown.
        legendIcons_.emplace_back(icon, entry.mark);
    }
    auto* side = new QVBoxLayout;
    side->addLayout(values);
    side->addSpacing(10);
    side->addWidget(searchDetail_, 1);
    side->addSpacing(6);
    side->addLayout(legend);

    auto* upper = new QHBoxLayout;
    upper->addWidget(skyPlot_, 3);
    upper->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(10);
    layout->addLayout(upper, 3);
    layout->addWidget(signalStrip_, 2);

    // Single shot, because RefreshDue ends in Schedule, which starts the timer again only while
    // something is still pending.
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { RefreshDue(false); });

    resize(1000, 760);
    const QSettings settings;
    // Comes after resize so that a stored geometry wins. Without one the byte array is empty,
    // restoreGeometry changes nothing and the size above stays.
    restoreGeometry(settings.value(QString::fromLatin1(kGeometryKey)).toByteArray());
    // All bits set: the value labels are still empty, and the first refresh has to fill every one
    // of them.
    pendingMarks_ = ~0u;
    pendingSlow_ = ~0u;
}

// A view that was hidden earlier has already saved its geometry in hideEvent. One that is still
// visible must do it here, because the base class destructor no longer reaches this class's
// hideEvent.
AntennaView::~AntennaView() {
    if (isVisible()) {
        SaveGeometry();
    }
}

void AntennaView::SaveGeometry() const {
    QSettings settings;
    settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

// Milliseconds per frame, rounded up so that marks are not drawn faster than the screen shows
// them: 60 Hz gives 16.7 and so 17, 144 Hz gives 7. A missing screen or a rate of 1 or less counts
// as 60 Hz. It is worked out on each call, so a move to another screen takes effect.
int AntennaView::FrameIntervalMs() const {
    const QScreen* display = screen();
    const double rate = display != nullptr && display->refreshRate() > 1.0 ? display->refreshRate()
                                                                           : kDefaultFrameRate;
    return std::max(1, static_cast<int>(std::ceil(1000.0 / rate)));
}

// What the marks of the sky plot and the close view show.
constexpr unsigned kMarkChanges = AntennaViewModel::kPointingChanged |
                                  AntennaViewModel::kSatelliteChanged |
                                  AntennaViewModel::kPositionChanged;

// Milliseconds left until `interval` has passed since the last refresh: with an interval of 17, 5
// elapsed gives 12 and 40 elapsed gives 0. A timer that was not started yet also gives 0, so a
// first refresh is due at once.
int AntennaView::Wait(const QElapsedTimer& since, int interval) {
    return since.isValid() ? std::max(0, interval - static_cast<int>(since.elapsed())) : 0;
}

// The slow mask takes every bit, the marks mask only those that move marks. A pointing change is
// thus handled twice, first by the plots and later by the texts, while a signal change waits in
// the slow mask alone.
void AntennaView::OnModelChanged(unsigned changes) {
    pendingMarks_ |= changes & kMarkChanges;
    pendingSlow_ |= changes;
    Schedule();
}

void AntennaView::Schedule() {
    // A hidden or minimized view is brought up to date when it is shown again.
    if (!isVisible() || isMinimized() || (pendingMarks_ == 0 && pendingSlow_ == 0)) {
        return;
    }
    int wait = kSlowIntervalMs;
    if (pendingMarks_ != 0) {
        wait = std::min(wait, Wait(sinceMarks_, FrameIntervalMs()));
    }
    if (pendingSlow_ != 0) {
        wait = std::min(wait, Wait(sinceSlow_, kSlowIntervalMs));
    }
    // RefreshDue calls back into Schedule, but the mask that was due is empty by then, so the
    // inner call returns or starts the timer for the other mask.
    if (wait == 0) {
        RefreshDue(false);
    } else if (!frameTimer_.isActive() || frameTimer_.remainingTime() > wait) {
        // A running timer is replaced only if it would fire too late: when 12 ms are needed, one
        // with 30 ms left is restarted and one with 10 ms left is kept. If it fires before
        // anything is due, RefreshDue takes nothing and Schedule sets the rest of the wait.
        frameTimer_.start(wait);
    }
}

void AntennaView::SetSatellites(std::vector<SkySatellite> satellites) {
    skyPlot_->SetSatellites(std::move(satellites));
}

// Without a position the source is forced to None, whatever the caller passed. A visible view is
// refreshed at once, past both intervals; otherwise the bits wait for the next show.
void AntennaView::SetKnownPosition(std::optional<GroundPosition> position, PositionSource source) {
    position_ = position;
    positionSource_ = position ? source : PositionSource::None;
    skyPlot_->SetKnownPosition(position);
    pendingMarks_ |= AntennaViewModel::kPositionChanged;
    pendingSlow_ |= AntennaViewModel::kPositionChanged;
    if (isVisible()) {
        Refresh();
    }
}

QString AntennaView::ValueText(ViewValue value) const {
    return values_[static_cast<std::size_t>(value)]->text();
}

void AntennaView::Refresh() {
    RefreshDue(true);
}

// With `all` both masks are emptied regardless of their intervals; otherwise only those whose wait
// has run out. The order matters below: the value labels are set first, since the accessible
// descriptions are put together from their texts.
void AntennaView::RefreshDue(bool all) {
    frameTimer_.stop();
    unsigned marks = 0;
    if (pendingMarks_ != 0 && (all || Wait(sinceMarks_, FrameIntervalMs()) == 0)) {
        // The bits are taken out before any drawing, so a change reported during the refresh stays
        // pending for the next one and is not lost.
        marks = std::exchange(pendingMarks_, 0u);
        sinceMarks_.start();
    }
    unsigned changes = 0;
    if (pendingSlow_ != 0 && (all || Wait(sinceSlow_, kSlowIntervalMs) == 0)) {
        changes = std::exchange(pendingSlow_, 0u);
        sinceSlow_.start();
    }
    if (marks != 0) {
        skyPlot_->UpdateMoving();
        searchDetail_->UpdateMoving();
    }
    const auto set = [this](ViewValue value, const QString& text) {
        QLabel* label = values_[static_cast<std::size_t>(value)];
        if (label->text() != text) {
            label->setText(text);
        }
    };

    if (changes & AntennaViewModel::kPointingChanged) {
        set(ViewValue::Current, PointingText(model_.Current()));
        set(ViewValue::Target, PointingText(model_.Target()));
    }
    if (changes & AntennaViewModel::kSatelliteChanged) {
        const QString name = QString::fromStdString(model_.SatelliteName());
        set(ViewValue::Satellite, name.isEmpty() ? LoadedText(str::kUnknown) : name);
        // The plot gets the name itself, empty when there is none, and not the "unknown" text that
        // the label shows.
        skyPlot_->SetHighlightedSatellite(name);
    }
    if (changes & AntennaViewModel::kSignalChanged) {
        const std::optional<double> level = model_.SignalLevel();
        set(ViewValue::Signal,
            level ? QStringLiteral("%1 V").arg(*level, 0, 'f', 2) : LoadedText(str::kUnknown));
    }
    if (changes & AntennaViewModel::kLockChanged) {
        const AntennaViewModel::LockState lock = model_.Lock();
        set(ViewValue::Lock,
            lock == AntennaViewModel::LockState::Unknown
                ? LoadedText(str::kUnknown)
                : LoadedText(lock == AntennaViewModel::LockState::Locked ? str::kLocked
                                                                         : str::kUnlocked));
    }
    if (changes & AntennaViewModel::kPositionChanged) {
        QString text = LoadedText(str::kUnknown);
        if (position_) {
            // Longitude comes first: 116.39 and 39.9 give "E116.39 N39.90".
            const QString where = Coordinate(position_->longitude, 'E', 'W') + u' ' +
                                  Coordinate(position_->latitude, 'N', 'S');
            text = LoadedText(positionSource_ == PositionSource::Reported ? str::kReportedByAntenna
                                                                          : str::kTypedOnSettings)
                       .arg(where);
        }
        set(ViewValue::Position, text);
    }

    // The parts describe what they show, for screen readers.
    if (changes & (AntennaViewModel::kPointingChanged | AntennaViewModel::kSatelliteChanged |
                   AntennaViewModel::kPositionChanged)) {
        QStringList description;
        for (const ViewValue value :
             {ViewValue::Current, ViewValue::Target, ViewValue::Satellite, ViewValue::Position}) {
            description << LoadedText(kValueCaptions[static_cast<int>(value)]) +
                               QStringLiteral(": ") + ValueText(value);
        }
        skyPlot_->setAccessibleDescription(description.join(QStringLiteral("; ")));
        searchDetail_->setAccessibleDescription(skyPlot_->accessibleDescription());
    }
    if (changes & (AntennaViewModel::kSignalChanged | AntennaViewModel::kLockChanged |
                   AntennaViewModel::kEventsChanged)) {
        QStringList description;
        for (const ViewValue value : {ViewValue::Signal, ViewValue::Lock}) {
            description << LoadedText(kValueCaptions[static_cast<int>(value)]) +
                               QStringLiteral(": ") + ValueText(value);
        }
        // The strip is described by its two values and the last entry of the event list, if there
        // is one.
        const auto& events = model_.Events();
        if (!events.empty()) {
            description << QString::fromStdString(events.back().line).trimmed();
        }
        signalStrip_->setAccessibleDescription(description.join(QStringLiteral("; ")));
        signalStrip_->update();
    }
    // Starts the timer again, which was stopped at the top, for a mask that was not due yet.
    Schedule();
}

// Drawn for the window's current device pixel ratio and repeated at each show, so the icons stay
// sharp after a change of scaling while the view was hidden.
void AntennaView::UpdateLegendIcons() {
    for (const auto& [icon, mark] : legendIcons_) {
        icon->setPixmap(SkyPlotWidget::MarkIcon(mark, kLegendIconSide, devicePixelRatioF()));
    }
}

void AntennaView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateLegendIcons();
    // Everything is marked as changed, because Schedule refreshed nothing while the view was
    // hidden.
    pendingMarks_ = ~0u;
    pendingSlow_ = ~0u;
    Refresh();
}

void AntennaView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    // Minimizing only stops the timer and keeps the collected bits; restoring the window works
    // them off at once.
    if (isMinimized()) {
        frameTimer_.stop();
    } else if (isVisible()) {
        Refresh();
    }
}

void AntennaView::hideEvent(QHideEvent* event) {
    frameTimer_.stop();
    SaveGeometry();
    QWidget::hideEvent(event);
}

}  // namespace velmora
