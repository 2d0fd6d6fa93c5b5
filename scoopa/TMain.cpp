#include "scoopa/TMain.h"

#include <algorithm>
#include <string_view>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include "scoopa/OutputFolder.h"

namespace {

// The gap between the folder prompt's words and the "..." button after them.
constexpr int kPromptGap = 8;

// The form's texts, untranslated; tr() shows them in the user's language.
const char kFormCaption[] = QT_TRANSLATE_NOOP("TMain", "批量提取SWF中的声音文件");
const char kHeadline[] = QT_TRANSLATE_NOOP("TMain", "Flash SWF 文件中声音文件的批量提取程序");
const char kFolderPrompt[] = QT_TRANSLATE_NOOP("TMain", "请选择所提取的声音文件的存盘路径");
const char kIdleCaption[] = QT_TRANSLATE_NOOP("TMain", "选择SWF文件并提取其所含声音文件");
const char kBusyCaption[] = QT_TRANSLATE_NOOP("TMain", "正在处理你所选择的SWF文件，请稍等片刻！");
const char kQuitCaption[] = QT_TRANSLATE_NOOP("TMain", "好了，我要退出这个小程序了！");
const char kFolderBrowserTitle[] = QT_TRANSLATE_NOOP("TMain", "请选择设置所提取的声音文件的存盘路径");
const char kCreditCore[] = QT_TRANSLATE_NOOP("TMain", "核心提取例程：Sonfex 开发组");
const char kCreditPort[] = QT_TRANSLATE_NOOP("TMain", "界面与批量处理：Sonfex 开发组");
const char kArticleLine[] = QT_TRANSLATE_NOOP("TMain", "本程序依据一篇介绍 SWF 文件格式中声音标签的技术文章编写。");
const char kOpenDialogTitle[] = QT_TRANSLATE_NOOP("TMain", "选择SWF文件打开");
const char kOpenDialogFilter[] = QT_TRANSLATE_NOOP("TMain", "Flash 5 SWF文件(*.SWF)|*.SWF");

// The batch's own texts, shown here in the user's language; the markers
// must stay the batch's texts byte for byte.
constexpr char kNotAMovieText[] = QT_TRANSLATE_NOOP("TMain", "不是Flash SWF文件!");
constexpr char kCompletedText[] = QT_TRANSLATE_NOOP("TMain", "呵呵，真的很方便，这么快就完成了！");
// Compared as string_view so that the contents count, not the arrays' addresses; a text edited on
// one side only stops the build.
static_assert(std::string_view(kNotAMovieText) == scoopa::kNotAMovieSuffix);
static_assert(std::string_view(kCompletedText) == scoopa::kCompletedMessage);

// The geometries in the constructor are absolute and assume this size: Button3 ends at x = 280 +
// 250 = 530, which leaves 16 pixels on the right.
constexpr int kClientWidth = 546;
constexpr int kClientHeight = 204;

// "宋体" where it is installed, otherwise the CJK font every set-up has.
QFont FormFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    // Sized in pixels, not points, so that the text keeps fitting the pixel geometries at other
    // font resolutions.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The form becomes the widget's Qt parent and deletes it, so the returned pointer must not be
// deleted by the caller.
template <typename Widget>
Widget* Place(QWidget* form, const char* name, QRect geometry, int fontPixels, bool bold = false) {
    auto* widget = new Widget(form);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(FormFont(fontPixels, bold));
    return widget;
}

}  // namespace

// The resources are compiled into the form's static library: the linker
// keeps them because the icon is asked for through this.
static void InitScoopaResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(scoopa);
        return true;
    }();
    (void)done;
}

QIcon TMain::Icon() {
    InitScoopaResources();
    QIcon icon;
    for (const int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/scoopa/icon_%1.png").arg(size));
    return icon;
}

TMain::TMain(ScoopaPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      prompts_(prompts) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(tr(kFormCaption));
    setWindowIcon(Icon());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(FormFont(12, true));

    Label1 = Place<QLabel>(this, "Label1", {17, 40, 246, 12}, 12);
    Label1->setText(tr(kCreditCore));

    Label3 = Place<QLabel>(this, "Label3", {16, 16, 328, 16}, 16, true);
    Label3->setText(tr(kHeadline));
    QPalette green = Label3->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    Label3->setPalette(green);

    Label4 = Place<QLabel>(this, "Label4", {16, 96, 240, 15}, 15);
    Label4->setText(tr(kFolderPrompt));

    // The button stands just after the prompt's words, in any language
    // (264, 96 for the original's, which fill the label's 240 pixels).
    const int promptWidth = std::clamp(QFontMetrics(Label4->font()).horizontalAdvance(Label4->text()), 1,
                                       kClientWidth - 16 - kPromptGap - 25 - 16);
    Label4->setFixedWidth(promptWidth);
    SpeedButton1 = Place<QToolButton>(this, "SpeedButton1", {16 + promptWidth + kPromptGap, 96, 25, 16}, 12);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    connect(SpeedButton1, &QToolButton::clicked, this, &TMain::SpeedButton1Click);

    Label5 = Place<QLabel>(this, "Label5", {17, 56, 246, 12}, 12);
    Label5->setText(tr(kCreditPort));

    Label2 = Place<QLabel>(this, "Label2", {17, 72, 522, 12}, 12);
    Label2->setText(tr(kArticleLine));

    b_open = Place<QPushButton>(this, "b_open", {16, 160, 250, 25}, 12);
    b_open->setText(tr(kIdleCaption));
    connect(b_open, &QPushButton::clicked, this, &TMain::b_openClick);

    Button3 = Place<QPushButton>(this, "Button3", {280, 160, 250, 25}, 12);
    Button3->setText(tr(kQuitCaption));
    connect(Button3, &QPushButton::clicked, this, &TMain::Button3Click);

    e_dir2 = Place<QLineEdit>(this, "e_dir2", {16, 120, 513, 21}, 13);
    e_dir2->setReadOnly(true);

    OpenDialog1.Title = tr(kOpenDialogTitle);
    OpenDialog1.Filter = tr(kOpenDialogFilter);
    OpenDialog1.DefaultExt = QStringLiteral("SWF");

    setTabOrder(b_open, Button3);
    setTabOrder(Button3, e_dir2);
    b_open->setFocus();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new show.
    if (!event->spontaneous()) FormShow();
}

// The folder chosen last, else a folder this user can write to (see OutputFolder.h).
void TMain::FormShow() { e_dir2->setText(StartOutputFolder()); }

// The folder chosen is kept for the next start.
void TMain::SpeedButton1Click() {
    QString folder = prompts_.ChooseFolder(this, tr(kFolderBrowserTitle), e_dir2->text());
    // An empty answer leaves both the shown and the kept folder as they were.
    if (folder.isEmpty()) return;
    e_dir2->setText(WithTrailingSeparator(folder));
    KeepOutputFolder(e_dir2->text());
}

void TMain::b_openClick() {
    QStringList files;
    if (!prompts_.ChooseMovies(this, OpenDialog1, files)) return;
    std::vector<std::string> paths;
    paths.reserve(files.size());
    // File-system encoding, which the message overrides undo with decodeName.
    for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());

    // Asked before SetBusy, because disabling a button takes its focus away; it is given back once
    // the button is enabled again.
    bool hadFocus = b_open->hasFocus();
    SetBusy(true);
    scoopa::RunBatch(paths, *this);
    SetBusy(false);
    if (hadFocus) b_open->setFocus();
}

// With Qt's default of quitting when the last window closes, this also ends application.exec in
// main.
void TMain::Button3Click() { close(); }

// Both buttons are disabled because ProcessPendingMessages delivers clicks in mid-batch, and an
// enabled b_open could start a second batch inside the first.
void TMain::SetBusy(bool busy) {
    b_open->setText(tr(busy ? kBusyCaption : kIdleCaption));
    b_open->setEnabled(!busy);
    Button3->setEnabled(!busy);
    // The batch holds the event loop: show the new state before it starts.
    b_open->repaint();
    Button3->repaint();
}

// Read from the line edit afresh on each call, not remembered from the start of the batch.
std::string TMain::OutputFolder() const { return QFile::encodeName(e_dir2->text()).toStdString(); }

// The batch's text may hold file names as raw bytes, so the whole of it is decoded as a file name
// is.
void TMain::ShowMessage(const std::string& text) {
    prompts_.ShowMessage(this, tr(kApplicationTitle), QFile::decodeName(QByteArray::fromStdString(text)));
}

void TMain::ShowError(const std::string& text) {
    prompts_.ShowError(this, tr(kApplicationTitle), QFile::decodeName(QByteArray::fromStdString(text)));
}

// Only the path is decoded; the words after it come from tr(), so they follow the user's language.
void TMain::ShowNotAMovie(const std::string& path) {
    prompts_.ShowMessage(this, tr(kApplicationTitle), QFile::decodeName(QByteArray::fromStdString(path)) + tr(kNotAMovieText));
}

// The completion, with how many sound files were written and where.
void TMain::ShowCompleted(const scoopa::BatchSummary& summary) {
    QString text = tr(kCompletedText) + QStringLiteral("\n\n");
    if (summary.soundsWritten == 0) {
        text += tr("这些影片中没有声音，没有写入文件。");
    } else {
        text += tr("写入了 %n 个声音文件，在：", nullptr, summary.soundsWritten);
        for (const std::string& folder : summary.folders) text += '\n' + QFile::decodeName(QByteArray::fromStdString(folder));
    }
    prompts_.ShowMessage(this, tr(kApplicationTitle), text);
}

// Lets repaints and input through while the batch keeps control of the thread.
void TMain::ProcessPendingMessages() { QCoreApplication::processEvents(); }
