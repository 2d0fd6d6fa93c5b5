#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <QCollator>
#include <QCollatorSortKey>
#include <QItemSelectionModel>
#include <QTreeView>

#include "app/SortListModel.h"

// Posted to the list's parent after every sort: wParam = the column,
// lParam = 1 for ascending, 0 for descending.
inline constexpr int WM_LIST_SORTED = 0x510;

class CSortListCtrl;
class CSortListDelegate;

// A row of the list, or its header, as an item list hands one out
// (list.topLevelItem(row)->setSelected(true)): a handle that names the row,
// for code written against such a list.
class CSortListItem {
public:
    CSortListItem(const CSortListCtrl* list, int row) : m_list(list), m_row(row) {}

    const CSortListItem* operator->() const { return this; }
    explicit operator bool() const;
    int Row() const { return m_row; }

    QString text(int column) const;
    int textAlignment(int column) const;
    bool isSelected() const;
    void setSelected(bool selected) const;

private:
    const CSortListCtrl* m_list;
    int m_row;  // -1 for the header
};

// A report-view list whose rows each own a SortCell and that sorts all rows by
// the text of a column when its header is clicked (again: the other way).
// With the keyboard focus it shows a frame inside its edge.
// The rows live in a compact model; the view shows only the rows in sight.
class CSortListCtrl : public QTreeView {
    Q_OBJECT

public:
    explicit CSortListCtrl(QWidget* parent = nullptr);
    ~CSortListCtrl() override;

    // Adds a column with its header text, alignment (of header and cells) and width.
    void InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width);
    int columnCount() const { return m_model->columnCount(); }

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
    int GetItemCount() const { return m_model->RowCount(); }
    QString GetItemText(int row, int column) const { return m_model->Text(row, column); }
    void SetItemText(int row, int column, const QString& text) { m_model->SetText(row, column, text); }
    // A path in a cell: shown as text, and kept byte for byte beside it, so
    // that a name that is not valid UTF-8 still names its file.
    void SetItemPath(int row, int column, const std::string& path) { m_model->SetPath(row, column, path); }
    std::string GetItemPath(int row, int column) const { return m_model->Path(row, column); }
    // How a column cuts a text too long for it: at the end (the default) or,
    // for names and paths, in the middle, so that their ends stay in view.
    void SetColumnElideMode(int column, Qt::TextElideMode mode);
    // The text a cell shows at the column's present width, cut as it is drawn.
    QString ShownText(int row, int column) const;

    // The tooltip of a cell, from source (see CSortListModel::ToolTipSource);
    // ToolTip gives the text a cell shows as its tooltip, empty for none.
    void SetToolTipSource(CSortListModel::ToolTipSource source) { m_model->SetToolTipSource(std::move(source)); }
    QString ToolTip(int row, int column) const { return m_model->index(row, column).data(Qt::ToolTipRole).toString(); }
    // The columns of a file's name and of its path: both cut in the middle,
    // so that names of one pattern ("pacman10-…_017.mp3") can be told
    // apart, and the whole path as their tooltip; the tooltips of the other
    // columns come from others.
    void SetNameColumns(int nameColumn, int pathColumn, CSortListModel::ToolTipSource others = {});
    // Selected rows in row order; the first of them, or -1.
    std::vector<int> GetSelectedRows() const;
    int GetFirstSelectedRow() const;
    bool IsRowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    // The row with the keyboard focus, or -1; moving it selects nothing.
    int GetCurrentRow() const;
    void SetCurrentRow(int row);
    void ScrollToRow(int row);

    // The rows and the header as handles, as an item list gives them.
    CSortListItem topLevelItem(int row) const { return CSortListItem(this, row); }
    CSortListItem headerItem() const { return CSortListItem(this, -1); }
    QRect visualItemRect(const CSortListItem& item) const;
    void setCurrentItem(const CSortListItem& item, int column = 0);
    void setCurrentItem(const CSortListItem& item, int column, QItemSelectionModel::SelectionFlags command);

    int32_t m_sortColumn = -1;
    int32_t m_sortAscending = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

signals:
    // The selection changed; the row with the focus changed; a row was double-clicked.
    void itemSelectionChanged();
    void currentItemChanged();
    void itemDoubleClicked(int row);

private:
    friend class CSortListItem;

    void OnColumnClick(int column);

    CSortListModel* m_model;                  // owned by the control
    CSortListDelegate* m_delegate;            // owned by the control
    // The rows painted last time; a cell changed outside them needs no repaint.
    int m_firstRowInSight = 0;
    int m_lastRowInSight = std::numeric_limits<int>::max();
    std::vector<QCollatorSortKey> m_sortKeys;  // keys of the sort column by pre-sort row
    QCollator m_collator;
};
