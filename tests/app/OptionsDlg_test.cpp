// The Options dialog: its template, the check boxes showing the caller's
// values, and which ways of ending it hand the changes back.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/OptionsDlg.h"
#include "platform/Messages.h"
#include "platform/UserDialogs.h"

namespace {

TEST(OptionsDlgTest, Template) {
    COptionsDlg dlg;
    EXPECT_EQ(dlg.m_autoWave2Mp3, 0);
    EXPECT_EQ(dlg.m_delWavAfterCnv, 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(dlg.size(), QSize(332, 137));  // 221 x 91 units
    EXPECT_EQ(dlg.m_group.title(), QStringLiteral("转换选项"));
    EXPECT_EQ(dlg.m_group.geometry(), QRect(11, 11, 311, 78));

    struct Place {
        int id;
        QRect rect;
        QString text;
    };
    const Place places[] = {
        {COptionsDlg::IDC_AUTO_WAVE2MP3, {23, 38, 288, 15}, "自动转换 wave 为 mp3(&A)。"},
        {COptionsDlg::IDC_DEL_WAV_AFTER_CNV, {23, 63, 288, 15}, "转换为 mp3 后删除 wave 文件。"},
        {IDOK, {156, 105, 71, 21}, "确定"},
        {IDCANCEL, {240, 105, 71, 21}, "取消"},
    };
    QList<int> tabOrder;
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        auto* control = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(place.id));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(control->geometry(), place.rect);
        EXPECT_EQ(control->text(), place.text);
        tabOrder << place.id;
    }
    QList<int> chain;
    QWidget* widget = &dlg.m_autoWave2Mp3Check;
    do {
        if (widget->parentWidget() == &dlg && !widget->objectName().isEmpty()) chain << widget->objectName().toInt();
        widget = widget->nextInFocusChain();
    } while (widget != &dlg.m_autoWave2Mp3Check);
    EXPECT_EQ(chain, tabOrder);
    EXPECT_TRUE(dlg.m_okButton.isDefault());
    EXPECT_FALSE(dlg.m_cancelButton.isDefault());
    EXPECT_EQ(dlg.focusWidget(), &dlg.m_autoWave2Mp3Check);
}

TEST(OptionsDlgTest, TheBoxesShowWhatTheCallerSet) {
    for (const auto& [autoWave2Mp3, delWavAfterCnv] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}}) {
        COptionsDlg dlg;
        dlg.m_autoWave2Mp3 = autoWave2Mp3;
        dlg.m_delWavAfterCnv = delWavAfterCnv;
        dlg.show();
        EXPECT_EQ(dlg.m_autoWave2Mp3Check.isChecked(), autoWave2Mp3 == 1);
        EXPECT_EQ(dlg.m_delWavAfterCnvCheck.isChecked(), delWavAfterCnv == 1);
    }
}

TEST(OptionsDlgTest, OnlyOkHandsTheBoxesBack) {
    enum class End { Ok, Enter, Cancel, Esc, CloseWindow };
    struct Case {
        const char* name;
        bool clickAuto, clickDel;
        End end;
        int result, autoOut, delOut;
    };
    // The caller's values are 1 and 1, as on a first run.
    const Case cases[] = {
        {"first box off, OK", true, false, End::Ok, QDialog::Accepted, 0, 1},
        {"both off, Enter", true, true, End::Enter, QDialog::Accepted, 0, 0},
        {"nothing changed, OK", false, false, End::Ok, QDialog::Accepted, 1, 1},
        {"both off, Cancel", true, true, End::Cancel, QDialog::Rejected, 1, 1},
        {"second off, Esc", false, true, End::Esc, QDialog::Rejected, 1, 1},
        {"first off, window closed", true, false, End::CloseWindow, QDialog::Rejected, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptionsDlg dlg;
        dlg.m_autoWave2Mp3 = 1;
        dlg.m_delWavAfterCnv = 1;
        bool shownChecked = false;
        QTimer::singleShot(0, &dlg, [&] {
            shownChecked = dlg.m_autoWave2Mp3Check.isChecked() && dlg.m_delWavAfterCnvCheck.isChecked();
            if (c.clickAuto) QTest::mouseClick(&dlg.m_autoWave2Mp3Check, Qt::LeftButton);
            if (c.clickDel) QTest::mouseClick(&dlg.m_delWavAfterCnvCheck, Qt::LeftButton);
            switch (c.end) {
            case End::Ok: QTest::mouseClick(&dlg.m_okButton, Qt::LeftButton); break;
            case End::Enter: QTest::keyClick(&dlg.m_delWavAfterCnvCheck, Qt::Key_Return); break;
            case End::Cancel: QTest::mouseClick(&dlg.m_cancelButton, Qt::LeftButton); break;
            case End::Esc: QTest::keyClick(&dlg.m_autoWave2Mp3Check, Qt::Key_Escape); break;
            case End::CloseWindow: dlg.close(); break;
            }
        });
        EXPECT_EQ(dlg.exec(), c.result);
        EXPECT_TRUE(shownChecked);
        EXPECT_EQ(dlg.m_autoWave2Mp3, c.autoOut);
        EXPECT_EQ(dlg.m_delWavAfterCnv, c.delOut);
    }
}

TEST(OptionsDlgTest, AltATogglesTheFirstBox) {
    COptionsDlg dlg;
    dlg.m_autoWave2Mp3 = 1;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_cancelButton.setFocus();  // wherever the focus is
    for (bool expected : {false, true}) {
        QTest::keyClick(&dlg.m_cancelButton, Qt::Key_A, Qt::AltModifier);
        // A shortcut presses the box the way a click does, a moment later.
        QElapsedTimer waited;
        waited.start();
        while (dlg.m_autoWave2Mp3Check.isChecked() != expected && waited.elapsed() < 5000) QTest::qWait(10);
        EXPECT_EQ(dlg.m_autoWave2Mp3Check.isChecked(), expected);
        EXPECT_FALSE(dlg.m_delWavAfterCnvCheck.isChecked());
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_autoWave2Mp3, 1);  // the member changes only on OK
}

}  // namespace
