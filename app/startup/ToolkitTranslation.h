#pragma once

#include <QTranslator>

#include "resources/StringTable.h"

namespace velmora {

// The texts Qt itself puts on the console's dialogs (the OK and Cancel buttons of every message
// box, the file dialog's), in the console's language: Qt's own Chinese translation when the
// console speaks Chinese (Debian's qt6-translations-l10n), nothing otherwise. Create it after the
// application object; it stays installed while it lives.
class ToolkitTranslation {
public:
    explicit ToolkitTranslation(Language language);
    ~ToolkitTranslation();
    ToolkitTranslation(const ToolkitTranslation&) = delete;
    ToolkitTranslation& operator=(const ToolkitTranslation&) = delete;

    // True when Qt's texts now come in the console's language from a translation.
    bool Installed() const { return installed_; }

private:
    QTranslator translator_;
    bool installed_ = false;
};

}  // namespace velmora
