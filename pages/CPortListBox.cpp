/*
 * Entries changed by directly connected slots are in place before the base class opens the list.
 */
#include "pages/CPortListBox.h"

namespace velmora {

void CPortListBox::showPopup() {
    emit AboutToShowPopup();
    QComboBox::showPopup();
}

}  // namespace velmora
