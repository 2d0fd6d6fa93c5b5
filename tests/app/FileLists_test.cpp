// The SWF list and the MP3 list of the main window: rows made from movies and
// sound records, the MP3 list following the selection, numbering after sorts.
#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/SonfexDlg.h"
#include "platform/Messages.h"
#include "support/SwfWriter.h"

using testsupport::SwfWriter;
using testsupport::TempDir;

namespace {

// Reads the cells through GetItemText, so a test compares the full texts of a row, not the
// shortened ones that ShownText returns.
QStringList RowTexts(const CSortListCtrl& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) texts << list.GetItemText(row, column);
    return texts;
}

QStringList ColumnTexts(const CSortListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts << list.GetItemText(row, column);
    return texts;
}

// The dialog works out the playing time from sampleCount and sampleRate, so a test sets a length
// by multiplying: 22050 * 3 samples at 22050 per second show as 00:00:03.
SoundFileInfo Record(uint32_t sampleCount, uint32_t sampleRate, uint16_t channels, uint16_t bits, bool isMp3,
                     const std::string& path) {
    SoundFileInfo record;
    record.sampleCount = sampleCount;
    record.sampleRate = sampleRate;
    record.channels = channels;
    record.bitsPerSample = bits;
    record.isMp3 = isMp3 ? 1 : 0;
    record.path = path;
    return record;
}

// Google Test builds a new fixture for each TEST_F, so every test here starts with its own window
// and empty lists.
class FileListsTest : public testing::Test {
protected:
    // The window has to be visible before a test clicks, because ClickRow and ClickHeader aim at
    // the laid-out positions of rows and header sections.
    void SetUp() override { dlg.show(); }

    // A movie added the way the add commands add it: an item owned by the window and a row.
    SwfItem* AddMovie(const std::string& path, std::vector<SoundFileInfo> sounds = {}) {
        auto item = std::make_unique<SwfItem>();
        item->path = path;
        item->sounds = std::move(sounds);
        SwfHeaderInfo info;
        info.frameRate = 12;
        info.frameCount = 24;
        // The row is given the raw pointer before ownership goes to m_items. Moving the unique_ptr
        // does not move the SwfItem itself, so the row's pointer stays valid for as long as
        // m_items holds the item.
        dlg.AddSwfRow(path, info, item.get());
        dlg.m_items.push_back(std::move(item));
        return dlg.m_items.back().get();
    }

    // visualItemRect answers in viewport coordinates, so the click must go to the viewport and not
    // to the list widget around it.
    void ClickRow(CSortListCtrl& list, int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect rect = list.visualItemRect(list.topLevelItem(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Aims at the middle of the section, because a press near its edge would drag the column width
    // instead of sorting. The messages are pumped before returning, so that work queued by the
    // click is done when the caller reads the rows.
    void ClickHeader(CSortListCtrl& list, int column) {
        QHeaderView* header = list.header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        PumpMessages();
    }

    CSonfexDlg dlg;
};

TEST_F(FileListsTest, MovieRowTexts) {
    struct Case {
        int frameCount, frameRate;
        QString time, rate;
    };
    // The time is frameCount / frameRate with the fraction dropped: 250 / 12 is 20.8 and shows 20
    // seconds, 45000 / 12 is 3750 seconds or 01:02:30, and 11 / 12 gives zero. A rate of 0 must
    // give a zero time and not a division by zero.
    const Case cases[] = {
        {250, 12, "00:00:20", "12 Hz"},
        {45000, 12, "01:02:30", "12 Hz"},
        {11, 12, "00:00:00", "12 Hz"},  // under one second
        {100, 0, "00:00:00", "0 Hz"},   // a rate below one frame a second
    };
    SwfItem item;
    for (const Case& c : cases) {
        SwfHeaderInfo info;
        info.width = 550;
        info.height = 400;
        info.frameRate = c.frameRate;
        info.frameCount = c.frameCount;
        info.version = 6;
        dlg.AddSwfRow("/movies/电影 one.swf", info, &item);
    }
    for (int row = 0; row < dlg.m_swfList.GetItemCount(); ++row) {
        const Case& c = cases[row];
        // Column 2, the status, is expected to be empty because these movies have not been
        // converted.
        EXPECT_EQ(RowTexts(dlg.m_swfList, row),
                  QStringList({QString::number(row + 1), "电影 one.swf", "", "6", "550 x 400", c.time, c.rate,
                               QString::number(c.frameCount), "/movies/电影 one.swf"}));
        EXPECT_EQ(dlg.m_swfList.GetRowData(row), &item);
    }
    // The rows point at the local item, which dies at the end of this test while the window lives
    // on in the fixture. Deleting the rows first leaves no dangling row data.
    dlg.m_swfList.DeleteAllRows();
}

TEST_F(FileListsTest, SoundRowTextsAndWaveCount) {
    struct Case {
        SoundFileInfo record;
        QStringList texts;  // columns 1 to 7
    };
    // A sound shorter than a second is shown as one second, unlike a movie: 1000 samples at 11025
    // give 00:00:01. Rates are in kHz with one decimal, so 22050 becomes 22.1 and 5512 becomes
    // 5.5. The longest case is 3725 seconds, which is 01:02:05.
    const Case cases[] = {
        {Record(1000, 11025, 1, 8, false, "/m/a_001.wav"),
         {"a_001.wav", "wave", "00:00:01", "11.0 kHz", "单声", "8", "/m/a_001.wav"}},
        {Record(22050 * 3, 22050, 2, 16, true, "/m/a_002.mp3"),
         {"a_002.mp3", "mp3", "00:00:03", "22.1 kHz", "立体声", "16", "/m/a_002.mp3"}},
        {Record(5512 * 61, 5512, 1, 16, false, "/m/a_003.wav"),
         {"a_003.wav", "wave", "00:01:01", "5.5 kHz", "单声", "16", "/m/a_003.wav"}},
        {Record(44100u * 3725, 44100, 2, 16, true, "/m/a_004.mp3"),
         {"a_004.mp3", "mp3", "01:02:05", "44.1 kHz", "立体声", "16", "/m/a_004.mp3"}},
        {Record(500, 0, 1, 8, false, "/m/a_005.wav"),  // no rate: still at least a second
         {"a_005.wav", "wave", "00:00:01", "0.0 kHz", "单声", "8", "/m/a_005.wav"}},
    };
    SwfItem* item = AddMovie("/m/a.swf");
    for (const Case& c : cases) item->sounds.push_back(c.record);
    // The sounds are put into the item after its row was made, so the list has to be filled by
    // hand here instead of by a selection.
    dlg.ShowSounds(item);
    ASSERT_EQ(dlg.m_mp3List.GetItemCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < dlg.m_mp3List.GetItemCount(); ++row) {
        EXPECT_EQ(RowTexts(dlg.m_mp3List, row), QStringList{QString::number(row + 1)} + cases[row].texts);
        EXPECT_EQ(dlg.m_mp3List.GetRowData(row), item);  // the item, not the record
    }
    // Counts the records with isMp3 of 0, which are the first, third and fifth cases.
    EXPECT_EQ(dlg.m_waveCount, 3);
}

// Seventeen sounds of one movie with a long name: too long for the file
// column, each name is cut in the middle, so that its number and extension
// stay in view and every row reads differently; the whole path is the
// tooltip of the name and of the path. The movie's own row does the same.
TEST_F(FileListsTest, LongNamesAreCutInTheMiddleAndShowWholeAsTooltips) {
    const std::string folder = "/home/user/flash/arcade/";
    const std::string stem = folder + "pacman10-hp-sound-effects-remastered";
    std::vector<SoundFileInfo> sounds;
    // The number is padded to three digits, so the names end in _001.mp3 to _017.mp3 and differ
    // only there.
    for (int i = 1; i <= 17; ++i)
        sounds.push_back(Record(11025, 11025, 1, 16, true, stem + QStringLiteral("_%1.mp3").arg(i, 3, 10, QChar('0')).toStdString()));
    SwfItem* item = AddMovie(stem + ".swf", sounds);
    dlg.ShowSounds(item);
    ASSERT_EQ(dlg.m_mp3List.GetItemCount(), 17);

    QStringList shown;
    for (int row = 0; row < 17; ++row) {
        SCOPED_TRACE(row);
        const QString path = QString::fromStdString(sounds[row].path);
        const QString name = path.mid(path.lastIndexOf('/') + 1);
        const QString text = dlg.m_mp3List.ShownText(row, 1);
        EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();  // cut: too long for 120 pixels
        EXPECT_TRUE(text.startsWith(QStringLiteral("pacman"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(name.right(8))) << text.toStdString();  // "_017.mp3"
        EXPECT_EQ(dlg.m_mp3List.ToolTip(row, 1), path);
        EXPECT_EQ(dlg.m_mp3List.ToolTip(row, 7), path);
        EXPECT_TRUE(dlg.m_mp3List.ShownText(row, 7).endsWith(name.right(8)));
        EXPECT_EQ(dlg.m_mp3List.ToolTip(row, 3), QString());  // the other columns have none
        shown << text;
    }
    // If two names had been cut to the same text, removing duplicates would leave fewer than 17.
    shown.removeDuplicates();
    EXPECT_EQ(shown.size(), 17);

    const QString movie = QString::fromStdString(stem + ".swf");
    // A name without a number: cut in the middle evenly, its end in view.
    const QString end = dlg.m_swfList.ShownText(0, 1).section(QChar(0x2026), 1);
    // More than four characters means that something of the name itself is visible besides ".swf".
    // It also guards the next check: without an ellipsis the section would be empty, and endsWith
    // accepts an empty string.
    EXPECT_GT(end.size(), 4) << dlg.m_swfList.ShownText(0, 1).toStdString();
    EXPECT_TRUE(movie.endsWith(end)) << end.toStdString();
    EXPECT_EQ(dlg.m_swfList.ToolTip(0, 1), movie);
    EXPECT_EQ(dlg.m_swfList.ToolTip(0, 8), movie);
    EXPECT_EQ(dlg.m_swfList.ToolTip(0, 2), QString());  // not converted: no reason to give
}

TEST_F(FileListsTest, StatusTexts) {
    AddMovie("/m/a.swf");
    // A count of 0 is a successful conversion that found nothing and must read differently from
    // -1, which stands for failure.
    for (const auto& [count, text] : {std::pair{3, "3 声音"}, std::pair{0, "0 声音"}, std::pair{-1, "失败"}}) {
        dlg.SetSwfStatus(0, count);
        EXPECT_EQ(dlg.m_swfList.GetItemText(0, 2), QString::fromUtf8(text));
    }
}

TEST_F(FileListsTest, Mp3ListAndWaveCountFollowTheSelection) {
    AddMovie("/m/a.swf", {Record(1, 11025, 1, 8, false, "/m/a_001.wav"), Record(1, 11025, 1, 8, true, "/m/a_002.mp3"),
                          Record(1, 11025, 1, 8, false, "/m/a_003.wav")});
    AddMovie("/m/b.swf", {Record(1, 22050, 2, 16, true, "/m/b_001.mp3")});
    AddMovie("/m/c.swf");  // never converted

    struct Step {
        int row;
        QStringList files;
        int waveCount;
    };
    // Returning to the first movie at the end shows that the MP3 list is rebuilt on each
    // selection: rows left over from an earlier step would make the file names differ.
    const Step steps[] = {
        {0, {"a_001.wav", "a_002.mp3", "a_003.wav"}, 2},
        {1, {"b_001.mp3"}, 0},
        {2, {}, 0},
        {0, {"a_001.wav", "a_002.mp3", "a_003.wav"}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        ClickRow(dlg.m_swfList, step.row);
        EXPECT_EQ(dlg.m_swfList.GetFirstSelectedRow(), step.row);
        EXPECT_EQ(ColumnTexts(dlg.m_mp3List, 1), step.files);
        EXPECT_EQ(ColumnTexts(dlg.m_mp3List, 0).size(), step.files.size());
        EXPECT_EQ(dlg.m_waveCount, step.waveCount);
    }
    // An empty selection reached without a click must clear the list and the count as well.
    dlg.m_swfList.clearSelection();
    EXPECT_EQ(dlg.m_mp3List.GetItemCount(), 0);
    EXPECT_EQ(dlg.m_waveCount, 0);
}

TEST_F(FileListsTest, TheSortedListIsNumberedAgainFromTheTop) {
    std::vector<SoundFileInfo> sounds;
    for (int i = 1; i <= 12; ++i) {
        AddMovie("/m/movie" + std::to_string(i) + ".swf");
        sounds.push_back(Record(1, 11025, 1, 8, i % 2 == 0, "/m/s" + std::to_string(i) + ".wav"));
    }
    // The row of this movie already exists. Its sounds still appear on the click below, because
    // the MP3 list is filled from the item at the time of selection.
    dlg.m_items[0]->sounds = sounds;
    ClickRow(dlg.m_swfList, 0);
    ASSERT_EQ(dlg.m_mp3List.GetItemCount(), 12);

    QStringList numbers;
    for (int i = 1; i <= 12; ++i) numbers << QString::number(i);

    // Sorting the SWF list by its number column while the MP3 list has the focus.
    dlg.m_mp3List.setFocus();
    // The focus is on the other list, so this shows that the renumbering goes to the list whose
    // header was clicked.
    ClickHeader(dlg.m_swfList, 0);
    // The number column sorts as text, so "10", "11" and "12" come between "1" and "2", and the
    // movies follow their old numbers.
    EXPECT_EQ(ColumnTexts(dlg.m_swfList, 1),
              QStringList({"movie1.swf", "movie10.swf", "movie11.swf", "movie12.swf", "movie2.swf", "movie3.swf",
                           "movie4.swf", "movie5.swf", "movie6.swf", "movie7.swf", "movie8.swf", "movie9.swf"}));
    EXPECT_EQ(ColumnTexts(dlg.m_swfList, 0), numbers);
    EXPECT_EQ(ColumnTexts(dlg.m_mp3List, 0), numbers);  // untouched
    EXPECT_EQ(dlg.m_swfList.GetItemText(0, 1), QStringLiteral("movie1.swf"));
    EXPECT_EQ(dlg.m_mp3List.GetItemCount(), 12);  // the selection is kept

    // Then the MP3 list by its file column, descending.
    ClickHeader(dlg.m_mp3List, 1);
    // The first click sorts ascending and the second turns it round. Compared as text, s9.wav is
    // the greatest name, ahead of s12.wav, so it comes first.
    ClickHeader(dlg.m_mp3List, 1);
    EXPECT_EQ(ColumnTexts(dlg.m_mp3List, 1).first(), QStringLiteral("s9.wav"));
    EXPECT_EQ(ColumnTexts(dlg.m_mp3List, 0), numbers);
    EXPECT_EQ(ColumnTexts(dlg.m_swfList, 0), numbers);
}

TEST_F(FileListsTest, RenumberFromAStartRow) {
    for (int i = 0; i < 4; ++i) AddMovie("/m/" + std::to_string(i) + ".swf");
    // The "x" marks cells that were not rewritten, which tells a partial renumbering from a full
    // one.
    for (int row = 0; row < 4; ++row) dlg.m_swfList.SetItemText(row, 0, "x");
    // The argument is a zero-based row: from 2 on, rows 2 and 3 get the numbers 3 and 4. With -1
    // the whole list is numbered.
    dlg.RenumberSwfList(2);
    EXPECT_EQ(ColumnTexts(dlg.m_swfList, 0), QStringList({"x", "x", "3", "4"}));
    dlg.RenumberSwfList(-1);
    EXPECT_EQ(ColumnTexts(dlg.m_swfList, 0), QStringList({"1", "2", "3", "4"}));
}

TEST_F(FileListsTest, AddSwfFileReadsTheHeaderOnceAndSkipsDuplicates) {
    TempDir dir;
    // Only four frames are written whatever count the header claims. The 250 in the row can
    // therefore only come from the header, not from counting tags.
    const auto movie = [](uint16_t frames) {
        SwfWriter writer;
        writer.FrameRate(0, 12).FrameCount(frames);
        for (int i = 0; i < 4; ++i) writer.Tag(testsupport::kTagShowFrame, {});
        return writer.End();
    };
    movie(250).WriteTo(dir.File("Movie.swf"));
    movie(45000).WriteTo(dir.File("movie.SWF"), true);
    testsupport::WriteFile(dir.File("notes.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});

    struct Step {
        std::string name;
        bool added;
        int rows;
    };
    const Step steps[] = {
        {"Movie.swf", true, 1},
        {"Movie.swf", true, 1},    // already there: success, no second row
        {"movie.SWF", true, 2},    // another file on this file system
        {"notes.swf", false, 2},   // not a movie
        {"missing.swf", false, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(dlg.AddSwfFile(dir.File(step.name)), step.added);
        EXPECT_EQ(dlg.m_swfList.GetItemCount(), step.rows);
        // Rows and items must grow together: a file that is refused or already listed may leave
        // neither behind.
        EXPECT_EQ(dlg.m_items.size(), static_cast<size_t>(step.rows));
    }
    EXPECT_EQ(dlg.FindItem(dir.File("Movie.swf")), dlg.m_items[0].get());
    // The lookup distinguishes upper and lower case, so this third spelling matches neither of the
    // two listed files.
    EXPECT_EQ(dlg.FindItem(dir.File("MOVIE.swf")), nullptr);
    EXPECT_EQ(dlg.m_items[0]->row, 0);
    EXPECT_TRUE(dlg.m_items[0]->sounds.empty());
    EXPECT_EQ(RowTexts(dlg.m_swfList, 0),
              QStringList({"1", "Movie.swf", "", "6", "550 x 400", "00:00:20", "12 Hz", "250",
                           QString::fromStdString(dir.File("Movie.swf"))}));
    EXPECT_EQ(dlg.m_swfList.GetItemText(1, 5), QStringLiteral("01:02:30"));
    EXPECT_EQ(dlg.m_swfList.GetRowData(1), dlg.m_items[1].get());
}

TEST_F(FileListsTest, FreeAllItemsEmptiesEverythingAndFreesEveryCell) {
    const int before = SortCell::LiveCount();
    AddMovie("/m/a.swf", {Record(1, 11025, 1, 8, false, "/m/a_001.wav")});
    AddMovie("/m/b.swf");
    ClickRow(dlg.m_swfList, 0);
    ASSERT_EQ(dlg.m_waveCount, 1);
    // One cell for each row: two movies and the one sound of the selected movie. The count is
    // taken relative to a starting value, so cells alive elsewhere do not matter.
    EXPECT_EQ(SortCell::LiveCount(), before + 3);

    dlg.FreeAllItems();
    EXPECT_EQ(dlg.m_swfList.GetItemCount(), 0);
    EXPECT_EQ(dlg.m_mp3List.GetItemCount(), 0);
    EXPECT_EQ(dlg.m_waveCount, 0);
    EXPECT_TRUE(dlg.m_items.empty());
    EXPECT_EQ(SortCell::LiveCount(), before);
}

// Does not use the fixture, because its window would outlive the final check. The inner block
// destroys this one before the count is read.
TEST(MainWindowLifetime, DestroyingTheWindowFreesEveryRecordAndCell) {
    const int before = SortCell::LiveCount();
    {
        CSonfexDlg dlg;
        dlg.show();
        auto item = std::make_unique<SwfItem>();
        item->sounds.push_back(Record(1, 11025, 1, 8, false, "/m/a_001.wav"));
        dlg.AddSwfRow("/m/a.swf", SwfHeaderInfo{}, item.get());
        dlg.m_items.push_back(std::move(item));
        // Making the row current also selects it, which fills the MP3 list, so that both lists
        // hold cells when the window is destroyed.
        dlg.m_swfList.setCurrentItem(dlg.m_swfList.topLevelItem(0));
        ASSERT_EQ(dlg.m_mp3List.GetItemCount(), 1);
    }
    EXPECT_EQ(SortCell::LiveCount(), before);
}

}  // namespace
