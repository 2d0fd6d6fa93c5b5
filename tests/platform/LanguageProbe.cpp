// Started by Language_test with a given environment: chooses and installs
// the interface's language as sonfex does at start, then prints what a
// window would show, one "name=value" a line.
#include <cstdio>

#include <QCoreApplication>
#include <QLocale>

#include "platform/Language.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool loaded = InstallUiLanguage(SystemUiLanguage(), QStringLiteral("sonfex"));
    const auto print = [](const char* name, const QString& value) {
        std::printf("%s=%s\n", name, value.toUtf8().constData());
    };
    print("language", CurrentUiLanguage() == UiLanguage::English ? QStringLiteral("english") : QStringLiteral("chinese"));
    print("loaded", loaded ? QStringLiteral("yes") : QStringLiteral("no"));
    print("locale", QLocale().name());
    print("own", QCoreApplication::translate("CSonfexDlg", "失败"));
    print("qt", QCoreApplication::translate("QPlatformTheme", "&Yes"));
    return 0;
}
