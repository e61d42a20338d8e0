#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "protocol/CommandFrame.h"

namespace Ui {
class Tabpage3;
}

namespace velmora {

class PageHost;

// The Manual control page: moves one axis at a time by a step angle of 0.1 to 20.0 degrees, one
// frame per press, and shows the live angles and signal level that the main window writes into
// its read-only angle and signal fields. All members run on the GUI thread.
class Tabpage3 : public QWidget {
    Q_OBJECT

public:
    // Starts with the azimuth axis selected and the slider at position 10 (1.0 degree).
    explicit Tabpage3(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage3() override;

    // The azimuth and polarization axis buttons: enables clockwise and anti-clockwise, disables up
    // and down.
    void OnAxisAzimuthOrPolarization();
    // The elevation axis button: enables up and down, disables clockwise and anti-clockwise.
    void OnAxisElevation();
    // Any change of the slider position (dragging, keys, page clicks): the step field shows the
    // step.
    void OnStepScroll();

    // The direction buttons. Each press sends at most one frame; with the port closed
    // or an axis that the button does not move, an error box instead.
    void OnClockwise();
    void OnCounterClockwise();
    void OnElevationUp();
    void OnElevationDown();
    // The Stop button: the stop command, as the Status page sends it; str::kOpenPortFirst while the
    // port is closed.
    void OnStop();

    // Writes one manual move with `code` and the step angle shown in the step field. `code` is one
    // of AzimuthCw ... PolarizationCcw (any other code throws std::invalid_argument); the caller
    // has checked that the port is open.
    void SendManualMove(CommandCode code);

    // The step-angle text of slider position `position` (1 to 200): position / 10 with one
    // decimal, except that multiples of 38 show (position + 1) / 10 ("3.9" at 38).
    static QString StepAngleText(int position);

    // The step slider: tenths of a degree.
    static constexpr int kMinimumStep = 1;
    static constexpr int kMaximumStep = 200;
    static constexpr int kStepTickInterval = 20;
    static constexpr int kStepPage = 10;
    static constexpr int kInitialStep = 10;

private:
    // The checks shared by the direction buttons: the port first, then the axis the button moves.
    void MoveAzimuthOrPolarization(CommandCode azimuthCode, CommandCode polarizationCode);
    void MoveElevation(CommandCode code);

    PageHost& host_;
    std::unique_ptr<Ui::Tabpage3> ui_;
    // The one move frame, rewritten by every press.
    CommandFrame moveFrame_;
};

}  // namespace velmora
