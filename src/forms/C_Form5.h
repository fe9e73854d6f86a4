// TF_Single_Form5: the base of single screens. An Exit button that Esc also
// presses, and Enter moving to the next field (ui::enterAsTab: a grid moves
// its selected column instead, a memo keeps its line break).
//
// Descendants and their handlers:
// - FormCreate and FormDestroy: C++ cannot reach a descendant's override from
//   a base constructor or destructor, so the most derived class calls its own
//   FormCreate(this) at the end of its constructor and FormDestroy(this) at
//   the start of its destructor; each override calls the inherited one first.
//   FormShow runs on every showing through the virtual call.
// - Exit: Esc runs Sair1Click, which clicks B_Sair, so whatever B_Sair runs
//   runs on Esc too. To change what Exit does, override B_SairClick, or
//   rebind the button with rebindSair(handler); never connect Esc elsewhere.
// - Every handler runs through ui::dispatch: a failure goes to the
//   application's exception hook, the silent abort ends it quietly.
#pragma once

#include "forms/C_Global_Form5.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <ui/focus.h>
#include <ui/speedbutton.h>

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    ui::SpeedButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    virtual void B_SairClick(QObject* Sender);  // closes the form
    virtual void Sair1Click(QObject* Sender);   // clicks B_Sair
    virtual void FormCreate(QObject* Sender);   // lets pending messages run
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    // Runs for every character key pressed anywhere on the form, before the
    // control sees it; a null Key swallows it.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);

protected:
    // Binds B_Sair's click to `handler` in place of B_SairClick.
    void rebindSair(std::function<void()> handler);

    void showEvent(QShowEvent* event) override;

private:
    QMetaObject::Connection m_sairBinding;
};
