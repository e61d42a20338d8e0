#include "pages/CNewEditCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace velmora {
namespace {

// Types `keys` one character at a time, as the operator would; '\b' is the Backspace key.
void Type(QWidget* field, const std::string& keys) {
    for (const char key : keys) {
        if (key == '\b') {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, QString(QChar::fromLatin1(key)));
        }
    }
}

class NumericFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(field_);
        layout->addWidget(next_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        field_->setFocus();
    }

    QWidget window_;
    CNewEditCtrl* field_ = new CNewEditCtrl(&window_);
    CNewEditCtrl* next_ = new CNewEditCtrl(&window_);
};

TEST_F(NumericFieldTest, TypedCharactersAreFiltered) {
    const struct {
        const char* start;
        bool selectAll;
        std::string keys;
        const char* text;
    } cases[] = {
        {"", false, "12.5.3", "12.53"},   // the second point is dropped
        {"", false, "-5+3", "53"},        // no sign can be typed
        {"", false, "+-", ""},            // the field may stay empty
        {"", false, ".", "."},            // a lone point is the page's to refuse
        {"", false, "1 2,3aZ_/", "123"},  // blanks, commas, letters and the rest
        {"", false, "0123456789", "0123456789"},
        {"12.5", true, ".", "12.5"},        // the selection still holds the point
        {"12.5", true, "7", "7"},           // a digit replaces the selection
        {"12.5", true, ".7", "7"},          // the point dropped, the digit replaces
        {"12.5", false, "\b\b", "12"},      // Backspace also takes the point
        {"12.5", false, "\b\b.5", "12.5"},  // and a new point is accepted afterwards
        {"1", false, "\b\b\b", ""},         // Backspace on an empty field does nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.keys);
        field_->setText(QString::fromLatin1(c.start));
        if (c.selectAll) {
            field_->selectAll();
        }
        Type(field_, c.keys);
        EXPECT_EQ(field_->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(NumericFieldTest, KeypadDigitsAndTheKeypadPointAreTyped) {
    QTest::keyClick(field_, Qt::Key_4, Qt::KeypadModifier);
    QTest::keyClick(field_, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(field_, Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(field_, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(field_->text(), "4.2");
}

TEST_F(NumericFieldTest, EditingKeysAndShortcutsKeepWorking) {
    Type(field_, "123");
    QTest::keyClick(field_, Qt::Key_Home);
    QTest::keyClick(field_, Qt::Key_Delete);
    EXPECT_EQ(field_->text(), "23");
    QTest::keyClick(field_, Qt::Key_Right);
    Type(field_, ".");
    EXPECT_EQ(field_->text(), "2.3");
    QTest::keyClick(field_, Qt::Key_End);
    QTest::keyClick(field_, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(field_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field_->text(), "2.");
    EXPECT_EQ(QApplication::clipboard()->text(), "3");
    QTest::keyClick(field_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field_->text(), "2.3");

    QTest::keyClick(field_, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field_->selectedText(), "2.3");
    QTest::keyClick(field_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "2.3");
    QTest::keyClick(field_, Qt::Key_End);
    QTest::keyClick(field_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field_->text(), "2.32.3");  // pasted text is not filtered

    QSignalSpy returned(field_, &QLineEdit::returnPressed);
    QTest::keyClick(field_, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    QTest::keyClick(field_, Qt::Key_Tab);
    EXPECT_TRUE(next_->hasFocus());
}

TEST_F(NumericFieldTest, PastedAndProgrammaticTextIsNotFiltered) {
    field_->setText("-1,5 x");
    EXPECT_EQ(field_->text(), "-1,5 x");
    QApplication::clipboard()->setText("+2..7");
    field_->clear();
    field_->paste();
    EXPECT_EQ(field_->text(), "+2..7");
}

TEST_F(NumericFieldTest, InputMethodCommitsAreTypedCharacters) {
    field_->setText("1");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("2a.3.-4\u3000\uff15"));
    QApplication::sendEvent(field_, &commit);
    EXPECT_EQ(field_->text(), "12.34");
    QInputMethodEvent point;
    point.setCommitString(".5");
    QApplication::sendEvent(field_, &point);
    EXPECT_EQ(field_->text(), "12.345");
}

}  // namespace
}  // namespace velmora
