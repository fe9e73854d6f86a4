// Tool bar pieces of the screens: flat buttons with a small glyph above a
// bold navy caption, dividers, and the glyphs themselves (drawn here, two
// states: normal and disabled).
#pragma once

#include <QIcon>
#include <QToolButton>
#include <QWidget>

namespace ui {

enum class Glyph { None, Exit, Find, Details, Print, Chart, View, Export, Send, Search };

// A small picture for a tool bar button; its disabled state is greyed.
QIcon glyph(Glyph kind);

// A flat tool bar button that never takes the focus (clicking it leaves the
// active control where it is). The caption may carry a "&" mnemonic, which
// also becomes its Alt shortcut; the hint is its tool tip.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    SpeedButton(const QString& objectName, const QString& caption, const QString& hint,
                Glyph glyphKind, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A gap between tool bar buttons with an etched line in its middle.
class ToolBarDivider : public QWidget {
    Q_OBJECT
public:
    explicit ToolBarDivider(const QString& objectName, int width = 8, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The screens' font: a sans face in 8 points, as the platform's default
// dialog font. Bold navy is the tool bar captions' font.
QFont screenFont();
QColor navy();

}  // namespace ui
