/*
 * Builds the About page and the About box in each language and compares their labels. Both use the
 * same control ids, but the page follows the string table while the box keeps its Chinese title
 * under either language.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "pages/About.h"
#include "pages/CAboutDlg.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

QString LabelText(const QWidget& root, int id) {
    return FindControl<QLabel>(&root, id)->text();
}

TEST(AboutTest, PageShowsTheLoadedStringsWhileTheBoxKeepsTheTemplate) {
    for (const Language language : {Language::Chinese, Language::English}) {
        // Loaded before the widgets are built, so that they are created under this language.
        StringTable::Load(language);
        About page;
        CAboutDlg box;
        EXPECT_EQ(LabelText(page, str::kAboutTitle),
                  QString::fromStdString(StringTable::Text(str::kAboutTitle, language)));
        EXPECT_EQ(LabelText(page, str::kAboutMaker),
                  QString::fromStdString(StringTable::Text(str::kAboutMaker, language)));
        EXPECT_EQ(LabelText(box, str::kAboutTitle), QString::fromUtf8("Velmora控制软件，Ver:1.0"));
        // The picture is our own 140 x 43 drawing.
        const QLabel* picture = box.findChild<QLabel*>("picture");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixmap().size(), QSize(140, 43));
        EXPECT_FALSE(picture->accessibleName().isEmpty());
        // The accessible name is the title without its surrounding white space.
        EXPECT_EQ(FindControl(&page, str::kAboutTitle)->accessibleName(),
                  QString::fromStdString(StringTable::Text(str::kAboutTitle, language)).trimmed());
    }
    // The loaded language is shared state, so English is left behind for later tests.
    StringTable::Load(Language::English);
}

}  // namespace
}  // namespace velmora
