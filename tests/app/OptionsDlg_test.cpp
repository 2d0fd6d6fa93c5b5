// The Options dialog: its template, the check boxes showing the caller's
// values, and which ways of ending it hand the changes back.
#include <array>
#include <vector>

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

using apptest::ClickBox;

namespace {

// Drives the dialog through its public integer members and its check boxes. Values go from members
// to boxes when the dialog is shown, so a test sets the members before show() or exec(), and they
// come back from boxes to members when the dialog is accepted. Where a call blocks in a modal
// loop, the clicks are queued on a zero timer before it. The keyboard tests need an active window
// first, and the last test goes through the main window, where the values also pass through the
// stored settings.
TEST(OptionsDlgTest, Template) {
    COptionsDlg dlg;
    EXPECT_EQ(dlg.m_autoWave2Mp3, 0);
    EXPECT_EQ(dlg.m_delWavAfterCnv, 0);
    EXPECT_EQ(dlg.m_extractSpeech, 0);
    EXPECT_EQ(dlg.m_extractEmbedded, 0);
    EXPECT_EQ(dlg.m_waveAsFlac, 0);
    EXPECT_EQ(dlg.m_streamTimeline, 0);
    EXPECT_EQ(dlg.m_soundtrack, 0);
    EXPECT_EQ(dlg.m_nameByExport, 0);
    dlg.show();
    // Dialog units of this font are 1.5 pixels each way, halves rounded up.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(dlg.size(), QSize(332, 320));  // 221 x 213 units
    EXPECT_EQ(dlg.m_group.title(), QStringLiteral("转换选项"));
    EXPECT_EQ(dlg.m_group.geometry(), QRect(11, 11, 311, 104));
    EXPECT_EQ(dlg.m_extractGroup.title(), QStringLiteral("提取选项"));
    EXPECT_EQ(dlg.m_extractGroup.geometry(), QRect(11, 123, 311, 155));

    struct Place {
        int id;
        QRect rect;
        QString text;
    };
    // The order of the rows matters: it is also the tab order expected below, so a control added
    // to the dialog belongs here at its place in the focus chain. The rectangles are in the
    // dialog's coordinates, not the group boxes', because the controls are direct children of the
    // dialog.
    const Place places[] = {
        {COptionsDlg::IDC_AUTO_WAVE2MP3, {23, 38, 288, 15}, "自动转换 wave 为 mp3(&A)。"},
        {COptionsDlg::IDC_DEL_WAV_AFTER_CNV, {23, 63, 288, 15}, "转换为 mp3 后删除 wave 文件(&D)。"},
        {COptionsDlg::IDC_WAVE_AS_FLAC, {23, 89, 288, 15}, "以 flac 代替 wave 保存（无损压缩）(&F)"},
        {COptionsDlg::IDC_EXTRACT_SPEECH, {23, 150, 288, 15}, "提取语音声音（Nellymoser、Speex、G.711）(&S)"},
        {COptionsDlg::IDC_EXTRACT_EMBEDDED, {23, 176, 288, 15}, "提取内嵌影片中的声音(&E)"},
        {COptionsDlg::IDC_STREAM_TIMELINE, {23, 201, 288, 15}, "声音流按时间轴对齐(&T)"},
        {COptionsDlg::IDC_SOUNDTRACK, {23, 227, 288, 15}, "导出影片原声（混音）(&M)"},
        {COptionsDlg::IDC_NAME_BY_EXPORT, {23, 252, 288, 15}, "按导出名称命名声音文件(&N)"},
        {IDOK, {156, 288, 71, 21}, "确定"},
        {IDCANCEL, {240, 288, 71, 21}, "取消"},
    };
    // Filled from the table as the controls are checked, for comparison with the real focus chain
    // afterwards.
    QList<int> tabOrder;
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        auto* control = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(place.id));
        // Stops the test on a missing id or one that is not a button, since the lines after it
        // dereference the pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(control->geometry(), place.rect);
        EXPECT_EQ(control->text(), place.text);
        tabOrder << place.id;
    }
    QList<int> chain;
    QWidget* widget = &dlg.m_autoWave2Mp3Check;
    // The focus chain is a ring, so the walk starts at the first box and ends on coming back to
    // it; the test stands at the bottom because the start and end widgets are the same. Just
    // direct children with an object name count, and that name is the control's id in decimal,
    // which lets the result be compared with the ids of the table.
    do {
        if (widget->parentWidget() == &dlg && !widget->objectName().isEmpty()) chain << widget->objectName().toInt();
        widget = widget->nextInFocusChain();
    } while (widget != &dlg.m_autoWave2Mp3Check);
    EXPECT_EQ(chain, tabOrder);
    EXPECT_TRUE(dlg.m_okButton.isDefault());
    EXPECT_FALSE(dlg.m_cancelButton.isDefault());
    // QWidget::focusWidget() gives the child that holds the focus within this dialog, so the check
    // does not depend on the window being active.
    EXPECT_EQ(dlg.focusWidget(), &dlg.m_autoWave2Mp3Check);
    // The longest texts fit their boxes.
    EXPECT_LE(dlg.m_extractSpeechCheck.sizeHint().width(), dlg.m_extractSpeechCheck.width());
    EXPECT_LE(dlg.m_waveAsFlacCheck.sizeHint().width(), dlg.m_waveAsFlacCheck.width());
}

// Every combination of the members, each shown in its box; of MP3 and
// FLAC, which exclude each other, the MP3 box holds where both are set.
TEST(OptionsDlgTest, TheBoxesShowWhatTheCallerSet) {
    // Eight members of one bit each give 256 combinations. For example, values = 17 has bits 0 and
    // 4 set, so MP3 and FLAC are both asked for: the MP3 box must be checked and the FLAC box not.
    for (int values = 0; values < 256; ++values) {
        auto bit = [values](int i) { return (values >> i) & 1; };
        // A new dialog for each combination, so that no box keeps a state from the one before.
        COptionsDlg dlg;
        dlg.m_autoWave2Mp3 = bit(0);
        dlg.m_delWavAfterCnv = bit(1);
        dlg.m_extractSpeech = bit(2);
        dlg.m_extractEmbedded = bit(3);
        dlg.m_waveAsFlac = bit(4);
        dlg.m_streamTimeline = bit(5);
        dlg.m_soundtrack = bit(6);
        dlg.m_nameByExport = bit(7);
        dlg.show();
        EXPECT_EQ(dlg.m_autoWave2Mp3Check.isChecked(), bit(0) == 1);
        // The delete box shows its own value even where the MP3 box is off; the two are not tied
        // together.
        EXPECT_EQ(dlg.m_delWavAfterCnvCheck.isChecked(), bit(1) == 1);
        EXPECT_EQ(dlg.m_extractSpeechCheck.isChecked(), bit(2) == 1);
        EXPECT_EQ(dlg.m_extractEmbeddedCheck.isChecked(), bit(3) == 1);
        // The one box whose state depends on another member: FLAC shows just where MP3 is 0.
        EXPECT_EQ(dlg.m_waveAsFlacCheck.isChecked(), bit(4) == 1 && bit(0) == 0);
        EXPECT_EQ(dlg.m_streamTimelineCheck.isChecked(), bit(5) == 1);
        EXPECT_EQ(dlg.m_soundtrackCheck.isChecked(), bit(6) == 1);
        EXPECT_EQ(dlg.m_nameByExportCheck.isChecked(), bit(7) == 1);
    }
}

TEST(OptionsDlgTest, OnlyOkHandsTheBoxesBack) {
    enum class End { Ok, Enter, Cancel, Esc, CloseWindow };
    // An unscoped enum, so its values index arrays directly and kBoxes, standing last, is their
    // size. The order must match the boxes array and the out columns below; a new box goes before
    // kBoxes and into both.
    enum Box { Auto, Del, Speech, Embedded, Flac, Timeline, Soundtrack, Names, kBoxes };
    struct Case {
        const char* name;
        std::vector<Box> clicks;
        End end;
        int result;
        std::array<int, kBoxes> out;  // auto, del, speech, embedded, flac, timeline, soundtrack, names
    };
    // The caller's values are 1, 1 and the rest 0, as on a first run.
    const std::array<int, kBoxes> first = {1, 1, 0, 0, 0, 0, 0, 0};
    // The clicks are toggles from the first-run state, made in the order given. With {Flac, Auto},
    // the first click sets FLAC and clears MP3, the second sets MP3 and clears FLAC, so the result
    // equals the starting values. Rejected cases expect the starting values whatever was clicked.
    const Case cases[] = {
        {"first box off, OK", {Auto}, End::Ok, QDialog::Accepted, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"both off, Enter", {Auto, Del}, End::Enter, QDialog::Accepted, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"speech on, OK", {Speech}, End::Ok, QDialog::Accepted, {1, 1, 1, 0, 0, 0, 0, 0}},
        {"embedded on, OK", {Embedded}, End::Ok, QDialog::Accepted, {1, 1, 0, 1, 0, 0, 0, 0}},
        {"FLAC on takes MP3 off, OK", {Flac}, End::Ok, QDialog::Accepted, {0, 1, 0, 0, 1, 0, 0, 0}},
        {"FLAC on, then MP3 again, OK", {Flac, Auto}, End::Ok, QDialog::Accepted, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"timeline and soundtrack on, OK", {Timeline, Soundtrack}, End::Ok, QDialog::Accepted, {1, 1, 0, 0, 0, 1, 1, 0}},
        {"names on, OK", {Names}, End::Ok, QDialog::Accepted, {1, 1, 0, 0, 0, 0, 0, 1}},
        {"nothing changed, OK", {}, End::Ok, QDialog::Accepted, first},
        {"all changed, Cancel", {Auto, Del, Speech, Embedded, Flac, Timeline, Soundtrack, Names}, End::Cancel, QDialog::Rejected, first},
        {"second off, Esc", {Del}, End::Esc, QDialog::Rejected, first},
        {"speech on, window closed", {Speech}, End::CloseWindow, QDialog::Rejected, first},
        {"embedded on, Esc", {Embedded}, End::Esc, QDialog::Rejected, first},
        {"FLAC on, Esc", {Flac}, End::Esc, QDialog::Rejected, first},
        {"names on, window closed", {Names}, End::CloseWindow, QDialog::Rejected, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptionsDlg dlg;
        // The other six members stay at the 0 the constructor gives them, which together with
        // these two makes up the starting values in first.
        dlg.m_autoWave2Mp3 = 1;
        dlg.m_delWavAfterCnv = 1;
        QCheckBox* boxes[kBoxes] = {&dlg.m_autoWave2Mp3Check, &dlg.m_delWavAfterCnvCheck, &dlg.m_extractSpeechCheck,
                                    &dlg.m_extractEmbeddedCheck, &dlg.m_waveAsFlacCheck, &dlg.m_streamTimelineCheck,
                                    &dlg.m_soundtrackCheck, &dlg.m_nameByExportCheck};
        bool shownChecked = false;
        // Queued before exec(), which does not return until the dialog ends; the timer fires
        // inside its event loop. Capturing by reference works because the locals outlive that
        // loop.
        QTimer::singleShot(0, &dlg, [&] {
            // Taken before the clicks, which may change these boxes. As the flag starts out false,
            // the check after exec() also shows that this function ran.
            shownChecked = dlg.m_autoWave2Mp3Check.isChecked() && dlg.m_delWavAfterCnvCheck.isChecked();
            for (const Box box : c.clicks) ClickBox(*boxes[box]);
            switch (c.end) {
            case End::Ok: QTest::mouseClick(&dlg.m_okButton, Qt::LeftButton); break;
            // Return goes to a check box rather than to OK: it must end the dialog through the
            // default button and leave the box itself as it was.
            case End::Enter: QTest::keyClick(&dlg.m_delWavAfterCnvCheck, Qt::Key_Return); break;
            case End::Cancel: QTest::mouseClick(&dlg.m_cancelButton, Qt::LeftButton); break;
            case End::Esc: QTest::keyClick(&dlg.m_autoWave2Mp3Check, Qt::Key_Escape); break;
            // Closing the window counts as a rejection, so exec() returns as it does for Cancel.
            case End::CloseWindow: dlg.close(); break;
            }
        });
        EXPECT_EQ(dlg.exec(), c.result);
        EXPECT_TRUE(shownChecked);
        // Read after exec() has returned, when an accepted dialog has copied its boxes back;
        // listed in the order of Box so that the arrays compare directly.
        const std::array<int, kBoxes> out = {dlg.m_autoWave2Mp3, dlg.m_delWavAfterCnv, dlg.m_extractSpeech,
                                             dlg.m_extractEmbedded, dlg.m_waveAsFlac, dlg.m_streamTimeline,
                                             dlg.m_soundtrack, dlg.m_nameByExport};
        EXPECT_EQ(out, c.out);
    }
}

// Alt+A toggles the first box, Alt+N the box of names; the members change on OK only.
TEST(OptionsDlgTest, MnemonicsToggleTheirBoxes) {
    // Pointers to members let one loop body serve both boxes, each paired with the integer it is
    // copied to.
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
        // Starting at 1 makes the box checked, hence the expected order below: the first key press
        // gives false, the second true.
        dlg.*c.member = 1;
        dlg.show();
        dlg.activateWindow();
        // Shortcuts are delivered in the active window, so the key presses have to wait for the
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.m_cancelButton.setFocus();  // wherever the focus is
        for (bool expected : {false, true}) {
            QTest::keyClick(&dlg.m_cancelButton, c.key, Qt::AltModifier);
            // A shortcut presses the box the way a click does, a moment later.
            QElapsedTimer waited;
            // Polls for up to five seconds; qWait() runs the event loop, without which the delayed
            // press would not finish.
            waited.start();
            while ((dlg.*c.box).isChecked() != expected && waited.elapsed() < 5000) QTest::qWait(10);
            EXPECT_EQ((dlg.*c.box).isChecked(), expected);
            // The delete box started at 0 and must stay there, so the key reached no second box.
            EXPECT_FALSE(dlg.m_delWavAfterCnvCheck.isChecked());
        }
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.*c.member, 1);  // the member changes only on OK
    }
}

// Each box has its key: Alt and the letter of its text toggles it alone.
TEST(OptionsDlgTest, EveryBoxHasItsAltKey) {
    COptionsDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_cancelButton.setFocus();
    // FLAC and MP3 exclude each other: with both off, either toggles alone.
    QCheckBox* const boxes[] = {&dlg.m_autoWave2Mp3Check,   &dlg.m_delWavAfterCnvCheck,  &dlg.m_waveAsFlacCheck,
                                &dlg.m_extractSpeechCheck,  &dlg.m_extractEmbeddedCheck, &dlg.m_streamTimelineCheck,
                                &dlg.m_soundtrackCheck,     &dlg.m_nameByExportCheck};
    // Runs parallel to boxes: keys[i] belongs to boxes[i], so the two lists change together.
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_D, Qt::Key_F, Qt::Key_S, Qt::Key_E, Qt::Key_T, Qt::Key_M, Qt::Key_N};
    constexpr int kBoxes = static_cast<int>(std::size(boxes));
    for (int i = 0; i < kBoxes; ++i) {
        SCOPED_TRACE(i);
        // A snapshot of all the boxes, against which both the change and the return are measured.
        std::vector<bool> before;
        for (QCheckBox* box : boxes) before.push_back(box->isChecked());
        QTest::keyClick(&dlg.m_cancelButton, keys[i], Qt::AltModifier);
        // The change must be seen before the second press. Otherwise the wait for the old state
        // would succeed at once, with nothing toggled yet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes[i]->isChecked() != before[static_cast<size_t>(i)]; }, 5000));
        // Putting the box back also keeps the next rounds independent: an MP3 box left on would be
        // switched off by the FLAC key two rounds later.
        QTest::keyClick(&dlg.m_cancelButton, keys[i], Qt::AltModifier);  // and back
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes[i]->isChecked() == before[static_cast<size_t>(i)]; }, 5000));
        for (int j = 0; j < kBoxes; ++j) {
            if (j != i) {
                EXPECT_EQ(boxes[j]->isChecked(), before[static_cast<size_t>(j)]);
            }
        }
    }
}

// The main window's Options command: the boxes beyond the first two show
// the stored values (off on a first run), and each is stored when OK
// confirms it, never on Cancel; the next start reads it back.
class OptionsCommandTest : public apptest::WindowTest {};

TEST_F(OptionsCommandTest, TheExtractionBoxesAreStoredOnOkOnly) {
    const struct {
        const char* value;
        QCheckBox COptionsDlg::*box;
        int32_t ConvertOptions::*option;
    } cases[] = {
        {"ExtractSpeech", &COptionsDlg::m_extractSpeechCheck, &ConvertOptions::ExtractSpeech},
        {"ExtractEmbedded", &COptionsDlg::m_extractEmbeddedCheck, &ConvertOptions::ExtractEmbedded},
        {"WaveAsFlac", &COptionsDlg::m_waveAsFlacCheck, &ConvertOptions::WaveAsFlac},
        {"StreamTimeline", &COptionsDlg::m_streamTimelineCheck, &ConvertOptions::StreamTimeline},
        {"Soundtrack", &COptionsDlg::m_soundtrackCheck, &ConvertOptions::Soundtrack},
        {"NameByExport", &COptionsDlg::m_nameByExportCheck, &ConvertOptions::NameByExport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Clears the stored values before the window is built, so each case begins as a first run
        // and a box stored by the case before does not show up checked.
        QSettings("Quillmark", "Sonfex").clear();
        dlg = std::make_unique<CSonfexDlg>();
        dlg->show();
        const QString key = QStringLiteral("Options/") + c.value;
        // Has to be called before OnCommand(), which stays in the modal dialog until it is
        // answered. The inner function copies check and ok, since they are gone by the time the
        // timer fires.
        auto answer = [&](bool check, bool ok) {
            QTimer::singleShot(0, [=] {
                auto* options = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(options, nullptr);
                // Holds at both openings: at the second it also shows that the box checked before
                // Cancel was not remembered.
                EXPECT_FALSE((options->*c.box).isChecked());
                if (check) ClickBox(options->*c.box);
                QTest::mouseClick(ok ? &options->m_okButton : &options->m_cancelButton, Qt::LeftButton);
            });
        };
        EXPECT_EQ(dlg->m_options.*c.option, 0);
        // Checked and then cancelled: the option stays 0 and the key is not even written, which
        // contains() tells apart from a stored 0.
        answer(true, false);
        dlg->OnCommand(IDC_OPTIONS);
        EXPECT_EQ(dlg->m_options.*c.option, 0);
        EXPECT_FALSE(QSettings("Quillmark", "Sonfex").contains(key));

        answer(true, true);
        dlg->OnCommand(IDC_OPTIONS);
        EXPECT_EQ(dlg->m_options.*c.option, 1);
        EXPECT_EQ(QSettings("Quillmark", "Sonfex").value(key).toInt(), 1);
        // A second window built now stands for the next start: its option can be 1 just by reading
        // the stored value.
        EXPECT_EQ(CSonfexDlg().m_options.*c.option, 1);
    }
}

}  // namespace
