// The message box: the caption, icon, text and buttons as given, the answer
// of each button and of closing it, and a long text that scrolls inside a
// box that fits the screen with its buttons in view, under its headline,
// with all of its width in view and no scroll bar where nothing scrolls.
#include <functional>
#include <optional>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/MessageBoxDialog.h"
#include "platform/UserDialogs.h"

namespace {

const QString kHeadline = QStringLiteral("下面的声音没有保存。");

// The report of 121 sounds that could not be saved, under their reason.
QString LongReportBody(const QString& folder = QStringLiteral("/home/user/movies")) {
    QString text = QStringLiteral("无法写入：File too large\n");
    for (int i = 1; i <= 121; ++i) text += QStringLiteral("    %1/intro_%2.wav\n").arg(folder).arg(i, 3, 10, QChar('0'));
    return text;
}

QString LongReport() { return kHeadline + QStringLiteral("\n\n") + LongReportBody(); }

// Runs fn on the message box once the event loop shows it.
void WhenShown(const std::function<void(MessageBoxDialog&)>& fn) {
    QTimer::singleShot(0, [fn] {
        auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        fn(*box);
    });
}

TEST(MessageBox, ALongTextScrollsInsideABoxThatFitsTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    bool looked = false;
    WhenShown([&](MessageBoxDialog& box) {
        looked = true;
        EXPECT_TRUE(area.contains(box.frameGeometry())) << box.frameGeometry().height();
        QPushButton* ok = box.m_buttons.button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        EXPECT_TRUE(box.m_textArea.verticalScrollBar()->isVisible());
        EXPECT_GT(box.m_textArea.verticalScrollBar()->maximum(), 0);
        // The headline stays above the list that scrolls, which holds all of the rest.
        EXPECT_EQ(box.m_headline.text(), kHeadline);
        EXPECT_TRUE(box.m_headline.isVisible());
        EXPECT_LE(box.m_headline.geometry().bottom(), box.m_textArea.geometry().top());
        EXPECT_EQ(box.m_text.text(), LongReportBody());
        QTest::keyClick(&box, Qt::Key_Return);  // the default button
    });
    QtUserDialogs dialogs;
    EXPECT_EQ(dialogs.MessageBox(nullptr, LongReport(), "Sonfex", MessageIcon::Warning, MessageButtons::Ok), IDOK);
    EXPECT_TRUE(looked);
}

// A tall text scrolls up and down only: the vertical scroll bar takes room
// of its own, so the whole width of every line is in view, and there is no
// horizontal scroll bar. A text also too wide for the screen scrolls both ways.
TEST(MessageBox, ATallTextKeepsItsWholeWidthInViewAndScrollsOnlyWhereItMust) {
    struct Case {
        const char* name;
        QString body;
        bool wide;
    };
    const Case cases[] = {
        {"tall", LongReportBody(), false},
        {"tall and wide", LongReportBody(QStringLiteral("/home/user/") + QString(400, 'm')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxDialog box(nullptr, kHeadline + QStringLiteral("\n\n") + c.body, "Sonfex", MessageIcon::Warning,
                             MessageButtons::Ok);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QScrollBar* vertical = box.m_textArea.verticalScrollBar();
        const QScrollBar* horizontal = box.m_textArea.horizontalScrollBar();
        EXPECT_TRUE(vertical->isVisible());
        EXPECT_GT(vertical->maximum(), 0);
        EXPECT_EQ(horizontal->isVisible(), c.wide);
        if (c.wide) {
            EXPECT_GT(horizontal->maximum(), 0);
        } else {
            EXPECT_GE(box.m_textArea.viewport()->width(), box.m_text.sizeHint().width());
            // Nothing of the text lies under the scroll bar.
            EXPECT_LE(box.m_text.mapTo(&box.m_textArea, QPoint(box.m_text.sizeHint().width(), 0)).x(),
                      vertical->mapTo(&box.m_textArea, QPoint(0, 0)).x());
        }
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(box.frameGeometry()));
    }
}

TEST(MessageBox, AShortTextShowsWholeWithoutScrollBars) {
    MessageBoxDialog box(nullptr, QStringLiteral("你确定删除选定的文件？"), "Sonfex", MessageIcon::Question,
                         MessageButtons::YesNo);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Sonfex"));
    EXPECT_FALSE(box.m_icon.pixmap().isNull());
    EXPECT_FALSE(box.m_textArea.verticalScrollBar()->isVisible());
    EXPECT_FALSE(box.m_textArea.horizontalScrollBar()->isVisible());
    EXPECT_GE(box.m_textArea.viewport()->height(), box.m_text.sizeHint().height());
    EXPECT_GE(box.m_textArea.viewport()->width(), box.m_text.sizeHint().width());
    EXPECT_FALSE(box.m_headline.isVisible());  // no blank line: no headline of its own
    EXPECT_EQ(box.m_text.text(), QStringLiteral("你确定删除选定的文件？"));
}

TEST(MessageBox, TheTextIsShownAsWrittenNotAsMarkup) {
    MessageBoxDialog box(nullptr, QStringLiteral("<b>a&amp;b</b>.wav"), "Sonfex", MessageIcon::None,
                         MessageButtons::Ok);
    EXPECT_EQ(box.m_text.textFormat(), Qt::PlainText);
    EXPECT_TRUE(box.m_icon.pixmap().isNull());
}

// Each button gives its answer; closing the box gives cancel, no when there
// is no cancel button, OK when OK is the only one.
TEST(MessageBox, AnswersOfTheButtonsAndOfClosing) {
    struct Case {
        MessageButtons buttons;
        std::optional<QDialogButtonBox::StandardButton> press;  // none: Esc
        int answer;
    };
    const Case cases[] = {
        {MessageButtons::Ok, QDialogButtonBox::Ok, IDOK},
        {MessageButtons::Ok, std::nullopt, IDOK},
        {MessageButtons::OkCancel, QDialogButtonBox::Cancel, IDCANCEL},
        {MessageButtons::OkCancel, std::nullopt, IDCANCEL},
        {MessageButtons::YesNo, QDialogButtonBox::Yes, IDYES},
        {MessageButtons::YesNo, QDialogButtonBox::No, IDNO},
        {MessageButtons::YesNo, std::nullopt, IDNO},
        {MessageButtons::YesNoCancel, QDialogButtonBox::No, IDNO},
        {MessageButtons::YesNoCancel, std::nullopt, IDCANCEL},
    };
    QtUserDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        WhenShown([&c](MessageBoxDialog& box) {
            if (c.press)
                QTest::mouseClick(box.m_buttons.button(*c.press), Qt::LeftButton);
            else
                QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(dialogs.MessageBox(nullptr, "?", "Sonfex", MessageIcon::Question, c.buttons), c.answer);
    }
}

}  // namespace
