// Messages, the wait cursor, the shell, the settings store, the display check,
// dialog units and the scripted dialogs.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "support/Openers.h"

// Texts print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Overrides event() so that posted messages are caught ahead of the normal event dispatch and kept
// in the order they are delivered.
class MessageSink : public QObject {
public:
    struct Received {
        int type;
        qintptr wParam, lParam;
    };
    std::vector<Received> received;

protected:
    bool event(QEvent* event) override {
        // Messages are picked out by class, not by number, so 0x510 and QEvent::User + 7 both land
        // here without being listed. Events of another class go on to QObject.
        if (auto* message = dynamic_cast<CPostedMessage*>(event)) {
            received.push_back({message->type(), message->wParam, message->lParam});
            return true;
        }
        return QObject::event(event);
    }
};

TEST(PostedMessages, ArriveInOrderWithTheirParametersOncePumped) {
    MessageSink sink;
    // Two different numbers, and parameters that differ in each place, so swapped messages or
    // swapped parameters would show. The -1 checks that the sign survives the trip through the
    // queue.
    PostMessage(&sink, 0x510, 3, 0);
    PostMessage(&sink, QEvent::User + 7, -1, 1);
    EXPECT_TRUE(sink.received.empty());  // posted, not sent
    PumpMessages();
    // An ASSERT, because the lines below index the vector and would read past its end if a message
    // were lost.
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

    // Made on the heap so that it can be deleted while its close request is still waiting. A
    // request that kept a bare pointer would touch freed memory at the next PumpMessages.
    auto* gone = new QWidget;
    gone->show();
    PostCloseRequest(gone);
    delete gone;
    PumpMessages();  // nothing left to close, nothing touched
}

TEST(WaitCursorGuard, ShowsTheWaitCursorWhileAnyGuardLives) {
    // The override cursor belongs to the whole application. One left behind by another test would
    // make the nullptr check at the end fail for a reason that has nothing to do with the guards.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner guard has ended but the outer one has not: a guard that cleared the cursor
        // outright instead of undoing its own change would fail here.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Failures found at once are returned, and told to the failure handler
// before Execute returns; the opener is not started for them.
TEST(DesktopShellResults, FailuresFoundAtOnceAreReturnedAndTold) {
    testsupport::TempDir dir;
    // This opener works, so every failure below comes from a check made before it would be
    // started.
    DesktopShell shell(testsupport::WriteOpener(dir.Path(), "opener", 0));
    // Taken from strerror in the same process rather than spelled out, so the expected text
    // follows the system's wording and locale.
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    struct Case {
        QString verb;
        std::string file;
        std::vector<std::string> parameters;
        int code;
        QString reason;
    };
    // The first row fails on the program even before its movie matters; the next two name a file
    // and a folder that do not exist. An empty name and a folder to print have no text to report,
    // yet the handler is still called, with an empty reason.
    const Case cases[] = {
        {"open", "NO-SUCH-PROGRAM-4711.EXE", {dir.File("movie.swf")}, kShellFileNotFound,
         QStringLiteral("在 PATH 中找不到 NO-SUCH-PROGRAM-4711.EXE。")},
        {"open", dir.File("missing.swf"), {}, kShellFileNotFound, missing},
        {"explore", dir.File("missing"), {}, kShellFileNotFound, missing},
        {"open", "", {}, kShellFileNotFound, {}},
        {"print", dir.Path(), {}, kShellNoAssociation, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh list for each case. It is compared with a list of exactly one entry, so a
        // handler called twice fails as surely as one not called, and the code told has to equal
        // the code returned.
        std::vector<std::pair<int, QString>> told;
        EXPECT_EQ(shell.Execute(c.verb, c.file, c.parameters,
                                [&told](int code, const QString& reason) { told.emplace_back(code, reason); }),
                  c.code);
        EXPECT_EQ(told, (std::vector<std::pair<int, QString>>{{c.code, c.reason}}));
    }
    // The opener script notes what it is given in a file named "opened", which the last test of
    // this group reads back. Its absence shows that no opener was started.
    EXPECT_FALSE(testsupport::PathExists(dir.File("opened")));

    // No opener on this desktop.
    DesktopShell without(dir.File("no-opener"));
    // The folder to open exists, so the failure can come from nowhere but the opener, whose path
    // was not written to the temporary folder.
    std::vector<std::pair<int, QString>> told;
    EXPECT_EQ(without.Execute("open", dir.Path(), {}, [&told](int code, const QString& reason) { told.emplace_back(code, reason); }),
              kShellNoAssociation);
    EXPECT_EQ(told, (std::vector<std::pair<int, QString>>{
                        {kShellNoAssociation, QString::fromStdString("没有安装 " + dir.File("no-opener") + "。")}}));
}

// The opener takes the file and ends later: its failure is heard with its
// last line on stderr (after however many warnings), or how it ended; its
// success says nothing.
TEST(DesktopShellResults, TheOpenersEndIsHeard) {
    testsupport::TempDir dir;
    const std::string sound = dir.File("a_001.wav");
    testsupport::WriteFile(sound, {1});
    // Written by hand because WriteOpener makes scripts that end with an exit status, while this
    // one has to die by a signal and so has none.
    const std::string killed = dir.File("killed");
    const std::string script = "#!/bin/sh\nkill -9 $$\n";
    // More warnings than the opener's stderr is kept of, before its reason.
    std::string warnings;
    // Each line takes 33 to 35 bytes, together 10,390, so the reason that follows stands far from
    // the start of the output.
    for (int i = 0; i < 300; ++i) warnings += "gio: warning " + std::to_string(i) + ": no portal to ask\n";
    testsupport::WriteFile(killed, testsupport::Bytes(script.begin(), script.end()));
    // The shell starts this file as a program, which needs the execute permission.
    ASSERT_EQ(chmod(killed.c_str(), 0755), 0);
    struct Case {
        std::string opener;
        std::optional<std::pair<int, QString>> failure;
    };
    // Exit status 2 comes back as kShellFileNotFound; 3, 4 and death by a signal come back as
    // kShellNoAssociation. The reason is the last stderr line that is not blank: "warns-first"
    // ends with a line of two spaces, which is skipped. With nothing on stderr the reason is made
    // from the opener's file name and how it ended.
    const Case cases[] = {
        {testsupport::WriteOpener(dir.Path(), "works", 0), std::nullopt},
        {testsupport::WriteOpener(dir.Path(), "no-method", 3, "xdg-open: no method available for opening '" + sound + "'"),
         std::pair<int, QString>{kShellNoAssociation,
                                 QString::fromStdString("xdg-open: no method available for opening '" + sound + "'")}},
        {testsupport::WriteOpener(dir.Path(), "warns-first", 3, warnings + "xdg-open: no method available\n  \n"),
         std::pair<int, QString>{kShellNoAssociation, QStringLiteral("xdg-open: no method available")}},
        {testsupport::WriteOpener(dir.Path(), "silent", 4),
         std::pair<int, QString>{kShellNoAssociation, QStringLiteral("silent 以退出状态 4 结束。")}},
        {testsupport::WriteOpener(dir.Path(), "gone", 2, "xdg-open: file '" + sound + "' does not exist"),
         std::pair<int, QString>{kShellFileNotFound, QString::fromStdString("xdg-open: file '" + sound + "' does not exist")}},
        {killed, std::pair<int, QString>{kShellNoAssociation, QStringLiteral("killed 意外终止。")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        DesktopShell shell(c.opener);
        std::vector<std::pair<int, QString>> told;
        // Starting the opener counts as success, whatever status it ends with. The real outcome
        // reaches the handler later, through the event loop.
        EXPECT_EQ(shell.Execute("open", sound, {}, [&told](int code, const QString& reason) { told.emplace_back(code, reason); }),
                  kShellSuccess);
        EXPECT_TRUE(told.empty());  // not at once
        // The handler writes to the local list, so the test waits for the opener to end before it
        // compares the list or leaves the loop body.
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&shell] { return shell.RunningOpeners() == 0; }));
        // One more round for events still queued when the count reaches zero; without it a late
        // failure could slip past the check that a working opener says nothing.
        QCoreApplication::processEvents();
        if (c.failure)
            EXPECT_EQ(told, (std::vector<std::pair<int, QString>>{*c.failure}));
        else
            EXPECT_TRUE(told.empty());
    }
}

// What the opener is given: a path as it is, a name that is no text as a
// file URL of its bytes, a folder, an address.
TEST(DesktopShellResults, TheOpenerIsGivenThePathFolderOrAddress) {
    testsupport::TempDir dir;
    // These bytes are not valid UTF-8: 0xC9 starts a two-byte sequence, but 0xF9 cannot continue
    // one. The name would not survive conversion to text, hence the URL with each byte escaped, as
    // %C9%F9%D2%F4.
    const std::string gbk = dir.File("\xc9\xf9\xd2\xf4.wav");
    testsupport::WriteFile(gbk, {1});
    testsupport::WriteFile(dir.File("声音.wav"), {1});
    DesktopShell shell(testsupport::WriteOpener(dir.Path(), "opener", 0));
    for (const auto& [verb, file] : std::vector<std::pair<QString, std::string>>{
             {"open", dir.File("声音.wav")}, {"open", gbk}, {"explore", dir.Path()}, {"open", "https://sonfex.example.org/"}})
        EXPECT_EQ(shell.Execute(verb, file, {}, {}), kShellSuccess) << file;
    // The openers write the file themselves, so it is complete only after the last of them has
    // ended.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&shell] { return shell.RunningOpeners() == 0; }));
    const testsupport::Bytes opened = testsupport::ReadFile(dir.File("opened"));
    QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(opened.data()), opened.size()).split('\n');
    // Splitting at '\n' leaves an empty string after the final newline, which would count as an
    // extra line.
    lines.removeAll(QString());
    lines.sort();  // the openers run at once, in any order
    QStringList expected = {QString::fromStdString(dir.File("声音.wav")),
                            QString::fromStdString("file://" + dir.Path() + "/%C9%F9%D2%F4.wav"),
                            QString::fromStdString(dir.Path()), "https://sonfex.example.org/"};
    // Sorted by the same rule as the lines read, so the comparison does not depend on which opener
    // wrote first.
    expected.sort();
    EXPECT_EQ(lines, expected);
}

TEST(ScriptedShellRecords, RequestsAndAnswersInOrder) {
    ScriptedShell scripted;
    // One answer is queued for two requests: the first takes it, the second finds the queue empty
    // and gets kShellSuccess.
    scripted.AnswerNext(kShellFileNotFound);
    EXPECT_EQ(ShellExecute("open", "IEXPLORE.EXE", {"/m/a.swf"}), kShellFileNotFound);
    EXPECT_EQ(ShellExecute("open", "/m/a.swf"), kShellSuccess);
    ASSERT_EQ(scripted.Requests().size(), 2u);
    EXPECT_EQ(scripted.Requests()[0].file, "IEXPLORE.EXE");
    EXPECT_EQ(scripted.Requests()[0].parameters, std::vector<std::string>{"/m/a.swf"});
    EXPECT_EQ(scripted.Requests()[1].verb, QStringLiteral("open"));
    EXPECT_TRUE(scripted.Requests()[1].parameters.empty());
}

// A failure answered at once, and one told later, reach the request's handler.
TEST(ScriptedShellRecords, FailuresReachTheirHandlers) {
    ScriptedShell scripted;
    std::vector<std::pair<int, QString>> told;
    // One handler serves both requests, so the list also shows the order in which the failures
    // arrived.
    const ShellFailureHandler record = [&told](int code, const QString& reason) { told.emplace_back(code, reason); };
    scripted.AnswerNext(kShellNoAssociation, "no opener");
    EXPECT_EQ(ShellExecute("open", "/m/a.wav", {}, record), kShellNoAssociation);
    EXPECT_EQ(ShellExecute("open", "/m/b.wav", {}, record), kShellSuccess);
    // The index counts requests from zero, so 1 is the one for /m/b.wav. It has already returned
    // success, and its handler is still called.
    scripted.FailLater(1, kShellFileNotFound, "gone");
    EXPECT_EQ(told, (std::vector<std::pair<int, QString>>{{kShellNoAssociation, "no opener"}, {kShellFileNotFound, "gone"}}));
}

TEST(ScriptedDialogsRecord, WhatTheUserSawAndAnswerInOrder) {
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(IDYES);
    EXPECT_EQ(ShowMessage(nullptr, "你确定删除选定的文件？", "Sonfex", MessageIcon::Question, MessageButtons::YesNo),
              IDYES);
    // No answer left: the box is dismissed, which for Yes/No means No.
    EXPECT_EQ(ShowMessage(nullptr, "again?", "Sonfex", MessageIcon::Question, MessageButtons::YesNo), IDNO);
    // No buttons are given, so the box has the default Ok alone, as the history confirms below.
    // Dismissing it returns IDCANCEL, not IDNO as for Yes/No.
    EXPECT_EQ(ShowMessage(nullptr, "复制文件失败。", "Sonfex", MessageIcon::Warning), IDCANCEL);
    ASSERT_EQ(dialogs.History().size(), 3u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("你确定删除选定的文件？"));
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.History()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.History()[2].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.History()[2].buttons, MessageButtons::Ok);
    // The one scripted answer was used by the first box; an answer left over would mean that an
    // expected box did not appear.
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

// Remembers one environment variable and puts it back when the scope ends, also when a failed
// ASSERT leaves the test early. Later tests in the same process then see the environment they
// started with.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : name_(name) {
        // Copied into a string, since a later setenv may invalidate the pointer getenv returned. A
        // variable that was not set leaves saved_ empty, which the destructor tells apart from one
        // set to "".
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvironmentGuard() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable, while "" sets it to an empty value; the display check is tested
    // with both.
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name has to outlive the guard. String literals do.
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
    // Variables set to empty text count as not set, as the second row shows. Any one of the three
    // with a value is enough.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false}, {"", "", "", false},         {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true}, {nullptr, nullptr, "offscreen", true},
    };
    // QT_QPA_PLATFORM is guarded too, because the test program's main sets it when it is empty.
    // The running QApplication has already chosen its platform, so changing the variable here
    // affects the check alone.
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
    // Starts from an empty store, so the values expected to be missing cannot come from an earlier
    // test. The program's main has redirected user settings to a temporary folder, so no real
    // settings are lost.
    QSettings("Quillmark", "Sonfex").clear();
    {
        COptionsKey key("Options");
        key.SetInt("AutoWave2Mp3", 0);
        key.SetString("文件夹", "/音乐/flash/");
        EXPECT_TRUE(key.Flush());
    }
    {
        QSettings raw("Quillmark", "Sonfex");
        // Written past COptionsKey, since its SetInt could not store a text or a number too large
        // for an int. The "Options/" prefix is the group the key reads.
        raw.setValue("Options/Text", "not a number");
        raw.setValue("Options/Large", 4294967295LL);
    }
    const COptionsKey key("Options");
    EXPECT_TRUE(key.IsReadable());
    // A stored 0 has to come back as 0 and not as nullopt, which stands for a value that is
    // missing or is no number.
    EXPECT_EQ(key.QueryInt("AutoWave2Mp3"), 0);
    EXPECT_EQ(key.QueryString("文件夹"), QStringLiteral("/音乐/flash/"));
    EXPECT_EQ(key.QueryInt("DelWavAfterCnv"), std::nullopt);
    EXPECT_EQ(key.QueryString("missing"), std::nullopt);
    EXPECT_EQ(key.QueryInt("Text"), std::nullopt);
    // 4294967295 is 0xFFFFFFFF; read as a signed 32-bit number that is -1, not an error.
    EXPECT_EQ(key.QueryInt("Large"), -1);  // the low 32 bits
    QSettings("Quillmark", "Sonfex").clear();
}

TEST(DialogUnitConversion, HalvesRoundUp) {
    // Template rectangles and the pixels of the main window's layout.
    EXPECT_EQ(DialogUnitsToPixels(6, 36, 73, 23), QRect(9, 54, 110, 35));
    EXPECT_EQ(DialogUnitsToPixels(92, 179, 320, 165), QRect(138, 269, 480, 248));
    // Units are multiplied by 1.5: 3 gives 4.5, rounded up to 5, and 13 gives 19.5, rounded up to
    // 20. The height is converted by itself, not as a difference of edges: the bottom edge at 16
    // converts to 24, which would leave a height of 19.
    EXPECT_EQ(DialogUnitsToPixels(398, 3, 13, 13), QRect(597, 5, 20, 20));
    EXPECT_EQ(DialogUnitsToPixelsX(418), 627);
    EXPECT_EQ(DialogUnitsToPixelsY(350), 525);
    EXPECT_EQ(DialogFont().pointSize(), 9);
}

}  // namespace
