#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pages/About.h"
#include "pages/CAboutDlg.h"
#include "pages/CPasswdDlg.h"
#include "pages/CSysCalibration.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage2.h"
#include "pages/Tabpage3.h"
#include "pages/Tabpage4.h"
#include "pages/Tabpage5.h"
#include "resources/ControlIds.h"
#include "resources/StringTable.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TemporaryWorkingDirectory.h"

namespace velmora {
namespace {

using testing::MessageRecorder;
using testing::TemporaryWorkingDirectory;
using testing::TestConsoleWindow;

struct NamedControl {
    std::string dialog;
    int id;
    std::string name;
};

const std::vector<NamedControl>& NamedControls() {
    static const std::vector<NamedControl> controls = {
#define VELMORA_CONTROL(dialog, id, name) {#dialog, ctl::dialog::k##name, #name},
#include "resources/Controls.def"
#undef VELMORA_CONTROL
    };
    return controls;
}

// The widget of a form that a name stands for: kPortList is the widget "portList".
QString ObjectName(const std::string& name) {
    QString objectName = QString::fromStdString(name);
    objectName[0] = objectName[0].toLower();
    return objectName;
}

// The names of the control ids and the numbers in the .ui forms are two tables of the same ids;
// a form edited in Designer must still agree with the names the code and the tests use. Every
// dialog is built as the console builds it, with its form.
class FormControlIdsTest : public ::testing::Test {
protected:
    using Factory = std::function<std::unique_ptr<QWidget>()>;

    std::map<std::string, Factory> Dialogs() {
        return {
            {"status", [this] { return std::make_unique<Tabpage1>(console_); }},
            {"search", [this] { return std::make_unique<Tabpage2>(console_); }},
            {"manual", [this] { return std::make_unique<Tabpage3>(console_); }},
            {"settings", [this] { return std::make_unique<Tabpage4>(console_); }},
            {"alarms", [this] { return std::make_unique<Tabpage5>(console_); }},
            {"password", [this] { return std::make_unique<CPasswdDlg>(console_); }},
            {"calibration", [this] { return std::make_unique<CSysCalibration>(console_); }},
            {"about", [] { return std::make_unique<About>(); }},
            {"aboutBox", [] { return std::make_unique<CAboutDlg>(); }},
        };
    }

    TemporaryWorkingDirectory directory_;
    MessageRecorder messages_;
    TestConsoleWindow console_;
};

TEST_F(FormControlIdsTest, EveryNamedControlIsTheFormsWidgetOfThatName) {
    const auto dialogs = Dialogs();
    for (const NamedControl& named : NamedControls()) {
        // The main window's controls are made in code, not from a form.
        EXPECT_TRUE(named.dialog == "window" || dialogs.contains(named.dialog)) << named.dialog;
    }
    for (const auto& [dialog, make] : dialogs) {
        const std::unique_ptr<QWidget> root = make();
        for (const NamedControl& named : NamedControls()) {
            if (named.dialog != dialog) {
                continue;
            }
            const QWidget* widget = root->findChild<QWidget*>(ObjectName(named.name));
            ASSERT_NE(widget, nullptr) << dialog << "::" << named.name;
            EXPECT_EQ(ControlId(widget), named.id) << dialog << "::" << named.name;
            EXPECT_EQ(FindControl(root.get(), named.id), widget) << dialog << "::" << named.name;
        }
    }
}

// Any other number in a form is the id of the caption the control shows, and a form uses each
// number once.
TEST_F(FormControlIdsTest, EveryOtherIdInAFormIsACaptionString) {
    for (const auto& [name, make] : Dialogs()) {
        const std::unique_ptr<QWidget> root = make();
        std::map<int, int> uses;
        for (const QWidget* control : root->findChildren<QWidget*>()) {
            const int id = ControlId(control);
            if (id == 0 || !InWindowOf(root.get(), control)) {
                continue;
            }
            ++uses[id];
            bool named = false;
            for (const NamedControl& entry : NamedControls()) {
                named = named || (entry.dialog == name && entry.id == id);
            }
            if (!named) {
                EXPECT_FALSE(StringTable::Text(id, Language::English).empty())
                    << name << ": " << id << " (" << control->objectName().toStdString() << ")";
            }
        }
        EXPECT_FALSE(uses.empty()) << name;
        for (const auto& [id, count] : uses) {
            EXPECT_EQ(count, 1) << name << ": " << id;
        }
    }
}

}  // namespace
}  // namespace velmora
