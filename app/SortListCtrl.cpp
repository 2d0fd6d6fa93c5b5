#include "app/SortListCtrl.h"

#include <algorithm>

#include <QHeaderView>

#include "platform/FileHelpers.h"
#include "platform/Messages.h"
#include "platform/Utf8Text.h"

namespace {

int liveCells = 0;

// Where a cell keeps the bytes of the path it shows.
constexpr int kPathRole = Qt::UserRole + 1;

// Sort keys are cut as the 260-byte text buffers of the comparison cut them:
// to 259 bytes, never inside a character.
constexpr int kSortKeyBytes = 259;

QString CutSortKey(const QString& text) { return QString::fromStdString(CutUtf8(text.toUtf8(), kSortKeyBytes)); }

// A row of the list with the cell it owns; the cell goes with the row.
class SortRow : public QTreeWidgetItem {
public:
    SortRow() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}

    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* list = qobject_cast<const CSortListCtrl*>(treeWidget());
        const auto* otherRow = dynamic_cast<const SortRow*>(&other);
        if (list == nullptr || otherRow == nullptr) return QTreeWidgetItem::operator<(other);
        return CSortListCtrl::CompareRows(&cell, &otherRow->cell, list) < 0;
    }

    SortCell cell;
};

}  // namespace

SortCell::SortCell() { ++liveCells; }

SortCell::~SortCell() { --liveCells; }

int SortCell::LiveCount() { return liveCells; }

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);  // sorting is ours, by text, on header clicks
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);  // nothing sorted yet
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setNumericMode(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CSortListCtrl::OnColumnClick);
}

CSortListCtrl::~CSortListCtrl() { DeleteAllRows(); }

void CSortListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width) {
    const int count = std::max(columnCount(), column + 1);
    setColumnCount(count);
    if (static_cast<int>(m_columnAlignment.size()) < count)
        m_columnAlignment.resize(static_cast<size_t>(count), Qt::AlignLeft);
    m_columnAlignment[static_cast<size_t>(column)] = alignment;
    headerItem()->setText(column, heading);
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    setColumnWidth(column, width);
}

int CSortListCtrl::InsertRow(int row, const QString& text, void* data) {
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new SortRow;
    item->cell.data = data;
    insertTopLevelItem(row, item);
    const int index = indexOfTopLevelItem(item);
    item->cell.row = index;
    SetItemText(index, 0, text);
    return index;
}

const SortCell* CSortListCtrl::CellOf(int row) const {
    const auto* item = dynamic_cast<const SortRow*>(topLevelItem(row));
    return item ? &item->cell : nullptr;
}

void* CSortListCtrl::GetRowData(int row) const {
    const SortCell* cell = CellOf(row);
    return cell ? cell->data : nullptr;
}

bool CSortListCtrl::SetRowData(int row, void* data) {
    auto* item = dynamic_cast<SortRow*>(topLevelItem(row));
    if (item == nullptr) return false;
    item->cell.data = data;
    return true;
}

void CSortListCtrl::DeleteRow(int row) {
    if (row < 0 || row >= topLevelItemCount()) return;
    delete takeTopLevelItem(row);
}

void CSortListCtrl::DeleteAllRows() { clear(); }

void CSortListCtrl::OnColumnClick(int column) {
    // The list sorted is the one the user works in from now on.
    setFocus(Qt::MouseFocusReason);
    const bool ascending = column == m_sortColumn ? m_sortAscending == 0 : true;
    SortByColumn(column, ascending);
}

void CSortListCtrl::SortByColumn(int column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending ? 1 : 0;

    // Every row's key is taken before the rows start to move.
    const int count = topLevelItemCount();
    m_sortKeys.assign(static_cast<size_t>(count), QString());
    for (int i = 0; i < count; ++i) {
        if (auto* item = dynamic_cast<SortRow*>(topLevelItem(i))) item->cell.row = i;
        m_sortKeys[static_cast<size_t>(i)] = CutSortKey(GetItemText(i, column));
    }
    // The direction is applied by CompareRows, so the view always sorts "ascending".
    if (column >= 0 && column < columnCount()) sortItems(column, Qt::AscendingOrder);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortKeys.clear();

    if (QWidget* owner = parentWidget()) PostMessage(owner, WM_LIST_SORTED, column, ascending ? 1 : 0);
}

int CSortListCtrl::CompareRows(const SortCell* first, const SortCell* second, const CSortListCtrl* list) {
    const auto keyOf = [list](const SortCell* cell) {
        const size_t row = static_cast<size_t>(cell->row);
        return row < list->m_sortKeys.size() ? list->m_sortKeys[row] : QString();
    };
    const QString firstText = keyOf(first);
    const QString secondText = keyOf(second);
    return list->m_sortAscending == 1 ? list->m_collator.compare(firstText, secondText)
                                      : list->m_collator.compare(secondText, firstText);
}

QString CSortListCtrl::GetItemText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CSortListCtrl::SetItemText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0) return;
    item->setText(column, text);
    const Qt::Alignment alignment =
        column < static_cast<int>(m_columnAlignment.size()) ? m_columnAlignment[static_cast<size_t>(column)] : Qt::AlignLeft;
    item->setTextAlignment(column, alignment | Qt::AlignVCenter);
}

void CSortListCtrl::SetItemPath(int row, int column, const std::string& path) {
    SetItemText(row, column, PathToText(path));
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setData(column, kPathRole, QByteArray::fromStdString(path));
}

std::string CSortListCtrl::GetItemPath(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) return {};
    const QVariant bytes = item->data(column, kPathRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : TextToPath(item->text(column));
}

std::vector<int> CSortListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : selectedItems()) {
        const int row = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (row >= 0) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CSortListCtrl::GetFirstSelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}
