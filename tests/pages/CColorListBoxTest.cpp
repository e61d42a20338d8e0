/*
 * Checks the coloured list by its row data and by the pixels it paints. The fixture gives one list
 * a known palette and size, grabs its viewport as an image and counts pixels that match a colour
 * rule. The later tests check scrolling, comparing the selected row, the top row and the scroll
 * range as lines are added to a hidden and then a shown list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <functional>

#include "pages/CColorListBox.h"
#include "protocol/StatusDecoder.h"

namespace velmora {
namespace {

// A list drawn offscreen with a fixed palette, so the colours of the drawing rules can be told
// apart in its pixels.
class ColorListFixture : public ::testing::Test {
protected:
    // Highlighted text (250, 250, 0) counts as Yellowish but not Reddish, and disabled text (128,
    // 128, 128) only as Greyish, so a pixel count shows which drawing rule was used.
    void SetUp() override {
        QPalette palette = list.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(10, 20, 30));
        palette.setColor(QPalette::HighlightedText, QColor(250, 250, 0));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        list.setPalette(palette);
        list.resize(240, 120);
    }

    // The row must be scrolled into view, since its offset is taken from the top row: with
    // TopRow() at 0, row 1 starts one RowHeight() down.
    QImage Row(int row) {
        const QImage image = list.viewport()->grab().toImage();
        return image.copy(0, (row - list.TopRow()) * list.RowHeight(), image.width(),
                          list.RowHeight());
    }

    static int Count(const QImage& image, const std::function<bool(QColor)>& match) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += match(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return count;
    }
    // Thresholds instead of exact colours, because smoothed glyph edges blend the text colour with
    // the background.
    static bool Reddish(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
    static bool Yellowish(QColor c) { return c.red() > 180 && c.green() > 180 && c.blue() < 90; }
    static bool Greyish(QColor c) {
        // The limit of 200 on red keeps the white background out of the count.
        return c.red() < 200 && std::abs(c.red() - c.green()) < 8 &&
               std::abs(c.red() - c.blue()) < 8;
    }

    CColorListBox list;
};

TEST_F(ColorListFixture, AddReturnsTheIndexKeepsTheColourAndClearStartsOver) {
    EXPECT_EQ(list.AddColoredString("first", kRed.ToColorRef()), 0);
    EXPECT_EQ(list.AddColoredString("second", kBlue.ToColorRef()), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(1), "second");
    // The low byte holds red and the high byte blue, so red is 0x0000FF and blue 0xFF0000.
    EXPECT_EQ(list.ColorRef(0), 0x0000FFu);
    EXPECT_EQ(list.ColorRef(1), 0xFF0000u);
    // Adding lines selects nothing by itself.
    EXPECT_EQ(list.SelectedRow(), -1);
    // Rows outside the list give an empty text and colour 0 instead of failing.
    EXPECT_EQ(list.Text(2), "");
    EXPECT_EQ(list.ColorRef(-1), 0u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(0), "");
    EXPECT_EQ(list.AddColoredString("again", kGreen.ToColorRef()), 0);
}

TEST_F(ColorListFixture, TextIsItsOwnColourHighlightedWhenSelectedGreyWhenDisabled) {
    // Both rows have the same text and colour, so selection is the only difference between their
    // pictures.
    list.AddColoredString("MMMM WWWW", kRed.ToColorRef());
    list.AddColoredString("MMMM WWWW", kRed.ToColorRef());
    list.SelectRow(1);
    const QImage plain = Row(0);
    const QImage selected = Row(1);
    EXPECT_GT(Count(plain, Reddish), 10);
    EXPECT_EQ(Count(plain, Yellowish), 0);
    EXPECT_EQ(Count(selected, Reddish), 0);
    EXPECT_GT(Count(selected, Yellowish), 10);
    // More than half of the row must have the exact highlight colour, which shows that the
    // background is filled and not just the text recoloured.
    EXPECT_GT(Count(selected, [](QColor c) { return c == QColor(10, 20, 30); }),
              selected.width() * selected.height() / 2);

    list.setEnabled(false);
    // Row 0 is not selected, so its grey text comes from the disabled state alone.
    const QImage disabled = Row(0);
    EXPECT_EQ(Count(disabled, Reddish), 0);
    EXPECT_GT(Count(disabled, Greyish), 10);
}

TEST_F(ColorListFixture, ALongLineIsCutAtTheRightEdgeNeverWrapped) {
    list.AddColoredString(QString(400, u'M'), kRed.ToColorRef());
    const QImage image = list.viewport()->grab().toImage();
    const QImage below =
        image.copy(0, list.RowHeight(), image.width(), image.height() - list.RowHeight());
    // More red pixels than the row has columns shows that the line is really drawn; a wrapped
    // remainder would appear in the image below.
    EXPECT_GT(Count(Row(0), Reddish), image.width());
    EXPECT_EQ(Count(below, Reddish), 0);
    // Text reaches the right edge of the row.
    const QImage lastColumns = Row(0).copy(image.width() - 8, 0, 8, list.RowHeight());
    EXPECT_GT(Count(lastColumns, Reddish), 0);
}

TEST_F(ColorListFixture, ATabIsNotExpandedToATabStop) {
    // A second list with the same palette and size draws a blank where the first has a tab. The
    // pictures must match pixel for pixel, and a tab stop would shift the second M.
    CColorListBox withBlank;
    withBlank.setPalette(list.palette());
    withBlank.resize(list.size());
    list.AddColoredString("M\tM", kRed.ToColorRef());
    withBlank.AddColoredString("M M", kRed.ToColorRef());
    EXPECT_EQ(list.viewport()->grab().toImage(), withBlank.viewport()->grab().toImage());
}

TEST_F(ColorListFixture, AnEmptyFocusedListShowsOnlyAFocusRectangle) {
    // A widget takes keyboard focus only when it is visible in the active window, hence this
    // order.
    list.show();
    QApplication::setActiveWindow(&list);
    list.setFocus();
    ASSERT_TRUE(list.hasFocus());
    const QImage focused = list.viewport()->grab().toImage();
    list.clearFocus();
    const QImage unfocused = list.viewport()->grab().toImage();
    EXPECT_NE(focused, unfocused);
    // Nothing but the rectangle: the rows below the first line stay blank.
    const QImage rest = focused.copy(0, list.RowHeight() + 1, focused.width(),
                                     focused.height() - list.RowHeight() - 1);
    EXPECT_EQ(Count(rest, [](QColor c) { return c != Qt::white; }), 0);
}

TEST_F(ColorListFixture, TheNewestLineIsSelectedAndScrolledIntoView) {
    for (int i = 0; i < 1000; ++i) {
        list.AddColoredString(QString::number(i), kBlue.ToColorRef());
        list.SelectRow(list.Count() - 1);
    }
    EXPECT_EQ(list.SelectedRow(), 999);
    // The whole row must lie inside the viewport, so a partly cut last line fails.
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(999, 0))));
    EXPECT_EQ(list.indexAt(list.visualRect(list.model()->index(999, 0)).center()).row(), 999);
    EXPECT_GT(list.TopRow(), 900);
}

// The Alarm log's page is mostly hidden while lines come: the list then sets its scroll range once
// a delivery, and once it is shown every line must still be reachable.
TEST_F(ColorListFixture, LinesAddedWhileHiddenAreAllReachableOnceShown) {
    ASSERT_FALSE(list.isVisible());
    for (int i = 0; i < 1000; ++i) {
        list.AddColoredString(QString::number(i), kBlue.ToColorRef());
        // Selects after every hundredth line, at rows 99, 199 and so on up to 999, as if each
        // hundred were one delivery.
        if (i % 100 == 99) {
            list.SelectRow(list.Count() - 1);
        }
    }
    // No selection follows this line, so row 999 stays selected although the list now holds 1001
    // lines.
    list.AddColoredString(QStringLiteral("after the last delivery"), kRed.ToColorRef());
    list.show();
    // The scroll bar counts rows: if 6 whole rows fit, 1001 lines give a maximum of 995. The
    // height is read after show(), when the layout is settled.
    const int visible = list.viewport()->height() / list.RowHeight();
    EXPECT_EQ(list.verticalScrollBar()->maximum(), list.Count() - visible);
    EXPECT_EQ(list.SelectedRow(), 999);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(999, 0))));

    // Shown, a new line extends the range at once.
    list.AddColoredString(QStringLiteral("shown"), kRed.ToColorRef());
    EXPECT_EQ(list.verticalScrollBar()->maximum(), list.Count() - visible);
    // At the end of the range the centre of the last row must map back to that row, so no line is
    // left below the reachable part.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    EXPECT_EQ(
        list.indexAt(list.visualRect(list.model()->index(list.Count() - 1, 0)).center()).row(),
        list.Count() - 1);
}

}  // namespace
}  // namespace velmora
