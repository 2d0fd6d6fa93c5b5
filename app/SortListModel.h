#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

// The small record every row carries: the row's index (set at insertion and
// refreshed before every sort) and the caller's data for the row.
struct SortCell {
    SortCell();
    SortCell(SortCell&& other) noexcept;
    SortCell& operator=(SortCell&& other) noexcept;
    ~SortCell();
    SortCell(const SortCell&) = delete;
    SortCell& operator=(const SortCell&) = delete;

    int32_t row = 0;
    void* data = nullptr;

    // Cells alive in the program (tests check that each is freed once).
    static int LiveCount();
};

// The rows of a sortable list, held compactly: a list of a hundred thousand
// movies is a hundred thousand of these, so a row keeps its cell and the
// texts of all its columns in one string of UTF-8 (a path as its own bytes),
// and the view asks for a text only when it shows it.
class CSortListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CSortListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Sets column's heading and the alignment of its heading and cells; a
    // column past the last adds the columns up to it.
    void SetColumn(int column, const QString& heading, Qt::Alignment alignment);
    Qt::Alignment ColumnAlignment(int column) const;
    QString ColumnHeading(int column) const;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Inserts a row with the text of column 0 at row (0 ... RowCount()).
    void InsertRow(int row, const QString& text, void* data);
    void RemoveRow(int row);
    void RemoveAllRows();

    // The row's cell; null when there is no such row.
    SortCell* Cell(int row);
    const SortCell* Cell(int row) const;

    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // A path cell shows the path as text and keeps its bytes.
    void SetPath(int row, int column, const std::string& path);
    std::string Path(int row, int column) const;
    // The text as UTF-8, cut to at most limit bytes, never inside a character.
    QByteArray Utf8Text(int row, int column, size_t limit) const;

    // Where a cell's tooltip comes from: the text for a row and column, or
    // an empty text for none. None at first.
    using ToolTipSource = std::function<QString(int row, int column)>;
    void SetToolTipSource(ToolTipSource source) { m_toolTips = std::move(source); }

    // Puts the rows in the order that less gives them (a stable sort: rows
    // less does not tell apart keep their order). Selection and the current
    // row move with their rows.
    void SortRows(const std::function<bool(const SortCell&, const SortCell&)>& less);

private:
    struct Row {
        SortCell cell;
        std::string texts;          // each column: its length, then its bytes (see SortListModel.cpp)
        uint32_t pathColumns = 0;   // bit c: column c holds path bytes, not text
    };
    struct Column {
        QString heading;
        Qt::Alignment alignment;
    };

    bool IsPathCell(const Row& row, int column) const;
    void SetField(int row, int column, std::string_view bytes, bool isPath);

    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    ToolTipSource m_toolTips;
};
