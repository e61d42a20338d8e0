/*
 * Drives the real main window through its widgets and checks what an operator would see: captions,
 * visible pages, pane texts and button effects. Tests get the window from the fixture, look
 * controls up by page and numeric id, act by clicking or changing the tab, and read the widgets
 * back. The fixture builds its fake ports before the window, since the window fills its port list
 * from them. Tests that start the console once per language must take the window and ports down
 * between passes.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>

#include "pages/CColorListBox.h"
#include "pages/Tabpage5.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/ConsoleFixture.h"

namespace velmora::testing {
namespace {

using ConsoleWindowTest = ConsoleFixture;

// Returns the entries in list order, so comparing the result checks the sorting as well as the
// contents.
QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

// The one page of the main window that is visible, or -1 when none or several are.
int VisiblePage(const CVelmoraDlg& window) {
    int visible = -1;
    for (int page = 0; page < kPageCount; ++page) {
        // Qt reports a child as visible only while its window is shown too, so before show() the
        // result would be -1 whatever the tab.
        if (window.Page(static_cast<PageIndex>(page))->isVisible()) {
            if (visible != -1) {
                return -1;
            }
            visible = page;
        }
    }
    return visible;
}

TEST_F(ConsoleWindowTest, StartsOnTheStatusPageWithPortsSortedByTextAndP12) {
    StartConsole();
    EXPECT_EQ(window->windowTitle(), "Velmora C&M Software");
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->TabControl().count(), kPageCount);
    EXPECT_EQ(window->TabControl().currentIndex(), 0);
    EXPECT_EQ(VisiblePage(*window), 0);

    auto* ports = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
    // Text order compares character by character, so COM10 comes before COM2 because '1' sorts
    // before '2'.
    EXPECT_EQ(Items(*ports), (QStringList{"COM1", "COM10", "COM2"}));
    EXPECT_EQ(ports->currentText(), "COM1");
    auto* products = Control<QComboBox>(PageIndex::Status, ctl::status::kProductList);
    EXPECT_EQ(Items(*products), (QStringList{"P12", "P18", "Q07"}));
    EXPECT_EQ(products->currentText(), "P12");

    EXPECT_TRUE(Control(PageIndex::Status, str::kOpenPort)->isEnabled());
    EXPECT_FALSE(Control(PageIndex::Status, str::kClosePort)->isEnabled());
    auto* bar = Control<QProgressBar>(PageIndex::Status, ctl::status::kSignalBar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_FALSE(window->Link().IsOpen());
    // A pane with nothing to tell holds four spaces, not an empty string.
    EXPECT_EQ(window->PaneLabel(Pane::Lock).text(), "    ");
    EXPECT_EQ(window->PaneLabel(Pane::Event).text(), "    ");
    EXPECT_TRUE(messages.empty());
}

// Bypasses StartConsole, which would create three ports, so the language has to be loaded here
// before the window is built. The window is never shown, as no check depends on visibility.
TEST_F(ConsoleWindowTest, NoOpenablePortGivesAnEmptyListAndOpenDoesNothing) {
    StringTable::Load(Language::Chinese);
    window = std::make_unique<CVelmoraDlg>();
    auto* ports = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
    EXPECT_EQ(ports->count(), 0);
    EXPECT_EQ(ports->currentIndex(), -1);
    // With current index -1 there is no port to open; the click must leave the link closed and
    // raise no operator message.
    Control<QPushButton>(PageIndex::Status, str::kOpenPort)->click();
    EXPECT_FALSE(window->Link().IsOpen());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConsoleWindowTest, TabsSwitchPagesAndEveryReturnButtonGoesBackToStatus) {
    StartConsole();
    QTabBar& tabs = window->TabControl();
    for (int tab = 0; tab < kPageCount; ++tab) {
        tabs.setCurrentIndex(tab);
        EXPECT_EQ(VisiblePage(*window), tab) << "tab " << tab;
    }
    // The loop ended on the last tab, so this is a real change back. Its first pass set the tab
    // that was already current and proved nothing about switching to it.
    tabs.setCurrentIndex(0);
    EXPECT_EQ(VisiblePage(*window), 0);

    const struct {
        PageIndex page;
        int returnButton;
    } returns[] = {{PageIndex::Search, str::kSearchReturn},
                   {PageIndex::Manual, str::kManualReturn},
                   {PageIndex::AlarmLog, str::kAlarmLogReturn}};
    for (const auto& [page, button] : returns) {
        // Leaves Status first, so that index 0 after the click can only come from the return
        // button.
        tabs.setCurrentIndex(static_cast<int>(page));
        auto* returnButton = Control<QPushButton>(page, button);
        ASSERT_NE(returnButton, nullptr) << "return button " << button;
        returnButton->click();
        EXPECT_EQ(tabs.currentIndex(), 0) << "return button " << button;
        EXPECT_EQ(VisiblePage(*window), 0) << "return button " << button;
    }
}

// Builds a new window for each language and compares a sample of captions with literal texts. The
// accessible name of the azimuth field is among them, as it must be translated along with the
// visible label.
TEST_F(ConsoleWindowTest, CaptionsComeFromTheLoadedLanguage) {
    const struct {
        Language language;
        const char* firstTab;
        const char* openButton;
        const char* azimuthLabel;
        const char* aboutTitle;
        const char* azimuthSpoken;
    } cases[] = {
        {Language::Chinese, "状态信息", "开启串口", "实时方位角", "Velmora监控软件，V1.0 ",
         "实时方位角"},
        {Language::English, "Status", "OpenComm", "Real-time azimuth", "Velmora C&M Software",
         "Real-time azimuth"},
    };
    for (const auto& expected : cases) {
        StartConsole(expected.language);
        EXPECT_EQ(window->TabControl().tabText(0), QString::fromUtf8(expected.firstTab));
        EXPECT_EQ(Control<QPushButton>(PageIndex::Status, str::kOpenPort)->text(),
                  QString::fromUtf8(expected.openButton));
        EXPECT_EQ(Control<QLabel>(PageIndex::Status, str::kCurrentAzimuth)->text(),
                  QString::fromUtf8(expected.azimuthLabel));
        EXPECT_EQ(Control<QLabel>(PageIndex::About, str::kAboutTitle)->text(),
                  QString::fromUtf8(expected.aboutTitle));
        EXPECT_EQ(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField)->accessibleName(),
                  QString::fromUtf8(expected.azimuthSpoken));
        EXPECT_EQ(window->AboutAction().text(),
                  QString::fromStdString(StringTable::Text(str::kAboutVelmora, expected.language)));
        // The ports must be gone before the next StartConsole. Assigning a new make_unique result
        // constructs the new object before destroying the old one, so without these resets two
        // COM1 ports would exist in the same directory for a moment. The window goes first because
        // it was built over them.
        window.reset();
        com1.reset();
        com10.reset();
        com2.reset();
    }
}

TEST_F(ConsoleWindowTest, EveryControlWithAnIdHasAnAccessibleName) {
    StartConsole(Language::English);
    for (int page = 0; page < kPageCount; ++page) {
        for (QWidget* control :
             window->Page(static_cast<PageIndex>(page))->findChildren<QWidget*>()) {
            // findChildren descends through all levels and also returns widgets that carry no id;
            // those give 0 and are skipped.
            if (ControlId(control) != 0) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << "control " << ControlId(control) << " on page " << page;
            }
        }
    }
    // The window's own controls: tab control, status bar and its two panes, whose names are
    // their current texts.
    for (const int id :
         {ctl::window::kTabControl, ctl::window::kStatusBar, str::kLockPane, str::kEventPane}) {
        QWidget* control = FindControl(window.get(), id);
        ASSERT_NE(control, nullptr) << "control " << id;
        // Asks the accessibility interface, not accessibleName(), because a label without a name
        // of its own reports its text there. The blank panes pass too, since four spaces are not
        // an empty name.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << "control " << id;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << "control " << id;
    }
}

TEST_F(ConsoleWindowTest, PaneTextIsReplacedWholeWithItsColour) {
    StartConsole();
    window->ShowPaneText(Pane::Event, "2024-03-05 14:07:09 a rather long first line", kRed);
    // Shorter than the first text and in another colour, so a leftover of either would show in the
    // checks below.
    window->ShowPaneText(Pane::Event, "short", kBlue);
    QLabel& pane = window->PaneLabel(Pane::Event);
    EXPECT_EQ(pane.text(), "short");
    EXPECT_EQ(window->PaneText(Pane::Event), "short");
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Writing to the event pane must leave the lock pane at its starting blanks.
    EXPECT_EQ(window->PaneLabel(Pane::Lock).text(), "    ");
}

TEST_F(ConsoleWindowTest, TheLockPaneHoldsBothLockTextsUncut) {
    for (const Language language : {Language::Chinese, Language::English}) {
        StartConsole(language);
        QLabel& pane = window->PaneLabel(Pane::Lock);
        EXPECT_GE(pane.width(), 100);
        for (const int id : {str::kLocked, str::kUnlocked}) {
            const QString text = QString::fromStdString(StringTable::Text(id, language));
            // contentsRect leaves out the frame and margins, so this compares the room really left
            // for text with the text's width in the pane's own font.
            EXPECT_GE(pane.contentsRect().width(), pane.fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
        // Same teardown between languages as above: window first, then the ports, before new ones
        // with the same numbers are made.
        window.reset();
        com1.reset();
        com10.reset();
        com2.reset();
    }
}

TEST_F(ConsoleWindowTest, ExitButtonClosesTheWindow) {
    StartConsole();
    // Without this check a window that never appeared would pass the test.
    ASSERT_TRUE(window->isVisible());
    Control<QPushButton>(PageIndex::Status, str::kExit)->click();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace velmora::testing
