// What goes beside the program and into the desktop: the help pages in both
// languages (beside it in the build tree, in share/sonfex once installed) and
// the desktop entry, whose names and comments come in English and Chinese.
#include <map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// SONFEX_SOURCE_DIR, like the other SONFEX_ macros used below, must be defined for the compiler as
// a string literal; without it this file does not compile.
const QString kSourceDir = QStringLiteral(SONFEX_SOURCE_DIR);
// The pages keep these names in the source tree, the build tree and the installed folder, so one
// list serves the tests of both places.
const QStringList kHelpPages = {QStringLiteral("Help.htm"), QStringLiteral("Help.en.htm")};

// A file that cannot be opened reads as empty, just like an empty one. Two missing files therefore
// compare equal, so a comparison says something only where one side is known to have content.
QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// An exitCode of -1 stands for a program that did not start, did not finish in time or crashed;
// output then holds the error text or whatever was printed before the crash.
struct ProgramRun {
    int exitCode = -1;
    QString output;  // stdout and stderr
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CMake's install scripts put DESTDIR in front of the prefix. If it were inherited from a
    // package build, the files would land outside the temporary folder the tests look in.
    environment.remove(QStringLiteral("DESTDIR"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False comes back both for a program that cannot be started and for one still running after
    // 60 seconds; errorString tells which.
    if (!process.waitForFinished(60000)) return {-1, process.errorString()};
    // exitCode means something only after a normal exit, so a crash is turned into -1 and cannot
    // pass for a 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// Installs one folder's files under the prefix, as `cmake --install` does for
// the whole tree.
void InstallFolder(const QString& folder, const QString& prefix) {
    // The -D definition has to come before -P, since cmake sets only the variables given ahead of
    // the script it runs.
    const ProgramRun run = RunProgram(QStringLiteral(SONFEX_CMAKE),
                               {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
                                QStringLiteral(SONFEX_BINARY_DIR "/") + folder + QStringLiteral("/cmake_install.cmake")});
    // ASSERT_EQ returns from the function it stands in, which must therefore return void; the
    // installer's own output becomes the failure message.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// One Han character anywhere is enough, so mixed text such as a Chinese sentence with a Latin
// product name counts. The static expression is built once and shared by later calls.
bool HasHan(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// The keys of the desktop entry's main group.
std::map<QString, QString> DesktopEntryKeys(const QString& path) {
    // Stays empty if the file cannot be read; a key given twice keeps its last value.
    std::map<QString, QString> keys;
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(Contents(path)).split('\n')) {
        if (line.startsWith('[')) {
            // Another group's header switches collecting off again, so a Name in a later group
            // cannot replace the main one.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        } else if (inMainGroup && line.contains('=')) {
            // Splits at the first equals sign only: "Exec=run --size=4" gives the key "Exec" and
            // the value "run --size=4". A language suffix stays in the key, as in
            // "Comment[zh_CN]".
            const qsizetype equals = line.indexOf('=');
            keys[line.left(equals)] = line.mid(equals + 1);
        }
    }
    return keys;
}

TEST(HelpPages, BothLanguagesSitBesideTheProgramInTheBuildTree) {
    for (const QString& page : kHelpPages) {
        SCOPED_TRACE(page.toStdString());
        const QByteArray source = Contents(kSourceDir + QStringLiteral("/app/") + page);
        // Without this check, a page missing from both places would read as empty twice and
        // compare equal.
        ASSERT_FALSE(source.isEmpty());
        EXPECT_EQ(Contents(QStringLiteral(SONFEX_PROGRAM_DIR "/") + page), source);
    }
}

// Installed, the pages go to the program's data folder, not beside it.
TEST(HelpPages, BothLanguagesAreInstalledInTheDataFolder) {
    QTemporaryDir prefix;
    // If the folder could not be created its path is empty, and the install would then run with an
    // empty prefix.
    ASSERT_TRUE(prefix.isValid());
    InstallFolder(QStringLiteral("app"), prefix.path());
    EXPECT_FALSE(QFile::exists(prefix.filePath(QStringLiteral("bin"))));
    for (const QString& page : kHelpPages) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_EQ(Contents(prefix.filePath(QStringLiteral("share/sonfex/") + page)),
                  Contents(kSourceDir + QStringLiteral("/app/") + page));
    }
}

// The English page names each button as its English face shows it.
TEST(HelpPages, TheEnglishPageDescribesEveryButtonByItsEnglishName) {
    const QString page = QString::fromUtf8(Contents(kSourceDir + QStringLiteral("/app/Help.en.htm")));
    EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"en\">")));
    for (const char* button : {"Add Files", "Add Folder", "Remove", "Remove All", "Convert", "Convert All", "Merge MP3",
                               "Options", "About", "Help"}) {
        // The closing cell tag is part of the match, so the row for "Remove All" does not stand in
        // for a missing "Remove", nor "Convert All" for "Convert".
        EXPECT_TRUE(page.contains(QStringLiteral("<tr><td>%1</td>").arg(QLatin1String(button)))) << button;
    }
}

// Each page's table of options has a row for every box of the Options
// dialog, named as the dialog shows it in that page's language.
TEST(HelpPages, EachPageDescribesEveryOptionByItsName) {
    const struct {
        const char* page;
        std::vector<const char*> options;
    } pages[] = {
        {"Help.htm",
         {"自动转换 wave 为 mp3", "转换为 mp3 后删除 wave 文件", "以 flac 代替 wave 保存（无损压缩）",
          "提取语音声音（Nellymoser、Speex、G.711）", "提取内嵌影片中的声音", "声音流按时间轴对齐", "导出影片原声（混音）",
          "按导出名称命名声音文件"}},
        {"Help.en.htm",
         {"Automatically convert WAV files to MP3", "Delete WAV files after converting to MP3",
          "Save FLAC files instead of WAV (lossless)", "Extract speech (Nellymoser, Speex, G.711)",
          "Extract the sounds of embedded movies", "Keep sound streams in time with the frames",
          "Export the movie's soundtrack (mixed)", "Name sound files by their export names"}},
    };
    for (const auto& [name, options] : pages) {
        SCOPED_TRACE(name);
        const QString page = QString::fromUtf8(Contents(kSourceDir + QStringLiteral("/app/") + QLatin1String(name)));
        ASSERT_FALSE(page.isEmpty());
        // The names go through fromUtf8 because the Chinese ones are not Latin-1, unlike the
        // button names above.
        for (const char* option : options)
            EXPECT_TRUE(page.contains(QStringLiteral("<tr><td>%1</td>").arg(QString::fromUtf8(option)))) << option;
    }
}

TEST(DesktopEntry, EnglishNamesWithChineseTranslationsAndTheValidatorFindsNothing) {
    const QString path = kSourceDir + QStringLiteral("/res/sonfex.desktop");
    const std::map<QString, QString> keys = DesktopEntryKeys(path);
    for (const char* key : {"Name", "GenericName", "Comment", "Keywords"}) {
        SCOPED_TRACE(key);
        const QString english = QLatin1String(key);
        // Ends the test before at() is called, which would throw for a missing key.
        ASSERT_EQ(keys.count(english), 1u);
        EXPECT_FALSE(keys.at(english).isEmpty());
        EXPECT_FALSE(HasHan(keys.at(english))) << keys.at(english).toStdString();
        if (english == QStringLiteral("Name")) continue;  // the product's name is the same in every language
        for (const char* country : {"zh_CN", "zh_TW"}) {
            // Builds the key as DesktopEntryKeys stores it: "Comment" and "zh_TW" give
            // "Comment[zh_TW]".
            const QString chinese = english + QStringLiteral("[%1]").arg(QLatin1String(country));
            ASSERT_EQ(keys.count(chinese), 1u) << country;
            EXPECT_TRUE(HasHan(keys.at(chinese))) << keys.at(chinese).toStdString();
        }
    }

    // The validator has to be installed and on the PATH: if it cannot be started, exitCode is -1
    // and the test fails with the start error as its output.
    const ProgramRun validate = RunProgram(QStringLiteral("desktop-file-validate"), {path});
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_EQ(validate.output.toStdString(), "");  // no error, warning or hint
}

TEST(DesktopEntry, IsInstalledWithTheIconInEachSize) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    InstallFolder(QStringLiteral("res"), prefix.path());
    EXPECT_EQ(Contents(prefix.filePath(QStringLiteral("share/applications/sonfex.desktop"))),
              Contents(kSourceDir + QStringLiteral("/res/sonfex.desktop")));
    for (const int size : {16, 32, 48}) {
        // arg fills both places of %1, so 16 looks in "16x16". Only the icon's presence is
        // checked, not its content.
        EXPECT_TRUE(QFile::exists(prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/sonfex.png").arg(size))))
            << size;
    }
}

}  // namespace
