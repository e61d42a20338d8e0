/*
 * Paints the rows of a coloured list straight from the model's text and COLORREF roles. paint
 * layers the highlight, the focus rectangle and the text in that order, so the fill cannot cover
 * the other two. TextColor and DrawFocusRect need no delegate object and can be called without
 * one.
 */
#include "pages/ColorLineDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "pages/ColorLineModel.h"

namespace velmora {

ColorLineDelegate::ColorLineDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

// Selection is tested before the disabled state, so a selected line in a disabled list keeps the
// highlighted text colour that goes with the fill in paint. Both use the Active group, which keeps
// the selection's look when the window is inactive.
QColor ColorLineDelegate::TextColor(const QStyleOptionViewItem& option, const QColor& colour) {
    if (option.state & QStyle::State_Selected) {
        return option.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    if (!(option.state & QStyle::State_Enabled)) {
        return option.palette.color(QPalette::Disabled, QPalette::Text);
    }
    return colour;
}

void ColorLineDelegate::DrawFocusRect(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QRect& rect) {
    QStyleOptionFocusRect focus;
    // Copies only the common part of the option, such as state and palette; the rectangle and
    // background are set separately below.
    focus.QStyleOption::operator=(option);
    focus.rect = rect;
    // Some styles draw the frame only after keyboard navigation; the flag makes them draw it
    // however the focus arrived.
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = option.palette.color(
        (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

void ColorLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The pen, font and clip set below must not carry over to the next row drawn with this
    // painter.
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Highlight));
    }
    if (option.state & QStyle::State_HasFocus) {
        DrawFocusRect(painter, option, option.rect);
    }
    const QColor own =
        ColorLineModel::ToColor(index.data(ColorLineModel::kColorRefRole).value<std::uint32_t>());
    painter->setPen(TextColor(option, own));
    painter->setFont(option.font);
    // One line cut at the right edge: the clip keeps a long line inside its row, and without
    // Qt::TextExpandTabs a tab is drawn as a single blank rather than moved to a tab stop.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

// The text is not measured, so a long line neither widens the row nor costs time here.
QSize ColorLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), option.fontMetrics.height());
}

}  // namespace velmora
