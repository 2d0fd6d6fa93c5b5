// scoopa in English: the form, its dialogs and the batch's messages through
// the built translation, every text fitting its fixed place on the form.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "platform/Language.h"
#include "scoopa/QtScoopaPrompts.h"
#include "scoopa/TMain.h"
#include "support/Bytes.h"
#include "support/SwfWriter.h"

namespace {

using namespace testsupport;

// Stands in for the tool's dialogs so that no test waits on a modal box. ShowMessage and ShowError
// both append to shown, so the order of the boxes is kept but not which of the two kinds each was.
class RecordingPrompts : public ScoopaPrompts {
public:
    QStringList movies;
    TOpenDialog openDialog;
    QString folderTitle;
    QStringList shown;  // "caption: text" of each box

    // An empty movies list answers as a cancelled dialog would, with false.
    bool ChooseMovies(QWidget*, const TOpenDialog& dialog, QStringList& files) override {
        openDialog = dialog;
        files = movies;
        return !files.isEmpty();
    }
    QString ChooseFolder(QWidget*, const QString& title, const QString&) override {
        folderTitle = title;
        return {};
    }
    void ShowMessage(QWidget*, const QString& caption, const QString& text) override { shown << caption + ": " + text; }
    void ShowError(QWidget*, const QString& caption, const QString& text) override { shown << caption + ": " + text; }
};

class ScoopaEnglishTest : public ::testing::Test {
protected:
    // Runs before the test body builds its TMain, so the form takes its texts in English from the
    // start. If the installation fails, the body is skipped.
    void SetUp() override { ASSERT_TRUE(InstallUiLanguage(UiLanguage::English, QStringLiteral("scoopa"))); }
    // Runs even when SetUp failed, so a later test in the same process starts in Chinese again.
    void TearDown() override { InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("scoopa")); }

    TempDir dir;
    RecordingPrompts prompts;
};

TEST_F(ScoopaEnglishTest, TheFormSpeaksEnglishAndEveryTextFits) {
    TMain form(prompts);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Extract the Sounds of SWF Files"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Batch sound extractor for Flash SWF files"));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Save the extracted sounds in:"));
    EXPECT_EQ(form.b_open->text(), QStringLiteral("Extract sounds from SWF files..."));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("Quit"));
    // The Chinese text is the lookup key, and tr() gives the key itself back when no translation
    // is found, so a missing entry fails the next check.
    const QString busy = TMain::tr("正在处理你所选择的SWF文件，请稍等片刻！");
    EXPECT_EQ(busy, QStringLiteral("Extracting the sounds, please wait..."));
    for (const QLabel* label : {form.Label1, form.Label2, form.Label3, form.Label4, form.Label5})
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    // The busy caption replaces the idle one on b_open, so it must fit there too. The 8 pixels are
    // room beyond the text: a button 250 wide takes a caption of at most 242.
    for (const QString& caption : {form.b_open->text(), busy, form.Button3->text()})
        EXPECT_LE(QFontMetrics(form.b_open->font()).horizontalAdvance(caption) + 8, form.b_open->width())
            << caption.toStdString();

    // The "..." button stands just after the prompt's words, not far from them.
    const int wordsEnd = form.Label4->x() + QFontMetrics(form.Label4->font()).horizontalAdvance(form.Label4->text());
    // If the words end at x = 216, the button has to start between 220 and 228.
    EXPECT_GE(form.SpeedButton1->x(), wordsEnd + 4);
    EXPECT_LE(form.SpeedButton1->x(), wordsEnd + 12);
    EXPECT_EQ(form.SpeedButton1->y(), form.Label4->y());
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(prompts.folderTitle, QStringLiteral("Choose the folder for the extracted sounds"));
}

TEST_F(ScoopaEnglishTest, TheBatchSpeaksEnglish) {
    const std::string movie = dir.File("a.swf");
    SwfWriter()
        .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate11k, false, false), 3, {1, 2, 3}))
        .End()
        .WriteTo(movie, false);
    // Listed before the real movie, so the completion box can only follow if the batch goes on
    // after a refusal.
    const std::string other = dir.File("notes.txt");
    WriteFile(other, Bytes{'h', 'i'});
    prompts.movies = {QString::fromStdString(other), QString::fromStdString(movie)};
    TMain form(prompts);
    form.show();
    QTest::mouseClick(form.b_open, Qt::LeftButton);
    EXPECT_EQ(prompts.openDialog.Title, QStringLiteral("Open SWF Files"));
    EXPECT_EQ(QtNameFilters(prompts.openDialog.Filter), QStringList{"Flash 5 SWF files (*.SWF)"});
    // No folder was chosen here, so the sound goes where the form started, and the expected path
    // is read from e_dir2.
    EXPECT_EQ(prompts.shown,
              QStringList({"SWF Sound Extractor: " + QString::fromStdString(other) +
                               " is not an uncompressed Flash SWF file.",
                           "SWF Sound Extractor: Done! That was quick.\n\nWrote 1 sound file into:\n" +
                               form.e_dir2->text()}));
}

}  // namespace
