// The Options dialog: its template, the check boxes showing the caller's
// values, and which ways of ending it hand the changes back.
#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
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
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(dlg.size(), QSize(332, 188));  // 221 x 125 units
    EXPECT_EQ(dlg.m_group.title(), QStringLiteral("转换选项"));
    EXPECT_EQ(dlg.m_group.geometry(), QRect(11, 11, 311, 129));

    struct Place {
        int id;
        QRect rect;
        QString text;
    };
    const Place places[] = {
        {COptionsDlg::IDC_AUTO_WAVE2MP3, {23, 38, 288, 15}, "自动转换 wave 为 mp3(&A)。"},
        {COptionsDlg::IDC_DEL_WAV_AFTER_CNV, {23, 63, 288, 15}, "转换为 mp3 后删除 wave 文件(&D)。"},
        {COptionsDlg::IDC_EXTRACT_SPEECH, {23, 89, 288, 15}, "提取语音声音（Nellymoser、Speex、G.711）(&S)"},
        {COptionsDlg::IDC_EXTRACT_EMBEDDED, {23, 114, 288, 15}, "提取内嵌影片中的声音(&E)"},
        {IDOK, {156, 156, 71, 21}, "确定"},
        {IDCANCEL, {240, 156, 71, 21}, "取消"},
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
    for (int values = 0; values < 16; ++values) {
        const int autoWave2Mp3 = values & 1, delWavAfterCnv = (values >> 1) & 1, extractSpeech = (values >> 2) & 1,
                  extractEmbedded = values >> 3;
        COptionsDlg dlg;
        dlg.m_autoWave2Mp3 = autoWave2Mp3;
        dlg.m_delWavAfterCnv = delWavAfterCnv;
        dlg.m_extractSpeech = extractSpeech;
        dlg.m_extractEmbedded = extractEmbedded;
        dlg.show();
        EXPECT_EQ(dlg.m_autoWave2Mp3Check.isChecked(), autoWave2Mp3 == 1);
        EXPECT_EQ(dlg.m_delWavAfterCnvCheck.isChecked(), delWavAfterCnv == 1);
        EXPECT_EQ(dlg.m_extractSpeechCheck.isChecked(), extractSpeech == 1);
        EXPECT_EQ(dlg.m_extractEmbeddedCheck.isChecked(), extractEmbedded == 1);
    }
}

TEST(OptionsDlgTest, OnlyOkHandsTheBoxesBack) {
    enum class End { Ok, Enter, Cancel, Esc, CloseWindow };
    struct Case {
        const char* name;
        bool clickAuto, clickDel, clickSpeech, clickEmbedded;
        End end;
        int result, autoOut, delOut, speechOut, embeddedOut;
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

// Each box has its key: Alt and the letter of its text toggles it alone.
TEST(OptionsDlgTest, EveryBoxHasItsAltKey) {
    COptionsDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_cancelButton.setFocus();
    QCheckBox* const boxes[] = {&dlg.m_autoWave2Mp3Check, &dlg.m_delWavAfterCnvCheck, &dlg.m_extractSpeechCheck,
                                &dlg.m_extractEmbeddedCheck};
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_D, Qt::Key_S, Qt::Key_E};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<bool> before;
        for (QCheckBox* box : boxes) before.push_back(box->isChecked());
        QTest::keyClick(&dlg.m_cancelButton, keys[i], Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes[i]->isChecked() != before[static_cast<size_t>(i)]; }, 5000));
        for (int j = 0; j < 4; ++j) {
            if (j != i) {
                EXPECT_EQ(boxes[j]->isChecked(), before[static_cast<size_t>(j)]);
            }
        }
    }
}

// The main window's Options command: the third and fourth boxes show the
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
