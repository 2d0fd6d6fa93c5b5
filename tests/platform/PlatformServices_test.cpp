// Messages, the wait cursor, the shell, the settings store, the display check,
// dialog units and the scripted dialogs.
#include <cstdlib>
#include <optional>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/DialogUnits.h"
#include "platform/Display.h"
#include "platform/Messages.h"
#include "platform/OptionsStore.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ScriptedShell.h"
#include "platform/WaitCursor.h"
#include "support/Bytes.h"

namespace {

class MessageSink : public QObject {
public:
    struct Received {
        int type;
        qintptr wParam, lParam;
    };
    std::vector<Received> received;

protected:
    bool event(QEvent* event) override {
        if (auto* message = dynamic_cast<CPostedMessage*>(event)) {
            received.push_back({message->type(), message->wParam, message->lParam});
            return true;
        }
        return QObject::event(event);
    }
};

TEST(PostedMessages, ArriveInOrderWithTheirParametersOncePumped) {
    MessageSink sink;
    PostMessage(&sink, 0x510, 3, 0);
    PostMessage(&sink, QEvent::User + 7, -1, 1);
    EXPECT_TRUE(sink.received.empty());  // posted, not sent
    PumpMessages();
    ASSERT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[0].type, 0x510);
    EXPECT_EQ(sink.received[0].wParam, 3);
    EXPECT_EQ(sink.received[0].lParam, 0);
    EXPECT_EQ(sink.received[1].type, QEvent::User + 7);
    EXPECT_EQ(sink.received[1].wParam, -1);
    EXPECT_EQ(sink.received[1].lParam, 1);
}

TEST(PostedMessages, CloseRequestClosesLaterAndIsDroppedWithItsWindow) {
    QWidget window;
    window.show();
    PostCloseRequest(&window);
    EXPECT_TRUE(window.isVisible());
    PumpMessages();
    EXPECT_FALSE(window.isVisible());

    auto* gone = new QWidget;
    gone->show();
    PostCloseRequest(gone);
    delete gone;
    PumpMessages();  // nothing left to close, nothing touched
}

TEST(WaitCursorGuard, ShowsTheWaitCursorWhileAnyGuardLives) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(DesktopShellResults, MissingProgramsAndFilesAndUnknownVerbs) {
    testsupport::TempDir dir;
    DesktopShell shell;
    EXPECT_EQ(shell.Execute("open", "NO-SUCH-PROGRAM-4711.EXE", {dir.File("movie.swf")}), kShellFileNotFound);
    EXPECT_EQ(shell.Execute("open", dir.File("missing.swf"), {}), kShellFileNotFound);
    EXPECT_EQ(shell.Execute("explore", dir.File("missing"), {}), kShellFileNotFound);
    EXPECT_EQ(shell.Execute("open", "", {}), kShellFileNotFound);
    EXPECT_EQ(shell.Execute("print", dir.Path(), {}), kShellNoAssociation);
}

TEST(ScriptedShellRecords, RequestsAndAnswersInOrder) {
    ScriptedShell scripted;
    scripted.AnswerNext(kShellFileNotFound);
    EXPECT_EQ(ShellExecute("open", "IEXPLORE.EXE", {"/m/a.swf"}), kShellFileNotFound);
    EXPECT_EQ(ShellExecute("open", "/m/a.swf"), kShellSuccess);
    ASSERT_EQ(scripted.Requests().size(), 2u);
    EXPECT_EQ(scripted.Requests()[0].file, "IEXPLORE.EXE");
    EXPECT_EQ(scripted.Requests()[0].parameters, std::vector<std::string>{"/m/a.swf"});
    EXPECT_EQ(scripted.Requests()[1].verb, QStringLiteral("open"));
    EXPECT_TRUE(scripted.Requests()[1].parameters.empty());
}

TEST(ScriptedDialogsRecord, WhatTheUserSawAndAnswerInOrder) {
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(IDYES);
    EXPECT_EQ(ShowMessage(nullptr, "你确定删除选定的文件？", "Sonfex", MessageIcon::Question, MessageButtons::YesNo),
              IDYES);
    // No answer left: the box is dismissed, which for Yes/No means No.
    EXPECT_EQ(ShowMessage(nullptr, "again?", "Sonfex", MessageIcon::Question, MessageButtons::YesNo), IDNO);
    EXPECT_EQ(ShowMessage(nullptr, "复制文件失败。", "Sonfex", MessageIcon::Warning), IDCANCEL);
    ASSERT_EQ(dialogs.History().size(), 3u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("你确定删除选定的文件？"));
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.History()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.History()[2].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.History()[2].buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvironmentGuard() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(DisplayCheck, NeedsADisplayOrAnExplicitPlatform) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        bool available;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false}, {"", "", "", false},         {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true}, {nullptr, nullptr, "offscreen", true},
    };
    EnvironmentGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY"), platform("QT_QPA_PLATFORM");
    for (const Case& c : cases) {
        display.Set(c.display);
        wayland.Set(c.wayland);
        platform.Set(c.platform);
        EXPECT_EQ(DisplayAvailable(), c.available)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " " << (c.platform ? c.platform : "-");
    }
}

TEST(OptionsKeyValues, RoundTripAndUnreadableValues) {
    QSettings("Quillmark", "Sonfex").clear();
    {
        COptionsKey key("Options");
        key.SetInt("AutoWave2Mp3", 0);
        key.SetString("文件夹", "/音乐/flash/");
        EXPECT_TRUE(key.Flush());
    }
    {
        QSettings raw("Quillmark", "Sonfex");
        raw.setValue("Options/Text", "not a number");
        raw.setValue("Options/Large", 4294967295LL);
    }
    const COptionsKey key("Options");
    EXPECT_TRUE(key.IsReadable());
    EXPECT_EQ(key.QueryInt("AutoWave2Mp3"), 0);
    EXPECT_EQ(key.QueryString("文件夹"), QStringLiteral("/音乐/flash/"));
    EXPECT_EQ(key.QueryInt("DelWavAfterCnv"), std::nullopt);
    EXPECT_EQ(key.QueryString("missing"), std::nullopt);
    EXPECT_EQ(key.QueryInt("Text"), std::nullopt);
    EXPECT_EQ(key.QueryInt("Large"), -1);  // the low 32 bits
    QSettings("Quillmark", "Sonfex").clear();
}

TEST(DialogUnitConversion, HalvesRoundUp) {
    // Template rectangles and the pixels of the main window's layout.
    EXPECT_EQ(DialogUnitsToPixels(6, 36, 73, 23), QRect(9, 54, 110, 35));
    EXPECT_EQ(DialogUnitsToPixels(92, 179, 320, 165), QRect(138, 269, 480, 248));
    EXPECT_EQ(DialogUnitsToPixels(398, 3, 13, 13), QRect(597, 5, 20, 20));
    EXPECT_EQ(DialogUnitsToPixelsX(418), 627);
    EXPECT_EQ(DialogUnitsToPixelsY(350), 525);
    EXPECT_EQ(DialogFont().pointSize(), 9);
}

}  // namespace
