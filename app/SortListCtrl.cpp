#include "app/SortListCtrl.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include "platform/Messages.h"

namespace {

// The width of the frame that marks the list with the keyboard focus.
constexpr int kFocusFrameWidth = 2;

// Sort keys are cut as the 260-byte text buffers of the comparison cut them:
// to 259 bytes, never inside a character.
constexpr size_t kSortKeyBytes = 259;

// A name too long for width, cut in the middle. The part of its file name
// from the last '_' on (a sound's number: "pacman10-…_017.mp3") stays whole,
// after as much of its start as fits; a name without one, or whose end
// alone does not fit, is cut in the middle evenly.
QString ElideName(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const qsizetype tailStart = text.lastIndexOf('_');
    if (tailStart <= text.lastIndexOf('/') + 1) return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString tail = text.mid(tailStart);
    const int tailWidth = metrics.horizontalAdvance(tail);
    const QString head = metrics.elidedText(text.left(tailStart), Qt::ElideRight, width - tailWidth);
    // At least one character of the start besides the ellipsis, or it says nothing.
    if (head.size() < 2 || metrics.horizontalAdvance(head) + tailWidth > width)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    return head + tail;
}

}  // namespace

// Draws the cells as the standard delegate does; a column of names or paths
// cuts a text too long for it in the middle (ElideName), the others at the end.
class CSortListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::map<int, Qt::TextElideMode> elideModes;  // by column; others cut at the end

    // The options of a cell as it is drawn: its text already cut to the
    // room it has.
    QStyleOptionViewItem CellOption(const QStyleOptionViewItem& view, const QModelIndex& index) const {
        QStyleOptionViewItem option = view;
        initStyleOption(&option, index);
        const auto found = elideModes.find(index.column());
        if (found != elideModes.end() && found->second == Qt::ElideMiddle) {
            const QWidget* widget = option.widget;
            const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            option.text = ElideName(option.text, option.fontMetrics, textRect.width() - 2 * margin);
            option.textElideMode = Qt::ElideNone;
        }
        return option;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& view, const QModelIndex& index) const override {
        const QStyleOptionViewItem option = CellOption(view, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    }
};

CSortListItem::operator bool() const { return m_row < 0 || m_row < m_list->GetItemCount(); }

QString CSortListItem::text(int column) const {
    return m_row < 0 ? m_list->m_model->ColumnHeading(column) : m_list->GetItemText(m_row, column);
}

int CSortListItem::textAlignment(int column) const {
    return static_cast<int>(m_list->m_model->ColumnAlignment(column) | Qt::AlignVCenter);
}

bool CSortListItem::isSelected() const { return m_row >= 0 && m_list->IsRowSelected(m_row); }

void CSortListItem::setSelected(bool selected) const {
    if (m_row >= 0) const_cast<CSortListCtrl*>(m_list)->SetRowSelected(m_row, selected);
}

CSortListCtrl::CSortListCtrl(QWidget* parent)
    : QTreeView(parent), m_model(new CSortListModel(this)), m_delegate(new CSortListDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CSortListCtrl::itemSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CSortListCtrl::currentItemChanged);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit itemDoubleClicked(index.row()); });
}

CSortListCtrl::~CSortListCtrl() { DeleteAllRows(); }

void CSortListCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The list with the keyboard focus says so with a frame inside its
    // edge, also when it has no rows (the style's focus mark alone is a faint
    // dotted line round one row, or nothing).
    if (hasFocus()) {
        QPainter painter(viewport());
        const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
        const QRect all = viewport()->rect();
        for (int i = 0; i < kFocusFrameWidth; ++i) {
            const QRect ring = all.adjusted(i, i, -i, -i);
            painter.fillRect(ring.left(), ring.top(), ring.width(), 1, mark);
            painter.fillRect(ring.left(), ring.bottom(), ring.width(), 1, mark);
            painter.fillRect(ring.left(), ring.top(), 1, ring.height(), mark);
            painter.fillRect(ring.right(), ring.top(), 1, ring.height(), mark);
        }
    }
    const QModelIndex top = indexAt(QPoint(0, 0));
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    m_firstRowInSight = top.isValid() ? top.row() : 0;
    m_lastRowInSight = bottom.isValid() ? bottom.row() : std::numeric_limits<int>::max();
}

// A cell out of sight is not repainted: the tree view would first look for
// its row among all rows, from the row it looked at last, and a batch writing
// the statuses of a sorted list of 100,000 movies would spend its time there.
// Scrolling, resizing and moving rows repaint what comes into sight.
void CSortListCtrl::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    const bool oneRow = topLeft.isValid() && topLeft.row() == bottomRight.row();
    if (oneRow && !QAccessible::isActive() &&
        (topLeft.row() < m_firstRowInSight || topLeft.row() > m_lastRowInSight))
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void CSortListCtrl::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void CSortListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void CSortListCtrl::SetColumnElideMode(int column, Qt::TextElideMode mode) {
    m_delegate->elideModes[column] = mode;
    viewport()->update();
}

void CSortListCtrl::SetNameColumns(int nameColumn, int pathColumn, CSortListModel::ToolTipSource others) {
    SetColumnElideMode(nameColumn, Qt::ElideMiddle);
    SetColumnElideMode(pathColumn, Qt::ElideMiddle);
    SetToolTipSource([this, nameColumn, pathColumn, others = std::move(others)](int row, int column) -> QString {
        if (column == nameColumn || column == pathColumn) return GetItemText(row, pathColumn);
        return others ? others(row, column) : QString();
    });
}

// The cell's text as the delegate hands it to the style to draw.
QString CSortListCtrl::ShownText(int row, int column) const {
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid()) return {};
    QStyleOptionViewItem view;
    initViewItemOption(&view);
    view.rect = visualRect(index);
    const QStyleOptionViewItem option = m_delegate->CellOption(view, index);
    if (option.textElideMode == Qt::ElideNone) return option.text;
    const QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return option.fontMetrics.elidedText(option.text, option.textElideMode, textRect.width() - 2 * margin);
}

void CSortListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width) {
    if (column < 0) return;
    m_model->SetColumn(column, heading, alignment);
    setColumnWidth(column, width);
}

int CSortListCtrl::InsertRow(int row, const QString& text, void* data) {
    row = std::clamp(row, 0, GetItemCount());
    m_model->InsertRow(row, text, data);
    return row;
}

void* CSortListCtrl::GetRowData(int row) const {
    const SortCell* cell = m_model->Cell(row);
    return cell ? cell->data : nullptr;
}

bool CSortListCtrl::SetRowData(int row, void* data) {
    SortCell* cell = m_model->Cell(row);
    if (cell == nullptr) return false;
    cell->data = data;
    return true;
}

void CSortListCtrl::DeleteRow(int row) { m_model->RemoveRow(row); }

// The selection goes first, with its notices, as when the rows go one by one.
void CSortListCtrl::DeleteAllRows() {
    selectionModel()->clear();
    if (m_model->RowCount() > 0) m_model->RemoveAllRows();
}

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
    const int count = GetItemCount();
    m_sortKeys.clear();
    m_sortKeys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_model->Cell(i)->row = i;
        m_sortKeys.push_back(m_collator.sortKey(QString::fromUtf8(m_model->Utf8Text(i, column, kSortKeyBytes))));
    }
    if (column >= 0 && column < columnCount())
        m_model->SortRows([this](const SortCell& a, const SortCell& b) { return CompareRows(&a, &b, this) < 0; });
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortKeys.clear();
    m_sortKeys.shrink_to_fit();

    if (QWidget* owner = parentWidget()) PostMessage(owner, WM_LIST_SORTED, column, ascending ? 1 : 0);
}

int CSortListCtrl::CompareRows(const SortCell* first, const SortCell* second, const CSortListCtrl* list) {
    const auto& keys = list->m_sortKeys;
    const size_t a = static_cast<size_t>(first->row);
    const size_t b = static_cast<size_t>(second->row);
    if (a >= keys.size() || b >= keys.size()) return 0;
    return list->m_sortAscending == 1 ? keys[a].compare(keys[b]) : keys[b].compare(keys[a]);
}

std::vector<int> CSortListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CSortListCtrl::GetFirstSelectedRow() const {
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first) first = range.top();
    }
    return first;
}

bool CSortListCtrl::IsRowSelected(int row) const {
    return row >= 0 && row < GetItemCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void CSortListCtrl::SetRowSelected(int row, bool selected) {
    if (row < 0 || row >= GetItemCount()) return;
    const QItemSelectionModel::SelectionFlags command =
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    selectionModel()->select(m_model->index(row, 0), command);
}

int CSortListCtrl::GetCurrentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CSortListCtrl::SetCurrentRow(int row) {
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void CSortListCtrl::ScrollToRow(int row) { scrollTo(m_model->index(row, 0)); }

// The whole row as far as it is in sight, as an item list measures it.
QRect CSortListCtrl::visualItemRect(const CSortListItem& item) const {
    const QModelIndex base = m_model->index(item.Row(), 0);
    if (!base.isValid()) return {};
    const int firstInSight = header()->logicalIndexAt(-header()->offset());
    const int lastInSight = header()->logicalIndexAt(header()->length() - header()->offset() - 1);
    return visualRect(base.sibling(base.row(), firstInSight)) | visualRect(base.sibling(base.row(), lastInSight));
}

void CSortListCtrl::setCurrentItem(const CSortListItem& item, int column) {
    setCurrentIndex(m_model->index(item.Row(), column));
}

void CSortListCtrl::setCurrentItem(const CSortListItem& item, int column, QItemSelectionModel::SelectionFlags command) {
    selectionModel()->setCurrentIndex(m_model->index(item.Row(), column), command);
}
