/*
 * Installs Qt's own Chinese translation for the object's lifetime and takes it out again on
 * destruction.
 */
#include "app/startup/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace velmora {

ToolkitTranslation::ToolkitTranslation(Language language) {
    // English needs no translation: Qt's own texts are English.
    if (language != Language::Chinese) {
        return;
    }
    // Stays false unless both loading and installing succeed, so the destructor removes only what
    // was really installed.
    installed_ =
        translator_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&translator_);
}

ToolkitTranslation::~ToolkitTranslation() {
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

}  // namespace velmora
