// The merge dialog: its template, its rows, ordering them, and joining the
// listed files into one, on real files in a temporary folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MergeDlg.h"
#include "platform/FileHelpers.h"
#include "platform/Messages.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ScriptedShell.h"
#include "support/Bytes.h"
#include "support/Mp3Writer.h"
#include "support/NotMp3Files.h"

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Drives a CMergeDlg with clicks, keys and direct commands while scripted dialogs and a scripted
// shell answer in place of the user and the desktop. A test writes its files and collects their
// records, Open copies the records into the dialog and shows it, and the outcome is read from the
// list, the dialogs' history, the shell's requests and the files on disk. Two orders matter:
// records are filled before Open, and answers are queued before the merge is pressed, because the
// merge asks for them while the click is still being handled.
QStringList ColumnTexts(const CSortListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts << list.GetItemText(row, column);
    return texts;
}

// The texts column 0 must show after any change of the rows: Numbers(3) is "1", "2", "3", counted
// from 1 whatever records the rows hold.
QStringList Numbers(int count) {
    QStringList numbers;
    for (int i = 1; i <= count; ++i) numbers << QString::number(i);
    return numbers;
}

// MPEG audio frames, at least size bytes of them, whose bytes tell one file
// from another.
Bytes Filler(size_t size, uint8_t seed) { return testsupport::Mp3Frames((size + 416) / 417, seed); }

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) testsupport::Append(all, part);
    return all;
}

// Only fills in the fields and touches no disk, so a test can list paths that do not exist. The
// defaults make one second of sound: 22050 samples at 22050 a second.
SoundFileInfo Record(const std::string& path, bool isMp3, uint32_t sampleCount = 22050, uint32_t sampleRate = 22050,
                     uint16_t channels = 2, uint16_t bits = 16) {
    SoundFileInfo record;
    record.path = path;
    record.isMp3 = isMp3 ? 1 : 0;
    record.sampleCount = sampleCount;
    record.sampleRate = sampleRate;
    record.channels = channels;
    record.bitsPerSample = bits;
    return record;
}

// A file-size limit for the process, with the signal a write past it raises
// ignored (the write then fails with EFBIG); both restored afterwards.
class FileSizeLimit {
public:
    // The old limit is read first, as both the copy to change and the one to put back. Only the
    // soft limit is lowered: the hard one stays, so the destructor may raise the soft limit again
    // without privileges. The signal is ignored before the limit takes hold, since its default
    // action would end the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The reverse order of the constructor: the limit is lifted while the signal is still ignored,
    // so no write can meet the low limit with the default action back in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    // Soft and hard limit as they were found.
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// The fixture of nearly all the tests here: a temporary folder, the scripted user and desktop, the
// records of the files a test has made, and one dialog that stays empty until Open. Tests that
// need several dialogs, or a dialog's whole lifetime, make their own.
class MergeDlgTest : public testing::Test {
protected:
    // A listed MP3 file written to disk with the given contents.
    std::string AddMp3(const std::string& name, const Bytes& contents) {
        // The file is written before its record is listed. The path handed back is the one in the
        // record, byte for byte, so tests can compare it with names the dialog gives.
        WriteFile(dir.File(name), contents);
        records.push_back(Record(dir.File(name), true));
        return dir.File(name);
    }
    // The contents are MPEG frames here too; only the record's isMp3 flag, which is 0, makes this
    // a WAV file to the dialog.
    std::string AddWav(const std::string& name) {
        WriteFile(dir.File(name), Filler(100, 9));
        records.push_back(Record(dir.File(name), false));
        return dir.File(name);
    }
    // Six MP3 files a.mp3 ... f.mp3 of 100 bytes each.
    void AddSix() {
        // The letter is also the seed of the contents, so no two of the six files are alike.
        for (char name = 'a'; name <= 'f'; ++name)
            AddMp3(std::string(1, name) + ".mp3", Filler(100, static_cast<uint8_t>(name)));
    }

    // The dialog gets a copy: a record added to the fixture's list after this is not seen by it.
    // Pumping the messages lets the events that showing sets off run before the test goes on.
    void Open() {
        dlg.records = records;
        dlg.show();
        PumpMessages();
    }

    // Replaces the selection without the mouse. Selecting an item this way does not make it the
    // current one, so a test that follows the focus has to set that itself. Every row given must
    // exist, since topLevelItem gives null for others.
    void Select(const std::vector<int>& rows) {
        dlg.m_list.clearSelection();
        for (int row : rows) dlg.m_list.topLevelItem(row)->setSelected(true);
    }

    // A real click, for tests in which the selection must change as it does under a user's hand;
    // with Ctrl it adds the row or takes it away. The rectangle is in the viewport's coordinates,
    // so the viewport and not the list is the widget clicked.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect rect = dlg.m_list.visualItemRect(dlg.m_list.topLevelItem(row));
        QTest::mouseClick(dlg.m_list.viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Clicks the middle of the heading, away from the section's edges, where a press would take
    // hold of the border to resize the column. The position allows for the list being scrolled
    // sideways.
    void ClickHeader(int column) {
        QHeaderView* header = dlg.m_list.header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        PumpMessages();
    }

    // Presses as a user would, so a disabled button does nothing; OnCommand is the way past that.
    // The ASSERT leaves only this helper, not the test that called it.
    void Press(int id) {
        auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        PumpMessages();
    }

    // The id must be one of the dialog's controls: the pointer is used unchecked.
    bool Enabled(int id) const { return dlg.GetDlgItem(id)->isEnabled(); }

    QString FileNames() const { return ColumnTexts(dlg.m_list, 1).join(' '); }

    // The order of these members counts. The scripted dialogs and shell are made before dlg and
    // destroyed after it, so they are in place for the dialog's whole life.
    TempDir dir;
    ScriptedDialogs dialogs;
    ScriptedShell shell;
    std::vector<SoundFileInfo> records;
    CMergeDlg dlg;
};

TEST_F(MergeDlgTest, TemplateColumnsAndTitle) {
    Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("合并 Mp3"));
    // One and a half pixels to a unit both ways: 382 x 1.5 = 573 and 268 x 1.5 = 402.
    EXPECT_EQ(dlg.size(), QSize(573, 402));  // 382 x 268 units

    // A control's place in the template. For the list the left edge counts, for a button the right
    // one, and the width is a least width for buttons and is not compared for the list.
    struct Place {
        int id;
        QRect rect;
        QString text;
    };
    // The buttons keep the template's right edge, tops and heights; their
    // column is as wide as the widest label needs with room on both sides
    // (the template's 71 pixels are too few for "重新载入(L)"), and the list
    // keeps a gap to them.
    const Place places[] = {
        {CMergeDlg::IDC_LIST, {11, 11, 467, 381}, ""},
        {CMergeDlg::IDC_MERGE, {492, 23, 71, 21}, "合并(&M)"},
        {CMergeDlg::IDC_RELOAD, {492, 68, 71, 21}, "重新载入(&L)"},
        {CMergeDlg::IDC_REMOVE, {492, 96, 71, 21}, "移除(&R)"},
        {CMergeDlg::IDC_MOVE_UP, {492, 141, 71, 21}, "上移(&U)"},
        {CMergeDlg::IDC_MOVE_DOWN, {492, 170, 71, 21}, "下移(&D)"},
        {CMergeDlg::IDC_CLOSE, {492, 215, 71, 21}, "关闭(&C)"},
    };
    // The merge button's width is the measure for the others, so the test holds whatever font is
    // in use, as long as all six are equally wide.
    const int column = dlg.m_mergeButton.width();
    QList<int> tabOrder;
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        QWidget* control = dlg.GetDlgItem(place.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->geometry().right(), place.rect.right());
            EXPECT_EQ(button->geometry().top(), place.rect.top());
            EXPECT_EQ(button->height(), place.rect.height());
            EXPECT_EQ(button->width(), column);
            EXPECT_GE(button->width(), place.rect.width());
            // The '&' marks the shortcut letter and is not drawn, so it is taken out before
            // measuring. 12 pixels must be left over beside the text.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(QString(place.text).remove('&')) + 12);
            EXPECT_EQ(button->text(), place.text);
            // Qt makes the push buttons of a dialog autoDefault unless told otherwise, and Enter
            // would then press one. That Enter does nothing in this dialog rests on these two
            // being off.
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
        } else {
            EXPECT_EQ(control->geometry().topLeft(), place.rect.topLeft());
            EXPECT_EQ(control->height(), place.rect.height());
            // QRect::right() is the last pixel inside the rectangle, so a difference of 7 leaves
            // at least 6 free pixels between the list and the buttons.
            EXPECT_LE(control->geometry().right() + 7, dlg.m_mergeButton.geometry().left());
        }
        tabOrder << place.id;
    }
    EXPECT_EQ(dlg.GetDlgItem(CMergeDlg::IDC_LIST), &dlg.m_list);
    // The tab order is the template's.
    QList<int> chain;
    // The focus chain is a ring that also runs through inner widgets, such as the list's viewport.
    // Only direct children of the dialog are kept, each named by its id as object name. The walk
    // starts at the list and ends on coming back to it, hence do-while: a plain while would stop
    // before its first step.
    QWidget* widget = &dlg.m_list;
    do {
        if (widget->parentWidget() == &dlg) chain << widget->objectName().toInt();
        widget = widget->nextInFocusChain();
    } while (widget != &dlg.m_list);
    EXPECT_EQ(chain, tabOrder);

    struct Column {
        QString heading;
        Qt::Alignment alignment;
        int width;
    };
    const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
    const Column columns[] = {{"序号", L, 30}, {"文件", L, 120}, {"时间", L, 70},  {"速率", R, 65},
                              {"类型", L, 60}, {"比特", R, 40},  {"路径", L, 200}};
    ASSERT_EQ(dlg.m_list.columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dlg.m_list.headerItem()->text(i), columns[i].heading);
        // The mask drops any vertical alignment bits, which are not what is compared here.
        EXPECT_EQ(dlg.m_list.headerItem()->textAlignment(i) & Qt::AlignHorizontal_Mask, columns[i].alignment);
        EXPECT_EQ(dlg.m_list.columnWidth(i), columns[i].width);
    }
    EXPECT_EQ(dlg.m_list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(dlg.m_list.selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(MergeDlgTest, RowTextsComeFromTheRecords) {
    struct Case {
        SoundFileInfo record;
        QStringList texts;  // columns 1 to 5
    };
    // The times are whole seconds, and a short sound does not show as zero: 1000 samples at 11025
    // a second are 0.09 seconds and give 00:00:01. The third is 3725 seconds, that is 3600 + 2 x
    // 60 + 5, or 01:02:05. Rates are cut to one decimal place, so 5512 reads 5.5 kHz.
    const Case cases[] = {
        {Record("/m/a_001.mp3", true, 22050 * 3, 22050, 2, 16), {"a_001.mp3", "00:00:03", "22.1 kHz", "立体声", "16"}},
        {Record("/m/a_002.mp3", true, 1000, 11025, 1, 8), {"a_002.mp3", "00:00:01", "11.0 kHz", "单声", "8"}},
        {Record("/m/a_003.mp3", true, 44100u * 3725, 44100, 2, 16), {"a_003.mp3", "01:02:05", "44.1 kHz", "立体声", "16"}},
        {Record("/m/音乐 a_004.mp3", true, 5512 * 61, 5512, 1, 16), {"音乐 a_004.mp3", "00:01:01", "5.5 kHz", "单声", "16"}},
    };
    for (const Case& c : cases) {
        records.push_back(c.record);
        records.push_back(Record(c.record.path + ".wav", false));  // WAV records get no row
    }
    Open();
    ASSERT_EQ(dlg.m_list.GetItemCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < dlg.m_list.GetItemCount(); ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row];
        EXPECT_EQ(ColumnTexts(dlg.m_list, 0)[row], QString::number(row + 1));
        for (int column = 1; column <= 5; ++column) EXPECT_EQ(dlg.m_list.GetItemText(row, column), c.texts[column - 1]);
        EXPECT_EQ(dlg.m_list.GetItemText(row, 6), QString::fromStdString(c.record.path));
        // MP3 and WAV records alternate, so row 1 belongs to records[2]. The row holds a pointer
        // into the dialog's vector, not a copy: adding to that vector while rows are shown could
        // move the records and leave the pointers dangling.
        EXPECT_EQ(dlg.m_list.GetRowData(row), &dlg.records[static_cast<size_t>(row) * 2]);  // the dialog's own copy
    }
}

TEST_F(MergeDlgTest, MergeButtonNeedsTwoRows) {
    struct Case {
        const char* name;
        int mp3, wav;
        bool enabled;
    };
    const Case cases[] = {
        {"empty", 0, 0, false}, {"only WAV records", 0, 2, false}, {"one MP3", 1, 1, false}, {"two MP3", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dialog of its own for each case, as the button states are wanted as they are on first
        // showing. The paths need not exist for that.
        CMergeDlg merge;
        for (int i = 0; i < c.mp3; ++i) merge.records.push_back(Record("/m/" + std::to_string(i) + ".mp3", true));
        for (int i = 0; i < c.wav; ++i) merge.records.push_back(Record("/m/" + std::to_string(i) + ".wav", false));
        merge.show();
        EXPECT_EQ(merge.m_list.GetItemCount(), c.mp3);
        EXPECT_EQ(merge.m_mergeButton.isEnabled(), c.enabled);
        for (QPushButton* button : {&merge.m_removeButton, &merge.m_moveUpButton, &merge.m_moveDownButton})
            EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(merge.m_reloadButton.isEnabled());
        EXPECT_TRUE(merge.m_closeButton.isEnabled());
        // Sent as a command, which gets through even where the button is disabled.
        merge.OnCommand(CMergeDlg::IDC_MERGE);  // asks for a file unless the list is empty
    }
    // These two are the cases with one and with two MP3 records. With a single row the command
    // still asks, so it is the disabled button that keeps a user from merging one file.
    EXPECT_EQ(dialogs.History().size(), 2u);  // only the dialogs with rows asked for a file
}

TEST_F(MergeDlgTest, SelectionEnablesRemoveAndMoves) {
    AddSix();
    Open();
    const int moves[] = {CMergeDlg::IDC_REMOVE, CMergeDlg::IDC_MOVE_UP, CMergeDlg::IDC_MOVE_DOWN};
    ClickRow(2);
    for (int id : moves) EXPECT_TRUE(Enabled(id)) << id;
    // The first Ctrl click adds row 4 and the second takes it away again. Row 2 is still selected,
    // so the buttons must stay enabled; they go off only when the next click empties the
    // selection.
    ClickRow(4, Qt::ControlModifier);
    ClickRow(4, Qt::ControlModifier);
    for (int id : moves) EXPECT_TRUE(Enabled(id)) << id;
    ClickRow(2, Qt::ControlModifier);
    for (int id : moves) EXPECT_FALSE(Enabled(id)) << id;
}

// The frames of both files, byte for byte; the second file's leading tag is
// left out, its trailing tag ends the result.
TEST_F(MergeDlgTest, TwoFilesJoinByteForByteWithoutTheTagInTheMiddle) {
    // Filler rounds up to whole frames: 10000 gives (10000 + 416) / 417 = 24 of them, and 20000
    // gives 48.
    const Bytes first = Filler(10000, 1);
    const Bytes tag = testsupport::Id3v2Tag(4, "标题 one"), frames = Filler(20000, 2),
                end = testsupport::Id3v1Tag("two");
    AddMp3("a.mp3", first);
    AddMp3("b.mp3", Joined({tag, frames, end}));
    AddWav("c.wav");
    Open();

    const std::string output = dir.File("合并 all.mp3");
    // Queued in the order they are asked for: the file to save to, then whether to open it.
    dialogs.AnswerFiles({QString::fromStdString(output)});
    dialogs.AnswerMessage(IDYES);
    Press(CMergeDlg::IDC_MERGE);

    EXPECT_EQ(ReadFile(output), Joined({first, frames, end}));

    ASSERT_EQ(dialogs.History().size(), 2u);
    const FileDialogRequest& request = dialogs.History()[0].request;
    EXPECT_FALSE(request.open);
    ASSERT_EQ(request.filters.size(), 1);
    EXPECT_EQ(request.filters[0].description, QStringLiteral("Mp3 文件 (*.mp3)"));
    EXPECT_EQ(request.filters[0].pattern, QStringLiteral("*.mp3"));
    EXPECT_EQ(request.defaultExtension, QStringLiteral(".mp3"));
    EXPECT_TRUE(request.flags & kFileDialogOverwritePrompt);
    EXPECT_TRUE(request.flags & kFileDialogPathMustExist);
    EXPECT_FALSE(request.flags & kFileDialogMultiSelect);

    const ScriptedDialogs::Shown& question = dialogs.History()[1];
    // Counts the two MP3 files and not the listed WAV. The message shows the bare file name, while
    // the shell below is given the full path.
    EXPECT_EQ(question.text, QStringLiteral("成功合并 2 mp3 文件到 '合并 all.mp3'。\n\n你想打开它吗？"));
    EXPECT_EQ(question.caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(question.icon, MessageIcon::Information);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);

    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, output);

    EXPECT_TRUE(dlg.isVisible());  // the dialog stays open
    // An exact listing of the folder, so a working file left behind by the merge would show up
    // here.
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "b.mp3", "c.wav", "合并 all.mp3"}));
}

TEST_F(MergeDlgTest, NoOpensNothingAndCancelWritesNothing) {
    AddMp3("a.mp3", Filler(10, 1));
    AddMp3("b.mp3", Filler(10, 2));
    Open();
    dialogs.AnswerFiles({});  // cancelled
    Press(CMergeDlg::IDC_MERGE);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "b.mp3"}));

    dialogs.AnswerFiles({QString::fromStdString(dir.File("out.mp3"))});
    dialogs.AnswerMessage(IDNO);
    Press(CMergeDlg::IDC_MERGE);
    // Even 10 bytes asked of Filler make one whole frame, since (10 + 416) / 417 is 1; these are
    // files the merge accepts.
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), Joined({Filler(10, 1), Filler(10, 2)}));
    EXPECT_TRUE(shell.Requests().empty());
    // Both answers were used, so the question was really asked and answered with No; without this,
    // a question never shown would also leave the shell empty.
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

// A listed file that cannot be read (deleted since, or not readable) is
// left out: the question counts the files joined and names those left out.
TEST_F(MergeDlgTest, ADeletedFileIsSkippedNotCountedAndNamed) {
    const Bytes first = Filler(3000, 1), third = Filler(5000, 3);
    AddMp3("a.mp3", first);
    const std::string gone = AddMp3("b.mp3", Filler(4000, 2));
    AddMp3("c.mp3", third);
    Open();
    // Deleted after Open, so its row is still in the list. Deleting works for any user, while
    // taking away the read permission would not stop root from reading it.
    ASSERT_EQ(unlink(gone.c_str()), 0);

    dialogs.AnswerFiles({QString::fromStdString(dir.File("out.mp3"))});
    Press(CMergeDlg::IDC_MERGE);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), Joined({first, third}));
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].text,
              QString::fromStdString("成功合并 2 mp3 文件到 'out.mp3'。\n\n下面的文件无法读取，没有合并：\n" + gone +
                                     "\n\n你想打开它吗？"));
    EXPECT_EQ(dialogs.History()[1].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.History()[1].buttons, MessageButtons::YesNo);
}

TEST_F(MergeDlgTest, TheOutputMayNotNameAListedFile) {
    const std::string a = AddMp3("a.mp3", Filler(100, 1));
    const std::string b = AddMp3("b.mp3", Filler(100, 2));
    const std::string wav = AddWav("a.wav");
    AddMp3("c.mp3", Filler(100, 3));
    Open();
    Select({1});
    // Removing takes away the row but not the record, and the output is checked against the
    // records. Otherwise a file the user had only taken out of the list could be overwritten.
    Press(CMergeDlg::IDC_REMOVE);  // b.mp3 is no longer shown, but still listed
    ASSERT_EQ(FileNames(), QStringLiteral("a.mp3 c.mp3"));

    // The same files through other spellings: a linked folder, "..", "//".
    ASSERT_EQ(symlink(dir.Path().c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    // The output as the user names it, and the listed file it really is. The link and the folder
    // "sub" are made first because the spellings through them lead nowhere unless they exist.
    const std::pair<std::string, std::string> outputs[] = {
        {a, a},
        {wav, wav},
        {b, b},
        {dir.File("link/a.mp3"), a},
        {dir.File("sub/../b.mp3"), b},
        {dir.Path() + "//a.wav", wav},
    };
    for (const auto& [output, path] : outputs) {
        SCOPED_TRACE(output);
        const Bytes before = ReadFile(path);
        const size_t shown = dialogs.History().size();
        dialogs.AnswerFiles({QString::fromStdString(output)});
        Press(CMergeDlg::IDC_MERGE);
        // The save dialog and the refusal, and no question after them.
        ASSERT_EQ(dialogs.History().size(), shown + 2);
        const ScriptedDialogs::Shown& refusal = dialogs.History().back();
        // The name quoted is the listed file's, not the spelling that was entered.
        EXPECT_EQ(refusal.text, QString("非法文件名。'%1' 已存在于 mp3 列表。").arg(QString::fromStdString(GetFileName(path))));
        EXPECT_EQ(refusal.caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(refusal.icon, MessageIcon::Warning);
        EXPECT_EQ(refusal.buttons, MessageButtons::Ok);
        EXPECT_EQ(ReadFile(path), before);
    }

    // Names are compared as this file system compares them: A.MP3 is another file.
    dialogs.AnswerFiles({QString::fromStdString(dir.File("A.MP3"))});
    Press(CMergeDlg::IDC_MERGE);
    // Only a.mp3 and c.mp3 are in the result: b.mp3 has no row any more, though its record still
    // guards its name.
    EXPECT_EQ(ReadFile(dir.File("A.MP3")), Joined({Filler(100, 1), Filler(100, 3)}));
    EXPECT_EQ(ReadFile(a), Filler(100, 1));
}

TEST_F(MergeDlgTest, AWriteFailureLeavesNothingAndAsksNothing) {
    AddMp3("a.mp3", Filler(10000, 1));
    AddMp3("b.mp3", Filler(20000, 2));
    WriteFile(dir.File("existing.mp3"), {'o', 'l', 'd'});
    Open();

    // The two names check different things: a failed merge must leave no new file, and must leave
    // an existing one as it was.
    for (const char* name : {"new.mp3", "existing.mp3"}) {
        SCOPED_TRACE(name);
        const std::string output = dir.File(name);
        dialogs.AnswerFiles({QString::fromStdString(output)});
        {
            // The first file's 24 frames fit below 15000 bytes and the second's 48 do not, so the
            // failure comes in the middle of the output. The limit holds for the whole process, so
            // the block ends it before the checks.
            FileSizeLimit limit(15000);
            Press(CMergeDlg::IDC_MERGE);
        }
        const ScriptedDialogs::Shown& warning = dialogs.History().back();
        EXPECT_EQ(warning.text, QString("合并 mp3 文件到 '%1' 失败。\n\n文件过大").arg(QString::fromStdString(output)));
        EXPECT_EQ(warning.caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(warning.icon, MessageIcon::Warning);
        EXPECT_EQ(warning.buttons, MessageButtons::Ok);
        EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "b.mp3", "existing.mp3"}));
        EXPECT_EQ(ReadFile(dir.File("existing.mp3")), Bytes({'o', 'l', 'd'}));
    }
    EXPECT_EQ(dialogs.History().size(), 4u);  // two save dialogs, two warnings, no question
    EXPECT_TRUE(shell.Requests().empty());

    // A folder that is not there.
    const std::string nowhere = dir.File("gone/out.mp3");
    dialogs.AnswerFiles({QString::fromStdString(nowhere)});
    Press(CMergeDlg::IDC_MERGE);
    EXPECT_EQ(dialogs.History().back().text,
              QString("合并 mp3 文件到 '%1' 失败。\n\n没有那个文件或目录").arg(QString::fromStdString(nowhere)));
    EXPECT_TRUE(dlg.isVisible());
}

// A listed file that opens but cannot be read (the process's memory file
// fails with an input/output error at offset 0) fails the whole merge.
TEST_F(MergeDlgTest, AReadErrorFailsTheMergeAndNamesTheFile) {
    const std::string unreadable = "/proc/self/mem";
    if (access(unreadable.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << unreadable << " here";
    AddMp3("a.mp3", Filler(10000, 1));
    // Listed through Record and not AddMp3, which would write to the path.
    records.push_back(Record(unreadable, true));
    WriteFile(dir.File("existing.mp3"), {'o', 'l', 'd'});
    Open();
    dialogs.AnswerFiles({QString::fromStdString(dir.File("existing.mp3"))});
    // If the question did come up, this Yes would send a request to the shell, and the last check
    // would catch it.
    dialogs.AnswerMessage(IDYES);  // not asked
    Press(CMergeDlg::IDC_MERGE);
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].text, QString("合并 mp3 文件到 '%1' 失败。\n\n读取 '/proc/self/mem' 时出错：输入/输出错误")
                                             .arg(QString::fromStdString(dir.File("existing.mp3"))));
    EXPECT_EQ(dialogs.History()[1].icon, MessageIcon::Warning);
    EXPECT_EQ(ReadFile(dir.File("existing.mp3")), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "existing.mp3"}));
    EXPECT_TRUE(shell.Requests().empty());
}

// A listed file that is no MP3 file (renamed, or written over since it was
// listed) fails the whole merge with its reason: nothing written, nothing
// replaced, nothing asked.
TEST_F(MergeDlgTest, AFileThatIsNoMp3FileFailsTheMergeWithItsReason) {
    AddMp3("a.mp3", Filler(3000, 1));
    // Empty only for now: each round below writes other contents to the same path while the dialog
    // stays open, so the refusal has to come from what the file holds at the time of the merge.
    const std::string bad = AddMp3("b.mp3", {});
    AddMp3("c.mp3", Filler(2000, 3));
    const std::string existing = dir.File("existing.mp3");
    WriteFile(existing, {'o', 'l', 'd'});
    Open();
    // The sentence for each refusal, with the file's path for %1. A new kind of refusal among
    // NotMp3Files needs an entry here, as at() throws for a missing one.
    const std::map<ReasonCode, QString> reasons = {
        {ReasonCode::EmptyNotMp3, "'%1' 是空文件，不是 MP3 文件。"},
        {ReasonCode::NoMpegFrames, "'%1' 不是 MP3 文件：其中没有 MPEG 音频帧。"},
        {ReasonCode::NoMpegFramesAfterTag, "'%1' 不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧。"},
    };
    for (const testsupport::NotMp3File& file : testsupport::NotMp3Files()) {
        SCOPED_TRACE(file.name);
        WriteFile(bad, file.bytes);
        const size_t shown = dialogs.History().size();
        dialogs.AnswerFiles({QString::fromStdString(existing)});
        Press(CMergeDlg::IDC_MERGE);
        ASSERT_EQ(dialogs.History().size(), shown + 2);  // the save dialog and the warning
        const ScriptedDialogs::Shown& warning = dialogs.History().back();
        // Each half gets its own arg before they are joined. Joined first, one arg would put the
        // output's path in both places.
        EXPECT_EQ(warning.text, QString("合并 mp3 文件到 '%1' 失败。\n\n").arg(QString::fromStdString(existing)) +
                                    reasons.at(file.refusal).arg(QString::fromStdString(bad)));
        EXPECT_EQ(warning.caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(warning.icon, MessageIcon::Warning);
        EXPECT_EQ(warning.buttons, MessageButtons::Ok);
        EXPECT_EQ(ReadFile(existing), Bytes({'o', 'l', 'd'}));
        EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "b.mp3", "c.mp3", "existing.mp3"}));
    }
    EXPECT_TRUE(shell.Requests().empty());
}

TEST_F(MergeDlgTest, MoveUpAndDown) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        int command;
        QString order;
        std::vector<int> selectedAfter;
    };
    const int up = CMergeDlg::IDC_MOVE_UP, down = CMergeDlg::IDC_MOVE_DOWN;
    // Rows count from 0, so row 2 is c.mp3. Moving rows 2 and 5 up takes c past b and f past e;
    // neighbours such as 2 and 3 move as a block, past a single row. When one selected row is
    // already at the edge nothing moves at all: with 0 and 3 selected, row 3 stays too.
    const Case cases[] = {
        {"rows 2 and 5 up", {2, 5}, up, "a.mp3 c.mp3 b.mp3 d.mp3 f.mp3 e.mp3", {1, 4}},
        {"rows 1 and 4 down", {1, 4}, down, "a.mp3 c.mp3 b.mp3 d.mp3 f.mp3 e.mp3", {2, 5}},
        {"rows 2 and 3 up", {2, 3}, up, "a.mp3 c.mp3 d.mp3 b.mp3 e.mp3 f.mp3", {1, 2}},
        {"rows 2 and 3 down", {2, 3}, down, "a.mp3 b.mp3 e.mp3 c.mp3 d.mp3 f.mp3", {3, 4}},
        {"the first row up", {0, 3}, up, "a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3", {0, 3}},
        {"the last row down", {2, 5}, down, "a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3", {2, 5}},
        {"nothing selected up", {}, up, "a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3", {}},
        {"nothing selected down", {}, down, "a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3", {}},
    };
    AddSix();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to a.mp3 ... f.mp3, so that no case depends on the one before it.
        Press(CMergeDlg::IDC_RELOAD);
        Select(c.selected);
        if (!c.selected.empty())
            dlg.m_list.selectionModel()->setCurrentIndex(dlg.m_list.model()->index(c.selected.back(), 0),
                                                          QItemSelectionModel::NoUpdate);
        // Not through Press: with nothing selected the buttons are disabled, and the two empty
        // cases would never reach the command.
        dlg.OnCommand(c.command);
        EXPECT_EQ(FileNames(), c.order);
        EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(6));
        EXPECT_EQ(dlg.m_list.GetSelectedRows(), c.selectedAfter);
        for (int row = 0; row < 6; ++row) {  // every row keeps its record
            const auto* record = static_cast<const SoundFileInfo*>(dlg.m_list.GetRowData(row));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(QString::fromStdString(record->path), dlg.m_list.GetItemText(row, 6));
            EXPECT_EQ(record->path, dlg.m_list.GetItemPath(row, 6));  // and the path's bytes with it
        }
        // The focus is checked only where rows have moved. For rows 2 and 5 up it goes from 5 to 4
        // with its row.
        if (!c.selectedAfter.empty() && c.selectedAfter != c.selected) {
            EXPECT_EQ(dlg.m_list.currentIndex().row(), c.selectedAfter.back());  // the focus moves along
            EXPECT_EQ(dlg.focusWidget(), &dlg.m_list);
        }
    }
}

TEST_F(MergeDlgTest, RemoveAndReloadRestoresTheOrderOfTheRecords) {
    AddSix();
    AddWav("g.wav");
    Open();

    Select({1, 3});
    Press(CMergeDlg::IDC_REMOVE);
    EXPECT_EQ(FileNames(), QStringLiteral("a.mp3 c.mp3 e.mp3 f.mp3"));
    EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(4));
    EXPECT_TRUE(dlg.m_list.GetSelectedRows().empty());
    EXPECT_FALSE(Enabled(CMergeDlg::IDC_REMOVE));
    EXPECT_TRUE(Enabled(CMergeDlg::IDC_MERGE));
    // Six MP3 records and one WAV: removing rows has taken nothing from the records, which is what
    // lets Reload bring them back.
    EXPECT_EQ(dlg.records.size(), 7u);

    // Row 3 is f.mp3. It is selected once and moved twice, so the second press works only because
    // the selection went along, from row 3 to 2 and then to 1.
    Select({3});
    Press(CMergeDlg::IDC_MOVE_UP);
    Press(CMergeDlg::IDC_MOVE_UP);
    EXPECT_EQ(FileNames(), QStringLiteral("a.mp3 f.mp3 c.mp3 e.mp3"));

    Press(CMergeDlg::IDC_RELOAD);
    EXPECT_EQ(FileNames(), QStringLiteral("a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3"));
    EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(6));
    EXPECT_TRUE(dlg.m_list.GetSelectedRows().empty());
    for (int id : {CMergeDlg::IDC_REMOVE, CMergeDlg::IDC_MOVE_UP, CMergeDlg::IDC_MOVE_DOWN}) EXPECT_FALSE(Enabled(id));

    // Removing down to one row leaves nothing to merge.
    Select({0, 1, 2, 4, 5});
    Press(CMergeDlg::IDC_REMOVE);
    EXPECT_EQ(FileNames(), QStringLiteral("d.mp3"));
    EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(1));
    EXPECT_FALSE(Enabled(CMergeDlg::IDC_MERGE));
    Press(CMergeDlg::IDC_RELOAD);
    EXPECT_TRUE(Enabled(CMergeDlg::IDC_MERGE));
}

TEST_F(MergeDlgTest, SortingRenumbersAndTheMergeFollowsTheNewOrder) {
    const Bytes a = Filler(1000, 1), b = Filler(2000, 2), c = Filler(3000, 3);
    // Added in an order that is neither ascending nor descending, so that each sort, and the
    // return to the records' order, can be told apart.
    AddMp3("b.mp3", b);
    AddMp3("c.mp3", c);
    AddMp3("a.mp3", a);
    Open();
    ClickHeader(1);
    EXPECT_EQ(FileNames(), QStringLiteral("a.mp3 b.mp3 c.mp3"));
    EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(3));
    // A second click on the same heading turns the order round.
    ClickHeader(1);
    EXPECT_EQ(FileNames(), QStringLiteral("c.mp3 b.mp3 a.mp3"));
    EXPECT_EQ(ColumnTexts(dlg.m_list, 0), Numbers(3));

    dialogs.AnswerFiles({QString::fromStdString(dir.File("out.mp3"))});
    Press(CMergeDlg::IDC_MERGE);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), Joined({c, b, a}));

    // Reload goes back to the order of the records.
    Press(CMergeDlg::IDC_RELOAD);
    EXPECT_EQ(FileNames(), QStringLiteral("b.mp3 c.mp3 a.mp3"));
}

TEST_F(MergeDlgTest, EnterPressesNothingEscCloses) {
    AddSix();
    Open();
    // With a row selected the remove and move buttons are enabled too, so they can take the focus
    // and would act if Enter pressed them.
    Select({2});
    QList<QWidget*> targets = {&dlg, &dlg.m_list};
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) targets << button;
    for (QWidget* target : targets) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            target->setFocus();
            QTest::keyClick(target, key);
            PumpMessages();
            EXPECT_TRUE(dlg.isVisible()) << target->objectName().toStdString() << " key " << key;
        }
    }
    // What a pressed button would have left behind: a save dialog for the merge, or another order
    // or fewer names for the rest.
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_TRUE(shell.Requests().empty());
    EXPECT_EQ(FileNames(), QStringLiteral("a.mp3 b.mp3 c.mp3 d.mp3 e.mp3 f.mp3"));

    // Sent to the list and not to the dialog: the list must let Esc through to its parent for the
    // dialog to close.
    QTest::keyClick(&dlg.m_list, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(MergeDlgTest, TheCloseButtonEndsTheModalDialog) {
    AddSix();
    dlg.records = records;
    bool openAfterEnter = false;
    // exec does not return until the dialog ends, so the keys and clicks are set up beforehand and
    // run once its event loop turns. The state after Enter is kept in a variable, because by the
    // time exec returns the dialog is closed in any case.
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClick(&dlg.m_list, Qt::Key_Return);
        openAfterEnter = dlg.isVisible();
        QTest::mouseClick(&dlg.m_closeButton, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(dlg.m_list.GetItemCount(), 6);  // shown by exec
}

TEST_F(MergeDlgTest, DoubleClickOpensTheFirstSelectedFile) {
    AddSix();
    Open();
    ClickHeader(1);
    ClickHeader(1);  // f.mp3 first
    // Taken after the sorting, when row 1 is e.mp3. The single click selects the row and the
    // double click opens it, and the two together must make one request, not two.
    const QRect rect = dlg.m_list.visualItemRect(dlg.m_list.topLevelItem(1));
    QTest::mouseClick(dlg.m_list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(dlg.m_list.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, dir.File("e.mp3"));
    EXPECT_TRUE(dlg.isVisible());
}

// Opening a file of the list, or the merged file, that the desktop's opener
// then gives up on: the user is told which file and why.
TEST_F(MergeDlgTest, OpeningThatFailsIsTold) {
    AddMp3("a.mp3", Filler(10, 1));
    AddMp3("b.mp3", Filler(10, 2));
    Open();
    const QRect rect = dlg.m_list.visualItemRect(dlg.m_list.topLevelItem(1));
    QTest::mouseClick(dlg.m_list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(dlg.m_list.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(shell.Requests().size(), 1u);
    // The opening was accepted at first and fails only now: request 0 is reported as failed after
    // the double click is over, and the warning has to come then.
    shell.FailLater(0, kShellNoAssociation, "xdg-open: no method available");
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text,
              QString::fromStdString("无法打开 '" + dir.File("b.mp3") +
                                     "'：这个桌面上没有能打开它的程序。\n\nxdg-open: no method available"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);

    const std::string output = dir.File("all.mp3");
    dialogs.AnswerFiles({QString::fromStdString(output)});
    dialogs.AnswerMessage(IDYES);
    Press(CMergeDlg::IDC_MERGE);
    ASSERT_EQ(shell.Requests().size(), 2u);
    EXPECT_EQ(shell.Requests()[1].file, output);
    // The merged file is really there; the failure is scripted. This reason is told without the
    // opener's own words, which the one before it quoted.
    shell.FailLater(1, kShellFileNotFound, "xdg-open: file does not exist");
    // The earlier warning, the save dialog, the question and this warning.
    ASSERT_EQ(dialogs.History().size(), 4u);
    EXPECT_EQ(dialogs.History()[3].text, QString::fromStdString("无法打开 '" + output + "'：它不存在。"));
}

// The seventeen files of one movie with a long name read differently: each
// name is cut in the middle, its number in view; the path is the tooltip.
TEST_F(MergeDlgTest, LongNamesAreCutInTheMiddleAndShowWholeAsTooltips) {
    for (int i = 1; i <= 17; ++i)
        records.push_back(Record(QStringLiteral("/m/pacman10-hp-sound-effects-remastered_%1.mp3")
                                     .arg(i, 3, 10, QChar('0'))
                                     .toStdString(),
                                 true));
    Open();
    QStringList shown;
    for (int row = 0; row < 17; ++row) {
        const QString text = dlg.m_list.ShownText(row, 1);
        // U+2026 is the single character for an ellipsis; it must be there, and the number after
        // it must still be whole.
        EXPECT_TRUE(text.contains(QChar(0x2026)) && text.endsWith(QStringLiteral("_%1.mp3").arg(row + 1, 3, 10, QChar('0'))))
            << text.toStdString();
        EXPECT_EQ(dlg.m_list.ToolTip(row, 1), QString::fromStdString(records[row].path));
        EXPECT_EQ(dlg.m_list.ToolTip(row, 6), QString::fromStdString(records[row].path));
        shown << text;
    }
    // The count stays 17 only if no two of the shortened names are equal.
    shown.removeDuplicates();
    EXPECT_EQ(shown.size(), 17);
}

TEST(MergeDlgLifetime, ClosingFreesEveryCell) {
    // Other cells may be alive already, so the counts are compared with this one and not with
    // zero. The test does without the fixture, whose own dialog would be alive throughout.
    const int before = SortCell::LiveCount();
    {
        CMergeDlg dlg;
        for (int i = 0; i < 3; ++i) dlg.records.push_back(Record("/m/" + std::to_string(i) + ".mp3", true));
        dlg.show();
        // A selected row, so that the dialog goes away with a selection in place.
        dlg.m_list.topLevelItem(1)->setSelected(true);
        // One cell for each row, not for each column. The block then destroys the dialog, and the
        // count must be back where it began.
        EXPECT_EQ(SortCell::LiveCount(), before + 3);
    }
    EXPECT_EQ(SortCell::LiveCount(), before);
}

}  // namespace
