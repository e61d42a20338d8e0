#pragma once

// What every page test puts around its page: a working directory of its own, a fake antenna on
// COM<ComNumber>, the operator messages and the main window double.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <memory>

#include "resources/StringTable.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TemporaryWorkingDirectory.h"

namespace velmora::testing {

// The pages are tested in Chinese, the console's first language; English is loaded again after
// each test for the tests that follow.
template <typename Page, unsigned ComNumber>
class PageTest : public ::testing::Test {
protected:
    void SetUp() override { StringTable::Load(Language::Chinese); }
    void TearDown() override { StringTable::Load(Language::English); }

    // Creates the page over the catalogue as it is now; with `openPort` the link is open on the
    // fake antenna.
    void CreatePage(bool openPort = true) {
        if (openPort) {
            ASSERT_TRUE(console_.OpenPort(ComNumber));
        }
        page_ = std::make_unique<Page>(console_);
    }

    template <typename T>
    T* Control(int id) {
        return ExpectControl<T>(page_.get(), id);
    }
    void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

    // Declared first, so the page and the window are gone before it is.
    TemporaryWorkingDirectory directory_;
    PortsDirectory ports_;
    FakeAntennaPort antenna_{ports_, ComNumber};
    MessageRecorder messages_;
    TestConsoleWindow console_;
    std::unique_ptr<Page> page_;
};

}  // namespace velmora::testing
