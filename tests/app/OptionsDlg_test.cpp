// The Options dialog: its template, the check boxes showing the caller's
// values, and which ways of ending it hand the changes back.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/OptionsDlg.h"
#include "app/Resource.h"
#include "platform/Messages.h"
#include "platform/UserDialogs.h"

namespace {

// A click on the box itself: a short text leaves the middle of its control empty.
void ClickBox(QCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }

TEST(OptionsDlgTest, Template) {
    COptionsDlg dlg;
    EXPECT_EQ(dlg.m_autoWave2Mp3, 0);
    EXPECT_EQ(dlg.m_delWavAfterCnv, 0);
    EXPECT_EQ(dlg.m_extractSpeech, 0);
    EXPECT_EQ(dlg.m_extractEmbedded, 0);
    EXPECT_EQ(dlg.m_nameByExport, 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(dlg.size(), QSize(332, 213));  // 221 x 142 units
    EXPECT_EQ(dlg.m_group.title(), QStringLiteral("转换选项"));
    EXPECT_EQ(dlg.m_group.geometry(), QRect(11, 11, 311, 155));

    struct Place {
        int id;
        QRect rect;
        QString text;
    };
    const Place places[] = {
        {COptionsDlg::IDC_AUTO_WAVE2MP3, {23, 38, 288, 15}, "自动转换 wave 为 mp3(&A)。"},
        {COptionsDlg::IDC_DEL_WAV_AFTER_CNV, {23, 63, 288, 15}, "转换为 mp3 后删除 wave 文件。"},
        {COptionsDlg::IDC_EXTRACT_SPEECH, {23, 89, 288, 15}, "提取语音声音（Nellymoser、Speex、G.711）"},
        {COptionsDlg::IDC_EXTRACT_EMBEDDED, {23, 114, 288, 15}, "提取内嵌影片中的声音"},
        {COptionsDlg::IDC_NAME_BY_EXPORT, {23, 140, 288, 15}, "按导出名称命名声音文件(&N)"},
        {IDOK, {156, 182, 71, 21}, "确定"},
        {IDCANCEL, {240, 182, 71, 21}, "取消"},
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
    // The longest text fits its box.
    EXPECT_LE(dlg.m_extractSpeechCheck.sizeHint().width(), dlg.m_extractSpeechCheck.width());
}

TEST(OptionsDlgTest, TheBoxesShowWhatTheCallerSet) {
    for (int values = 0; values < 32; ++values) {
        const int autoWave2Mp3 = values & 1, delWavAfterCnv = (values >> 1) & 1, extractSpeech = (values >> 2) & 1,
                  extractEmbedded = (values >> 3) & 1, nameByExport = values >> 4;
        COptionsDlg dlg;
        dlg.m_autoWave2Mp3 = autoWave2Mp3;
        dlg.m_delWavAfterCnv = delWavAfterCnv;
        dlg.m_extractSpeech = extractSpeech;
        dlg.m_extractEmbedded = extractEmbedded;
        dlg.m_nameByExport = nameByExport;
        dlg.show();
        EXPECT_EQ(dlg.m_autoWave2Mp3Check.isChecked(), autoWave2Mp3 == 1);
        EXPECT_EQ(dlg.m_delWavAfterCnvCheck.isChecked(), delWavAfterCnv == 1);
        EXPECT_EQ(dlg.m_extractSpeechCheck.isChecked(), extractSpeech == 1);
        EXPECT_EQ(dlg.m_extractEmbeddedCheck.isChecked(), extractEmbedded == 1);
        EXPECT_EQ(dlg.m_nameByExportCheck.isChecked(), nameByExport == 1);
    }
}

TEST(OptionsDlgTest, OnlyOkHandsTheBoxesBack) {
    enum class End { Ok, Enter, Cancel, Esc, CloseWindow };
    struct Case {
        const char* name;
        bool clickAuto, clickDel, clickSpeech, clickEmbedded;
        End end;
        int result, autoOut, delOut, speechOut, embeddedOut;
        bool clickNames = false;
        int namesOut = 0;
    };
    // The caller's values are 1, 1, 0 and 0, as on a first run.
    const Case cases[] = {
        {"first box off, OK", true, false, false, false, End::Ok, QDialog::Accepted, 0, 1, 0, 0},
        {"both off, Enter", true, true, false, false, End::Enter, QDialog::Accepted, 0, 0, 0, 0},
        {"speech on, OK", false, false, true, false, End::Ok, QDialog::Accepted, 1, 1, 1, 0},
        {"embedded on, OK", false, false, false, true, End::Ok, QDialog::Accepted, 1, 1, 0, 1},
        {"nothing changed, OK", false, false, false, false, End::Ok, QDialog::Accepted, 1, 1, 0, 0},
        {"all changed, Cancel", true, true, true, true, End::Cancel, QDialog::Rejected, 1, 1, 0, 0},
        {"second off, Esc", false, true, false, false, End::Esc, QDialog::Rejected, 1, 1, 0, 0},
        {"speech on, window closed", false, false, true, false, End::CloseWindow, QDialog::Rejected, 1, 1, 0, 0},
        {"embedded on, Esc", false, false, false, true, End::Esc, QDialog::Rejected, 1, 1, 0, 0},
        {"names on, OK", false, false, false, false, End::Ok, QDialog::Accepted, 1, 1, 0, 0, true, 1},
        {"names on, Cancel", false, false, false, false, End::Cancel, QDialog::Rejected, 1, 1, 0, 0, true, 0},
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
            if (c.clickSpeech) QTest::mouseClick(&dlg.m_extractSpeechCheck, Qt::LeftButton);
            if (c.clickEmbedded) ClickBox(dlg.m_extractEmbeddedCheck);
            if (c.clickNames) ClickBox(dlg.m_nameByExportCheck);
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
        EXPECT_EQ(dlg.m_extractSpeech, c.speechOut);
        EXPECT_EQ(dlg.m_extractEmbedded, c.embeddedOut);
        EXPECT_EQ(dlg.m_nameByExport, c.namesOut);
    }
}

// Alt+A toggles the first box, Alt+N the box of names; the members change on OK only.
TEST(OptionsDlgTest, MnemonicsToggleTheirBoxes) {
    const struct {
        Qt::Key key;
        QCheckBox COptionsDlg::*box;
        int32_t COptionsDlg::*member;
    } cases[] = {
        {Qt::Key_A, &COptionsDlg::m_autoWave2Mp3Check, &COptionsDlg::m_autoWave2Mp3},
        {Qt::Key_N, &COptionsDlg::m_nameByExportCheck, &COptionsDlg::m_nameByExport},
    };
    for (const auto& c : cases) {
        COptionsDlg dlg;
        dlg.*c.member = 1;
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.m_cancelButton.setFocus();  // wherever the focus is
        for (bool expected : {false, true}) {
            QTest::keyClick(&dlg.m_cancelButton, c.key, Qt::AltModifier);
            // A shortcut presses the box the way a click does, a moment later.
            QElapsedTimer waited;
            waited.start();
            while ((dlg.*c.box).isChecked() != expected && waited.elapsed() < 5000) QTest::qWait(10);
            EXPECT_EQ((dlg.*c.box).isChecked(), expected);
            EXPECT_FALSE(dlg.m_delWavAfterCnvCheck.isChecked());
        }
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.*c.member, 1);  // the member changes only on OK
    }
}

// The main window's Options command: the third, fourth and fifth boxes show the
// stored values (off on a first run), and each is stored when OK confirms
// it, never on Cancel; the next start reads it back.
class OptionsCommandTest : public apptest::WindowTest {};

TEST_F(OptionsCommandTest, TheExtractionBoxesAreStoredOnOkOnly) {
    const struct {
        const char* value;
        QCheckBox COptionsDlg::*box;
        int32_t ConvertOptions::*option;
    } cases[] = {
        {"ExtractSpeech", &COptionsDlg::m_extractSpeechCheck, &ConvertOptions::ExtractSpeech},
        {"ExtractEmbedded", &COptionsDlg::m_extractEmbeddedCheck, &ConvertOptions::ExtractEmbedded},
        {"NameByExport", &COptionsDlg::m_nameByExportCheck, &ConvertOptions::NameByExport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QSettings("Quillmark", "Sonfex").clear();
        dlg = std::make_unique<CSonfexDlg>();
        dlg->show();
        const QString key = QStringLiteral("Options/") + c.value;
        auto answer = [&](bool check, bool ok) {
            QTimer::singleShot(0, [=] {
                auto* options = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(options, nullptr);
                EXPECT_FALSE((options->*c.box).isChecked());
                if (check) ClickBox(options->*c.box);
                QTest::mouseClick(ok ? &options->m_okButton : &options->m_cancelButton, Qt::LeftButton);
            });
        };
        EXPECT_EQ(dlg->m_options.*c.option, 0);
        answer(true, false);
        dlg->OnCommand(IDC_OPTIONS);
        EXPECT_EQ(dlg->m_options.*c.option, 0);
        EXPECT_FALSE(QSettings("Quillmark", "Sonfex").contains(key));

        answer(true, true);
        dlg->OnCommand(IDC_OPTIONS);
        EXPECT_EQ(dlg->m_options.*c.option, 1);
        EXPECT_EQ(QSettings("Quillmark", "Sonfex").value(key).toInt(), 1);
        EXPECT_EQ(CSonfexDlg().m_options.*c.option, 1);
    }
}

}  // namespace
