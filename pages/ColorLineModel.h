#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

// The lines of a coloured list: each line is a text with its own colour. Lines are only appended
// or all removed at once, so the list grows without limit at a constant cost per line.
class ColorLineModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The role under which data() gives a line's colour as a Win32 COLORREF (0x00BBGGRR).
    static constexpr int kColorRefRole = Qt::UserRole + 1;

    explicit ColorLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole: the text; Qt::ForegroundRole: the colour as a QColor; kColorRefRole: the
    // colour as a COLORREF.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends a line; returns its row, or -1 when the model holds as many rows as a row number can
    // count (the line is then not added).
    int Append(const QString& text, std::uint32_t colorRef);

    // Removes every line.
    void Clear();

    const QString& Text(int row) const { return lines_[static_cast<std::size_t>(row)].text; }
    std::uint32_t ColorRef(int row) const { return lines_[static_cast<std::size_t>(row)].colorRef; }

    // The QColor of a COLORREF value (red in the lowest byte).
    static QColor ToColor(std::uint32_t colorRef);

private:
    struct Line {
        QString text;
        std::uint32_t colorRef = 0;
    };
    std::vector<Line> lines_;
};

}  // namespace velmora
