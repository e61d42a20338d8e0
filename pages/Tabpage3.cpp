#include "pages/Tabpage3.h"

#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "ui_Tabpage3.h"

namespace velmora {
namespace {

// At slider positions that are multiples of this the step shown, and therefore sent, is the next
// tenth of a degree (3.9 at 38); the controller has always been commanded with these steps.
constexpr int kShiftedStepMultiple = 38;

}  // namespace

Tabpage3::Tabpage3(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage3>()) {
    ui_->setupUi(this);

    ui_->azimuthRadio->setChecked(true);
    QSlider* slider = ui_->stepSlider;
    slider->setRange(kMinimumStep, kMaximumStep);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(kStepTickInterval);
    slider->setSingleStep(1);
    slider->setPageStep(kStepPage);
    slider->setValue(kInitialStep);
    OnStepScroll();
    OnAxisAzimuthOrPolarization();

    // One frame per press: a held button must not repeat the move.
    for (QPushButton* button : {ui_->clockwiseButton, ui_->counterClockwiseButton,
                                ui_->elevationUpButton, ui_->elevationDownButton}) {
        button->setAutoRepeat(false);
    }

    SetCaptions(this,
                {str::kControlAxis, str::kAzimuthAxis, str::kElevationAxis, str::kPolarizationAxis,
                 str::kManualAzimuth, str::kManualElevation, str::kManualPolarization,
                 str::kManualSignalLevel, str::kDeltaAngle, str::kClockwise, str::kAntiClockwise,
                 str::kElevationUp, str::kElevationDown, str::kManualStop, str::kManualReturn});
    // The slider is the buddy of the step caption; the field beside it shows the same angle.
    ui_->stepField->setAccessibleName(LoadedText(str::kDeltaAngle).trimmed() +
                                      QStringLiteral(" (°)"));
    SetAccessibleNames(this);

    connect(ui_->azimuthRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnAxisAzimuthOrPolarization();
        }
    });
    connect(ui_->polarizationRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnAxisAzimuthOrPolarization();
        }
    });
    connect(ui_->elevationRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnAxisElevation();
        }
    });
    connect(slider, &QSlider::valueChanged, this, [this] { OnStepScroll(); });
    connect(ui_->clockwiseButton, &QPushButton::clicked, this, [this] { OnClockwise(); });
    connect(ui_->counterClockwiseButton, &QPushButton::clicked, this,
            [this] { OnCounterClockwise(); });
    connect(ui_->elevationUpButton, &QPushButton::clicked, this, [this] { OnElevationUp(); });
    connect(ui_->elevationDownButton, &QPushButton::clicked, this, [this] { OnElevationDown(); });
    connect(ui_->stopButton, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
}

Tabpage3::~Tabpage3() = default;

QString Tabpage3::StepAngleText(int position) {
    const int shown = position % kShiftedStepMultiple == 0 ? position + 1 : position;
    return QString::asprintf("%.1f", shown / 10.0);
}

void Tabpage3::OnAxisAzimuthOrPolarization() {
    ui_->clockwiseButton->setEnabled(true);
    ui_->counterClockwiseButton->setEnabled(true);
    ui_->elevationUpButton->setEnabled(false);
    ui_->elevationDownButton->setEnabled(false);
}

void Tabpage3::OnAxisElevation() {
    ui_->clockwiseButton->setEnabled(false);
    ui_->counterClockwiseButton->setEnabled(false);
    ui_->elevationUpButton->setEnabled(true);
    ui_->elevationDownButton->setEnabled(true);
}

void Tabpage3::OnStepScroll() {
    ui_->stepField->setText(StepAngleText(ui_->stepSlider->value()));
}

void Tabpage3::OnClockwise() {
    MoveAzimuthOrPolarization(CommandCode::AzimuthCw, CommandCode::PolarizationCw);
}

void Tabpage3::OnCounterClockwise() {
    MoveAzimuthOrPolarization(CommandCode::AzimuthCcw, CommandCode::PolarizationCcw);
}

void Tabpage3::OnElevationUp() {
    MoveElevation(CommandCode::ElevationUp);
}

void Tabpage3::OnElevationDown() {
    MoveElevation(CommandCode::ElevationDown);
}

void Tabpage3::OnStop() {
    host_.SendCommand(BuildSimpleCommand(CommandCode::Stop), this);
}

void Tabpage3::MoveAzimuthOrPolarization(CommandCode azimuthCode, CommandCode polarizationCode) {
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    // The page disables these buttons on the elevation axis, so only a direct call meets this
    // guard; clockwise answers as anti-clockwise does, so that no call passes without a word.
    const bool azimuth = ui_->azimuthRadio->isChecked();
    if (!azimuth && !ui_->polarizationRadio->isChecked()) {
        ShowError(this, str::kSelectAzimuthOrPolarizationAxis);
        return;
    }
    SendManualMove(azimuth ? azimuthCode : polarizationCode);
}

void Tabpage3::MoveElevation(CommandCode code) {
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    if (!ui_->elevationRadio->isChecked()) {
        ShowError(this, str::kSelectElevationAxis);
        return;
    }
    SendManualMove(code);
}

void Tabpage3::SendManualMove(CommandCode code) {
    // The field is what the operator sees, so the field is what is sent.
    moveFrame_ = BuildManualMove(code, ui_->stepSlider->value(),
                                 ui_->stepField->text().trimmed().toStdString());
    host_.SendCommand(moveFrame_, this);
}

}  // namespace velmora
