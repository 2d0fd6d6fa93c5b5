#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The language the windows speak. Their texts are written in Chinese and
// shown as written; an English translation is loaded for desktops whose
// language is another one.
enum class UiLanguage { Chinese, English };

// The language for a desktop whose languages, most preferred first, are
// uiLanguages (as QLocale::uiLanguages() gives them: "de-DE", "zh-Hans-CN",
// "C"). The first of them that is Chinese or English decides; the C or POSIX
// locale (a headless machine, a container, nothing set) keeps Chinese; any
// other language gets English.
UiLanguage UiLanguageFor(const QStringList& uiLanguages);

// The desktop's choice: UiLanguageFor the system locale's languages, which
// follow LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
UiLanguage SystemUiLanguage();

// Makes the program speak language, before any window is made: for English
// its translation (":/translations/<program>_en.qm") and an English default
// locale, so that resources with English variants give those; for Chinese
// Qt's own texts in Chinese (the buttons of message boxes and file dialogs)
// and the default locale left as it is. May be called again (tests switch
// languages); the translators of an earlier call are removed first. False
// when a translation it should load is missing.
bool InstallUiLanguage(UiLanguage language, const QString& program);

// The language installed last; Chinese before any was.
UiLanguage CurrentUiLanguage();
