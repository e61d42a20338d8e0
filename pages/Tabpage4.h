#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Tabpage4;
}

namespace velmora {

class PageHost;

// The System settings page. It holds no controls yet: the local position, calibration and
// compass controls (1034 to 1037, 1425, 2006, 2007, Return 1400) come with the settings work.
// The main window writes the decoder's settings fields by control id, so those reports take
// effect as soon as the controls exist. GUI thread only.
class Tabpage4 : public QWidget {
    Q_OBJECT

public:
    explicit Tabpage4(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage4() override;

private:
    PageHost& host_;
    std::unique_ptr<Ui::Tabpage4> ui_;
};

}  // namespace velmora
