// The link static: colours and underline by state, fitting its text, the
// tooltip with its target, opening through the shell with the web-page
// program as fallback, and the messages of a failed launch.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/LinkStatic.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ScriptedHtmlHandler.h"
#include "platform/ScriptedShell.h"

namespace {

// Works a link control with mouse events and checks both what it reports and the pixels it draws.
// A click asks the scripted shell to open the target; if the shell fails, the handler's open
// command is turned into an argument list and started, and if that fails too, a message lands in
// the dialogs' history. The launch runs within the click, so a scripted answer has to be set
// before it. Fitting, tooltip and underline are checked after Attach, which each test calls
// itself.
const QColor kLink(0, 0, 238);
const QColor kVisited(85, 26, 139);
const QColor kHover(255, 0, 0);

// The sum of the three channel differences, from 0 to 765. The tests take less than 90 as the same
// colour, which leaves room for smoothed edges. The closest pair, unvisited and visited, is 85 +
// 26 + 99 = 210 apart, so no pixel can pass for both.
int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of the control farthest from its ground: the colour of its text.
QColor Ink(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    const QColor ground = widget.palette().color(QPalette::Window);
    // Starting from the ground means that a control which draws nothing returns the ground colour.
    // Smoothed edges lie between ground and text, so the farthest pixel is a solid part of a
    // stroke.
    QColor ink = ground;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Distance(image.pixelColor(x, y), ground) > Distance(ink, ground)) ink = image.pixelColor(x, y);
    return ink;
}

// Rows of the control (from the top) where text-coloured pixels cover most of the width: an underline.
bool HasUnderline(QWidget& widget, const QColor& color) {
    const QImage image = widget.grab().toImage();
    // Starts at half the height, since an underline lies below the letters. More than nine tenths
    // of a row must match: at a width of 100 that is 91 pixels, which a row of letter strokes with
    // gaps between them does not reach.
    for (int y = image.height() / 2; y < image.height(); ++y) {
        int covered = 0;
        for (int x = 0; x < image.width(); ++x) covered += Distance(image.pixelColor(x, y), color) < 90 ? 1 : 0;
        if (covered > image.width() * 9 / 10) return true;
    }
    return false;
}

// The window is the link's parent and deletes it, so a test may delete the link and put another in
// its place but need not free it. As the first member, the window is destroyed last, after the
// scripted objects.
class LinkStaticTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 200);
        link = new CLinkStatic(QStringLiteral("访问 Sonfex 主页"), &window);
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        link->setGeometry(20, 30, 300, 40);
    }

    void Show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sends the event without moving the real cursor. The hover ends when a poll finds the cursor
    // elsewhere, so a test checks the state straight away or first sets the cursor over the link.
    void MoveOver() {
        const QPoint at(5, 5);
        QMouseEvent move(QEvent::MouseMove, at, link->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &move);
    }

    // The cursor leaves and the hover timer polls once.
    void MoveAway() {
        // Still inside the 400 x 200 window, but right of and below the link, which reaches at
        // most to 320 and 70.
        QCursor::setPos(window.mapToGlobal(QPoint(390, 190)));
        QTest::qWait(250);
    }

    QWidget window;
    CLinkStatic* link = nullptr;
    ScriptedShell shell;
    ScriptedDialogs dialogs;
    ScriptedHtmlHandler handler;
};

TEST_F(LinkStaticTest, ColoursByState) {
    link->Attach();
    Show();
    struct Step {
        const char* name;
        std::function<void()> act;
        QColor color;
    };
    // The steps share one link and build on each other, so their order matters. The hover colour
    // wins over the visited one, and leaving brings back the colour from before.
    const Step steps[] = {
        {"unvisited", [] {}, kLink},
        {"hovered", [&] { MoveOver(); }, kHover},
        {"left", [&] { MoveAway(); }, kLink},
        {"visited", [&] { link->MarkVisited(true); }, kVisited},
        {"visited and hovered", [&] { MoveOver(); }, kHover},
        {"visited and left", [&] { MoveAway(); }, kVisited},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(link->TextColor(), step.color);
        EXPECT_LT(Distance(Ink(*link), step.color), 90);
    }
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkStaticTest, UnderlineModes) {
    struct Case {
        int mode;
        bool atRest, hovered;
    };
    // Mode 1 underlines at rest and under the cursor, -1 under the cursor alone, 0 not at all. An
    // unlisted value such as 7 is reported back as it was set but draws like 0.
    const Case cases[] = {{1, true, true}, {-1, false, true}, {0, false, false}, {7, false, false}};
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode gets a link with no earlier state. The member is reassigned because MoveOver
        // and MoveAway act on it, and the new link needs its own show() since the window is
        // already visible.
        delete link;
        link = new CLinkStatic(QStringLiteral("反馈与支持"), &window);
        link->setGeometry(20, 30, 300, 40);
        link->show();
        link->Attach();
        link->SetUnderlineMode(c.mode);
        EXPECT_EQ(link->UnderlineMode(), c.mode);
        EXPECT_EQ(link->font().underline(), c.atRest);
        EXPECT_EQ(HasUnderline(*link, kLink), c.atRest);
        MoveOver();
        EXPECT_EQ(link->font().underline(), c.hovered);
        EXPECT_EQ(HasUnderline(*link, kHover), c.hovered);
        MoveAway();
        EXPECT_FALSE(link->IsHovering());
        EXPECT_EQ(link->font().underline(), c.atRest);
    }
}

TEST_F(LinkStaticTest, TheHoverLastsWhileTheCursorStaysOver) {
    link->Attach();
    Show();
    MoveOver();
    // Puts the real cursor where the event claimed it was, so the polls during the wait find it
    // over the link and keep the hover.
    QCursor::setPos(link->mapToGlobal(QPoint(3, 3)));
    QTest::qWait(250);
    EXPECT_TRUE(link->IsHovering());
    // Beside the text is not over the link: the control fits its text.
    QCursor::setPos(link->mapToGlobal(QPoint(link->width() + 5, 3)));
    QTest::qWait(250);
    EXPECT_FALSE(link->IsHovering());
}

TEST_F(LinkStaticTest, FitsItsTextKeepingTheSideItsAlignmentHolds) {
    struct Case {
        const char* name;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {"left, top", Qt::AlignLeft | Qt::AlignTop},
        {"centred both ways", Qt::AlignHCenter | Qt::AlignVCenter},
        {"right, top", Qt::AlignRight | Qt::AlignTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkStatic fitted(QStringLiteral("访问 Sonfex 主页"), &window);
        fitted.setAlignment(c.alignment);
        // Odd sizes, so that a text of even size leaves an odd rest when centred. With a text 120
        // wide, dx = (301 - 120) / 2 = 90 and the control ends up 121 wide, one more than its
        // text.
        const QRect start(20, 30, 301, 41);
        fitted.setGeometry(start);
        fitted.Attach();
        // Measured after Attach, so that the font is the one the control was fitted with.
        const QFontMetrics metrics(fitted.font());
        const int textWidth = metrics.horizontalAdvance(fitted.text());
        const int textHeight = metrics.height();
        const QRect r = fitted.geometry();
        if (c.alignment & Qt::AlignHCenter) {
            // Shrunk by the same whole number of pixels on both sides.
            const int dx = (start.width() - textWidth) / 2, dy = (start.height() - textHeight) / 2;
            EXPECT_EQ(r, start.adjusted(dx, dy, -dx, -dy));
        } else {
            EXPECT_EQ(r.top(), start.top());
            EXPECT_EQ(r.size(), QSize(textWidth, textHeight));
            // The edge named by the alignment stays: right alignment keeps 20 + 301 - 1 = 320,
            // since QRect's right edge is the last pixel inside.
            EXPECT_EQ(c.alignment & Qt::AlignRight ? r.right() : r.left(),
                      c.alignment & Qt::AlignRight ? start.right() : start.left());
        }
    }
    // A new target does not change the text, and the control keeps fitting it.
    link->Attach();
    const QRect fitted = link->geometry();
    link->SetTarget(QStringLiteral("https://sonfex.example.org/a/much/longer/address/than/the/text"));
    EXPECT_EQ(link->geometry(), fitted);
}

TEST_F(LinkStaticTest, TargetDefaultsAndTooltip) {
    // Never set: the text is the target.
    link->Attach();
    EXPECT_EQ(link->Target(), QStringLiteral("访问 Sonfex 主页"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("访问 Sonfex 主页"));
    link->SetTarget(QStringLiteral("https://sonfex.example.org/"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://sonfex.example.org/"));
    EXPECT_EQ(link->text(), QStringLiteral("访问 Sonfex 主页"));

    // An empty control shows its target.
    CLinkStatic empty(&window);
    // Set before Attach, which finds no text and takes the target for it. In the fixture's link it
    // goes the other way, from text to target.
    empty.SetTarget(QStringLiteral("mailto:support@sonfex.example.org"));
    empty.Attach();
    EXPECT_EQ(empty.text(), QStringLiteral("mailto:support@sonfex.example.org"));
    EXPECT_EQ(empty.toolTip(), QStringLiteral("mailto:support@sonfex.example.org"));
}

TEST_F(LinkStaticTest, AClickOpensTheTargetAndMarksTheLinkVisited) {
    link->Attach();
    link->SetTarget(QStringLiteral("https://sonfex.example.org/"));
    Show();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, "https://sonfex.example.org/");
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->TextColor(), kVisited);
    // A shell that takes the address ends the matter; the handler is not even asked for its
    // command.
    EXPECT_EQ(handler.Queries(), 0);
    EXPECT_TRUE(dialogs.History().empty());

    // A press that ends outside the link is no click.
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(5, link->height() + 20));
    EXPECT_EQ(shell.Requests().size(), 1u);
}

TEST_F(LinkStaticTest, WhenTheShellFailsTheWebPageProgramIsStartedWithoutAShell) {
    struct Case {
        const char* name;
        std::string openCommand;
        std::vector<std::string> arguments;
        std::string commandLine;
    };
    // The blank shows that the target stays one argument, even where the placeholder has no
    // quotes.
    const std::string target = "https://sonfex.example.org/a b";
    // The command line keeps the command up to the placeholder, adds a blank and the target, and
    // drops the rest, such as --flag. The blank before the placeholder stays too, hence two in a
    // row; without a placeholder there is one. A doubled percent sign stays doubled in the command
    // line but becomes single in the arguments.
    const Case cases[] = {
        {"placeholder quoted", "\"/opt/Web Browser/browser\" -nohome \"%u\"",
         {"/opt/Web Browser/browser", "-nohome", target}, "\"/opt/Web Browser/browser\" -nohome  " + target},
        {"placeholder bare", "firefox-esr %u", {"firefox-esr", target}, "firefox-esr  " + target},
        {"list placeholder", "chromium --new-window %U --flag", {"chromium", "--new-window", target},
         "chromium --new-window  " + target},
        {"placeholder absent", "browser --private", {"browser", "--private", target}, "browser --private " + target},
        {"escaped percent", "run --ratio=50%% %f", {"run", "--ratio=50%", target}, "run --ratio=50%%  " + target},
    };
    link->Attach();
    link->SetTarget(QString::fromStdString(target));
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FallbackCommand> built = CLinkStatic::BuildFallbackCommand(c.openCommand, target);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->commandLine, c.commandLine);
        EXPECT_EQ(built->arguments, c.arguments);

        handler.SetOpenCommand(c.openCommand);
        shell.AnswerNext(kShellNoAssociation);
        // The list grows over all the cases, so the check is for one more than before this click.
        const size_t started = handler.Started().size();
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(link->IsVisited());  // the web-page program took it
        ASSERT_EQ(handler.Started().size(), started + 1);
        EXPECT_EQ(handler.Started().back(), c.arguments);
    }
    EXPECT_TRUE(dialogs.History().empty());
    // A click that gets through the fallback counts as a success.
    handler.SetOpenCommand("firefox-esr %u");
    shell.AnswerNext(kShellFileNotFound);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(link->IsVisited());
    EXPECT_TRUE(dialogs.History().empty());
}

TEST_F(LinkStaticTest, ACommandThatWouldNotFitIn520BytesIsNotRun) {
    // "b", a blank, the target and the terminating zero: 520 bytes fit, 521 do not.
    EXPECT_TRUE(CLinkStatic::BuildFallbackCommand("b", std::string(517, 'x')));
    // 1 + 1 + 518 + 1 = 521 bytes.
    EXPECT_FALSE(CLinkStatic::BuildFallbackCommand("b", std::string(518, 'x')));
    // The blank before a bare placeholder stays part of the command.
    EXPECT_TRUE(CLinkStatic::BuildFallbackCommand("b %u", std::string(516, 'x')));
    // "b " takes 2 bytes, the added blank 1, the target 517 and the zero 1: 521 again. With 516 it
    // is 520 and fits.
    EXPECT_FALSE(CLinkStatic::BuildFallbackCommand("b %u", std::string(517, 'x')));
    // A quote that is not closed gives no command, however short.
    EXPECT_FALSE(CLinkStatic::BuildFallbackCommand("\"unterminated %u", "x"));

    link->Attach();
    // With "b %u" this comes to 2 + 1 + 518 + 1 = 522 bytes, so the fallback is refused and
    // nothing is started.
    link->SetTarget(QString(518, 'x'));
    Show();
    handler.SetOpenCommand("b %u");
    shell.AnswerNext(kShellNoAssociation);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(link->IsVisited());
    ASSERT_EQ(dialogs.History().size(), 1u);  // the shell's error stands
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("不能打开超链接：\n\n应用程序没被给出的\n文件扩展名关联。"));
    EXPECT_TRUE(handler.Started().empty());
}

TEST_F(LinkStaticTest, AFailedLaunchBeepsAndSaysWhy) {
    link->Attach();
    Show();
    // The shell fails and no web-page program is known: the shell's error.
    shell.AnswerNext(kShellNoAssociation);
    handler.SetOpenCommand(std::nullopt);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("不能打开超链接：\n\n应用程序没被给出的\n文件扩展名关联。"));
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(link->TextColor(), kLink);

    // The program cannot be started: its error.
    shell.AnswerNext(kShellNoAssociation);
    handler.SetOpenCommand("missing-browser %u");
    // The shell and the start fail with different codes, so the text tells which one is reported:
    // the later one, from the start.
    handler.AnswerNextStart(kShellFileNotFound);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].text, QStringLiteral("不能打开超链接：\n\n指定文件没找到。"));
}

// The desktop's opener takes the address and gives up later: the web-page
// program is tried then, and when there is none the user hears why, with
// the address and the opener's own words; the link is no longer visited.
TEST_F(LinkStaticTest, AnOpenerThatGivesUpLaterIsTold) {
    link->Attach();
    link->SetTarget(QStringLiteral("https://sonfex.example.org/"));
    Show();
    handler.SetOpenCommand(std::nullopt);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(link->IsVisited());
    EXPECT_TRUE(dialogs.History().empty());

    // The first argument is the request's index, here the first click's. The failure is handled
    // within this call, so the checks can follow at once.
    shell.FailLater(0, kShellNoAssociation, "xdg-open: no method available for opening 'https://sonfex.example.org/'");
    EXPECT_EQ(handler.Queries(), 1);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text,
              QStringLiteral("不能打开超链接：\n\n应用程序没被给出的\n文件扩展名关联。\n\nhttps://sonfex.example.org/\n"
                             "xdg-open: no method available for opening 'https://sonfex.example.org/'"));
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(link->TextColor(), kLink);

    // With a web-page program the page still opens, and nothing is said.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    // Set after the click and still used: the handler is asked for its command when the failure
    // arrives.
    handler.SetOpenCommand("firefox-esr %u");
    shell.FailLater(1, kShellNoAssociation, "xdg-open: no method available");
    EXPECT_EQ(handler.Started().size(), 1u);
    EXPECT_TRUE(link->IsVisited());
    // Still the one message from the first click.
    EXPECT_EQ(dialogs.History().size(), 1u);
}

TEST(LinkStaticErrors, TextsByCode) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes with no text of their own, such as 4 and 33, give the unknown error with the number in
    // it; 33 lies just past the last named code, 32.
    const Case cases[] = {
        {0, "操作系统内存或资源不足。"},
        {2, "指定文件没找到。"},
        {5, "操作系统拒绝访问指定文件。"},
        {11, ".EXE 文件损坏(无 Win32 .EXE 或者 .EXE 文件镜像错误)。"},
        {26, "发生共享冲突。"},
        {30, "DDE 处理不能完成，因为正有其它 DDE 处理在进行。"},
        {31, "应用程序没被给出的\n文件扩展名关联。"},
        {32, "没找到指定的动态链接库。"},
        {4, "发生未知错误 (4)."},
        {33, "发生未知错误 (33)."},
    };
    ScriptedDialogs dialogs;
    // Has no parent and is neither attached nor shown; the message does not need that.
    CLinkStatic link;
    for (const Case& c : cases) {
        link.ShowOpenError(c.code);
        // The history keeps every message, so the newest is the one for this code.
        EXPECT_EQ(dialogs.History().back().text, QStringLiteral("不能打开超链接：\n\n") + QString::fromUtf8(c.text))
            << c.code;
        EXPECT_EQ(dialogs.History().back().caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(dialogs.History().back().icon, MessageIcon::Warning);
        EXPECT_EQ(dialogs.History().back().buttons, MessageButtons::Ok);
    }
}

}  // namespace
