// TF_Preview: the module's window for viewing a report on screen. It holds
// the report viewer and adds page navigation (buttons, the page field and
// its keys), the zoom choice, a status line, printing and closing.
//
// The report is generated into the viewer on the first entry into the page
// field during a showing, not when the window is created.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <report/viewer.h>
#include <ui/language.h>
#include <ui/speedbutton.h>

#include "forms/NumEdit.h"

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    report::Viewer* ppViewer1;
    QFrame* Panel1;
    QLabel* L_Status;
    QWidget* ToolBar1;
    ui::SpeedButton* B_Imprime;
    ui::ToolBarDivider* ToolButton7;
    ui::SpeedButton* B_Sair;
    QWidget* Panel4;
    QFrame* Panel2;
    ui::SpeedButton* SpeedButton3;
    ui::SpeedButton* SpeedButton4;
    ui::SpeedButton* SpeedButton5;
    ui::SpeedButton* SpeedButton6;
    TNumEdit* NumEdit1;
    QLabel* Label2;
    QFrame* Panel3;
    QLabel* Label3;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* N1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* N3;
    QAction* Sair1;
    QComboBox* AdrockComboBox1;
    // Its texts in the three languages.
    ui::TranslationTable siLang_F_Preview;

    // Attaches `Report` to the viewer and shows the window modally; returns
    // when it is closed.
    void Execute(report::Report* Report);

    void FormShow(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject* Sender);
    void ppViewer1StatusChange(QObject* Sender);
    void AdrockComboBox1Change(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Irparapgina1Click(QObject* Sender);
    void Zoom1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);

    // Whether the report was generated into the viewer during this showing.
    bool executed() const { return Executed; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTranslations();

    bool Executed = false;
    bool m_pageFieldPending = false;  // the page field takes the focus at the first activation
};

extern TF_Preview* F_Preview;
