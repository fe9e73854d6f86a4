#include "forms/C_Global_Form5.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <ui/speedbutton.h>

namespace {

QWidget* whitePanel(const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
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

// The tool bar band: a 5-pixel top margin, the button row, and the line
// along its bottom, which overlaps the row's last pixel.
class ToolBarPanel : public QWidget {
public:
    explicit ToolBarPanel(QWidget* parent) : QWidget(parent) {}
    QWidget* top = nullptr;
    QWidget* row = nullptr;
    QWidget* bevel = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override {
        top->setGeometry(0, 0, width(), 5);
        row->setGeometry(0, 5, width(), 30);
        bevel->setGeometry(0, height() - 3, width(), 3);
        bevel->raise();
    }
};

}  // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent) {
    setWindowTitle("<Inserir um Título>");
    setFont(ui::screenFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedSize(398, 210);

    auto* band = new ToolBarPanel(this);
    band->setObjectName("Panel_ToolBar");
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    band->setFixedHeight(37);
    Panel_ToolBar = band;

    Panel_TopToolBar = whitePanel("Panel_TopToolBar", band);
    ToolBar1 = whitePanel("ToolBar1", band);
    Bevel_Panel = new BottomLine(band);
    Bevel_Panel->setObjectName("Bevel_Panel");
    band->top = Panel_TopToolBar;
    band->row = ToolBar1;
    band->bevel = Bevel_Panel;

    auto* row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(0);
    Panel_Separator_1 = whitePanel("Panel_Separator_1", ToolBar1);
    Panel_Separator_1->setFixedWidth(1);
    row->addWidget(Panel_Separator_1);
    row->addStretch(1);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(ClientArea, 1);
}

void TF_Global_Form5::addToolButton(QWidget* button) {
    auto* row = static_cast<QHBoxLayout*>(ToolBar1->layout());
    button->setParent(ToolBar1);
    // Before the stretch that closes the row.
    row->insertWidget(row->count() - 1, button, 0, Qt::AlignTop);
}

void TF_Global_Form5::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QWidget::keyPressEvent(event);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TF_Global_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_centred || event->spontaneous()) return;
    m_centred = true;
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}
