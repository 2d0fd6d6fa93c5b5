#pragma once

#include <QLabel>
#include <QPushButton>

#include "controls/LinkStatic.h"
#include "platform/Dialog.h"

// Ids of the About box (template 158) and its controls.
enum AboutDlgId : int {
    IDD_ABOUTBOX = 158,
    IDC_HOME_LINK = 1010,
    IDC_SUPPORT_LINK = 1011,
};

// The program's About box: icon, name and version, a credit line, and links
// to the home page and to the support address. Modal; nothing comes back.
class CAboutDlg : public CDialog {
    Q_OBJECT

public:
    // Settings of the About box (group "About" of the program's settings).
    static constexpr const char* kSettingsGroup = "About";
    static constexpr const char* kHomePageKey = "HomePage";
    static constexpr const char* kSupportMailKey = "SupportMail";
    static constexpr const char* kDefaultHomePage = "https://sonfex.example.org/";
    static constexpr const char* kDefaultSupportMail = "support@sonfex.example.org";

    explicit CAboutDlg(QWidget* parent = nullptr);

    void OnOK() { QDialog::accept(); }

    // The addresses the links open, from the settings or their defaults.
    static QString HomePageAddress();
    static QString SupportMailAddress();
    // "mailto:" and the support address (a scheme the setting already has, in
    // any letter case, is not repeated).
    static QString SupportMailTarget();

    CLinkStatic m_supportLink;
    CLinkStatic m_homeLink;

protected:
    // The links' targets and looks, and the focus: done at construction, so
    // that the links are set before the box is shown.
    void OnInitDialog() override;

private:
    void CreateControls();

    QPushButton m_okButton;
    QLabel m_iconStatic;
    QLabel m_nameStatic;
    QLabel m_creditStatic;
};
