/*
 * Builds a white toolbar band 37 pixels high: a narrow strip, a row of buttons and an etched line
 * at the bottom. The constructor creates the three as children, and resizeEvent places them by
 * hand, since only the row has a layout.
 */
#include "ui/toolbarband.h"

#include <QHBoxLayout>
#include <QPainter>

namespace ui {

namespace {

void makeWhite(QWidget* w) {
    // A plain child widget shows its palette's Window colour only with this flag set.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}

QWidget* whitePanel(const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    makeWhite(w);
    return w;
}

// A line along the bottom edge: shadow over highlight.
class BottomLine : public QFrame {
public:
    explicit BottomLine(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, height() - 2, width() - 1, height() - 2);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

}  // namespace

ToolBarBand::ToolBarBand(int buttonTop, QWidget* parent) : QWidget(parent) {
    setObjectName("Panel_ToolBar");
    makeWhite(this);
    setFixedHeight(37);
    m_top = whitePanel("Panel_TopToolBar", this);
    m_row = whitePanel("ToolBar1", this);
    m_bevel = new BottomLine(this);
    m_bevel->setObjectName("Bevel_Panel");
    m_buttons = new QHBoxLayout(m_row);
    m_buttons->setContentsMargins(0, buttonTop, 0, 0);
    m_buttons->setSpacing(0);
    m_buttons->addStretch(1);
}

// The stretch stays last and keeps the buttons to the left: with two buttons the layout counts
// three items, and the new one goes in at index 2.
void ToolBarBand::addButton(QWidget* button) {
    button->setParent(m_row);
    // Before the stretch that closes the row.
    m_buttons->insertWidget(m_buttons->count() - 1, button, 0, Qt::AlignTop);
}

void ToolBarBand::resizeEvent(QResizeEvent*) {
    m_top->setGeometry(0, 0, width(), 5);
    m_row->setGeometry(0, 5, width(), 30);
    // The row covers y 5 to 34 and this line's widget 34 to 36, so they share one pixel row;
    // raise() keeps the line in front.
    m_bevel->setGeometry(0, height() - 3, width(), 3);
    m_bevel->raise();
}

}  // namespace ui
