#include "controls/SkinButton.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "platform/Shell.h"
#include "platform/Utf8Text.h"
#include "res/Resources.h"

namespace {

// The address buffer of the original platform: 259 bytes and the zero.
constexpr size_t kLinkAddressBytes = 259;
// Tips wider than this are broken into lines.
constexpr int kMaxTipWidth = 400;
// The width of the focus mark's outer ring, in pixels.
constexpr int kFocusMarkWidth = 2;
// The icon size a resource gives when the caller asks for none: the
// desktop's standard icon, or the one nearest to it.
constexpr int kStandardIconSize = 32;

// One pixel wide: top and left in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    const int x = rect.left(), y = rect.top(), cx = rect.width(), cy = rect.height();
    painter.fillRect(x, y, cx - 1, 1, topLeft);
    painter.fillRect(x, y, 1, cy - 1, topLeft);
    painter.fillRect(x + cx - 1, y, 1, cy, bottomRight);
    painter.fillRect(x, y + cy - 1, cx, 1, bottomRight);
}

// The image of the icon at the size nearest to the standard icon.
QImage IconImageOf(const QIcon& icon) {
    QSize size(kStandardIconSize, kStandardIconSize);
    const QList<QSize> sizes = icon.availableSizes();
    if (!sizes.isEmpty()) {
        size = *std::min_element(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
            const int da = std::abs(a.width() - kStandardIconSize), db = std::abs(b.width() - kStandardIconSize);
            return da != db ? da < db : a.width() > b.width();
        });
    }
    return icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The foreground of an image drawn disabled: every pixel that is opaque and
// not white, in one colour.
QImage Silhouette(const QImage& image, const QColor& color) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_ARGB32);
    const QRgb ink = color.rgb() | 0xff000000u;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const bool foreground = qAlpha(in[x]) >= 128 && (in[x] & 0xffffffu) != 0xffffffu;
            line[x] = foreground ? ink : 0u;
        }
    }
    return out;
}

}  // namespace

CSkinButton::CSkinButton(QWidget* parent, Style style) : QAbstractButton(parent) {
    m_checkMode = style == Style::CheckBox;
    m_default = style == Style::DefaultPushButton;
    setCheckable(false);  // the check state is the button's own
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    ResetStateColors(false);
    connect(this, &QAbstractButton::clicked, this, &CSkinButton::OnClicked);
}

CSkinButton::~CSkinButton() = default;

int CSkinButton::LoadIcons(int firstId, int secondId) {
    const QIcon first = LoadIconResource(firstId);
    if (secondId == kGrayCopy) return AttachIcons(first, kGrayCopy);
    return AttachIcons(first, secondId == kNoSecondImage ? QIcon() : LoadIconResource(secondId));
}

int CSkinButton::AttachIcons(const QIcon& first, const QIcon& second) {
    ReleaseImages();
    const QIcon* icons[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (icons[i]->isNull()) break;
        QImage image = IconImageOf(*icons[i]);
        if (image.isNull()) {
            ReleaseImages();
            update();
            return kSkinButtonImageUnreadable;
        }
        m_icons[i] = {image, image.width(), image.height()};
    }
    update();
    return kSkinButtonOk;
}

int CSkinButton::AttachIcons(const QIcon& first, SecondImage second) {
    const int result = AttachIcons(first, QIcon());
    if (result == kSkinButtonOk && second == kGrayCopy && !m_icons[0].image.isNull()) {
        const QImage gray = GrayCopy(m_icons[0].image);
        m_icons[1] = {gray, gray.width(), gray.height()};
    }
    return result;
}

QImage CSkinButton::GrayCopy(const QImage& image) {
    QImage gray = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < gray.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb pixel = line[x];
            if ((pixel & 0xffffffu) == 0) continue;
            // Integer weights: the exact value, truncated.
            const int g = (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
            line[x] = qRgba(g, g, g, qAlpha(pixel));
        }
    }
    return gray;
}

int CSkinButton::LoadBitmaps(int firstId, const QColor& firstKey, int secondId, const QColor& secondKey) {
    const QImage first = LoadBitmapResource(firstId);
    const QImage second = secondId == 0 ? QImage() : LoadBitmapResource(secondId);
    return AttachBitmaps(first, firstKey, second, secondKey);
}

int CSkinButton::AttachBitmaps(const QImage& first, const QColor& firstKey, const QImage& second,
                               const QColor& secondKey) {
    ReleaseImages();
    const QImage* images[2] = {&first, &second};
    const QColor* keys[2] = {&firstKey, &secondKey};
    for (int i = 0; i < 2; ++i) {
        if (images[i]->isNull()) break;
        BitmapImage bitmap;
        bitmap.image = images[i]->convertToFormat(QImage::Format_RGB32);
        if (bitmap.image.isNull()) {
            ReleaseImages();
            update();
            return kSkinButtonImageUnreadable;
        }
        bitmap.width = bitmap.image.width();
        bitmap.height = bitmap.image.height();
        bitmap.key = *keys[i];
        if (!MakeMask(bitmap)) {
            ReleaseImages();
            update();
            return kSkinButtonMaskFailed;
        }
        m_bitmaps[i] = std::move(bitmap);
    }
    update();
    return kSkinButtonOk;
}

// The mask has a 1 where the image has the key colour; those pixels of the
// image become black, and the image ready to draw is transparent there.
bool CSkinButton::MakeMask(BitmapImage& bitmap) {
    QImage mask(bitmap.width, bitmap.height, QImage::Format_Mono);
    QImage masked(bitmap.width, bitmap.height, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull() || masked.isNull()) return false;
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    mask.fill(0);
    const QRgb key = bitmap.key.rgb() & 0xffffffu;
    for (int y = 0; y < bitmap.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.image.scanLine(y));
        auto* out = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < bitmap.width; ++x) {
            if ((line[x] & 0xffffffu) == key) {
                mask.setPixel(x, y, 1);
                line[x] = qRgb(0, 0, 0);
                out[x] = 0;
            } else {
                out[x] = line[x] | 0xff000000u;
            }
        }
    }
    bitmap.mask = std::move(mask);
    bitmap.masked = std::move(masked);
    return true;
}

void CSkinButton::ReleaseImages() {
    for (IconImage& icon : m_icons) icon = IconImage();
    for (BitmapImage& bitmap : m_bitmaps) bitmap = BitmapImage();
}

int CSkinButton::SetStateColor(int index, const QColor& color, bool repaint) {
    if (index < 0 || index >= kStateColorCount) return kSkinButtonBadColorIndex;
    m_colors[index] = color;
    if (repaint) update();
    return kSkinButtonOk;
}

int CSkinButton::ResetStateColors(bool repaint) {
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::ButtonText);
    for (int i = 0; i < kStateColorCount; ++i) m_colors[i] = (i % 2 == 0) ? face : text;
    if (repaint) update();
    return kSkinButtonOk;
}

QColor CSkinButton::StateColor(int index) const {
    return (index >= 0 && index < kStateColorCount) ? m_colors[index] : QColor();
}

int CSkinButton::LoadHoverCursor(int id, bool repaint) {
    m_hoverCursor.reset();
    unsetCursor();
    int result = kSkinButtonOk;
    if (id != 0) {
        m_hoverCursor = LoadCursorResource(id);
        if (m_hoverCursor)
            setCursor(*m_hoverCursor);
        else
            result = kSkinButtonImageUnreadable;
    }
    if (repaint) update();
    return result;
}

void CSkinButton::SetHoverCursor(const QCursor& cursor) {
    m_hoverCursor = cursor;
    setCursor(cursor);
}

int CSkinButton::ShowEdge(bool show, bool repaint) {
    m_showEdge = show;
    if (repaint) update();
    return kSkinButtonOk;
}

void CSkinButton::UseParentBackground(bool repaint) {
    m_parentBackground = true;
    m_bkBitmap = QPixmap();
    if (repaint) update();
}

void CSkinButton::SetTipText(const QString& text, bool activate) {
    if (text.isNull()) return;
    m_tipText = text;
    m_tipActive = activate;
    QString tip = text;
    // A long tip is broken into lines no wider than the limit.
    const QFontMetrics metrics(QToolTip::font());
    bool wide = false;
    for (const QString& line : text.split('\n')) wide = wide || metrics.horizontalAdvance(line) > kMaxTipWidth;
    if (wide) {
        tip = QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
                  .arg(kMaxTipWidth)
                  .arg(text.toHtmlEscaped().replace('\n', QStringLiteral("<br>")));
    }
    setToolTip(activate ? tip : QString());
}

int CSkinButton::SetLinkAddress(const QString& address) {
    m_linkAddress = CutUtf8(address.toUtf8(), kLinkAddressBytes);
    return kSkinButtonOk;
}

int CSkinButton::SetChecked(bool checked, bool repaint) {
    if (m_checkMode) {
        m_checked = checked;
        if (repaint) update();
    }
    return kSkinButtonOk;
}

void CSkinButton::OnClicked() {
    setFocus(Qt::MouseFocusReason);
    if (m_checkMode) {
        m_checked = !m_checked;
        update();
        return;
    }
    // Opened without a word on failure, as a plain link would be.
    if (!m_linkAddress.empty()) ShellExecute(QStringLiteral("open"), m_linkAddress);
}

// Hover: lit when the mouse moves over the button, but not while the left
// button drags in from elsewhere.
void CSkinButton::TrackHover(const QPoint& globalPos, Qt::MouseButtons buttons) {
    if ((buttons & Qt::LeftButton) && !m_hovering) return;
    if (QApplication::widgetAt(globalPos) == this) {
        if (m_hovering) return;
        m_hovering = true;
        update();
        return;
    }
    CancelHover();
}

void CSkinButton::CancelHover() {
    if (!m_hovering) return;
    m_hovering = false;
    update();
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    TrackHover(event->globalPosition().toPoint(), event->buttons());
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    TrackHover(event->globalPosition().toPoint(), QGuiApplication::mouseButtons());
}

void CSkinButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    CancelHover();
}

// The second press of a double click presses the button again, so that a
// double click gives two clicks.
void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// The focus mark is for keyboard users: a focus that came from a click
// shows nothing. Focus given back (the window activated again,
// a batch over) keeps the look it had.
void CSkinButton::focusInEvent(QFocusEvent* event) {
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: m_keyboardFocus = true; break;
    case Qt::MouseFocusReason: m_keyboardFocus = false; break;
    default: break;
    }
    QAbstractButton::focusInEvent(event);
}

// Enter and keypad Enter press the focused push button once (a key held down
// does not repeat the command). Space is the base class's.
void CSkinButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && !m_checkMode) {
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    CancelHover();
}

void CSkinButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) CancelHover();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        m_bkBitmap = QPixmap();  // the parent may look different now
        break;
    default: break;
    }
}

// The window going inactive ends the hover (children hear of it as this event).
bool CSkinButton::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) CancelHover();
    return QAbstractButton::event(event);
}

// A copy of the background taken at the old place would show the wrong part.
void CSkinButton::moveEvent(QMoveEvent* event) {
    QAbstractButton::moveEvent(event);
    m_bkBitmap = QPixmap();
}

void CSkinButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_bkBitmap = QPixmap();
}

// Qt asks a focused widget that is being disabled to pass the focus on: the
// next tab stop among the button's siblings, else the parent.
bool CSkinButton::focusNextPrevChild(bool next) {
    if (isEnabled()) return QAbstractButton::focusNextPrevChild(next);
    MoveFocusOn();
    return true;
}

void CSkinButton::MoveFocusOn() {
    QWidget* parent = parentWidget();
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (w->parentWidget() == parent && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (parent != nullptr)
        parent->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

QRect CSkinButton::PlaceImage(const QRect& item, const QSize& image, bool hasCaption, bool pressed, bool checkMode,
                              QRect& captionRect) {
    QRect place = item;
    if (hasCaption) {
        place.setLeft(place.left() + 3);
        captionRect.setLeft(captionRect.left() + image.width() + 3);
    } else {
        place.setLeft(place.left() + (item.width() - image.width()) / 2);
    }
    place.setTop(place.top() + (item.height() - image.height()) / 2);
    if (pressed && !checkMode) place.translate(1, 1);
    return place;
}

int CSkinButton::PaintFace(QPainter& painter, const QRect& rect) {
    const QColor& face = (m_hovering || m_pressed) ? m_colors[kColorHoverFace]
                         : m_focused               ? m_colors[kColorFocusFace]
                                                   : m_colors[kColorFace];
    painter.fillRect(rect, face);
    return 0;
}

int CSkinButton::PaintEdge(QPainter& painter, const QRect& rect) {
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    if (m_pressed)
        Draw3dRect(painter, rect, shadow, highlight);
    else
        Draw3dRect(painter, rect, highlight, shadow);
    return 0;
}

void CSkinButton::PaintParentBackground(QPainter& painter) {
    QWidget* parent = parentWidget();
    if (parent == nullptr) {
        PaintFace(painter, rect());
        return;
    }
    if (m_bkBitmap.isNull()) {
        // The parent's own painting under the button, without its children.
        m_bkBitmap = QPixmap(size());
        m_bkBitmap.fill(parent->palette().color(parent->backgroundRole()));
        parent->render(&m_bkBitmap, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
    }
    painter.drawPixmap(0, 0, m_bkBitmap);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_pressed = isDown() || (m_checkMode && m_checked);
    m_focused = hasFocus();
    // Disabled by itself; isEnabled() is also false while only the parent is.
    m_disabled = testAttribute(Qt::WA_ForceDisabled);
    const QRect item = rect();

    if (m_parentBackground)
        PaintParentBackground(painter);
    else
        PaintFace(painter, item);
    if (m_showEdge && (m_pressed || m_hovering)) PaintEdge(painter, item);

    QRect captionRect = item;
    if (!m_icons[0].image.isNull()) DrawIcon(painter, item, captionRect);
    if (!m_bitmaps[0].image.isNull()) DrawBitmap(painter, item, captionRect);
    if (!text().isEmpty()) DrawCaption(painter, captionRect);
    if (m_focused && m_keyboardFocus) PaintFocusMark(painter, item);
}

// Two rings around the whole button, over its face: the highlight colour
// outside, the highlighted-text colour (white) inside, so that one of them
// stands out on a light face and on the title band's blue alike.
void CSkinButton::PaintFocusMark(QPainter& painter, const QRect& rect) {
    const QColor outer = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inner = palette().color(QPalette::Active, QPalette::HighlightedText);
    for (int i = 0; i < kFocusMarkWidth; ++i) Draw3dRect(painter, rect.adjusted(i, i, -i, -i), outer, outer);
    Draw3dRect(painter, rect.adjusted(kFocusMarkWidth, kFocusMarkWidth, -kFocusMarkWidth, -kFocusMarkWidth), inner,
               inner);
}

void CSkinButton::DrawIcon(QPainter& painter, const QRect& item, QRect& captionRect) {
    const bool first = m_pressed || (m_hovering && !m_checkMode) || m_icons[1].image.isNull();
    const IconImage& icon = m_icons[first ? 0 : 1];
    const QRect place = PlaceImage(item, QSize(icon.width, icon.height), !text().isEmpty(), m_pressed, m_checkMode,
                                   captionRect);
    if (m_disabled)
        DrawDisabled(painter, place.topLeft(), icon.image);
    else
        painter.drawImage(place.topLeft(), icon.image);
}

void CSkinButton::DrawBitmap(QPainter& painter, const QRect& item, QRect& captionRect) {
    const bool first = m_pressed || (m_hovering && !m_checkMode) || m_bitmaps[1].image.isNull();
    const BitmapImage& bitmap = m_bitmaps[first ? 0 : 1];
    const QRect place = PlaceImage(item, QSize(bitmap.width, bitmap.height), !text().isEmpty(), m_pressed,
                                   m_checkMode, captionRect);
    if (!m_disabled) {
        painter.drawImage(place.topLeft(), bitmap.masked);
        return;
    }
    // Disabled: the keyed-out parts become white, then the whole is embossed.
    QImage flat(bitmap.width, bitmap.height, QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter onto(&flat);
    onto.drawImage(0, 0, bitmap.masked);
    onto.end();
    DrawDisabled(painter, place.topLeft(), flat);
}

// Embossed: the image's foreground in the highlight colour one pixel down and
// right, then in the shadow colour in place.
void CSkinButton::DrawDisabled(QPainter& painter, const QPoint& at, const QImage& image) {
    painter.drawImage(at + QPoint(1, 1), Silhouette(image, palette().color(QPalette::Light)));
    painter.drawImage(at, Silhouette(image, palette().color(QPalette::Dark)));
}

void CSkinButton::DrawCaption(QPainter& painter, QRect captionRect) {
    if (m_pressed && !m_checkMode) captionRect.translate(1, 1);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    const QSize textSize = painter.fontMetrics().boundingRect(captionRect, flags, text()).size();
    QRect m(captionRect.topLeft(), textSize);
    m.translate((captionRect.width() - m.width()) / 2, (captionRect.height() - m.height()) / 2);
    if (m_disabled) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(m.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(m, flags, text());
        return;
    }
    painter.setPen((m_hovering || m_pressed) ? m_colors[kColorHoverText] : m_colors[kColorText]);
    painter.drawText(m, flags, text());
}

QSize CSkinButton::sizeHint() const {
    QSize image(0, 0);
    if (!m_bitmaps[0].image.isNull()) image = QSize(m_bitmaps[0].width, m_bitmaps[0].height);
    if (!m_icons[0].image.isNull()) image = QSize(m_icons[0].width, m_icons[0].height);
    QSize hint = image + QSize(4, 4);
    if (!text().isEmpty()) {
        const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
        hint = QSize(hint.width() + caption.width() + 6, std::max(hint.height(), caption.height() + 8));
    }
    return hint.expandedTo(QSize(16, 16));
}
