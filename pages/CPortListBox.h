#pragma once

#include <QComboBox>

namespace velmora {

// The Status page's port list. It announces each opening of its list, so that the ports can be
// probed again first and an adapter plugged in after start-up can be chosen.
class CPortListBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    // The list is about to open; entries changed in answer are the ones shown.
    void AboutToShowPopup();
};

}  // namespace velmora
