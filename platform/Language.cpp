#include "platform/Language.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

struct Installed {
    UiLanguage language = UiLanguage::Chinese;
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    QLocale defaultBefore;  // the default locale before English replaced it
    bool defaultReplaced = false;
};

Installed& State() {
    static Installed installed;
    return installed;
}

// The English locale to use for a desktop preferring uiLanguage: that one
// when it is English (en-GB keeps its territory), else American English.
QLocale EnglishLocaleFor(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        const QLocale locale(name);
        if (locale.language() == QLocale::English) return locale;
        if (locale.language() == QLocale::Chinese) break;
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

std::unique_ptr<QTranslator> LoadTranslator(const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder)) return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace

UiLanguage UiLanguageFor(const QStringList& uiLanguages) {
    bool otherLanguage = false;
    for (const QString& name : uiLanguages) {
        if (name.isEmpty()) continue;
        if (name == QLatin1String("C") || name == QLatin1String("POSIX")) break;
        const QLocale locale(name);
        if (locale.language() == QLocale::Chinese) return UiLanguage::Chinese;
        if (locale.language() == QLocale::English) return UiLanguage::English;
        // A language Qt does not know ("C" is one) says nothing.
        if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) otherLanguage = true;
    }
    return otherLanguage ? UiLanguage::English : UiLanguage::Chinese;
}

UiLanguage SystemUiLanguage() { return UiLanguageFor(QLocale::system().uiLanguages()); }

bool InstallUiLanguage(UiLanguage language, const QString& program) {
    Installed& state = State();
    for (std::unique_ptr<QTranslator>* translator : {&state.program, &state.qt}) {
        if (*translator) QCoreApplication::removeTranslator(translator->get());
        translator->reset();
    }
    if (state.defaultReplaced) {
        QLocale::setDefault(state.defaultBefore);
        state.defaultReplaced = false;
    }
    state.language = language;

    if (language == UiLanguage::English) {
        state.defaultBefore = QLocale();
        state.defaultReplaced = true;
        QLocale::setDefault(EnglishLocaleFor(QLocale::system().uiLanguages()));
        // Qt's own texts are English as they are.
        state.program = LoadTranslator(program + QStringLiteral("_en"), QStringLiteral(":/translations"));
        return state.program != nullptr;
    }
    state.qt = LoadTranslator(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Without Qt's Chinese texts the program still speaks Chinese itself.
    return true;
}

UiLanguage CurrentUiLanguage() { return State().language; }
