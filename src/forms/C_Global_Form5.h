// TF_Global_Form5: the look that the suite's screens share, a white tool bar
// across the top of a fixed dialog. Layout only.
//
// Descendants put their buttons into ToolBar1 (addToolButton) and their
// controls into ClientArea, the space under the tool bar.
#pragma once

#include <QDialog>
#include <QFrame>
#include <ui/toolbarband.h>

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QWidget* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;
    QWidget* ClientArea;

    // Appends a button or divider to the right of the tool bar's last one.
    void addToolButton(QWidget* button);

protected:
    // Esc and Enter do only what the form's own handlers make them do (a
    // plain dialog would close on Esc and press a default button on Enter).
    void keyPressEvent(QKeyEvent* event) override;

private:
    ui::ToolBarBand* m_band;
};
