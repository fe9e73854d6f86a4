/*
 * Draws small toolbar pictures in code and paints the flat buttons and dividers that make up a
 * toolbar row. Each drawing helper takes a painter and uses fixed coordinates on a 12 by 12
 * canvas; glyph() prepares that canvas, picks the helper and wraps the result as an icon. The
 * button's constructor stores icon, caption and font in the base class, and its paintEvent reads
 * them back and lays them out itself instead of asking the style. Button and divider are both 26
 * pixels high, so that they line up.
 */
#include "ui/speedbutton.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

namespace ui {

namespace {

// The drawing helpers use literal coordinates made for this size, so a change here does not scale
// the pictures; they have to be redrawn with it.
constexpr int GlyphSize = 12;

void drawExit(QPainter& p) {
    // A door frame with an arrow leaving it.
    p.setPen(QPen(QColor(120, 72, 24), 1));
    p.setBrush(QColor(222, 184, 135));
    // Outlines sit on half coordinates so that a pen one pixel wide fills whole pixels under
    // antialiasing: the left edge at 1.5 covers 1 to 2. On whole numbers it would smear over two
    // columns.
    p.drawRect(QRectF(1.5, 0.5, 6, 11));
    p.setPen(QPen(QColor(160, 0, 0), 1.6));
    p.drawLine(QPointF(4.5, 6), QPointF(11, 6));
    QPainterPath head;
    head.moveTo(11.5, 6);
    head.lineTo(8.5, 3);
    head.lineTo(8.5, 9);
    head.closeSubpath();
    // Without a pen the head keeps its exact size; the 1.6 wide pen of the shaft would thicken it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 0, 0));
    p.drawPath(head);
}

void drawMagnifier(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1.4));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(1, 1, 7, 7));
    p.setPen(QPen(QColor(90, 60, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 7.5), QPointF(11, 11));
}

void drawSheet(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 0.5, 8, 11));
}

void drawDetails(QPainter& p) {
    drawSheet(p);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    for (double y : {3.5, 5.5, 7.5, 9.5}) p.drawLine(QPointF(4, y), QPointF(9, y));
}

void drawPrinter(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    // The paper goes first and the output sheet last: the body's top edge at 4.5 falls on the
    // paper's lower edge, and the output sheet covers the body from 7.5 down.
    p.drawRect(QRectF(3.5, 0.5, 5, 4));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(0.5, 4.5, 11, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 7.5, 5, 4));
    p.setPen(QPen(QColor(0, 150, 0), 1));
    p.drawPoint(QPointF(10, 6));
}

void drawChart(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, 11.5));
    p.drawLine(QPointF(0.5, 11.5), QPointF(11.5, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    // Each bar's top and height add up to 11 (6 + 5, 2 + 9, 4 + 7), so all three stand on the
    // axis, whose line covers 11 to 12.
    p.drawRect(QRectF(2, 6, 2, 5));
    p.setBrush(QColor(200, 0, 0));
    p.drawRect(QRectF(5, 2, 2, 9));
    p.setBrush(QColor(0, 150, 0));
    p.drawRect(QRectF(8, 4, 2, 7));
}

void drawView(QPainter& p) {
    // A screen on its stand.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(90, 140, 210));
    p.drawRect(QRectF(0.5, 0.5, 11, 8));
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(3.5, 9.5, 5, 2));
}

void drawExport(QPainter& p) {
    drawSheet(p);
    p.setPen(QPen(QColor(0, 128, 0), 1.6));
    // The sheet's right edge is at 10.5 and the arrow's tip at 12, so the arrow is seen to leave
    // the sheet.
    p.drawLine(QPointF(4, 6), QPointF(10, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    QPainterPath head;
    head.moveTo(12, 6);
    head.lineTo(9, 3);
    head.lineTo(9, 9);
    head.closeSubpath();
    p.drawPath(head);
}

void drawSend(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(QRectF(0.5, 2.5, 11, 7));
    p.drawLine(QPointF(0.5, 2.5), QPointF(6, 7));
    p.drawLine(QPointF(11.5, 2.5), QPointF(6, 7));
}

}  // namespace

// None gives a null icon, which paintEvent takes as a sign to leave the whole button to the
// caption.
QIcon glyph(Glyph kind) {
    if (kind == Glyph::None) return QIcon();
    QPixmap pm(GlyphSize, GlyphSize);
    // A new pixmap has undefined content; the fill also gives it the alpha channel that lets the
    // toolbar show through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Glyph::Exit: drawExit(p); break;
    case Glyph::Find:
    case Glyph::Search: drawMagnifier(p); break;
    case Glyph::Details: drawDetails(p); break;
    case Glyph::Print: drawPrinter(p); break;
    case Glyph::Chart: drawChart(p); break;
    case Glyph::View: drawView(p); break;
    case Glyph::Export: drawExport(p); break;
    case Glyph::Send: drawSend(p); break;
    // Already returned above; listed so that a compiler can still warn when a new Glyph value has
    // no case.
    case Glyph::None: break;
    }
    // Painting ends before the icon takes the pixmap; the painter would otherwise stay active on
    // it until the return.
    p.end();
    return QIcon(pm);
}

QFont screenFont() {
    QFont f("Liberation Sans");
    // Decides the substitute when the named family is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    return f;
}

QColor navy() { return QColor(0, 0, 128); }

// --- SpeedButton ---

SpeedButton::SpeedButton(const QString& objectName, const QString& caption, const QString& hint,
                         Glyph glyphKind, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(objectName);
    setText(caption);
    setToolTip(hint);
    setIcon(glyph(glyphKind));
    setIconSize(QSize(GlyphSize, GlyphSize));
    setAutoRaise(true);
    // A click leaves the keyboard focus in the field where the user was typing.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont f = screenFont();
    f.setBold(true);
    setFont(f);
    setFixedSize(65, 26);
}

// Repeats the fixed size set in the constructor; change both together.
QSize SpeedButton::sizeHint() const { return QSize(65, 26); }

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // Flat: a frame only while the mouse is over the button or it is down.
    if (isEnabled() && (isDown() || underMouse())) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const bool sunken = isDown();
        // Light from the upper left makes the button look raised, and swapping the two colours
        // makes it look pressed. The bottom and right lines come second, so they own the two
        // corners they share with the first pair.
        p.setPen(sunken ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    // While the button is down, icon and caption move one pixel right and down with it.
    const int shift = isDown() ? 1 : 0;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pm = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    int textTop = 2;
    if (!pm.isNull()) {
        // With a width of 65 and an icon of 12 the icon starts at x = 26. The caption box then
        // runs from y = 12 and is 14 high; without an icon it starts at 2 and is 24 high.
        p.drawPixmap((r.width() - iconSize().width()) / 2 + shift, 1 + shift, pm);
        textTop = iconSize().height();
    }
    p.setFont(font());
    p.setPen(isEnabled() ? navy() : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QRect textRect(shift, textTop + shift, r.width(), r.height() - textTop);
    // An ampersand in the caption underlines the next letter instead of being printed.
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
}

// --- ToolBarDivider ---

ToolBarDivider::ToolBarDivider(const QString& objectName, int width, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setFixedSize(width, 26);  // as high as the buttons beside it
}

void ToolBarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The dark and light lines lie side by side around the middle: a width of 8 puts them at x = 3
    // and x = 4. Both stop two pixels short of the top and bottom.
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 2, x, height() - 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 2, x + 1, height() - 3);
}

}  // namespace ui
