// The About box: its template, its texts, and its two links with their
// addresses from the settings.
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/AboutDlg.h"
#include "platform/DialogUnits.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ScriptedHtmlHandler.h"
#include "platform/ScriptedShell.h"

namespace {

// Builds the box and compares its size, child controls and link targets with fixed values, then
// works it by mouse and key. The settings are cleared around each test, because the box takes its
// two addresses from them and several checks expect the built-in ones. The scripted shell and
// dialogs are not handed to the box: a click on a link turns up in the shell's requests, and a
// failed launch in the dialogs' history.
class AboutDlgTest : public testing::Test {
protected:
    void SetUp() override { QSettings("Quillmark", "Sonfex").clear(); }
    void TearDown() override { QSettings("Quillmark", "Sonfex").clear(); }

    // googletest makes a new fixture for each test, so these records start empty and the tests can
    // expect exact counts.
    ScriptedShell shell;
    ScriptedDialogs dialogs;
    ScriptedHtmlHandler handler;
};

TEST_F(AboutDlgTest, TemplateTextsAndPlaces) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("关于 Sonfex"));
    // Both sides come to 1.5 pixels a unit: 239 x 1.5 = 358.5, expected as 359, and 68 x 1.5 =
    // 102.
    EXPECT_EQ(dlg.size(), QSize(359, 102));  // 239 x 68 dialog units: no empty band under the credit line

    auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(1));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), DialogUnitsToPixels(188, 7, 44, 14));

    QStringList texts;
    QLabel* icon = nullptr;
    // The cast leaves the two links out of the texts; they are labels too and are checked by id
    // below. A label without text, such as the icon, adds nothing either.
    for (QLabel* label : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->pixmap().isNull()) icon = label;
        if (qobject_cast<CLinkStatic*>(label) == nullptr && !label->text().isEmpty()) texts << label->text();
    }
    // The name and the version the project is built as.
    EXPECT_TRUE(texts.contains(QStringLiteral("Sonfex v" SONFEX_PROJECT_VERSION))) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.size(), 2);  // the name and the credit line
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->pos(), DialogUnitsToPixels(7, 7, 21, 20).topLeft());

    // Each link starts at its rectangle, a line under the credit line, and fits its text there.
    struct Link {
        int id;
        QString text;
        QRect templateRect;
    };
    const Link links[] = {
        {IDC_HOME_LINK, QStringLiteral("访问 Sonfex 主页"), DialogUnitsToPixels(15, 40, 217, 8)},
        {IDC_SUPPORT_LINK, QStringLiteral("反馈与支持"), DialogUnitsToPixels(15, 53, 217, 8)},
    };
    for (const Link& expected : links) {
        auto* link = qobject_cast<CLinkStatic*>(dlg.GetDlgItem(expected.id));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), expected.text);
        EXPECT_EQ(link->pos(), expected.templateRect.topLeft());
        // Not the 217 units of the template: the control has shrunk to its text, which is why the
        // position alone is compared with the rectangle.
        EXPECT_EQ(link->width(), QFontMetrics(link->font()).horizontalAdvance(expected.text));
    }
    EXPECT_EQ(dlg.GetDlgItem(IDC_HOME_LINK), &dlg.m_homeLink);
    EXPECT_EQ(dlg.GetDlgItem(IDC_SUPPORT_LINK), &dlg.m_supportLink);
}

TEST_F(AboutDlgTest, LinksAreUnderlinedFromTheStartAndShowTheirAddresses) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.m_homeLink.Target(), QStringLiteral("https://sonfex.example.org/"));
    EXPECT_EQ(dlg.m_supportLink.Target(), QStringLiteral("mailto:support@sonfex.example.org"));
    for (CLinkStatic* link : {&dlg.m_homeLink, &dlg.m_supportLink}) {
        EXPECT_EQ(link->UnderlineMode(), 1);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->toolTip(), link->Target());
        EXPECT_EQ(link->TextColor(), QColor(0, 0, 238));
    }
}

TEST_F(AboutDlgTest, AddressesComeFromTheSettings) {
    {
        // The block ends these settings before the dialog is built, so both values are in place
        // when it reads them. The mail address is stored bare and comes back with the scheme in
        // front.
        QSettings settings("Quillmark", "Sonfex");
        settings.setValue("About/HomePage", "https://mirror.example.net/sonfex/");
        settings.setValue("About/SupportMail", "help@example.net");
    }
    CAboutDlg dlg;
    EXPECT_EQ(dlg.m_homeLink.Target(), QStringLiteral("https://mirror.example.net/sonfex/"));
    EXPECT_EQ(dlg.m_supportLink.Target(), QStringLiteral("mailto:help@example.net"));

    // A setting that has the scheme already, in any letter case, gives one.
    for (const char* setting : {"mailto:desk@example.net", "MAILTO:desk@example.net", "Mailto:desk@example.net"}) {
        // No dialog is built here: the static function reads the settings at each call, so every
        // pass sees the value just stored.
        QSettings("Quillmark", "Sonfex").setValue("About/SupportMail", setting);
        EXPECT_EQ(CAboutDlg::SupportMailTarget(), QStringLiteral("mailto:desk@example.net")) << setting;
    }
    // A value of nothing but blanks counts as not set and gives the built-in address.
    QSettings("Quillmark", "Sonfex").setValue("About/HomePage", "  ");
    EXPECT_EQ(CAboutDlg::HomePageAddress(), QStringLiteral("https://sonfex.example.org/"));
}

TEST_F(AboutDlgTest, ClickingTheLinksOpensTheirAddressesThroughTheShell) {
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(&dlg.m_homeLink, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(&dlg.m_supportLink, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(shell.Requests().size(), 2u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, "https://sonfex.example.org/");
    EXPECT_EQ(shell.Requests()[1].file, "mailto:support@sonfex.example.org");
    EXPECT_TRUE(dlg.m_homeLink.IsVisited());
    EXPECT_TRUE(dlg.m_supportLink.IsVisited());

    // A failed launch says so, captioned with the program's title.
    shell.AnswerNext(kShellNoAssociation);
    QTest::mouseClick(&dlg.m_homeLink, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("不能打开超链接：\n\n应用程序没被给出的\n文件扩展名关联。"));
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));
}

TEST_F(AboutDlgTest, OkAndEnterCloseTheBox) {
    for (const bool useKey : {false, true}) {
        CAboutDlg dlg;
        // DoModal returns when the box closes, so the action has to be queued before it; the zero
        // timer fires once the modal loop runs. Return goes to the dialog itself and reaches OK
        // because that is the default button.
        QTimer::singleShot(0, &dlg, [&] {
            auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(1));
            if (useKey)
                QTest::keyClick(&dlg, Qt::Key_Return);
            else
                ok->click();
        });
        EXPECT_EQ(dlg.DoModal(), QDialog::Accepted) << useKey;
    }
}

}  // namespace
