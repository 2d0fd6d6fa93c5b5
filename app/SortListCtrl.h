#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QCollator>
#include <QEvent>
#include <QTreeWidget>

// Posted to the list's parent after every sort: wParam = the column,
// lParam = 1 for ascending, 0 for descending.
inline constexpr int WM_LIST_SORTED = 0x510;

// The small record every row carries: the row's index (set at insertion and
// refreshed before every sort) and the caller's data for the row.
struct SortCell {
    SortCell();
    ~SortCell();
    SortCell(const SortCell&) = delete;
    SortCell& operator=(const SortCell&) = delete;

    int32_t row = 0;
    void* data = nullptr;

    // Cells alive in the program (tests check that each is freed once).
    static int LiveCount();
};

// A report-view list whose rows each own a SortCell and that sorts all rows by
// the text of a column when its header is clicked (again: the other way).
class CSortListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CSortListCtrl(QWidget* parent = nullptr);
    ~CSortListCtrl() override;

    // Adds a column with its header text, alignment (of header and cells) and width.
    void InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width);

    // Inserts a row at index row (clamped to the row count) with the text of
    // column 0 and the caller's data (null for none). Returns its index.
    int InsertRow(int row, const QString& text, void* data = nullptr);
    // The caller's data of the row; null when the row has none or does not exist.
    void* GetRowData(int row) const;
    // Replaces the row's data; false when the row has no cell.
    bool SetRowData(int row, void* data);
    void DeleteRow(int row);
    void DeleteAllRows();

    // Sorts every row by the text of column, then posts WM_LIST_SORTED to the parent.
    void SortByColumn(int column, bool ascending);
    // Order of two rows by their sort-column texts as they stood when the sort
    // began: locale-aware, letter case counting, each text cut to 259 bytes.
    static int CompareRows(const SortCell* first, const SortCell* second, const CSortListCtrl* list);

    // Row and cell access by index.
    int GetItemCount() const { return topLevelItemCount(); }
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    // A path in a cell: shown as text, and kept byte for byte beside it, so
    // that a name that is not valid UTF-8 still names its file.
    void SetItemPath(int row, int column, const std::string& path);
    std::string GetItemPath(int row, int column) const;
    // Selected rows in row order; the first of them, or -1.
    std::vector<int> GetSelectedRows() const;
    int GetFirstSelectedRow() const;

    int32_t m_sortColumn = -1;
    int32_t m_sortAscending = 1;

private:
    void OnColumnClick(int column);
    const SortCell* CellOf(int row) const;

    std::vector<Qt::Alignment> m_columnAlignment;
    std::vector<QString> m_sortKeys;  // texts of the sort column by pre-sort row
    QCollator m_collator;
};
