/*
 * Checks that a Chinese ToolkitTranslation changes the text Qt returns for "OK" only while the
 * object lives, and that an English one installs nothing.
 */
#include "app/startup/ToolkitTranslation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

namespace velmora {
namespace {

// The text Qt gives a message box's OK button.
QString OkButtonText() {
    return QCoreApplication::translate("QPlatformTheme", "OK");
}

TEST(ToolkitTranslationTest, QtsOwnButtonsSpeakTheConsolesLanguage) {
    {
        const ToolkitTranslation chinese(Language::Chinese);
        ASSERT_TRUE(chinese.Installed());
        EXPECT_EQ(OkButtonText(), QStringLiteral("确定"));
    }
    // The inner scope has destroyed `chinese`, so its text must be gone.
    EXPECT_EQ(OkButtonText(), QStringLiteral("OK"));
    const ToolkitTranslation english(Language::English);
    EXPECT_FALSE(english.Installed());
    EXPECT_EQ(OkButtonText(), QStringLiteral("OK"));
}

}  // namespace
}  // namespace velmora
