// The white tool bar band across the top of a screen, 37 pixels high: a
// 5-pixel strip (Panel_TopToolBar), the 30-pixel button row (ToolBar1) and
// a bevel line along the bottom (Bevel_Panel), which overlaps the row's last
// pixel. The band itself is Panel_ToolBar.
#pragma once

#include <QFrame>
#include <QWidget>

class QHBoxLayout;

namespace ui {

class ToolBarBand : public QWidget {
public:
    // `buttonTop`: how far below the row's top edge the buttons stand.
    ToolBarBand(int buttonTop, QWidget* parent);

    QWidget* topStrip() const { return m_top; }
    QWidget* row() const { return m_row; }
    QFrame* bevel() const { return m_bevel; }

    // Puts a button or divider to the right of the row's last one; a hidden
    // one leaves no gap.
    void addButton(QWidget* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_top;
    QWidget* m_row;
    QFrame* m_bevel;
    QHBoxLayout* m_buttons;
};

}  // namespace ui
