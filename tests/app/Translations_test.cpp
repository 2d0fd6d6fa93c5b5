// The English translation: the .ts files are complete and keep what the
// program relies on in each text (placeholders, mnemonics, key hints), the
// windows show their English through the built .qm files, with plural forms,
// and the English fits the fixed-size dialogs. Under Chinese the texts are
// the original ones.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/MergeDlg.h"
#include "app/OptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/Resource.h"
#include "controls/AboutDlg.h"
#include "platform/Language.h"
#include "support/Bytes.h"

using apptest::ColumnTexts;
using apptest::SelectRows;
using apptest::WriteMovie;

namespace {

// One message element of a .ts file. An empty type means the translation is finished, and numerus
// tells whether translations came from the numerusform children or from the translation element
// itself.
struct TsMessage {
    QString context;
    QString source;
    bool numerus = false;      // the text has plural forms (it is used with a count)
    QStringList translations;  // one, or one a plural form
    QString type;              // "unfinished", "vanished", "obsolete" or empty
};

// Reads the file in one forward pass. A message start adds an entry, and the source, translation
// and numerusform elements that follow fill in the last entry. An unreadable file or broken XML
// fails an expectation here, and the caller still gets whatever was read up to then.
std::vector<TsMessage> ReadTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<TsMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    // Broken XML makes readNext return Invalid and a complete document makes atEnd true, so the
    // loop ends in both cases. The hasError check after it tells the two apart.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) {
            // The context name comes once, ahead of its messages, so it is kept across iterations
            // and copied into each message until the next name element replaces it.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.push_back({context, {}, xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"), {}, {}});
        } else if (xml.name() == QLatin1String("source")) {
            // The call to back() needs an entry to exist. It does because a source element stands
            // inside its message, whose start has already pushed one. The translation branches
            // rely on the same order.
            messages.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
            // With plural forms the translation element holds child elements, and readElementText
            // raises an error when it meets a child. Skipping it leaves the reader in front of the
            // numerusform elements, each of which then adds one translation.
            if (messages.back().numerus) continue;  // numerus forms follow
            messages.back().translations << xml.readElementText();
        } else if (xml.name() == QLatin1String("numerusform")) {
            messages.back().translations << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// The placeholders a text hands to printf, arg() and the plural forms, sorted.
QStringList Placeholders(const QString& text) {
    // Matches a percent sign with one digit, d or n, so "成功合并 %n mp3 文件到 '%1'" gives "%1" and
    // "%n". Sorting lets the English put them in another order, while repeats are kept, so a
    // placeholder used twice must appear twice in both texts.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d|d|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) found << match.captured();
    found.sort();
    return found;
}

// Counts the ampersands that mark a shortcut letter. A doubled one stands for a literal ampersand
// and is taken out first: "Remove A&ll" gives 1, "A && B" gives 0. The copy is there because
// remove changes the string in place.
int Mnemonics(const QString& text) { return QString(text).remove(QLatin1String("&&")).count('&'); }

// Length of the run of c at the start. The size check comes first, so an empty text gives 0 and a
// text made of nothing but c stops at its own length.
int Leading(const QString& text, QChar c) {
    int n = 0;
    while (n < text.size() && text[n] == c) ++n;
    return n;
}

// The same count from the other end: "失败。\n\n" gives 2, as the index goes down from the last
// character while n grows.
int Trailing(const QString& text, QChar c) {
    int n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == c) ++n;
    return n;
}

TEST(TranslationFiles, EveryTextHasAFinishedEnglishThatKeepsWhatTheProgramNeeds) {
    for (const char* name : {"sonfex_en.ts", "scoopa_en.ts"}) {
        SCOPED_TRACE(name);
        const std::vector<TsMessage> messages =
            ReadTs(QStringLiteral(SONFEX_SOURCE_DIR "/translations/") + QString::fromLatin1(name));
        // Without a lower bound, a file that gave no messages would pass, since the loop below
        // would have nothing to check.
        EXPECT_GT(messages.size(), 10u);
        for (const TsMessage& message : messages) {
            SCOPED_TRACE((message.context + ": " + message.source).toStdString());
            EXPECT_EQ(message.type, QString());
            // English has two plural forms, one for 1 and one for other counts. The assertion ends
            // the whole test at the first message with the wrong number of forms, so later
            // messages and the second file are then not checked.
            ASSERT_EQ(message.translations.size(), message.numerus ? 2 : 1);
            for (const QString& english : message.translations) {
                EXPECT_FALSE(english.trimmed().isEmpty());
                // Each plural form is compared by itself, so the singular must keep %n as well:
                // "%n sound" passes where "one sound" would fail.
                EXPECT_EQ(Placeholders(english), Placeholders(message.source));
                EXPECT_EQ(Mnemonics(english), Mnemonics(message.source));
                // The key hint after a tab stays as it is: it names the keys that work.
                EXPECT_EQ(english.section('\t', 1), message.source.section('\t', 1));
                // Texts put together with others keep their line breaks at the ends.
                EXPECT_EQ(Leading(english, '\n'), Leading(message.source, '\n'));
                EXPECT_EQ(Trailing(english, '\n'), Trailing(message.source, '\n'));
                // The ranges take in CJK punctuation, kana and ideographs, then the full-width
                // forms, so a full-width colon or bracket left behind is caught as well as a
                // Chinese word.
                EXPECT_FALSE(english.contains(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"))))
                    << "Chinese left in the English";
            }
        }
    }
}

// Texts looked up through the .qm file built into the program.
TEST(TranslationFiles, TheBuiltTranslationGivesTheEnglish) {
    // Without the translator each lookup would give back its Chinese source, so the test stops
    // here rather than fail in every case below.
    ASSERT_TRUE(InstallUiLanguage(UiLanguage::English, QStringLiteral("sonfex")));
    // One lookup and the English expected from it. The count n chooses the plural form and
    // replaces %n; -1, the default of translate, marks a text used without a count. Numbered
    // placeholders such as %1 stay in the result, because arg() is not called here.
    const struct {
        const char* context;
        const char* source;
        int n;
        const char* english;
    } cases[] = {
        {"CSonfexDlg", "%n 声音", 0, "0 sounds"},
        {"CSonfexDlg", "%n 声音", 1, "1 sound"},
        {"CSonfexDlg", "%n 声音", 2, "2 sounds"},
        {"CSonfexDlg", "%n 声音", 101, "101 sounds"},
        {"CMergeDlg", "成功合并 %n mp3 文件到 '%1'。\n\n%2你想打开它吗？", 1,
         "Merged 1 MP3 file into '%1'.\n\n%2Do you want to open it?"},
        {"CMergeDlg", "成功合并 %n mp3 文件到 '%1'。\n\n%2你想打开它吗？", 3,
         "Merged 3 MP3 files into '%1'.\n\n%2Do you want to open it?"},
        {"CSonfexDlg", "你确定删除选定的文件？", 1, "Are you sure you want to delete the selected file?"},
        {"CSonfexDlg", "你确定删除选定的文件？", 4, "Are you sure you want to delete the selected files?"},
        {"CMergeDlg", "下面的文件无法读取，没有合并：\n", 1, "This file could not be read and was left out:\n"},
        {"CMergeDlg", "下面的文件无法读取，没有合并：\n", 2, "These files could not be read and were left out:\n"},
        {"CMergeDlg", "'%1' 不是 MP3 文件：其中没有 MPEG 音频帧。", -1, "'%1' is not an MP3 file: it holds no MPEG audio frames."},
        {"CSonfexDlg", "下面的声音没有完整保存。", 1, "This sound was not saved in full."},
        {"CSonfexDlg", "下面的声音没有完整保存。", 3, "These sounds were not saved in full."},
        {"CSonfexDlg", "下面的影片转换失败。\n\n", 2, "These movies could not be converted.\n\n"},
        {"CSonfexDlg", "失败", -1, "Failed"},
        {"CSonfexDlg", "移除(&R)\tDel", -1, "&Remove\tDel"},
        {"CSonfexDlg", "添加文件中 %d 共 %d...", -1, "Adding file %d of %d..."},
        {"CProgressDlg", "正在取消...", -1, "Cancelling..."},
        {"SoundRowTexts", "立体声", -1, "Stereo"},
        {"CLinkStatic", "应用程序没被给出的\n文件扩展名关联。", -1,
         "No application is associated with\nthe given file name extension."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The null argument means the text has no disambiguation. A count of 1 takes the singular;
        // 0, 2 and 101 take the plural, so "%n 声音" with 101 gives "101 sounds".
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, c.n), QString::fromUtf8(c.english));
    }
    // The note on skipped speech sounds names the check box that extracts them, as the box says it.
    const QString note = QCoreApplication::translate(
        "CSonfexDlg",
        "下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
        "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n"
        "再转换一次即可提取。\n\n");
    // The box text carries a mnemonic that the note does not, so the ampersand goes before the
    // comparison: "Extract &speech" is looked for as "Extract speech". Rewording the box without
    // the note fails here.
    EXPECT_TRUE(note.contains(QString(COptionsDlg::tr("提取语音声音（Nellymoser、Speex、G.711）(&S)")).remove('&')))
        << note.toStdString();
    // The note also sends the user to the dialog by its title, which has to be the same word in
    // both translations.
    EXPECT_TRUE(note.contains(COptionsDlg::tr("选项"))) << note.toStdString();
    // So does the note on embedded movies not searched.
    const QString embeddedNote = QCoreApplication::translate("CSonfexDlg",
                                                             "下面的影片含有内嵌影片，其中的声音没有提取。\n"
                                                             "在“选项”中选中“提取内嵌影片中的声音”，\n"
                                                             "再转换一次即可提取。\n\n");
    EXPECT_TRUE(embeddedNote.contains(QString(COptionsDlg::tr("提取内嵌影片中的声音(&E)")).remove('&')))
        << embeddedNote.toStdString();
    EXPECT_TRUE(embeddedNote.contains(COptionsDlg::tr("选项"))) << embeddedNote.toStdString();
    // The language holds for the whole process, so Chinese is put back for the tests that run
    // later. The lookup after it shows that %n is filled in under Chinese too, where the text
    // itself stays as in the source.
    InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
    EXPECT_EQ(QCoreApplication::translate("CSonfexDlg", "%n 声音", nullptr, 2), QStringLiteral("2 声音"));
}

// Each text of a fixed-size dialog fits its control: nothing is cut off.
void ExpectTextsFit(const QWidget& dialog) {
    // Looks at direct children and compares widths, not heights. A control of a kind not handled
    // below leaves text empty and is passed over.
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QFontMetrics metrics(control->font());
        QString text;
        int room = control->width();
        // A check box is also a QAbstractButton, so it has to be tried first; otherwise it would
        // get the button's fixed allowance instead of the room its indicator takes.
        if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
            text = box->text();
            // The size hint less the text's width is what the indicator and its spacing need. With
            // a hint of 120 and a text of 100, 20 is taken off, so a box 200 wide leaves 180 for
            // the text.
            room -= box->sizeHint().width() - metrics.horizontalAdvance(QString(text).remove('&'));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            text = button->text();
            room -= 8;  // the button's frame and a little air
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            text = label->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
            text = group->title();
            room -= 16;  // the frame's corners beside the title
        }
        if (text.isEmpty()) continue;
        // A text with line breaks is measured line by line, since its width is that of its longest
        // line. The mnemonic's ampersand is not drawn, so it is left out of the measure.
        for (const QString& line : text.split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(QString(line).remove('&')), room)
                << dialog.metaObject()->className() << ": " << text.toStdString();
    }
}

class EnglishWindowTest : public apptest::WindowTest {
protected:
    void SetUp() override {
        // English goes in before the base SetUp, so that the window built there takes its
        // headings, menus and tooltips in English.
        ASSERT_TRUE(InstallUiLanguage(UiLanguage::English, QStringLiteral("sonfex")));
        WindowTest::SetUp();
    }
    void TearDown() override {
        // Undone in the reverse order: the window goes first, then Chinese comes back for the next
        // test. This also runs when an assertion has ended the test early.
        WindowTest::TearDown();
        InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
    }
};

QStringList Headings(const CSortListCtrl& list) {
    QStringList headings;
    for (int column = 0; column < list.columnCount(); ++column) headings << list.headerItem()->text(column);
    return headings;
}

// A separator becomes "-", so an expected list fixes the grouping and order of the menu as well as
// its texts, mnemonics and key hints.
QStringList Entries(QMenu* popup) {
    QStringList entries;
    for (QAction* action : popup->actions()) entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// With several movies in hand at once the progress text says "movies" (in
// Chinese the text stays one), one in hand "movie".
TEST_F(EnglishWindowTest, SeveralMoviesInHandAreMovies) {
    for (const char* name : {"a.swf", "b.swf", "c.swf"}) {
        WriteMovie(File(name), 1);
        ASSERT_TRUE(dlg->AddSwfFile(File(name)));
    }
    // More than one worker is needed for several movies to be in hand together; the plural text
    // would otherwise have no occasion to appear.
    dlg->m_workers = 3;
    QStringList texts;
    // The callback writes into a local list by reference, so StopStepping is called before the
    // list is examined and goes out of scope.
    StepThroughUnits([&texts](CProgressDlg& progress, int) { texts << progress.m_text.text(); });
    stepwise.ShowInHand(2);
    dlg->OnCommand(IDC_CONVERT_ALL);
    StopStepping();
    Settle();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), QStringLiteral("Converting movie 3 of 3..."));
    bool several = false;
    for (const QString& text : texts) {
        // A comma is taken as the sign that the text lists more than one movie. The two prefixes
        // exclude each other, because the space after "movie" does not match the s of "movies".
        const bool listsMore = text.contains(',');
        several = several || listsMore;
        EXPECT_TRUE(text.startsWith(listsMore ? "Converting movies " : "Converting movie ")) << text.toStdString();
    }
    // Makes sure at least one text listed several movies. The loop alone would also pass if each
    // text had named a single one.
    EXPECT_TRUE(several) << texts.join(" | ").toStdString();
    // The second argument tells this text apart from the same Chinese source used for one movie,
    // which is how one source can have two English translations.
    EXPECT_EQ(CSonfexDlg::tr("转换 Swf 文件中 %d 共 %d...", "several movies in hand"),
              QStringLiteral("Converting movies %d of %d..."));
    InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
    EXPECT_EQ(CSonfexDlg::tr("转换 Swf 文件中 %d 共 %d...", "several movies in hand"),
              QStringLiteral("转换 Swf 文件中 %d 共 %d..."));
}

TEST_F(EnglishWindowTest, TheMainWindowSpeaksEnglish) {
    EXPECT_EQ(Headings(dlg->m_swfList),
              QStringList({"No.", "File", "Status", "Ver.", "Dimensions", "Duration", "Rate", "Frames", "Path"}));
    EXPECT_EQ(Headings(dlg->m_mp3List),
              QStringList({"No.", "File", "Format", "Duration", "Rate", "Channels", "Bits", "Path"}));
    EXPECT_EQ(Entries(dlg->GetPopup(0)),
              QStringList({"&Open", "&Remove\tDel", "Remove A&ll", "-", "&Convert", "Con&vert All", "-",
                           "&Add Files...\tCtrl+O", "Add &Folder...", "-", "Open &SWF Folder..."}));
    EXPECT_EQ(Entries(dlg->GetPopup(1)),
              QStringList({"&Open", "&Listen\tSpace", "&Delete\tShift+Del", "Save &As...\tCtrl+S", "Open Sound &Folder...", "-",
                           "Merge MP3 Files...", "-", "&Convert to MP3", "Convert All &WAV Files to MP3"}));
    EXPECT_EQ(dlg->m_closeButton.toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(dlg->m_minimizeButton.toolTip(), QStringLiteral("Minimize"));

    dlg->OnCommand(IDC_ADD_FILES);
    // Each command adds one entry to the history, so entry 0 belongs to adding files and entry 1
    // to adding a folder. The assertions guard the indexing after them.
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(QtNameFilter(dialogs.History()[0].request.filters.at(0)), QStringLiteral("Flash movies (*.swf)"));
    dlg->OnCommand(IDC_ADD_FOLDER);
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].caption, QStringLiteral("Choose a folder:"));
}

TEST_F(EnglishWindowTest, StatusProgressAndReportsInEnglishWithPluralForms) {
    WriteMovie(File("one.swf"), 1);
    WriteMovie(File("two.swf"), 2);
    WriteMovie(File("none.swf"), 0);
    // Two bytes that are no SWF header give the one file of the four that must be refused.
    testsupport::WriteFile(File("bad.swf"), testsupport::Bytes{'n', 'o'});
    QStringList shown;
    StepThroughUnits([&shown](CProgressDlg& progress, int) { shown << progress.m_text.text(); });
    dlg->AddSwfFiles({File("one.swf"), File("two.swf"), File("none.swf"), File("bad.swf")}, nullptr);
    Settle();
    EXPECT_EQ(shown, QStringList({"Adding file 1 of 4...", "Adding file 2 of 4...", "Adding file 3 of 4...",
                                  "Adding file 4 of 4..."}));
    // The one report is for the refused file; the three that were added cause no message, the
    // movie without sounds included.
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("This file could not be added.\n\nnot a SWF movie\n    ") +
                                             QString::fromStdString(File("bad.swf")) + '\n');
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));

    shown.clear();
    // The selection does not narrow Convert All, which still takes three movies, the refused file
    // having no row. It does decide what the sound list shows afterwards: the two rows checked
    // below are the sounds of two.swf.
    SelectRows(dlg->m_swfList, {1});
    dlg->OnCommand(IDC_CONVERT_ALL);
    Settle();
    StopStepping();
    EXPECT_EQ(shown, QStringList({"Converting movie 1 of 3...", "Converting movie 2 of 3...",
                                  "Converting movie 3 of 3..."}));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"1 sound", "2 sounds", "0 sounds"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 5), QStringList({"Mono", "Mono"}));
    // A movie that can no longer be read.
    testsupport::WriteFile(File("one.swf"), testsupport::Bytes{'n', 'o'});
    // The row was added while the file was still good. Converting reads the file again, so the
    // failure shows up now, and "Failed" replaces the earlier "1 sound" in the status column.
    SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    Settle();
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("Failed"));
    EXPECT_EQ(dialogs.History().back().text, QStringLiteral("This movie could not be converted.\n\nnot a SWF movie\n    ") +
                                                 QString::fromStdString(File("one.swf")) + '\n');

    // The answer is set before the command, since the question comes up while OnCommand runs.
    // Answering no keeps the file, which is why two_001.wav can be named again in the second
    // question.
    dialogs.AnswerMessage(IDNO);
    SelectRows(dlg->m_swfList, {1});
    SelectRows(dlg->m_mp3List, {0});
    dlg->OnCommand(ID_DELETE_SOUNDS);
    // Here the count picks the wording without being shown: one row asks about "file", two rows
    // about "files". The paths follow one to a line, with no line break after the last.
    EXPECT_EQ(dialogs.History().back().text,
              "Are you sure you want to delete the selected file?\n\n" + Path("two_001.wav"));
    dialogs.AnswerMessage(IDNO);
    SelectRows(dlg->m_mp3List, {0, 1});
    dlg->OnCommand(ID_DELETE_SOUNDS);
    EXPECT_EQ(dialogs.History().back().text, "Are you sure you want to delete the selected files?\n\n" +
                                                 Path("two_001.wav") + '\n' + Path("two_002.wav"));
}

// The help page in the language shown, when it is there beside the program.
TEST_F(EnglishWindowTest, TheHelpPageInEnglishWhenThereIsOne) {
    const std::string folder = dir.Path() + "/";
    // One byte is enough, as the test is about which file is found, not what it holds. With just
    // Help.htm there, English falls back to it; once Help.en.htm exists it is preferred, and
    // Chinese goes on using Help.htm.
    testsupport::WriteFile(folder + "Help.htm", testsupport::Bytes{'<'});
    EXPECT_EQ(CSonfexDlg::HelpPagePath(folder), folder + "Help.htm");
    testsupport::WriteFile(folder + "Help.en.htm", testsupport::Bytes{'<'});
    EXPECT_EQ(CSonfexDlg::HelpPagePath(folder), folder + "Help.en.htm");
    InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
    EXPECT_EQ(CSonfexDlg::HelpPagePath(folder), folder + "Help.htm");
}

TEST_F(EnglishWindowTest, TheDialogsSpeakEnglishAndTheirTextsFit) {
    COptionsDlg options;
    options.show();
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(options.m_group.title(), QStringLiteral("Conversion"));
    EXPECT_EQ(options.m_autoWave2Mp3Check.text(), QStringLiteral("&Automatically convert WAV files to MP3"));
    EXPECT_EQ(options.m_delWavAfterCnvCheck.text(), QStringLiteral("&Delete WAV files after converting to MP3"));
    EXPECT_EQ(options.m_extractSpeechCheck.text(), QStringLiteral("Extract &speech (Nellymoser, Speex, G.711)"));
    EXPECT_EQ(options.m_extractEmbeddedCheck.text(), QStringLiteral("Extract the sounds of &embedded movies"));
    EXPECT_EQ(options.m_waveAsFlacCheck.text(), QStringLiteral("Save &FLAC files instead of WAV (lossless)"));
    EXPECT_EQ(options.m_extractGroup.title(), QStringLiteral("Extraction"));
    EXPECT_EQ(options.m_streamTimelineCheck.text(), QStringLiteral("Keep sound streams in &time with the frames"));
    EXPECT_EQ(options.m_soundtrackCheck.text(), QStringLiteral("Export the movie's soundtrack (&mixed)"));
    EXPECT_EQ(options.m_okButton.text(), QStringLiteral("OK"));
    EXPECT_EQ(options.m_cancelButton.text(), QStringLiteral("Cancel"));
    ExpectTextsFit(options);

    CMergeDlg merge;
    merge.show();
    EXPECT_EQ(merge.windowTitle(), QStringLiteral("Merge MP3 Files"));
    EXPECT_EQ(Headings(merge.m_list), QStringList({"No.", "File", "Duration", "Rate", "Channels", "Bits", "Path"}));
    QStringList buttons;
    // The buttons are named one by one, so their order here is fixed by this list and the expected
    // texts can follow it without sorting.
    for (const QPushButton* button : {&merge.m_mergeButton, &merge.m_reloadButton, &merge.m_removeButton,
                                      &merge.m_moveUpButton, &merge.m_moveDownButton, &merge.m_closeButton})
        buttons << button->text();
    EXPECT_EQ(buttons, QStringList({"&Merge", "Re&load", "&Remove", "&Up", "&Down", "&Close"}));
    ExpectTextsFit(merge);

    auto* progress = new CProgressDlg(dlg.get());
    progress->Show();
    // The replacement fills both %d at once with a six-digit number, so the fit is tested with a
    // long text rather than with "1 of 2".
    progress->m_text.setText(CSonfexDlg::tr("转换 wave 为 mp3 中 %d 共 %d...").replace("%d", "100000"));
    EXPECT_EQ(progress->m_cancelButton.text(), QStringLiteral("Cancel"));
    ExpectTextsFit(*progress);
    // Each arg() fills the lowest placeholder left, so the first call sets the folders and the
    // second the movies.
    progress->m_text.setText(CSonfexDlg::tr("搜索 Swf 文件... 文件夹：%1，影片：%2").arg(1000000).arg(1000000));
    EXPECT_EQ(progress->m_text.text(), QStringLiteral("Searching for SWF files... folders: 1000000, movies: 1000000"));
    ExpectTextsFit(*progress);
    // Cancel changes the text at once: the next line reads it without any events being handled in
    // between.
    progress->Cancel();
    EXPECT_EQ(progress->m_text.text(), QStringLiteral("Cancelling..."));
    progress->PostClose();
    Settle();

    CAboutDlg about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Sonfex"));
    QStringList texts;
    // Labels without text are passed over, and the rest are sorted so that the check does not
    // depend on the order in which the dialog creates them.
    for (const QLabel* label : about.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->text().isEmpty()) texts << label->text();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Copyright (C) the Sonfex developers", "Feedback and support", "Sonfex v" SONFEX_PROJECT_VERSION,
                                  "Visit the Sonfex home page"}));
    ExpectTextsFit(about);
}

// Under Chinese (and so under the C locale) every text is the original one.
class ChineseWindowTest : public apptest::WindowTest {};

TEST_F(ChineseWindowTest, TheTextsStayTheOriginalOnes) {
    // The base SetUp has already run at this point, so a window built there takes the language
    // that was in force before. The English tests put Chinese back for that reason, and the
    // headings below rely on it.
    ASSERT_TRUE(InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex")));
    WriteMovie(File("two.swf"), 2);
    ASSERT_TRUE(dlg->AddSwfFile(File("two.swf")));
    SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("2 声音"));
    EXPECT_EQ(Headings(dlg->m_mp3List), QStringList({"序号", "文件", "格式", "时间", "速率", "类型", "比特", "路径"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 5), QStringList({"单声", "单声"}));
    COptionsDlg options;
    EXPECT_EQ(options.m_extractSpeechCheck.text(), QStringLiteral("提取语音声音（Nellymoser、Speex、G.711）(&S)"));
    EXPECT_EQ(options.m_extractEmbeddedCheck.text(), QStringLiteral("提取内嵌影片中的声音(&E)"));
    EXPECT_EQ(options.m_streamTimelineCheck.text(), QStringLiteral("声音流按时间轴对齐(&T)"));
    EXPECT_EQ(options.m_soundtrackCheck.text(), QStringLiteral("导出影片原声（混音）(&M)"));
    // The layout has to hold the Chinese texts as well, so the same measure is applied to both
    // languages.
    ExpectTextsFit(options);
    auto* progress = new CProgressDlg(dlg.get());
    progress->Show();
    progress->m_text.setText(CSonfexDlg::tr("搜索 Swf 文件... 文件夹：%1，影片：%2").arg(1000000).arg(1000000));
    ExpectTextsFit(*progress);
    progress->PostClose();
    Settle();
}

}  // namespace
