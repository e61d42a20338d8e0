/*
 * Shows coloured lines in a list view that places its rows by arithmetic. The vertical scroll
 * bar's value is the top row, counted in rows and not pixels; painting, hit testing and scrolling
 * all start from it. Calls that add or clear lines go to the model, whose change notices come back
 * through the row and reset handlers, which schedule repaints. updateGeometries derives the scroll
 * range from the line count and viewport height, so it has to run before the bar can accept a
 * position that new lines have made possible.
 */
#include "pages/CColorListBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "pages/ColorLineDelegate.h"
#include "pages/ColorLineModel.h"

namespace velmora {

CColorListBox::CColorListBox(QWidget* parent)
    : QListView(parent), model_(new ColorLineModel(this)), delegate_(new ColorLineDelegate(this)) {
    // Setting the model also creates the selection model that the selection methods use without a
    // null test.
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
}

int CColorListBox::AddColoredString(const QString& text, std::uint32_t colorRef) {
    return model_->Append(text, colorRef);
}

void CColorListBox::SelectRow(int row) {
    if (row < 0 || row >= Count()) {
        // This drops the selection but not the current index, so arrow keys still move from the
        // old line.
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int CColorListBox::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // Single selection over a one-column list leaves at most one index, so the first is the
    // answer.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CColorListBox::Clear() {
    model_->Clear();
}

int CColorListBox::Count() const {
    return model_->rowCount();
}

QString CColorListBox::Text(int row) const {
    return row >= 0 && row < Count() ? model_->Text(row) : QString();
}

std::uint32_t CColorListBox::ColorRef(int row) const {
    return row >= 0 && row < Count() ? model_->ColorRef(row) : 0;
}

int CColorListBox::TopRow() const {
    return verticalScrollBar()->value();
}

int CColorListBox::RowHeight() const {
    // At least 1, because other methods divide by this height.
    return std::max(1, fontMetrics().height());
}

int CColorListBox::VisibleRows() const {
    // A partly shown last row is not counted: 105 pixels with 20-pixel rows give 5.
    return std::max(1, viewport()->height() / RowHeight());
}

QRect CColorListBox::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_) {
        return {};
    }
    // With top row 10 and 16-pixel rows, row 12 starts at y = 32; a row above the top gets a
    // negative y.
    return QRect(0, (index.row() - TopRow()) * RowHeight(), viewport()->width(), RowHeight());
}

QModelIndex CColorListBox::indexAt(const QPoint& point) const {
    // Needed before the division, which rounds toward zero: y = -5 would otherwise count as the
    // top row.
    if (point.y() < 0) {
        return {};
    }
    const int row = TopRow() + point.y() / RowHeight();
    return row < Count() ? model_->index(row) : QModelIndex();
}

void CColorListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    const int visible = VisibleRows();
    int top = TopRow();
    switch (hint) {
        case PositionAtTop:
            top = row;
            break;
        case PositionAtBottom:
            // With 10 visible rows, row 30 gives top 21, so rows 21 to 30 are shown.
            top = row - visible + 1;
            break;
        case PositionAtCenter:
            top = row - visible / 2;
            break;
        case EnsureVisible:
            // The view moves only when the row is not wholly visible, and then by the least that
            // brings it in. A row cut off at the bottom edge counts as outside.
            if (row < top) {
                top = row;
            } else if (row >= top + visible) {
                top = row - visible + 1;
            }
            break;
    }
    // The range may still be that of a list with fewer lines when rows were just added.
    updateGeometries();
    // The scroll bar itself holds the value down to its maximum, so only the range set just before
    // matters at the upper end.
    verticalScrollBar()->setValue(std::max(0, top));
}

void CColorListBox::doItemsLayout() {
    // Skips QListView's per-row layout: the rows are placed by arithmetic.
    QAbstractItemView::doItemsLayout();
}

void CColorListBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = Count();
    if (rows == 0) {
        if (hasFocus()) {
            // An empty list has no current row to carry the focus mark, so it is drawn where the
            // first row would be.
            option.rect = QRect(0, 0, viewport()->width(), RowHeight());
            ColorLineDelegate::DrawFocusRect(&painter, option, option.rect);
        }
        return;
    }
    const QRect area = event->rect();
    // Only rows touching the exposed area are painted, which keeps the cost independent of the
    // list's length. The last one may lie partly below the viewport.
    const int first = std::max(0, TopRow() + area.top() / RowHeight());
    const int last = std::min(rows - 1, TopRow() + area.bottom() / RowHeight());
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selection = selectionModel();
    const bool enabled = isEnabled();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row);
        QStyleOptionViewItem item = option;
        item.rect = visualRect(index);
        item.index = index;
        // The base option carries the focus state of the whole widget. It is cleared for each row
        // so that only the current one gets it back below.
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (!enabled) {
            item.state &= ~QStyle::State_Enabled;
        }
        if (selection->isSelected(index)) {
            item.state |= QStyle::State_Selected;
        }
        if (index == current && hasFocus()) {
            item.state |= QStyle::State_HasFocus;
        }
        delegate_->paint(&painter, item, index);
    }
}

void CColorListBox::updateGeometries() {
    QAbstractItemView::updateGeometries();
    const int visible = VisibleRows();
    // The greatest top row still fills the viewport: 100 lines with 12 visible give 88. A list
    // that fits has the range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, Count() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
}

void CColorListBox::showEvent(QShowEvent* event) {
    // Catches up on lines added while the list was hidden, when rowsInserted leaves the range
    // alone.
    updateGeometries();
    QListView::showEvent(event);
}

void CColorListBox::scrollContentsBy(int, int) {
    // The distances passed in are not used: the whole viewport is repainted from the new top row.
    viewport()->update();
}

void CColorListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    // QListView's own handler would lay out every row again. A hidden list (its page not shown)
    // sets its scroll range when it is shown or scrolled, not with every line.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (!isVisible()) {
        return;
    }
    updateGeometries();
    // Lines added below the view change nothing on the screen. With top 10 and 5 visible rows, row
    // 15 may show in part and needs a repaint; row 16 does not.
    if (start <= TopRow() + VisibleRows()) {
        viewport()->update();
    }
}

void CColorListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows still exist at this point, but update only schedules the painting, which then runs
    // with the lines that remain.
    viewport()->update();
}

void CColorListBox::reset() {
    QAbstractItemView::reset();
    // A reset can change the line count, so the range is set again before the repaint.
    updateGeometries();
    viewport()->update();
}

QModelIndex CColorListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = Count();
    if (rows == 0) {
        return {};
    }
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    int row = current;
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious:
            row = current - 1;
            break;
        case MoveDown:
        case MoveNext:
            row = current + 1;
            break;
        case MovePageUp:
            row = current - VisibleRows();
            break;
        case MovePageDown:
            row = current + VisibleRows();
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        case MoveLeft:
        case MoveRight:
            break;
    }
    // Steps past either end stop at the first or last line, so Page Down near the end lands on the
    // last one.
    return model_->index(std::clamp(row, 0, rows - 1));
}

int CColorListBox::horizontalOffset() const {
    return 0;
}

int CColorListBox::verticalOffset() const {
    // The base class expects pixels here, while the scroll bar counts rows.
    return TopRow() * RowHeight();
}

bool CColorListBox::isIndexHidden(const QModelIndex&) const {
    return false;
}

void CColorListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    // A drag that reaches above the viewport starts at the top visible row, since indexAt refuses
    // a negative y.
    const QModelIndex top = indexAt(QPoint(0, std::max(0, area.top())));
    if (!top.isValid()) {
        return;
    }
    QModelIndex bottom = indexAt(QPoint(0, area.bottom()));
    if (!bottom.isValid()) {
        // The rectangle may end in the empty space below the last line; the selection then runs to
        // that line.
        bottom = model_->index(Count() - 1);
    }
    selectionModel()->select(QItemSelection(top, bottom), command);
}

QRegion CColorListBox::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    // One row past the whole visible ones, and included in the range, so that a partly shown
    // bottom row belongs to the region too.
    const int bottom = top + VisibleRows();
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last) {
            region += QRect(0, (first - top) * RowHeight(), viewport()->width(),
                            (last - first + 1) * RowHeight());
        }
    }
    return region;
}

QSize CColorListBox::viewportSizeHint() const {
    // Asks for room for the lines it holds, but for no more than 20.
    return QSize(viewport()->width(), std::min(Count(), 20) * RowHeight());
}

}  // namespace velmora
