/*
 * Feeds a list's rows to Qt views out of compact storage, decoding a text only when it is asked
 * for. SetText and SetPath both end in SetField, which rewrites one packed field and records in
 * pathColumns whether it holds path bytes. Text, Utf8Text and Path look at that mark to choose the
 * conversion. Changes to the rows are wrapped in Qt's begin and end or layout signals, and
 * SortRows also moves the persistent indexes to the new row numbers.
 */
#include "app/SortListModel.h"

#include <algorithm>
#include <numeric>

#include "platform/FileHelpers.h"
#include "platform/Utf8Text.h"

namespace {

// Not atomic, so cells may be created, moved and destroyed on one thread at a time only.
int liveCells = 0;

// A path cell can be any of the first 32 columns; a later one keeps its path as text.
constexpr int kPathColumnLimit = 32;

// A row's texts sit in one string, column after column: each is its length
// in bytes (seven bits a byte, low bits first, the top bit set on all bytes
// but the last) and then its bytes. A row has as many fields as its last
// column that was ever set; columns after them are empty.
void PutLength(std::string& out, size_t length) {
    // 300 is written as 0xAC 0x02: its low seven bits, 44, with the top bit set, then 300 >> 7 =
    // 2.
    while (length >= 0x80) {
        out += static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    out += static_cast<char>(length);
}

size_t TakeLength(std::string_view texts, size_t& at) {
    size_t length = 0;
    // 0xAC 0x02 gives 44 + (2 << 7) = 300. At the end of the string the loop does not run and the
    // length is 0.
    for (int shift = 0; at < texts.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(texts[at++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return length;
}

// No offsets are stored, so the walk starts at column 0 each time. The result points into texts
// and is valid only until that string changes; a column after the last stored field gives an empty
// view.
std::string_view Field(std::string_view texts, int column) {
    size_t at = 0;
    for (int c = 0; at < texts.size(); ++c) {
        const size_t length = std::min(TakeLength(texts, at), texts.size() - at);
        if (c == column) return texts.substr(at, length);
        at += length;
    }
    return {};
}

// Puts bytes in column's field, in place: the fields before and after it stay.
void PutField(std::string& texts, int column, std::string_view bytes) {
    size_t begin = 0;
    int c = 0;
    // When the string runs out first, c is left at the number of fields present and begin at the
    // end.
    for (; c < column && begin < texts.size(); ++c) {
        const size_t length = std::min(TakeLength(texts, begin), texts.size() - begin);
        begin += length;
    }
    std::string field;
    // With only "ab" stored in column 0 (02 61 62), putting "x" in column 3 appends 00 00 01 78:
    // two empty fields, then the new one.
    for (; c < column; ++c) PutLength(field, 0);  // empty fields up to the column
    PutLength(field, bytes.size());
    field.append(bytes);
    size_t end = begin;
    // The old field's length bytes are replaced along with its text, since a new length may take
    // more or fewer of them. At the end of the string the range is empty and replace appends.
    if (end < texts.size()) end += std::min(TakeLength(texts, end), texts.size() - end);
    texts.replace(begin, end - begin, field);
}

}  // namespace

SortCell::SortCell() { ++liveCells; }

// The source keeps its values and stays counted until its own destructor runs, so the new cell has
// to be counted too.
SortCell::SortCell(SortCell&& other) noexcept : row(other.row), data(other.data) { ++liveCells; }

// No cell is born or dies in an assignment, so the count stays.
SortCell& SortCell::operator=(SortCell&& other) noexcept {
    row = other.row;
    data = other.data;
    return *this;
}

SortCell::~SortCell() { --liveCells; }

int SortCell::LiveCount() { return liveCells; }

CSortListModel::CSortListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The table is flat: a valid parent is a cell, and cells have no children.
int CSortListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int CSortListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CSortListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    case Qt::TextAlignmentRole: return static_cast<int>(ColumnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        const QString tip = m_toolTips ? m_toolTips(index.row(), index.column()) : QString();
        // An invalid QVariant tells the view that the cell has no tooltip.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default: return {};
    }
}

QVariant CSortListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size())) return {};
    switch (role) {
    case Qt::DisplayRole: return m_columns[static_cast<size_t>(section)].heading;
    case Qt::TextAlignmentRole: return static_cast<int>(ColumnAlignment(section) | Qt::AlignVCenter);
    default: return {};
    }
}

Qt::ItemFlags CSortListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void CSortListModel::SetColumn(int column, const QString& heading, Qt::Alignment alignment) {
    if (column < 0) return;
    const int count = static_cast<int>(m_columns.size());
    if (column >= count) {
        // Setting column 4 of a two-column model inserts columns 2 to 4; 2 and 3 get an empty
        // heading and left alignment.
        beginInsertColumns(QModelIndex(), count, column);
        m_columns.resize(static_cast<size_t>(column) + 1, Column{QString(), Qt::AlignLeft});
        m_columns[static_cast<size_t>(column)] = {heading, alignment};
        endInsertColumns();
        return;
    }
    m_columns[static_cast<size_t>(column)] = {heading, alignment};
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::Alignment CSortListModel::ColumnAlignment(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return Qt::AlignLeft;
    return m_columns[static_cast<size_t>(column)].alignment;
}

QString CSortListModel::ColumnHeading(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return {};
    return m_columns[static_cast<size_t>(column)].heading;
}

void CSortListModel::InsertRow(int row, const QString& text, void* data) {
    // In a list of three rows, -1 inserts at the top and 99 at the end.
    row = std::clamp(row, 0, RowCount());
    beginInsertRows(QModelIndex(), row, row);
    Row added;
    added.cell.data = data;
    // The rows pushed down keep their old numbers, so cell.row is not a live index.
    added.cell.row = row;
    const QByteArray utf8 = text.toUtf8();
    PutField(added.texts, 0, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    m_rows.insert(m_rows.begin() + row, std::move(added));
    endInsertRows();
}

// The row's data pointer is dropped, not freed; its owner has to release what it points to.
void CSortListModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CSortListModel::RemoveAllRows() {
    beginResetModel();
    m_rows.clear();
    // clear() alone would keep the vector's capacity.
    m_rows.shrink_to_fit();
    endResetModel();
}

// The pointer leads into m_rows: inserting, removing or sorting rows can invalidate it or leave it
// at another row.
SortCell* CSortListModel::Cell(int row) {
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<size_t>(row)].cell : nullptr;
}

const SortCell* CSortListModel::Cell(int row) const {
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<size_t>(row)].cell : nullptr;
}

bool CSortListModel::IsPathCell(const Row& row, int column) const {
    // The limit is tested first because shifting a 32-bit value by 32 or more is undefined.
    // Callers have already turned negative columns away.
    return column < kPathColumnLimit && (row.pathColumns >> column & 1) != 0;
}

QString CSortListModel::Text(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0) return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    const std::string_view bytes = Field(r.texts, column);
    if (IsPathCell(r, column)) return PathToText(std::string(bytes));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray CSortListModel::Utf8Text(int row, int column, size_t limit) const {
    if (row < 0 || row >= RowCount() || column < 0) return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    const std::string_view bytes = Field(r.texts, column);
    // A text field is UTF-8 already and is copied without a detour through QString; path bytes
    // must become text first.
    const QByteArray utf8 = IsPathCell(r, column) ? PathToText(std::string(bytes)).toUtf8()
                                                  : QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QByteArray::fromStdString(CutUtf8(utf8, limit));
}

std::string CSortListModel::Path(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0) return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    if (IsPathCell(r, column)) return std::string(Field(r.texts, column));
    // A text cell has no path bytes of its own, so they are derived from what it shows.
    return TextToPath(Text(row, column));
}

void CSortListModel::SetText(int row, int column, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SetField(row, column, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), false);
}

void CSortListModel::SetPath(int row, int column, const std::string& path) {
    if (column >= kPathColumnLimit) {
        SetText(row, column, PathToText(path));
        return;
    }
    SetField(row, column, path, true);
}

void CSortListModel::SetField(int row, int column, std::string_view bytes, bool isPath) {
    if (row < 0 || row >= RowCount() || column < 0) return;
    Row& r = m_rows[static_cast<size_t>(row)];
    PutField(r.texts, column, bytes);
    if (column < kPathColumnLimit) {
        const uint32_t bit = uint32_t{1} << column;
        // The mark changes together with the bytes; a stale bit would have a text read as a path.
        // Column 7 is bit 0x80.
        r.pathColumns = isPath ? (r.pathColumns | bit) : (r.pathColumns & ~bit);
    }
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void CSortListModel::SortRows(const std::function<bool(const SortCell&, const SortCell&)>& less) {
    // Must come before any row moves, so that views can note their positions as persistent
    // indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of rows: less sees every cell in place, and each row is then
    // moved once. less must be a strict weak ordering.
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this, &less](int a, int b) {
        return less(m_rows[static_cast<size_t>(a)].cell, m_rows[static_cast<size_t>(b)].cell);
    });

    // The inverse of order: if order is {2, 0, 1}, newRowOf is {1, 2, 0}, so old row 0 now stands
    // at 1.
    std::vector<int> newRowOf(m_rows.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[i])]));
    }
    m_rows = std::move(sorted);

    // What the views and the selection hold on to follows its row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& held : before)
        after.push_back(index(newRowOf[static_cast<size_t>(held.row())], held.column()));
    // The two lists pair up by position. This precedes layoutChanged, on which views take up their
    // positions again.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
