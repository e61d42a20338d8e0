#pragma once

#include <QAbstractItemDelegate>

namespace velmora {

// Draws one line of a coloured list: the highlight colours when the line is selected, the grey
// text colour when the list is disabled, the line's own colour otherwise; the text on one line,
// left-aligned and centred vertically, cut at the right edge, tabs not expanded; a focus rectangle
// on the line that has the keyboard focus. Every line is one text line of the view's font high.
class ColorLineDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit ColorLineDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text colour of a line in `state` (selected, enabled) with its own `colour`.
    static QColor TextColor(const QStyleOptionViewItem& option, const QColor& colour);

    // Draws the focus rectangle on `rect`; the list draws it alone when it is empty.
    static void DrawFocusRect(QPainter* painter, const QStyleOptionViewItem& option,
                              const QRect& rect);
};

}  // namespace velmora
