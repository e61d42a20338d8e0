#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <numbers>

#include "app/view/AntennaView.h"
#include "app/view/AntennaViewModel.h"
#include "app/view/SearchDetailWidget.h"
#include "app/view/SignalStripWidget.h"
#include "app/view/SkyPlotWidget.h"
#include "protocol/StatusDecoder.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/ConsoleFixture.h"
#include "tests/support/TemporaryWorkingDirectory.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

constexpr double kDegree = std::numbers::pi / 180.0;

// Close enough to `expected` for a pixel inside a mark (antialiasing only touches edges).
::testing::AssertionResult PixelIs(const QImage& image, QPointF at, const QColor& expected,
                                   int tolerance = 40) {
    const QColor actual = image.pixelColor(at.toPoint());
    const int distance = std::abs(actual.red() - expected.red()) +
                         std::abs(actual.green() - expected.green()) +
                         std::abs(actual.blue() - expected.blue());
    if (distance <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel at (" << at.x() << ", " << at.y() << ") is " << actual.name().toStdString()
           << ", expected " << expected.name().toStdString();
}

// A model with its own clock, fed through the decoder as the window feeds it.
class ViewRenderTest : public ::testing::Test {
protected:
    ViewRenderTest()
        : model_(StringTable::Text(str::kLocked, Language::English), [this] { return now_; }) {}

    void Report(std::uint8_t type, std::string_view data) {
        DecodeStatusFrame(
            BuildStatusFrame(type, data), names_, StringTable(Language::English),
            [] { return std::string("2024-03-05 14:07:09"); }, model_);
    }

    static QImage Render(QWidget& widget) { return widget.grab().toImage(); }

    AntennaViewModel::TimePoint now_ = AntennaViewModel::TimePoint(100h);
    std::vector<std::string> names_ = {"AsiaSat 7"};
    AntennaViewModel model_;
};

TEST_F(ViewRenderTest, SkyPlotPutsTheMarksWhereTheirAnglesPointThem) {
    Report(19, "  90.0");
    Report(20, "  30.0");
    Report(16, " 300.0");
    Report(17, "  60.0");
    SkyPlotWidget plot(model_);
    plot.resize(420, 400);
    plot.SetKnownPosition(GroundPosition{116.40, 39.90});
    plot.SetSatellites({{QStringLiteral("AsiaSat 7"), 105.5}, {QStringLiteral("Hidden"), -30.0}});

    // Worked out from the horizon circle alone: north up, azimuth clockwise, the zenith at the
    // centre and the rim at elevation 0.
    const QRectF sky = plot.SkyRect();
    EXPECT_NEAR(sky.width(), sky.height(), 0.5);
    const auto expected = [&sky](double azimuth, double elevation) {
        const double r = sky.width() / 2.0 * (90.0 - elevation) / 90.0;
        return sky.center() +
               QPointF(r * std::sin(azimuth * kDegree), -r * std::cos(azimuth * kDegree));
    };

    QImage image = Render(plot);
    // The current pointing: due east, a third of the way from the rim to the zenith.
    EXPECT_TRUE(PixelIs(image, expected(90.0, 30.0), SkyPlotWidget::kCurrentColour));
    EXPECT_FALSE(PixelIs(image, expected(270.0, 30.0), SkyPlotWidget::kCurrentColour));
    // The target's ring, 8 pixels around its place, drawn 2 pixels wide.
    EXPECT_TRUE(PixelIs(image, expected(300.0, 60.0) + QPointF(0.0, -8.0),
                        SkyPlotWidget::kTargetColour, 90));
    // AsiaSat 7 from Beijing at its look angles (196.7, 42.5); the satellite at 30 W is below the
    // horizon there and not drawn, so nothing can be at its mirror image in the sky.
    EXPECT_TRUE(PixelIs(image, expected(196.71, 42.47), SkyPlotWidget::kSatelliteColour));

    // The antenna reports AsiaSat 7 as its satellite: it is highlighted.
    plot.SetHighlightedSatellite(QStringLiteral("AsiaSat 7"));
    image = Render(plot);
    EXPECT_TRUE(PixelIs(image, expected(196.71, 42.47), SkyPlotWidget::kHighlightColour));

    // Without a known position no satellite can be placed.
    plot.SetKnownPosition(std::nullopt);
    image = Render(plot);
    EXPECT_FALSE(PixelIs(image, expected(196.71, 42.47), SkyPlotWidget::kHighlightColour));
    EXPECT_TRUE(PixelIs(image, expected(90.0, 30.0), SkyPlotWidget::kCurrentColour));
}

TEST_F(ViewRenderTest, StripChartDrawsSignalTicksAndLockBandOnOneTimeAxis) {
    Report(23, std::string(1, '\x01'));  // not locked
    for (int i = 0; i < 60; ++i) {
        Report(22, "  5.00");
        now_ += 1s;
    }
    Report(23, std::string(1, '\x03'));  // locked
    Report(39, std::string(1, '\x03'));  // an acknowledgement, blue, in the event pane
    now_ += 30s;
    Report(22, "  5.00");
    SignalStripWidget strip(model_);
    strip.resize(640, 240);
    const QImage image = Render(strip);

    const QRectF signal = strip.SignalArea();
    const double level = signal.bottom() - signal.height() * 5.0 / 10.0;
    EXPECT_TRUE(PixelIs(image, QPointF(strip.XOf(now_ - 60s, now_), level),
                        SignalStripWidget::kSignalColour, 60));
    // Nothing at 5 V ten seconds before the first report.
    EXPECT_FALSE(PixelIs(image, QPointF(strip.XOf(now_ - 100s, now_), level),
                         SignalStripWidget::kSignalColour, 60));

    const double band = strip.LockArea().center().y();
    const QColor before = image.pixelColor(QPointF(strip.XOf(now_ - 60s, now_), band).toPoint());
    const QColor after = image.pixelColor(QPointF(strip.XOf(now_ - 10s, now_), band).toPoint());
    EXPECT_GT(before.red(), before.blue() + 80) << before.name().toStdString();
    EXPECT_GT(after.blue(), after.red() + 80) << after.name().toStdString();
    // Before the first lock report the band is empty.
    EXPECT_TRUE(
        PixelIs(image, QPointF(strip.XOf(now_ - 5min, now_), band), QColor(252, 253, 255), 12));

    const QColor tick = image.pixelColor(
        QPointF(strip.XOf(now_ - 30s, now_), strip.TickArea().center().y()).toPoint());
    EXPECT_GT(tick.blue(), tick.red() + 80) << tick.name().toStdString();
}

TEST_F(ViewRenderTest, StripChartKeepsAFaultTickVisibleAndRedrawsItsScale) {
    // A blue event, a red one and a blue one again within one pixel column: the fault stays seen.
    Report(22, "  5.00");
    Report(39, std::string(1, '\x03'));
    Report(39, std::string(1, '\x11'));  // out of range, counter-clockwise: red in the pane
    Report(39, std::string(1, '\x03'));
    now_ += 20s;
    Report(22, "  5.00");
    SignalStripWidget strip(model_);
    strip.resize(640, 240);
    // Shown, so that a grab does not resize it again: the scale is redrawn from the cache.
    strip.show();
    QImage image = Render(strip);
    const QColor tick = image.pixelColor(
        QPointF(strip.XOf(now_ - 20s, now_), strip.TickArea().center().y()).toPoint());
    EXPECT_GT(tick.red(), tick.blue() + 80) << tick.name().toStdString();

    // Up to 10 V there is no grid line at 12 V; a 14 V level widens the scale to 14 V with one.
    const QRectF signal = strip.SignalArea();
    const auto gridAt = [&](double volts, double top) {
        return QPointF(strip.XOf(now_ - 5min, now_),
                       signal.bottom() - signal.height() * volts / top);
    };
    const QColor gridColour(222, 228, 235);
    EXPECT_FALSE(PixelIs(image, gridAt(12.0, 14.0), gridColour, 12));
    Report(22, " 14.00");
    image = Render(strip);
    EXPECT_TRUE(PixelIs(image, gridAt(12.0, 14.0), gridColour, 12));
}

TEST_F(ViewRenderTest, AtTheLineRateTheChartAndTextsAreRedrawnFiveTimesASecondAtMost) {
    AntennaView view(model_);
    model_.SetChangeListener([&view](unsigned changes) { view.OnModelChanged(changes); });
    view.show();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } sky, strip;
    QCoreApplication::processEvents();
    view.SkyPlot().installEventFilter(&sky);
    view.SignalStrip().installEventFilter(&strip);

    // A second of angles and levels as fast as they can come; the elevation known, so that the
    // current pointing's mark moves with the azimuth.
    Report(20, "  30.0");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < 1000; ++i) {
        Report(19, QStringLiteral("%1").arg(100.0 + (i % 500) * 0.1, 6, 'f', 1).toStdString());
        Report(22, QStringLiteral("%1").arg((i % 900) * 0.01, 6, 'f', 2).toStdString());
        QCoreApplication::processEvents();
    }
    QTest::qWait(3 * AntennaView::kSlowIntervalMs);
    // However slow the machine, never more often than that.
    EXPECT_GE(strip.paints, 1);
    EXPECT_LE(strip.paints, 1000 / AntennaView::kSlowIntervalMs + 4);
    EXPECT_GE(sky.paints, strip.paints);
    // Once the reports stop, the last ones are shown and nothing stays armed.
    EXPECT_EQ(view.ValueText(ViewValue::Signal),
              QStringLiteral("%1 V").arg(*model_.SignalLevel(), 0, 'f', 2));
    const int shown = strip.paints + sky.paints;
    QTest::qWait(3 * AntennaView::kSlowIntervalMs);
    EXPECT_EQ(strip.paints + sky.paints, shown);
}

// Each delivery repaints only where something changed: what the screen then holds must be what
// a view drawn from scratch shows at the same moment, through minutes of a slewing antenna whose
// trail fades, leaves its span and passes under the marks, and across a grab in between.
TEST_F(ViewRenderTest, PaintedDeliveryByDeliveryTheViewIsWhatAFullDrawingShows) {
    const auto open = [this](AntennaView& view) {
        view.resize(900, 700);
        view.show();
        view.SetSatellites(
            {{QStringLiteral("AsiaSat 7"), 105.5}, {QStringLiteral("Apstar 6C"), 134.0}});
        view.SetKnownPosition(GroundPosition{116.40, 39.90}, PositionSource::Reported);
        QCoreApplication::processEvents();
    };
    AntennaView view(model_);
    model_.SetChangeListener([&view](unsigned changes) { view.OnModelChanged(changes); });
    open(view);
    Report(16, " 196.7");
    Report(17, "  42.5");
    Report(10, std::string(1, '\0'));
    struct RegionRecorder : QObject {
        QRegion last;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                last = static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } sky;
    view.SkyPlot().installEventFilter(&sky);
    const auto screen = [](AntennaView& shown) {
        return shown.screen()
            ->grabWindow(shown.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    // Six minutes: the trail's span and more, four points a delivery. The antenna sweeps across
    // the sky and back over its own trail, the signal rises and falls (so the peak moves), and
    // the lock comes and goes.
    int smallRepaints = 0;
    for (int i = 0; i < 6 * 60 * 10; ++i) {
        const double t = i * 0.1;
        const double azimuth = 150.0 + 60.0 * std::sin(t * 0.021);
        const double elevation = 40.0 + 20.0 * std::sin(t * 0.13);
        Report(19, QStringLiteral("%1").arg(azimuth, 6, 'f', 1).toStdString());
        Report(20, QStringLiteral("%1").arg(elevation, 6, 'f', 2).toStdString());
        Report(22,
               QStringLiteral("%1").arg(5.0 + 4.5 * std::sin(t * 0.05), 6, 'f', 2).toStdString());
        if (i % 300 == 0) {
            Report(23, std::string(1, i % 600 == 0 ? '\x03' : '\x01'));
        }
        now_ += 100ms;
        if (i % 4 == 3) {
            view.Refresh();
            QCoreApplication::processEvents();
            const QRect all = view.SkyPlot().rect();
            const QRect touched = sky.last.boundingRect();
            smallRepaints += touched.width() * touched.height() * 10 < all.width() * all.height();
        }
        if (i == 2000) {
            // A grab draws the view elsewhere; the screen must not lose what it shows.
            view.grab();
        }
    }
    view.Refresh();
    QCoreApplication::processEvents();
    const QImage shown = screen(view);

    AntennaView fresh(model_);
    open(fresh);
    fresh.Refresh();
    QCoreApplication::processEvents();
    const QImage full = screen(fresh);
    ASSERT_EQ(shown.size(), full.size());
    // Alike to the pixel, but for a few levels of antialiasing: the satellites' labels, drawn
    // once as text outlines, come out a shade apart from one drawing to the next.
    int differing = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = full.pixelColor(x, y);
            differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())}) > 16;
        }
    }
    EXPECT_EQ(differing, 0);
    // Most deliveries repainted less than a tenth of the sky plot.
    EXPECT_GT(smallRepaints, 6 * 60 * 10 / 4 / 2);
}

// The view in the console: opened from the Status page or with F2, fed by the link.
class AntennaViewWindowTest : public ConsoleFixture {};

TEST_F(AntennaViewWindowTest, OpensFromTheStatusPageAndShowsTheReportsAsText) {
    StartConsole(Language::English);
    EXPECT_EQ(window->View(), nullptr);
    ASSERT_TRUE(OpenPort("COM1"));
    auto* button = Control<QPushButton>(PageIndex::Status, str::kAntennaView);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Antenna view");
    button->click();
    AntennaView* view = window->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), "Antenna view");
    EXPECT_EQ(view->accessibleName(), "Antenna view");
    EXPECT_EQ(view->SkyPlot().accessibleName(), "Sky plot");
    EXPECT_EQ(view->SignalStrip().accessibleName(), "Signal level, last 10 minutes");
    EXPECT_EQ(view->ValueText(ViewValue::Current), "unknown");

    for (const auto& [type, data] : std::vector<std::pair<int, std::string>>{{19, "  12.5"},
                                                                             {20, "  45.0"},
                                                                             {16, " 196.7"},
                                                                             {17, "  42.5"},
                                                                             {22, "  2.50"},
                                                                             {23, "\x03"},
                                                                             {14, "E116.40"},
                                                                             {15, "N39.90 "}}) {
        com1->Write(ReportFrame(static_cast<std::uint8_t>(type), data));
    }
    ASSERT_TRUE(WaitFor([&] {
        return view->ValueText(ViewValue::Position) == "E116.40 N39.90 (reported by the antenna)";
    }));
    EXPECT_EQ(view->ValueText(ViewValue::Current), "azimuth 12.5°, elevation 45.0°");
    EXPECT_EQ(view->ValueText(ViewValue::Target), "azimuth 196.7°, elevation 42.5°");
    EXPECT_EQ(view->ValueText(ViewValue::Signal), "2.50 V");
    EXPECT_EQ(view->ValueText(ViewValue::Lock), "Locked satellite");
    EXPECT_TRUE(view->SkyPlot().accessibleDescription().contains("azimuth 12.5°, elevation 45.0°"));
    EXPECT_TRUE(view->SignalStrip().accessibleDescription().contains("2.50 V"));
    // The pages still show what they always showed.
    EXPECT_EQ(
        qobject_cast<QLineEdit*>(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField))
            ->text(),
        "12.5");

    // Idle, the view runs no timer.
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] {
        const QList<QTimer*> timers = view->findChildren<QTimer*>();
        return std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
    }));
    EXPECT_TRUE(messages.empty());

    // Closed, it is opened again with F2.
    view->close();
    EXPECT_FALSE(view->isVisible());
    window->AntennaViewAction().trigger();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(window->AntennaViewAction().shortcut(), QKeySequence(Qt::Key_F2));
}

TEST_F(AntennaViewWindowTest, AHiddenViewIsNotPaintedAndCatchesUpWhenShown) {
    StartConsole(Language::English);
    ASSERT_TRUE(OpenPort("COM1"));
    window->OpenAntennaView();
    AntennaView* view = window->View();
    view->hide();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->SkyPlot().installEventFilter(&counter);
    com1->Write(ReportFrame(19, "  33.3"));
    com1->Write(ReportFrame(20, "  22.2"));
    ASSERT_TRUE(WaitFor([&] { return window->ViewModel().Current().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    view->show();
    EXPECT_EQ(view->ValueText(ViewValue::Current), "azimuth 33.3°, elevation 22.2°");
    ASSERT_TRUE(WaitFor([&] { return counter.paints > 0; }));

    // Minimized, it waits as well.
    view->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->isMinimized());
    com1->Write(ReportFrame(19, "  44.4"));
    ASSERT_TRUE(WaitFor([&] { return window->ViewModel().Current()->azimuth == 44.4; }));
    QTest::qWait(3 * AntennaView::kSlowIntervalMs);
    EXPECT_EQ(view->ValueText(ViewValue::Current), "azimuth 33.3°, elevation 22.2°");
    view->showNormal();
    EXPECT_EQ(view->ValueText(ViewValue::Current), "azimuth 44.4°, elevation 22.2°");
}

TEST_F(AntennaViewWindowTest, KeepsItsSizeBetweenRuns) {
    QSettings().remove(QString::fromLatin1(AntennaView::kGeometryKey));
    StartConsole(Language::English);
    window->OpenAntennaView();
    window->View()->resize(931, 712);
    QCoreApplication::processEvents();
    const QSize size = window->View()->size();
    EXPECT_NE(size, window->View()->sizeHint());
    window->View()->close();
    window.reset();

    window = std::make_unique<CVelmoraDlg>();
    window->show();
    window->OpenAntennaView();
    EXPECT_EQ(window->View()->size(), size);
    QSettings().remove(QString::fromLatin1(AntennaView::kGeometryKey));
}

// The Search page's look angles follow the position the antenna reports.
class LookAnglesTest : public ConsoleFixture {
protected:
    TemporaryWorkingDirectory directory_;
};

TEST_F(LookAnglesTest, SearchPageShowsTheLookAnglesFromTheReportedPosition) {
    directory_.WriteFile("satinfo.ini", "[AsiaSat 7]\r\nsatpstn=E105.50\r\nhpol=1152.500\r\n");
    StartConsole(Language::English);
    auto* azimuth = Control<QLineEdit>(PageIndex::Search, ctl::search::kLookAzimuthField);
    auto* elevation = Control<QLineEdit>(PageIndex::Search, ctl::search::kLookElevationField);
    auto* skew = Control<QLineEdit>(PageIndex::Search, ctl::search::kSkewField);
    ASSERT_NE(azimuth, nullptr);
    EXPECT_TRUE(azimuth->text().isEmpty());

    ASSERT_TRUE(OpenPort("COM1"));
    com1->Write(ReportFrame(14, "E116.40"));
    com1->Write(ReportFrame(15, "N39.90 "));
    ASSERT_TRUE(WaitFor([&] { return azimuth->text() == "196.7"; }));
    EXPECT_EQ(elevation->text(), "42.5");
    EXPECT_EQ(skew->text(), "12.7");

    // A latitude that is not one: the position is unknown again (nothing typed on the Settings
    // page) and the fields are emptied.
    com1->Write(ReportFrame(15, "N??.?? "));
    ASSERT_TRUE(WaitFor([&] { return azimuth->text().isEmpty(); }));
    EXPECT_TRUE(elevation->text().isEmpty());
    EXPECT_TRUE(com1->NothingWritten());
}

TEST_F(LookAnglesTest, TheTypedLocationServesUntilTheAntennaReportsOne) {
    directory_.WriteFile("satinfo.ini", "[AsiaSat 7]\r\nsatpstn=E105.50\r\nhpol=1152.500\r\n");
    StartConsole(Language::English);
    auto* azimuth = Control<QLineEdit>(PageIndex::Search, ctl::search::kLookAzimuthField);
    auto* longitude = Control<QLineEdit>(PageIndex::Settings, ctl::settings::kLongitudeField);
    auto* latitude = Control<QLineEdit>(PageIndex::Settings, ctl::settings::kLatitudeField);
    auto* west = Control<QComboBox>(PageIndex::Settings, ctl::settings::kLongitudeHemisphere);
    ASSERT_NE(longitude, nullptr);
    ASSERT_NE(latitude, nullptr);
    window->OpenAntennaView();

    // Valid by the Settings page's own rules only: 0.1 to 180 and 0.1 to 90 as typed.
    longitude->setText("116.4");
    EXPECT_TRUE(azimuth->text().isEmpty());
    latitude->setText("90.004");
    EXPECT_TRUE(azimuth->text().isEmpty());
    latitude->setText(" 39.9 ");
    EXPECT_EQ(azimuth->text(), "196.7");
    EXPECT_EQ(window->View()->ValueText(ViewValue::Position),
              "E116.40 N39.90 (typed on the Settings page)");
    // West of Greenwich the same satellite is far below the horizon.
    west->setCurrentIndex(1);
    EXPECT_TRUE(Control<QLineEdit>(PageIndex::Search, ctl::search::kLookElevationField)
                    ->text()
                    .startsWith('-'));
    west->setCurrentIndex(0);

    // The antenna's own report wins over what is typed, and typing no longer matters.
    ASSERT_TRUE(OpenPort("COM1"));
    com1->Write(ReportFrame(14, "E100.00"));
    com1->Write(ReportFrame(15, "N39.90 "));
    ASSERT_TRUE(WaitFor([&] { return azimuth->text() != "196.7"; }));
    EXPECT_EQ(window->View()->ValueText(ViewValue::Position),
              "E100.00 N39.90 (reported by the antenna)");
    const QString reported = azimuth->text();
    longitude->setText("120");
    EXPECT_EQ(azimuth->text(), reported);
    // Nothing was sent for any of it.
    EXPECT_TRUE(com1->NothingWritten());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace velmora::testing
