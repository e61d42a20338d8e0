#include "pages/Tabpage4.h"

#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "ui_Tabpage4.h"

namespace velmora {

Tabpage4::Tabpage4(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage4>()) {
    ui_->setupUi(this);
    SetAccessibleNames(this);
}

Tabpage4::~Tabpage4() = default;

}  // namespace velmora
