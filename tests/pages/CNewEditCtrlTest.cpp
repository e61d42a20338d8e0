#include "pages/CNewEditCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QShortcut>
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

// Key events whose text the line edit would insert although it is not printable: format
// characters (with or without Ctrl), private use, and surrogates, paired or alone.
TEST_F(NumericFieldTest, InvisibleCharactersAreDroppedLikeEveryOtherCharacter) {
    const struct {
        const char* label;
        QString text;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"zero width non-joiner", QString(QChar(0x200C)), Qt::NoModifier},
        {"left-to-right mark", QString(QChar(0x200E)), Qt::NoModifier},
        {"soft hyphen", QString(QChar(0x00AD)), Qt::NoModifier},
        {"format character with Ctrl", QString(QChar(0x200C)), Qt::ControlModifier},
        {"format character with Ctrl+Shift", QString(QChar(0x200D)),
         Qt::ControlModifier | Qt::ShiftModifier},
        {"private use", QString(QChar(0xE000)), Qt::NoModifier},
        {"surrogate pair", QString::fromUtf16(u"\U0001F600"), Qt::NoModifier},
        {"lone high surrogate", QString(QChar(0xD83D)), Qt::NoModifier},
        {"lone low surrogate", QString(QChar(0xDE00)), Qt::NoModifier},
        {"format character before a digit", QString(QChar(0x200C)) + u'7', Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        field_->setText("1");
        QTest::sendKeyEvent(QTest::Click, field_, Qt::Key_unknown, c.text, c.modifiers);
        // Only what the filter keeps is typed: the digit of the last case.
        EXPECT_EQ(field_->text(), c.text.endsWith(u'7') ? "17" : "1");
    }
}

TEST_F(NumericFieldTest, CtrlWithAKeypadKeyTypesNothingAndShortcutsStillWork) {
    field_->setText("12");
    for (const Qt::Key key : {Qt::Key_Period, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Asterisk,
                              Qt::Key_Slash, Qt::Key_5}) {
        QTest::keyClick(field_, key, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(field_->text(), "12") << key;
    }
    int zoomed = 0;
    QShortcut zoom(QKeySequence(Qt::CTRL | Qt::Key_Plus), &window_);
    QObject::connect(&zoom, &QShortcut::activated, [&zoomed] { ++zoomed; });
    QTest::keyClick(field_, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(zoomed, 1);
    EXPECT_EQ(field_->text(), "12");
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
