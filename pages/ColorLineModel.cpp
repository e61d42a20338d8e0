/*
 * Stores the lines in a vector whose index is the row number, and serves them to views by role.
 * Append and Clear wrap each change in the begin and end calls of Qt's model protocol, without
 * which attached views would keep stale row counts.
 */
#include "pages/ColorLineModel.h"

#include <QColor>

#include <limits>

namespace velmora {

ColorLineModel::ColorLineModel(QObject* parent) : QAbstractListModel(parent) {}

int ColorLineModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a line has no children, so only the invalid root index has rows.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(lines_.size());
}

QVariant ColorLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const Line& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return line.text;
        case Qt::ForegroundRole:
            return ToColor(line.colorRef);
        case kColorRefRole:
            return QVariant::fromValue(line.colorRef);
        default:
            return {};
    }
}

int ColorLineModel::Append(const QString& text, std::uint32_t colorRef) {
    if (lines_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return -1;
    }
    // The new row is the old size: with three lines stored, the next one becomes row 3.
    const int row = static_cast<int>(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(Line{text, colorRef});
    endInsertRows();
    return row;
}

void ColorLineModel::Clear() {
    beginResetModel();
    lines_.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory of a long list to be
    // released.
    lines_.shrink_to_fit();
    endResetModel();
}

QColor ColorLineModel::ToColor(std::uint32_t colorRef) {
    // 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
    return QColor(static_cast<int>(colorRef & 0xFFu), static_cast<int>((colorRef >> 8) & 0xFFu),
                  static_cast<int>((colorRef >> 16) & 0xFFu));
}

}  // namespace velmora
