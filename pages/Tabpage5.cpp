#include "pages/Tabpage5.h"

#include "pages/CColorListBox.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "ui_Tabpage5.h"

namespace velmora {

Tabpage5::Tabpage5(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage5>()) {
    ui_->setupUi(this);
    SetCaptions(this, {1500, 1501});
    ui_->alarmLog->setAccessibleName(LoadedText(2004));
    SetAccessibleNames(this);
    connect(ui_->clearButton, &QPushButton::clicked, this, &Tabpage5::OnClearLog);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
}

Tabpage5::~Tabpage5() = default;

CColorListBox& Tabpage5::AlarmLog() {
    return *ui_->alarmLog;
}

void Tabpage5::OnClearLog() {
    ui_->alarmLog->Clear();
}

}  // namespace velmora
