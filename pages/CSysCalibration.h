#pragma once

#include <QDialog>

#include <memory>

#include "protocol/CommandFrame.h"

namespace Ui {
class CSysCalibration;
}

namespace velmora {

class PageHost;

// The system calibration dialog: one compensation angle for one axis, 0.01 to 90 degrees, sent
// after the operator confirms the warning that it changes how the antenna works. Every showing
// starts with azimuth selected and an empty angle, and sends at most one command. The main
// window runs it modally once the maintenance password was accepted. GUI thread only.
class CSysCalibration : public QDialog {
    Q_OBJECT

public:
    static constexpr double kMinimumAngle = 0.01;
    static constexpr double kMaximumAngle = 90.0;

    explicit CSysCalibration(PageHost& host, QWidget* parent = nullptr);
    ~CSysCalibration() override;

    // The OK button and the Enter key: str::kOpenPortFirst while the port is closed,
    // str::kInvalidCompensationAngle for an angle outside 0.01 to 90 (the dialog stays open);
    // otherwise the warning str::kConfirmCalibration, and with OK the command of the selected axis.
    // Either answer closes the dialog.
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // SetAzimuthOffset, SetElevationOffset or SetPolarizationOffset, by the selected radio button.
    CommandCode SelectedAxis() const;

    PageHost& host_;
    std::unique_ptr<Ui::CSysCalibration> ui_;
    // Set once this showing has written its command.
    bool sent_ = false;
};

}  // namespace velmora
