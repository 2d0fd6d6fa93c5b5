#pragma once

#include <optional>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

// What a button shows at rest besides its first image: nothing else, or (for
// icons) a gray copy of the first.
enum SecondImage : int { kNoSecondImage = 0, kGrayCopy = -2 };

// Results of the button's setters.
enum SkinButtonResult : int {
    kSkinButtonOk = 0,
    kSkinButtonImageUnreadable = 1,  // an image or cursor cannot be read
    kSkinButtonMaskFailed = 2,       // the mask of a bitmap cannot be made
    kSkinButtonBadColorIndex = 3,    // a state colour index outside 0 to 5
};

// The six state colours.
enum SkinButtonColor : int {
    kColorHoverFace = 0,  // face (and caption ground) while hovered or pressed
    kColorHoverText = 1,  // caption while hovered or pressed
    kColorFace = 2,       // face otherwise
    kColorText = 3,       // caption otherwise, also while focused
    kColorFocusFace = 4,  // face while focused, neither hovered nor pressed
    kColorFocusText = 5,  // kept for the focused caption; no drawing reads it
    kStateColorCount = 6,
};

// A flat push button that draws an icon or a bitmap (one colour keyed out)
// over its own face or over a copy of its parent's background. It shows a
// raised edge while the mouse is over it and a sunken one while pressed, and
// a focus mark (two coloured rings around it) while it has a focus that came
// from the keyboard. It offers a caption in
// state colours, a tooltip, a cursor of its own, an address opened on a
// click, and a check-box mode. It is drawn disabled only when it was disabled
// itself: a disabled parent (the window during a batch) leaves its look alone.
class CSkinButton : public QAbstractButton {
    Q_OBJECT

public:
    // How the button works, fixed at construction: a push button, the
    // dialog's default push button, or a check box that stays down while
    // checked. Enter and keypad Enter press a push button that has the focus
    // (as the focused push button is the default one); they never press a
    // button without the focus, nor a check box.
    enum class Style { PushButton, DefaultPushButton, CheckBox };

    explicit CSkinButton(QWidget* parent = nullptr, Style style = Style::PushButton);
    ~CSkinButton() override;
    CSkinButton(const CSkinButton&) = delete;
    CSkinButton& operator=(const CSkinButton&) = delete;

    // Icons of the program's resources by id. secondId 0: none; kGrayCopy: a
    // gray copy of the first. An id without an icon counts as none (a first
    // icon that is missing leaves the button without images, result 0).
    int LoadIcons(int firstId, int secondId = kNoSecondImage);
    // Releases every image, then keeps the icons (a null first icon: none).
    // 0, or 1 when an icon gives no image (every image released).
    int AttachIcons(const QIcon& first, const QIcon& second = QIcon());
    int AttachIcons(const QIcon& first, SecondImage second);

    // Bitmaps of the program's resources by id, each with the colour keyed out.
    int LoadBitmaps(int firstId, const QColor& firstKey, int secondId = 0, const QColor& secondKey = QColor(0, 0, 0));
    // Releases every image, then keeps the bitmaps with their masks (a null
    // first bitmap: none). 0; 1 or 2 (every image released) when a bitmap
    // cannot be read or its mask cannot be made.
    int AttachBitmaps(const QImage& first, const QColor& firstKey, const QImage& second = QImage(),
                      const QColor& secondKey = QColor(0, 0, 0));

    // 0, or 3 for an index outside 0 to 5 (nothing changed).
    int SetStateColor(int index, const QColor& color, bool repaint = true);
    // Every state colour back to the palette's button and button-text colours.
    int ResetStateColors(bool repaint = true);
    QColor StateColor(int index) const;

    // The cursor resource shown over the button; id 0: none. 0, or 1 when the
    // cursor cannot be loaded (no cursor is left then).
    int LoadHoverCursor(int id, bool repaint = false);
    // A cursor of the caller's (Qt's shapes need no resource).
    void SetHoverCursor(const QCursor& cursor);

    int ShowEdge(bool show, bool repaint = true);

    // Paint a copy of the parent's rendering under the button instead of a
    // face colour; the copy is taken again at the next paint.
    void UseParentBackground(bool repaint = true);

    // The tooltip (a null text changes nothing); activate false keeps the
    // text but shows no tip.
    void SetTipText(const QString& text, bool activate = true);

    // The address opened through the desktop on a click: its first 259 bytes
    // (never cut inside a character). Empty: none.
    int SetLinkAddress(const QString& address);
    const std::string& LinkAddress() const { return m_linkAddress; }

    // Check-box mode only.
    int SetChecked(bool checked, bool repaint = true);
    bool IsChecked() const { return m_checked; }

    bool IsHovering() const { return m_hovering; }
    bool HasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }
    bool IsDefault() const { return m_default; }
    bool IsCheckMode() const { return m_checkMode; }

    // The face (a fill in the state's colour) and the edge (raised or sunken,
    // one pixel) of the rectangle; a derived button may draw its own. 0.
    virtual int PaintFace(QPainter& painter, const QRect& rect);
    virtual int PaintEdge(QPainter& painter, const QRect& rect);

    // Where an image of the given size goes in the item rectangle, and what
    // is left of captionRect (the item rectangle on entry) for the caption.
    static QRect PlaceImage(const QRect& item, const QSize& image, bool hasCaption, bool pressed, bool checkMode,
                            QRect& captionRect);

    // The gray copy of an icon's image: every pixel that is not black becomes
    // 0.299 red + 0.587 green + 0.114 blue (truncated) in each channel;
    // black pixels and every pixel's opacity stay.
    static QImage GrayCopy(const QImage& image);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    struct IconImage {
        QImage image;  // 32-bit with opacity
        int width = 0;
        int height = 0;
    };
    struct BitmapImage {
        QImage image;   // opaque, key-coloured pixels turned black
        int width = 0;
        int height = 0;
        QImage mask;    // one bit a pixel: 1 where the key colour was
        QColor key;
        QImage masked;  // ready to draw: transparent where the mask is 1
    };

    bool m_hovering = false;
    bool m_parentBackground = false;
    bool m_pressed = false;   // taken at each paint
    bool m_focused = false;   // taken at each paint
    bool m_disabled = false;  // taken at each paint: the button itself is disabled
    bool m_keyboardFocus = false;  // the focus last came from the keyboard (Tab, a shortcut)
    bool m_default = false;
    bool m_checkMode = false;
    bool m_showEdge = true;
    QColor m_colors[kStateColorCount];
    std::optional<QCursor> m_hoverCursor;
    QString m_tipText;
    bool m_tipActive = false;
    QPixmap m_bkBitmap;  // the parent's rendering under the button; null until the next paint
    bool m_checked = false;
    std::string m_linkAddress;
    IconImage m_icons[2];
    BitmapImage m_bitmaps[2];

private:
    void OnClicked();
    void TrackHover(const QPoint& globalPos, Qt::MouseButtons buttons);
    void CancelHover();
    void ReleaseImages();
    void PaintParentBackground(QPainter& painter);
    void DrawIcon(QPainter& painter, const QRect& item, QRect& captionRect);
    void DrawBitmap(QPainter& painter, const QRect& item, QRect& captionRect);
    void DrawCaption(QPainter& painter, QRect captionRect);
    void DrawDisabled(QPainter& painter, const QPoint& at, const QImage& image);
    void PaintFocusMark(QPainter& painter, const QRect& rect);
    void MoveFocusOn();
    static bool MakeMask(BitmapImage& bitmap);
};
