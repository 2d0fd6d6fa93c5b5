// Which language the windows speak: English on a desktop in any language
// but Chinese, the original Chinese texts on a Chinese desktop and under the
// C locale, with Qt's own texts following the same choice.
#include <map>

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/Language.h"

namespace {

// Tests the language choice at three levels: as a plain function of a language list, in a separate
// probe process for each environment, and by installing languages in this process. The probe is
// needed because the environment has to be in place when the program starts. Installing changes
// the texts and default locale of the whole process, so the tests that do it finish by installing
// Chinese again. The words returned here are the same ones the probe prints, and they make
// failures readable.
const char* Name(UiLanguage language) { return language == UiLanguage::English ? "english" : "chinese"; }

TEST(UiLanguage, FromTheDesktopsLanguagesInOrder) {
    // The list is read in order and the first Chinese or English item decides, so "fr" followed by
    // "zh-CN" gives Chinese. If neither occurs, a real language such as "de-DE" gives English,
    // while "C", "POSIX" or an empty list gives Chinese.
    const struct {
        QStringList uiLanguages;
        UiLanguage expected;
    } cases[] = {
        {{"en-US", "en-Latn-US", "en"}, UiLanguage::English},
        {{"en-GB", "en-Latn-GB"}, UiLanguage::English},
        {{"de-DE", "de-Latn-DE", "de"}, UiLanguage::English},
        {{"ja-JP"}, UiLanguage::English},
        {{"zh-CN", "zh-Hans-CN", "zh"}, UiLanguage::Chinese},
        {{"zh-TW", "zh-Hant-TW"}, UiLanguage::Chinese},
        {{"zh-HK", "zh-Hant-HK"}, UiLanguage::Chinese},
        {{"C"}, UiLanguage::Chinese},
        {{"POSIX"}, UiLanguage::Chinese},
        {{}, UiLanguage::Chinese},
        // LANGUAGE lists fallbacks: the first language we have decides.
        {{"fr", "fr-Latn-FR", "fr-FR", "zh-CN", "zh-Hans-CN", "zh"}, UiLanguage::Chinese},
        {{"zh-CN", "zh-Hans-CN", "zh", "en", "en-US"}, UiLanguage::Chinese},
        {{"en", "en-US", "zh-CN"}, UiLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Name(UiLanguageFor(c.uiLanguages)), Name(c.expected)) << c.uiLanguages.join(',').toStdString();
}

// The probe's "name=value" lines, run with exactly the environment given.
std::map<QString, QString> Probe(const QStringList& environment) {
    QProcess probe;
    // This starts empty rather than as a copy of the test's own environment, so the LANG or LC_ALL
    // of whoever runs the tests cannot reach the probe.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // The second part takes everything after the first equals sign, so a value may contain more of
    // them.
    for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(LANGUAGE_PROBE), {});
    // The EXPECT forms are used because gtest's ASSERT macros return without a value, which does
    // not compile in a function that returns a map.
    EXPECT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    std::map<QString, QString> values;
    // The output is decoded as UTF-8, since the probe prints Chinese texts, and the empty piece
    // after the last newline is skipped.
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        values[line.section('=', 0, 0)] = line.section('=', 1);
    return values;
}

TEST(UiLanguage, ChosenAtStartFromTheEnvironment) {
    // A desktop in a third language gets English with the en_US locale, while en_GB and zh_TW keep
    // their own locale. With "LANG=de_DE.UTF-8" and "LANGUAGE=zh_CN:en" the list begins with
    // Chinese, so the locale becomes zh_CN too.
    const struct {
        QStringList environment;
        const char* language;
        const char* locale;  // the default locale afterwards, which picks the resources' images
        const char* own;     // a text of the program
        const char* qt;      // a text of Qt's message boxes
    } cases[] = {
        {{"LANG=en_US.UTF-8"}, "english", "en_US", "Failed", "&Yes"},
        {{"LANG=de_DE.UTF-8"}, "english", "en_US", "Failed", "&Yes"},
        {{"LANG=en_GB.UTF-8"}, "english", "en_GB", "Failed", "&Yes"},
        {{"LANG=zh_CN.UTF-8"}, "chinese", "zh_CN", "失败", "是(&Y)"},
        {{"LANG=zh_TW.UTF-8"}, "chinese", "zh_TW", "失败", "是(&Y)"},
        {{"LANG=C.UTF-8"}, "chinese", "C", "失败", "是(&Y)"},
        {{}, "chinese", "C", "失败", "是(&Y)"},
        // LC_ALL over LANG, LC_MESSAGES over LANG, LANGUAGE first of all.
        {{"LANG=en_US.UTF-8", "LC_ALL=zh_CN.UTF-8"}, "chinese", "zh_CN", "失败", "是(&Y)"},
        {{"LANG=zh_CN.UTF-8", "LC_MESSAGES=de_DE.UTF-8"}, "english", "en_US", "Failed", "&Yes"},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=zh_CN:en"}, "chinese", "zh_CN", "失败", "是(&Y)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.join(' ').toStdString());
        // Not const, because operator[] inserts missing keys: a line the probe failed to print
        // reads as an empty string and fails its comparison.
        std::map<QString, QString> shown = Probe(c.environment);
        EXPECT_EQ(shown["language"].toStdString(), c.language);
        // Loading must succeed for Chinese as well, where Qt's own button texts still need
        // translating.
        EXPECT_EQ(shown["loaded"].toStdString(), "yes");
        EXPECT_EQ(shown["locale"].toStdString(), c.locale);
        EXPECT_EQ(shown["own"].toStdString(), c.own);
        EXPECT_EQ(shown["qt"].toStdString(), c.qt);
    }
}

TEST(UiLanguage, SwitchingBackRestoresTheTextsAndTheDefaultLocale) {
    // Taken before anything is installed, to compare with the default locale after switching back.
    const QLocale before;
    ASSERT_TRUE(InstallUiLanguage(UiLanguage::English, QStringLiteral("sonfex")));
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QCoreApplication::translate("CSonfexDlg", "失败"), QStringLiteral("Failed"));
    ASSERT_TRUE(InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex")));
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(QLocale(), before);
    // The Chinese text is itself the lookup key, so without an English translation in place
    // translate returns it unchanged.
    EXPECT_EQ(QCoreApplication::translate("CSonfexDlg", "失败"), QStringLiteral("失败"));
}

TEST(UiLanguage, AMissingTranslationIsReported) {
    EXPECT_FALSE(InstallUiLanguage(UiLanguage::English, QStringLiteral("nosuchprogram")));
    // After the failure the program's text must still be the Chinese source, with no English left
    // from an earlier install.
    EXPECT_EQ(QCoreApplication::translate("CSonfexDlg", "失败"), QStringLiteral("失败"));
    // Installs Chinese again so that tests running later in this process do not start from the
    // failed English request.
    InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
}

}  // namespace
