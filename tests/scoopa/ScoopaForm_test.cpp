/*
 * Drives the scoopa form by clicking its buttons while a script answers its dialogs, then checks
 * the layout, the output folder, the boxes and the files written. A click makes TMain call
 * ScriptedPrompts, which hands out the preset movies and folders and takes a snapshot of the
 * buttons at each box. The tests compare those snapshots with what Busy() and Done() build, and
 * the folder listings with the expected names. The chosen folder outlives a form in QSettings, so
 * the fixture clears the settings before and after each test. The rule for the starting folder is
 * also tested without a form, by calling StartOutputFolder under another user.
 */
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "scoopa/OutputFolder.h"
#include "scoopa/TMain.h"
#include "support/ModesBindRoot.h"
#include "support/Bytes.h"
#include "support/SwfWriter.h"

namespace {

using namespace testsupport;

// The expected texts are written out in Chinese, so these tests hold only while no other interface
// language is installed.
const QString kTitle = QStringLiteral("SWF文件声音提取程序提示");
const QString kIdle = QStringLiteral("选择SWF文件并提取其所含声音文件");
const QString kBusy = QStringLiteral("正在处理你所选择的SWF文件，请稍等片刻！");
const QString kDone = QStringLiteral("呵呵，真的很方便，这么快就完成了！");

// The completion message, with how many sound files went into which folders.
QString Done(int sounds, const std::vector<std::string>& folders) {
    // Each folder follows on its own line, with no line break after the last: Done(2, {"/a/",
    // "/b/"}) ends in "\n/a/\n/b/". The folders must be given with their closing slash, as the
    // form shows them.
    QString text = kDone + QStringLiteral("\n\n写入了 %1 个声音文件，在：").arg(sounds);
    for (const std::string& folder : folders) text += '\n' + QString::fromStdString(folder);
    return text;
}

// What the form looked like when a box was shown.
struct Shown {
    QString kind;  // "message" or "error"
    QString caption;
    QString text;
    QString openCaption;
    bool openEnabled;
    bool quitEnabled;
    bool folderButtonEnabled;
    // Compares the button states as well as the texts, so a box with the right words shown at the
    // wrong moment still fails.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a readable Shown when a comparison fails. The three flags come out as digits,
// so a busy form ends in "001": open and quit disabled, folder button enabled.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.kind.toStdString() << " [" << s.caption.toStdString() << "] " << s.text.toStdString() << " / "
               << s.openCaption.toStdString() << " " << s.openEnabled << s.quitEnabled << s.folderButtonEnabled;
}

// Answers the form's dialogs from a script and records every box.
class ScriptedPrompts : public ScoopaPrompts {
public:
    std::optional<QStringList> movies;  // none: the open dialog is cancelled
    QStringList folders;                // answers of the folder browser in turn; "" cancels
    std::vector<Shown> shown;
    TOpenDialog openDialog;
    QString folderTitle;
    QString folderStart;
    int openCalls = 0;
    // Must be set before the first box, as Record reads the buttons through it. It stays on the
    // fixture's form even when a test builds a second TMain on the same prompts.
    TMain* form = nullptr;

    bool ChooseMovies(QWidget*, const TOpenDialog& dialog, QStringList& files) override {
        ++openCalls;
        openDialog = dialog;
        // The call is counted and the dialog kept before this return, so a cancelled dialog can be
        // checked too.
        if (!movies) return false;
        files = *movies;
        return true;
    }
    QString ChooseFolder(QWidget*, const QString& title, const QString& startFolder) override {
        folderTitle = title;
        folderStart = startFolder;
        // Each answer is used once. When none is left the null string acts as a cancel, so an
        // extra click leaves the folder as it was.
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
        Record("message", caption, text);
    }
    void ShowError(QWidget*, const QString& caption, const QString& text) override { Record("error", caption, text); }

private:
    // Runs inside the form's own call to show a box, so the snapshot holds the state of the
    // buttons in the middle of the batch, not after it.
    void Record(const char* kind, const QString& caption, const QString& text) {
        shown.push_back({QString::fromLatin1(kind), caption, text, form->b_open->text(), form->b_open->isEnabled(),
                         form->Button3->isEnabled(), form->SpeedButton1->isEnabled()});
    }
};

// The tool's settings, empty for each test (and left empty).
struct FreshSettings {
    // The temporary QSettings writes its change out when it is destroyed at the end of the
    // statement, so a form built next finds nothing kept.
    FreshSettings() { QSettings("Quillmark", "scoopa").clear(); }
    ~FreshSettings() { QSettings("Quillmark", "scoopa").clear(); }
};

class ScoopaFormTest : public ::testing::Test {
protected:
    ScoopaFormTest() : Main(prompts) {
        // The form needs the prompts to be built and the prompts need the form to record, so the
        // pointer is filled in here, once both exist.
        prompts.form = &Main;
        Main.show();
    }

    // Points the form at a folder through its folder button.
    void ChooseFolder(const std::string& folder) {
        // Replaces any answers still waiting, and the click uses up the new one before it returns.
        // A test that needs an answer for later must set folders after this call.
        prompts.folders = {QString::fromStdString(folder)};
        QTest::mouseClick(Main.SpeedButton1, Qt::LeftButton);
    }

    // Writes a movie with one raw sound of three samples into the input folder. Its name and
    // soundId give the output name: "good.swf" with id 2 becomes good_SOUND2.WAV. With compressed
    // set, the batch refuses the movie.
    QString Movie(const std::string& name, uint16_t soundId, bool compressed = false) {
        std::string path = in.File(name);
        SwfWriter()
            .Tag(kTagDefineSound, DefineSoundBody(soundId, SoundFlags(kFormatRaw, kRate11k, false, false), 3, {1, 2, 3}))
            .End()
            .WriteTo(path, compressed);
        return QString::fromStdString(path);
    }

    void ExpectIdle() {
        EXPECT_EQ(Main.b_open->text(), kIdle);
        EXPECT_TRUE(Main.b_open->isEnabled());
        EXPECT_TRUE(Main.Button3->isEnabled());
    }

    // The folder button is expected to stay enabled during a batch, since the folder may be
    // changed between two movies.
    Shown Busy(const char* kind, const QString& text) { return {QString::fromLatin1(kind), kTitle, text, kBusy, false, false, true}; }

    // The order of the members matters. The settings are cleared before Main reads them, and
    // prompts exists before Main refers to it. Destruction runs backwards, so the settings are
    // cleared last, after the form is gone.
    FreshSettings settings;
    TempDir in;
    TempDir out;
    ScriptedPrompts prompts;
    TMain Main;
};

TEST_F(ScoopaFormTest, IsLaidOutAsDesigned) {
    EXPECT_EQ(Main.windowTitle(), QStringLiteral("批量提取SWF中的声音文件"));
    EXPECT_EQ(Main.size(), QSize(546, 204));
    // Equal limits mean that the window cannot be resized, which the fixed positions below rely
    // on.
    EXPECT_EQ(Main.minimumSize(), Main.maximumSize());
    struct Part {
        QWidget* widget;
        const char* name;
        QRect geometry;
        int pixelSize;
        bool bold;
    };
    const Part parts[] = {
        {Main.Label1, "Label1", {17, 40, 246, 12}, 12, false},
        {Main.Label3, "Label3", {16, 16, 328, 16}, 16, true},
        {Main.Label4, "Label4", {16, 96, 240, 15}, 15, false},
        {Main.SpeedButton1, "SpeedButton1", {264, 96, 25, 16}, 12, false},
        {Main.Label5, "Label5", {17, 56, 246, 12}, 12, false},
        {Main.Label2, "Label2", {17, 72, 522, 12}, 12, false},
        {Main.b_open, "b_open", {16, 160, 250, 25}, 12, false},
        {Main.Button3, "Button3", {280, 160, 250, 25}, 12, false},
        {Main.e_dir2, "e_dir2", {16, 120, 513, 21}, 13, false},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.widget->objectName(), QString::fromLatin1(p.name));
        EXPECT_EQ(p.widget->geometry(), p.geometry);
        EXPECT_EQ(p.widget->font().pixelSize(), p.pixelSize);
        EXPECT_EQ(p.widget->font().bold(), p.bold);
        EXPECT_TRUE(p.widget->isVisible());
    }
    EXPECT_EQ(Main.Label3->text(), QStringLiteral("Flash SWF 文件中声音文件的批量提取程序"));
    EXPECT_EQ(Main.Label3->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    EXPECT_EQ(Main.Label4->text(), QStringLiteral("请选择所提取的声音文件的存盘路径"));
    EXPECT_EQ(Main.SpeedButton1->text(), QStringLiteral("..."));
    EXPECT_EQ(Main.b_open->text(), kIdle);
    EXPECT_EQ(Main.Button3->text(), QStringLiteral("好了，我要退出这个小程序了！"));
    EXPECT_TRUE(Main.e_dir2->isReadOnly());

    // Tab order: b_open, Button3, e_dir2, then round again; nothing else takes the focus.
    std::vector<QWidget*> tabStops;
    // The focus chain is a ring that also holds widgets Tab does not stop at, so the loop filters
    // by policy and ends when it is back at b_open.
    QWidget* w = Main.b_open;
    do {
        if (w->focusPolicy() & Qt::TabFocus) tabStops.push_back(w);
        w = w->nextInFocusChain();
    } while (w != Main.b_open);
    EXPECT_EQ(tabStops, (std::vector<QWidget*>{Main.b_open, Main.Button3, Main.e_dir2}));
}

// The test program's folder can be written: the form starts there. A folder
// chosen is taken and kept: the next start shows it, as long as it is there.
TEST_F(ScoopaFormTest, StartsInAWritableFolderAndKeepsTheFolderChosen) {
    // applicationDirPath() has no closing slash, but the form shows folders with one.
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    EXPECT_EQ(Main.e_dir2->text(), programFolder);

    const QString sounds = QString::fromStdString(out.Path());
    struct FolderCase {
        QString answer;
        QString expected;
    };
    // The cases run in turn on one form, each starting from the folder the last one left. A slash
    // is added only where it is missing, so "/" does not become "//". The second cancel shows that
    // the latest choice is kept, not the starting folder.
    const FolderCase cases[] = {
        {"", programFolder},  // cancelled: unchanged
        {"/", "/"},
        {sounds, sounds + "/"},
        {"/srv/声音/", "/srv/声音/"},
        {"", "/srv/声音/"},
        {sounds + "/", sounds + "/"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Read before the click, which may change it: the browser is expected to open at the
        // folder shown until then.
        QString before = Main.e_dir2->text();
        prompts.folders = {c.answer};
        QTest::mouseClick(Main.SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(prompts.folderTitle, QStringLiteral("请选择设置所提取的声音文件的存盘路径"));
        EXPECT_EQ(prompts.folderStart, before);
        EXPECT_EQ(Main.e_dir2->text(), c.expected);
    }
    EXPECT_TRUE(prompts.shown.empty());

    {
        // A second form stands for the next start of the program. It reads the folder of the last
        // case from the settings.
        TMain next(prompts);
        next.show();
        EXPECT_EQ(next.e_dir2->text(), sounds + "/");
    }
    // Chosen, then gone: the next start is back where it would be at first.
    prompts.folders = {QString::fromStdString(in.Path() + "/gone")};
    // The folder exists while it is chosen and is removed before the next form starts, so the
    // settings name a folder that is no longer there.
    ASSERT_EQ(mkdir((in.Path() + "/gone").c_str(), 0755), 0);
    QTest::mouseClick(Main.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(rmdir((in.Path() + "/gone").c_str()), 0);
    TMain next(prompts);
    next.show();
    EXPECT_EQ(next.e_dir2->text(), programFolder);
}

// Where the sounds go at first: the folder kept from the last run while it
// is there; else the program's folder if this user can write into it; else
// the music folder if there is one; else home.
TEST(ScoopaOutputFolder, StartsWhereTheUserCanWrite) {
    TempDir dir;
    // Lets the other user used below pass through the temporary folder to those inside it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const QString root = QString::fromStdString(dir.Path());
    for (const char* folder : {"/program", "/installed", "/Music", "/home", "/kept"})
        ASSERT_EQ(mkdir((dir.Path() + folder).c_str(), 0755), 0);
    // Set with chmod because the umask would take write bits away from the mode given to mkdir.
    ASSERT_EQ(chmod((dir.Path() + "/program").c_str(), 0777), 0);  // a program the user unpacked
    struct Case {
        const char* name;
        QString kept, program, music;
        QString expected;
    };
    // Only the program's folder has to be writable. The kept, music and home folders have mode
    // 0755 and are still expected, so being there is enough for them. In the "installed" case
    // nothing is kept and /installed refuses writing, so /Music is next and comes back as /Music/.
    const Case cases[] = {
        {"the program's folder", "", root + "/program", root + "/Music", root + "/program/"},
        {"kept from the last run", root + "/kept/", root + "/program", root + "/Music", root + "/kept/"},
        {"kept, but gone", root + "/gone", root + "/program", root + "/Music", root + "/program/"},
        {"installed where the user cannot write", "", root + "/installed", root + "/Music", root + "/Music/"},
        {"and no music folder", "", root + "/installed", root + "/no-music", root + "/home/"},
        {"the program's folder gone", "", root + "/none", "", root + "/home/"},
    };
    // An ordinary user, for whom the file modes hold (root may write anywhere).
    testsupport::AsNobody nobody;
    // Comes after the folders are made and their modes set, which takes the owner's rights.
    ASSERT_TRUE(nobody.Ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartOutputFolder(c.kept, c.program, c.music, root + "/home"), c.expected);
    }
}

TEST_F(ScoopaFormTest, CancellingTheOpenDialogChangesNothing) {
    ChooseFolder(out.Path());
    // movies was never set, so the dialog answers as cancelled.
    QTest::mouseClick(Main.b_open, Qt::LeftButton);
    EXPECT_EQ(prompts.openCalls, 1);
    EXPECT_EQ(prompts.openDialog.Title, QStringLiteral("选择SWF文件打开"));
    EXPECT_EQ(prompts.openDialog.Filter, QStringLiteral("Flash 5 SWF文件(*.SWF)|*.SWF"));
    EXPECT_EQ(prompts.openDialog.DefaultExt, QStringLiteral("SWF"));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Main.e_dir2->text(), QString::fromStdString(out.Path() + "/"));
    EXPECT_TRUE(out.List().empty());
    ExpectIdle();
}

TEST_F(ScoopaFormTest, IsBusyWhileTheBatchRunsAndIdleAfter) {
    ChooseFolder(out.Path());
    QString refused = Movie("packed.swf", 1, true);
    QString good = Movie("good.swf", 2);

    // The refused movie comes first, to show that the batch goes on to the next one.
    prompts.movies = QStringList{refused, good};
    QTest::mouseClick(Main.b_open, Qt::LeftButton);
    // Both boxes appear while the form is still busy. The count is of sound files written, not of
    // movies chosen, so it is 1 for two movies.
    EXPECT_EQ(prompts.shown, (std::vector<Shown>{Busy("message", refused + "不是Flash SWF文件!"),
                                                 Busy("message", Done(1, {out.Path() + "/"}))}));
    EXPECT_EQ(out.List(), std::vector<std::string>{"good_SOUND2.WAV"});
    ExpectIdle();

    // The last file refused: the completion message all the same.
    prompts.shown.clear();
    // good_SOUND2.WAV is already there from the first run. It is written again and counted again,
    // so the message still says 1.
    prompts.movies = QStringList{good, refused};
    QTest::mouseClick(Main.b_open, Qt::LeftButton);
    EXPECT_EQ(prompts.shown, (std::vector<Shown>{Busy("message", refused + "不是Flash SWF文件!"),
                                                 Busy("message", Done(1, {out.Path() + "/"}))}));
    ExpectIdle();

    // A folder that has gone: the error box, then idle.
    prompts.shown.clear();
    // This folder was never made. The form takes it without complaint, and the failure shows only
    // when the first sound is written.
    ChooseFolder(out.Path() + "/gone");
    prompts.movies = QStringList{good};
    QTest::mouseClick(Main.b_open, Qt::LeftButton);
    // The error text is the path, a line break and the system's own words for ENOENT. No
    // completion box follows it.
    QString failed = QString::fromStdString(out.Path() + "/gone/good_SOUND2.WAV\n" + std::strerror(ENOENT));
    EXPECT_EQ(prompts.shown, std::vector<Shown>{Busy("error", failed)});
    ExpectIdle();
}

// Movies with no sound: the completion says that nothing was written.
TEST_F(ScoopaFormTest, TheDoneMessageSaysWhenNothingWasWritten) {
    ChooseFolder(out.Path());
    const std::string silent = in.File("silent.swf");
    // A valid movie with one empty frame and no sound tag. The message then names no folder at
    // all.
    SwfWriter().Tag(kTagShowFrame, {}).End().WriteTo(silent);
    prompts.movies = QStringList{QString::fromStdString(silent)};
    QTest::mouseClick(Main.b_open, Qt::LeftButton);
    EXPECT_EQ(prompts.shown,
              std::vector<Shown>{Busy("message", kDone + QStringLiteral("\n\n这些影片中没有声音，没有写入文件。"))});
    EXPECT_TRUE(out.List().empty());
}

// The form and every dialog of the tool carry its icon.
TEST_F(ScoopaFormTest, TheWindowHasTheToolsIcon) {
    const QIcon icon = Main.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    EXPECT_FALSE(TMain::Icon().pixmap(32, 32).isNull());
}

TEST_F(ScoopaFormTest, AFolderChosenDuringTheBatchAppliesToTheNextMovies) {
    TempDir later;
    ChooseFolder(out.Path());
    // Two movies are needed, since the change of folder takes effect between them.
    prompts.movies = QStringList{Movie("one.swf", 1), Movie("two.swf", 2)};
    prompts.folders = {QString::fromStdString(later.Path())};
    // Delivered when the batch lets pending events through after the first movie.
    QMetaObject::invokeMethod(Main.SpeedButton1, &QToolButton::click, Qt::QueuedConnection);
    // click() runs the batch directly inside this call, so the queued click on the folder button
    // is still waiting when the first movie starts.
    Main.b_open->click();
    EXPECT_EQ(out.List(), std::vector<std::string>{"one_SOUND1.WAV"});
    EXPECT_EQ(later.List(), std::vector<std::string>{"two_SOUND2.WAV"});
    // The count covers the whole batch, and both folders are listed in the order they were used.
    EXPECT_EQ(prompts.shown, std::vector<Shown>{Busy("message", Done(2, {out.Path() + "/", later.Path() + "/"}))});
    ExpectIdle();
}

TEST_F(ScoopaFormTest, TheQuitButtonClosesTheForm) {
    // Without this check a form that was never shown would pass the test.
    ASSERT_TRUE(Main.isVisible());
    QTest::mouseClick(Main.Button3, Qt::LeftButton);
    EXPECT_FALSE(Main.isVisible());
}

}  // namespace
