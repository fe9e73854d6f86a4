#include "forms/C_Form5.h"

#include <QShowEvent>
#include <ui/application.h>

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    // Sizeable, with the system menu and the minimise box only.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = new ui::SpeedButton("B_Sair", "&Sair", "Fechar a tela", ui::Glyph::Exit);
    addToolButton(B_Sair);
    m_sairBinding = ui::on(B_Sair, &QAbstractButton::clicked, [this] { B_SairClick(B_Sair); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    PopupMenu3->setFont(font());  // a menu is a window of its own: it inherits nothing
    Sair1 = PopupMenu3->addAction("&Sair");
    Sair1->setObjectName("Sair1");
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(Sair1);  // the shortcut works while the menu is closed
    ui::on(Sair1, &QAction::triggered, [this] { Sair1Click(Sair1); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    new ui::KeyPreview(this, [this](QObject* sender, QChar& key) { FormKeyPress(sender, key); });
}

void TF_Single_Form5::B_SairClick(QObject*) { close(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Single_Form5::FormCreate(QObject*) { ui::processMessages(); }

void TF_Single_Form5::FormShow(QObject*) {}

void TF_Single_Form5::FormDestroy(QObject*) {}

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) { ui::enterAsTab(this, Key); }

void TF_Single_Form5::rebindSair(std::function<void()> handler) {
    disconnect(m_sairBinding);
    m_sairBinding = ui::on(B_Sair, &QAbstractButton::clicked, std::move(handler));
}

void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    // A window restored from its icon is not shown anew.
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}
