// The satellite editor in the main window: a catalogue started from nothing, each change listed
// at once by the Search page, and a satellite just added searched for on the line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/ConsoleFixture.h"
#include "tests/pages/TestConsoleWindow.h"

namespace velmora::testing {
namespace {

using SatelliteEditorLinkTest = ConsoleFixture;

// Matches raw bytes rather than a C string, so zeros in the buffer do no harm and the text's
// terminator is left out. An empty buffer gives false.
bool Holds(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(SatelliteEditorLinkTest, ASatelliteAddedToNoCatalogueIsSearchedAtOnceThenRenamedAndDeleted) {
    // Must exist before StartConsole, so that the console starts where there is no satinfo.ini and
    // the list is empty as asserted below.
    const TemporaryWorkingDirectory directory;
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    auto* target = Control<QComboBox>(PageIndex::Search, ctl::search::kTargetSatelliteList);
    const auto searchList = [target] {
        std::vector<std::string> names;
        for (int i = 0; i < target->count(); ++i) {
            names.push_back(target->itemText(i).toStdString());
        }
        return names;
    };
    const auto edit = [this](int id, const char* text) {
        Control<QLineEdit>(PageIndex::Settings, id)->setText(QString::fromUtf8(text));
    };
    const auto press = [this](int id) { Control<QPushButton>(PageIndex::Settings, id)->click(); };
    ASSERT_EQ(target->count(), 0);

    // The file keeps each of the two characters in two bytes, F6 CE and C5 B5, where UTF-8 would
    // take three. The orbit 10 is stored as E010.00, with three whole digits and two decimals, and
    // 1000 as 1000.000. lpol and rpol are not typed here and come out equal to hpol.
    edit(ctl::settings::kNewNameField, "鑫诺");
    edit(ctl::settings::kOrbitField, "10");
    edit(ctl::settings::kHorizontalFrequencyField, "1000");
    edit(ctl::settings::kVerticalFrequencyField, "1100");
    press(str::kAddSatellite);
    EXPECT_EQ(directory.ReadFile("satinfo.ini"),
              "[\xF6\xCE\xC5\xB5]\r\nsatpstn=E010.00\r\nhpol=1000.000\r\nvpol=1100.000\r\n"
              "lpol=1000.000\r\nrpol=1000.000\r\n");
    EXPECT_EQ(searchList(), std::vector<std::string>{"鑫诺"});
    EXPECT_EQ(*window->Names().Current(), std::vector<std::string>{"鑫诺"});

    Control<QRadioButton>(PageIndex::Search, str::kDirectSearch)->click();
    target->setCurrentIndex(0);
    Control<QPushButton>(PageIndex::Search, str::kSaveAndSearch)->click();
    // The lambda tells ReadUntil when to stop reading; the outer Holds decides whether the orbit
    // was really sent.
    EXPECT_TRUE(Holds(com1->ReadUntil([](const auto& bytes) { return Holds(bytes, "E010.00"); }),
                      "E010.00"));

    // The other fields keep their values. One name in the list afterwards shows that the entry was
    // replaced, not added beside the old one.
    edit(ctl::settings::kNewNameField, "鑫诺2");
    press(str::kModifySatellite);
    EXPECT_EQ(searchList(), std::vector<std::string>{"鑫诺2"});
    press(str::kDeleteSatellite);
    EXPECT_EQ(searchList(), std::vector<std::string>{});
    EXPECT_EQ(*window->Names().Current(), std::vector<std::string>{});
    EXPECT_EQ(directory.ReadFile("satinfo.ini"), "");

    // The ids must match as a whole, so opening the port and searching raised no message of their
    // own.
    std::vector<int> ids;
    for (const MessageRequest& message : messages) {
        ids.push_back(message.textId);
    }
    EXPECT_EQ(ids, (std::vector<int>{str::kSatelliteAdded, str::kSatelliteModified,
                                     str::kSatelliteDeleted}));
}

}  // namespace
}  // namespace velmora::testing
