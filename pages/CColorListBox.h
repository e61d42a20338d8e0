#pragma once

#include <QListView>
#include <QString>

#include <cstdint>

namespace velmora {

class ColorLineModel;
class ColorLineDelegate;

// The alarm log's list: every line carries its own colour (a Win32 COLORREF, red in the lowest
// byte). Only one line can be selected. Lines are one text line high, never wrapped, and there is
// no horizontal scrolling: a long line is cut at the right edge.
//
// QListView lays out every row again whenever rows are inserted, which makes an append cost grow
// with the length of the log. All rows here have the same height, so this view places them itself
// (row r at r times the row height, scrolled by whole rows) and an append and its selection cost
// the same with a million lines as with ten. Only the GUI thread may use it.
class CColorListBox : public QListView {
    Q_OBJECT

public:
    explicit CColorListBox(QWidget* parent = nullptr);

    // Appends `text` as the last line in `colorRef`; returns the line's index, or a negative value
    // when the list cannot take another line (then nothing is added).
    int AddColoredString(const QString& text, std::uint32_t colorRef);

    // Makes `row` the selected and current line and scrolls it into view; -1 clears the selection.
    void SelectRow(int row);

    // The selected line; -1 when none is.
    int SelectedRow() const;

    // Removes every line.
    void Clear();

    int Count() const;
    // The text and colour of line `row`; an empty text and 0 for a row outside the list.
    QString Text(int row) const;
    std::uint32_t ColorRef(int row) const;

    // The first line shown at the top.
    int TopRow() const;

    // The height of every line: one text line of the list's font.
    int RowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QSize viewportSizeHint() const override;

private:
    // Whole lines that fit the viewport; at least 1.
    int VisibleRows() const;

    ColorLineModel* model_;
    ColorLineDelegate* delegate_;
};

}  // namespace velmora
