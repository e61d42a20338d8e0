#include "pages/Tabpage4.h"

#include "app/ConsoleWindow.h"
#include "pages/PageSupport.h"
#include "ui_Tabpage4.h"

namespace velmora {

Tabpage4::Tabpage4(ConsoleWindow& console, QWidget* parent)
    : QWidget(parent), console_(console), ui_(std::make_unique<Ui::Tabpage4>()) {
    ui_->setupUi(this);
    SetAccessibleNames(this);
}

Tabpage4::~Tabpage4() = default;

}  // namespace velmora
