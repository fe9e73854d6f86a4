#include "forms/C_Global_Form5.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <ui/centring.h>
#include <ui/speedbutton.h>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent) {
    setWindowTitle("<Inserir um Título>");
    setFont(ui::screenFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedSize(398, 210);
    ui::centreOnFirstShow(this);

    m_band = new ui::ToolBarBand(0, this);
    Panel_ToolBar = m_band;
    Panel_TopToolBar = m_band->topStrip();
    ToolBar1 = m_band->row();
    Bevel_Panel = m_band->bevel();
    Panel_Separator_1 = new QWidget;
    Panel_Separator_1->setObjectName("Panel_Separator_1");
    Panel_Separator_1->setFixedWidth(1);
    addToolButton(Panel_Separator_1);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(ClientArea, 1);
}

void TF_Global_Form5::addToolButton(QWidget* button) { m_band->addButton(button); }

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
