#pragma once

#include <QIcon>
#include <QWidget>

#include "scoopa/ScoopaBatch.h"
#include "scoopa/ScoopaPrompts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The caption of every message box the tool shows (untranslated).
inline constexpr char kApplicationTitle[] = QT_TRANSLATE_NOOP("TMain", "SWF文件声音提取程序提示");

// The tool's only window: an output folder, a button that picks movies and
// extracts their sounds into it, and a button that quits.
class TMain : public QWidget, private scoopa::BatchHost {
    Q_OBJECT

public:
    explicit TMain(ScoopaPrompts& prompts, QWidget* parent = nullptr);

    // The tool's icon (16, 32 and 48 pixels), for its window and its dialogs.
    static QIcon Icon();

    // Components, in creation order.
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label4;
    QToolButton* SpeedButton1;
    QLabel* Label5;
    QLabel* Label2;
    QPushButton* b_open;
    QPushButton* Button3;
    QLineEdit* e_dir2;
    TOpenDialog OpenDialog1;

    void FormShow();
    void SpeedButton1Click();
    void b_openClick();
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetBusy(bool busy);

    // scoopa::BatchHost
    std::string OutputFolder() const override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowNotAMovie(const std::string& path) override;
    void ShowCompleted(const scoopa::BatchSummary& summary) override;
    void ProcessPendingMessages() override;

    ScoopaPrompts& prompts_;
};

