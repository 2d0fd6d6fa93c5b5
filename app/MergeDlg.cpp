#include "app/MergeDlg.h"

#include <algorithm>

#include "app/ReasonText.h"
#include "app/SoundRowTexts.h"
#include "files/PosixFiles.h"
#include "platform/AppTitle.h"
#include "platform/DesktopOpen.h"
#include "platform/DialogTemplate.h"
#include "platform/FileHelpers.h"
#include "platform/Messages.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

namespace {

// The heading is stored untranslated, since the table is built at compile time; OnInitDialog
// passes it through tr.
struct ColumnSpec {
    const char* heading;
    Qt::Alignment alignment;
    int width;  // pixels
};

constexpr ColumnSpec kColumns[] = {
    {QT_TRANSLATE_NOOP("CMergeDlg", "序号"), Qt::AlignLeft, 30},
    {QT_TRANSLATE_NOOP("CMergeDlg", "文件"), Qt::AlignLeft, 120},
    {QT_TRANSLATE_NOOP("CMergeDlg", "时间"), Qt::AlignLeft, 70},
    {QT_TRANSLATE_NOOP("CMergeDlg", "速率"), Qt::AlignRight, 65},
    {QT_TRANSLATE_NOOP("CMergeDlg", "类型"), Qt::AlignLeft, 60},
    {QT_TRANSLATE_NOOP("CMergeDlg", "比特"), Qt::AlignRight, 40},
    {QT_TRANSLATE_NOOP("CMergeDlg", "路径"), Qt::AlignLeft, 200},
};
// These are positions in kColumns. AddRow and Renumber also address columns by plain numbers, so a
// change of column order must be carried into them too.
constexpr int kFileColumn = 1;
constexpr int kPathColumn = 6;

// Why a file that could be read is not merged, naming it; empty for the
// other reasons.
QString RefusalText(ReasonCode refusal, const QString& path) {
    switch (refusal) {
        case ReasonCode::EmptyNotMp3: return CMergeDlg::tr("'%1' 是空文件，不是 MP3 文件。").arg(path);
        case ReasonCode::NoMpegFrames: return CMergeDlg::tr("'%1' 不是 MP3 文件：其中没有 MPEG 音频帧。").arg(path);
        case ReasonCode::NoMpegFramesAfterTag:
            return CMergeDlg::tr("'%1' 不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧。").arg(path);
        default: break;
    }
    return {};
}

// What the user is told when the join failed.
QString JoinFailureText(const std::string& outputPath, const Mp3JoinResult& result) {
    const QString reason = SystemErrorText(result.error);
    QString text = CMergeDlg::tr("合并 mp3 文件到 '%1' 失败。").arg(PathToText(outputPath));
    if (const QString refusal = RefusalText(result.inputReason.code, PathToText(result.failedInput)); !refusal.isEmpty())
        return text + QStringLiteral("\n\n") + refusal;
    if (!result.failedInput.empty())
        return text + CMergeDlg::tr("\n\n读取 '%1' 时出错：%2").arg(PathToText(result.failedInput), reason);
    return text + QStringLiteral("\n\n") + reason;
}

}  // namespace

CMergeDlg::CMergeDlg(QWidget* parent)
    : CDialog(parent),
      m_list(this),
      m_mergeButton(this),
      m_reloadButton(this),
      m_removeButton(this),
      m_moveUpButton(this),
      m_moveDownButton(this),
      m_closeButton(this) {
    CreateControls();
}

CMergeDlg::~CMergeDlg() {
    // The rows go first, and without calling back into a dialog being taken down.
    m_list.blockSignals(true);
    m_list.DeleteAllRows();
}

// Pixels between a button's words and its edges, and between the list and the buttons.
constexpr int kButtonTextRoom = 6;
constexpr int kListButtonsGap = 7;

// Gives every control of the template its id, text, rectangle and tab place.
void CMergeDlg::CreateControls() {
    setWindowTitle(tr("合并 Mp3"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Template 207: its controls in tab order.
    ApplyDialogTemplate(*this, 382, 268,
                        {
                            {&m_list, IDC_LIST, {}, 7, 7, 311, 254},
                            {&m_mergeButton, IDC_MERGE, tr("合并(&M)"), 328, 15, 47, 14},
                            {&m_reloadButton, IDC_RELOAD, tr("重新载入(&L)"), 328, 45, 47, 14},
                            {&m_removeButton, IDC_REMOVE, tr("移除(&R)"), 328, 64, 47, 14},
                            {&m_moveUpButton, IDC_MOVE_UP, tr("上移(&U)"), 328, 94, 47, 14},
                            {&m_moveDownButton, IDC_MOVE_DOWN, tr("下移(&D)"), 328, 113, 47, 14},
                            {&m_closeButton, IDC_CLOSE, tr("关闭(&C)"), 328, 143, 47, 14},
                        });
    FitButtonColumn();
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        // Enter presses no button of this dialog, whichever has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    IssueCommands({&m_mergeButton, &m_reloadButton, &m_removeButton, &m_moveUpButton, &m_moveDownButton, &m_closeButton});

    m_commands = {
        {IDC_MERGE, [this] { OnMerge(); }},       {IDC_RELOAD, [this] { OnReload(); }},
        {IDC_REMOVE, [this] { OnRemove(); }},     {IDC_MOVE_UP, [this] { OnMoveUp(); }},
        {IDC_MOVE_DOWN, [this] { OnMoveDown(); }}, {IDC_CLOSE, [this] { OnCancel(); }},
    };

    m_list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&m_list, &CSortListCtrl::itemSelectionChanged, this, &CMergeDlg::OnListSelectionChanged);
    connect(&m_list, &CSortListCtrl::itemDoubleClicked, this, &CMergeDlg::OnDblclkList);
}

// The template's buttons are narrower than their words in this font
// ("重新载入(L)" would touch its edges): the column widens to the left to the
// widest label with room on both sides, one width for all, and the list gives
// up what it takes.
void CMergeDlg::FitButtonColumn() {
    QPushButton* const buttons[] = {&m_mergeButton,  &m_reloadButton,   &m_removeButton,
                                    &m_moveUpButton, &m_moveDownButton, &m_closeButton};
    int widest = 0;
    for (const QPushButton* button : buttons)
        widest = std::max(widest, button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')));
    const int needed = widest + 2 * kButtonTextRoom;
    const int extra = needed - m_mergeButton.width();
    if (extra <= 0) return;
    for (QPushButton* button : buttons) button->setGeometry(button->geometry().adjusted(-extra, 0, 0, 0));
    const int gap = m_mergeButton.geometry().left() - (m_list.geometry().right() + 1);
    if (gap < kListButtonsGap) m_list.setGeometry(m_list.geometry().adjusted(0, 0, gap - kListButtonsGap, 0));
}

void CMergeDlg::OnInitDialog() {
    int column = 0;
    for (const ColumnSpec& spec : kColumns)
        m_list.InsertColumn(column++, tr(spec.heading), spec.alignment, spec.width);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.SetNameColumns(kFileColumn, kPathColumn);
    FillList();
    m_removeButton.setEnabled(false);
    m_moveUpButton.setEnabled(false);
    m_moveDownButton.setEnabled(false);
}

bool CMergeDlg::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(WM_LIST_SORTED)) {
        OnListSorted();
        return true;
    }
    return QDialog::event(event);
}

// Only MP3 records get a row; a merge needs two of them.
void CMergeDlg::FillList() {
    // The loop variable is a reference because AddRow stores the record's address in the row. A
    // copy would leave the row with a dangling pointer.
    for (SoundFileInfo& record : records)
        if (record.isMp3 == 1) AddRow(&record);
    m_mergeButton.setEnabled(m_list.GetItemCount() > 1);
}

void CMergeDlg::AddRow(SoundFileInfo* record) {
    const int n = m_list.GetItemCount();
    const int row = m_list.InsertRow(n, QString::number(n + 1));
    m_list.SetRowData(row, record);
    m_list.SetItemText(row, kFileColumn, PathToText(GetFileName(record->path)));
    m_list.SetItemText(row, 2, SoundDurationText(*record));
    m_list.SetItemText(row, 3, SampleRateText(record->sampleRate));
    m_list.SetItemText(row, 4, ChannelsText(record->channels));
    m_list.SetItemText(row, 5, QString::number(record->bitsPerSample));
    m_list.SetItemPath(row, kPathColumn, record->path);
}

// Rewrites the number column from row first to the end. A negative first counts as 0, and one past
// the last row changes nothing.
void CMergeDlg::Renumber(int first) {
    for (int row = std::max(first, 0); row < m_list.GetItemCount(); ++row)
        m_list.SetItemText(row, 0, QString::number(row + 1));
}

// Exchanges everything two rows show and hold: texts, selection, focus and record.
void CMergeDlg::SwapRows(int a, int b) {
    const int count = m_list.GetItemCount();
    if (a < 0 || b < 0 || a >= count || b >= count || a == b) return;

    for (int column = 0; column < m_list.columnCount(); ++column) {
        // The path is exchanged below as the stored std::string, not through its displayed text.
        // The number column is exchanged here like the others, so callers renumber afterwards.
        if (column == kPathColumn) continue;
        const QString text = m_list.GetItemText(a, column);
        m_list.SetItemText(a, column, m_list.GetItemText(b, column));
        m_list.SetItemText(b, column, text);
    }
    const std::string path = m_list.GetItemPath(a, kPathColumn);
    m_list.SetItemPath(a, kPathColumn, m_list.GetItemPath(b, kPathColumn));
    m_list.SetItemPath(b, kPathColumn, path);
    void* data = m_list.GetRowData(a);
    m_list.SetRowData(a, m_list.GetRowData(b));
    m_list.SetRowData(b, data);

    // The move handlers loop over a list of rows taken beforehand, so changing the selection here
    // does not disturb them.
    const bool firstSelected = m_list.IsRowSelected(a);
    m_list.SetRowSelected(a, m_list.IsRowSelected(b));
    m_list.SetRowSelected(b, firstSelected);

    const int current = m_list.GetCurrentRow();
    if (current == a)
        m_list.SetCurrentRow(b);
    else if (current == b)
        m_list.SetCurrentRow(a);
}

std::string CMergeDlg::RowPath(int row) const { return m_list.GetItemPath(row, kPathColumn); }

Mp3JoinResult CMergeDlg::MergeMp3Files(const std::string& outputPath) {
    std::vector<std::string> inputs;
    for (int row = 0; row < m_list.GetItemCount(); ++row) inputs.push_back(RowPath(row));
    return JoinMp3Files(inputs, outputPath);
}

void CMergeDlg::OnMerge() {
    if (m_list.GetItemCount() == 0) return;

    std::vector<std::string> chosen;
    const unsigned flags =
        kFileDialogExplorer | kFileDialogHideReadOnly | kFileDialogPathMustExist | kFileDialogOverwritePrompt;
    if (!ChooseFile(this, {{tr("Mp3 文件 (*.mp3)"), QStringLiteral("*.mp3")}}, flags, chosen,
                    QStringLiteral(".mp3"), false))
        return;
    const std::string output = chosen.front();
    const QString fileName = PathToText(GetFileName(output));

    // No listed file, shown or removed, MP3 or WAV, may be overwritten by the
    // result, whatever name reaches it (a linked folder, "..", a hard link).
    const bool listed =
        std::any_of(records.begin(), records.end(), [&output](const SoundFileInfo& record) {
            // The check runs over records, not the rows, so a file the user removed from the list
            // is still protected. Equal paths settle it without calling IsSameFile.
            return record.path == output || IsSameFile(record.path, output);
        });
    if (listed) {
        ShowMessage(this, tr("非法文件名。'%1' 已存在于 mp3 列表。").arg(fileName), AppTitle(),
                    MessageIcon::Warning);
        return;
    }

    Mp3JoinResult result;
    {
        // The inner block ends the wait cursor's life before a message box opens.
        CWaitCursor wait;
        result = MergeMp3Files(output);
    }
    if (!result.ok) {
        ShowMessage(this, JoinFailureText(output, result), AppTitle(), MessageIcon::Warning);
        return;
    }
    // The files left out are named before the question.
    QString skipped;
    for (const std::string& path : result.skipped) skipped += PathToText(path) + '\n';
    // The count picks the plural form, and the added line break leaves a blank line between the
    // last skipped path and the question. With nothing skipped the text stays empty and the
    // question follows directly.
    if (!skipped.isEmpty())
        skipped = tr("下面的文件无法读取，没有合并：\n", nullptr, static_cast<int>(result.skipped.size())) + skipped + '\n';
    // Both arguments go into one arg call, which replaces them in a single pass, so a "%2" in the
    // file name stays as it is.
    const QString question = tr("成功合并 %n mp3 文件到 '%1'。\n\n%2你想打开它吗？", nullptr, static_cast<int>(result.joined))
                                 .arg(fileName, skipped);
    if (ShowMessage(this, question, AppTitle(), MessageIcon::Information, MessageButtons::YesNo) == IDYES) {
        CWaitCursor wait;
        OpenWithDesktop(this, QStringLiteral("open"), output);
    }
}

void CMergeDlg::OnReload() {
    CWaitCursor wait;
    m_list.DeleteAllRows();
    FillList();
    // The old selection went with the old rows, so the buttons that depend on it are set again
    // here; FillList has already set the merge button.
    OnListSelectionChanged();
}

// The records stay: a reload brings every removed row back.
void CMergeDlg::OnRemove() {
    const std::vector<int> selected = m_list.GetSelectedRows();
    if (selected.empty()) return;
    // Rows are deleted from the bottom up, since a deletion shifts the rows below it. With rows 1
    // and 3 selected, deleting 1 first would turn row 3 into row 2, and DeleteRow(3) would hit the
    // former row 4.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) m_list.DeleteRow(*row);
    // Rows above the first deleted one keep their numbers. After rows 1 and 3 of five are gone,
    // rows 1 and 2 are rewritten as "2" and "3".
    Renumber(selected.front());
    if (m_list.GetItemCount() <= 1) m_mergeButton.setEnabled(false);
    OnListSelectionChanged();
}

// Every selected row goes one place up; nothing moves when the top row is among them.
void CMergeDlg::OnMoveUp() {
    const std::vector<int> selected = m_list.GetSelectedRows();
    if (selected.empty() || selected.front() == 0) return;
    // Going from the top down keeps a selected block together. In A B C D with C and D selected,
    // the swaps give A C B D, then A C D B. The other way round, D would climb two places and C
    // would stay.
    for (const int row : selected) SwapRows(row, row - 1);
    const int top = selected.front() - 1;
    // The swaps carried the old numbers along, and top is the highest place they touched.
    Renumber(top);
    m_list.ScrollToRow(top);
    m_list.setFocus();
}

// Every selected row goes one place down; nothing moves when the last row is among them.
void CMergeDlg::OnMoveDown() {
    const std::vector<int> selected = m_list.GetSelectedRows();
    if (selected.empty() || selected.back() == m_list.GetItemCount() - 1) return;
    // The mirror of OnMoveUp needs the opposite order. In A B C with A and B selected, the swaps
    // give A C B, then C A B.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) SwapRows(*row, *row + 1);
    Renumber(selected.front());
    // The lowest selected row now sits one place further down, so that is the place to bring into
    // view.
    m_list.ScrollToRow(selected.back() + 1);
    m_list.setFocus();
}

void CMergeDlg::OnDblclkList() {
    CWaitCursor wait;
    // The row comes from the selection, not from the clicked item the signal carries; without a
    // selection nothing is opened.
    const int row = m_list.GetFirstSelectedRow();
    if (row < 0) return;
    OpenWithDesktop(this, QStringLiteral("open"), RowPath(row));
}

void CMergeDlg::OnListSelectionChanged() {
    const bool any = m_list.GetFirstSelectedRow() >= 0;
    m_removeButton.setEnabled(any);
    m_moveUpButton.setEnabled(any);
    m_moveDownButton.setEnabled(any);
}

// A sort can change the place of any row, so numbering restarts from the top.
void CMergeDlg::OnListSorted() { Renumber(0); }
