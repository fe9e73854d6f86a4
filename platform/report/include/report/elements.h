// The printed elements of a band. Geometry is kept in millimetres; the plain
// setters (setLeft, setTop...) take the report's units, so run-time code may
// work in inches while designs are written in millimetres (setRectMm).
#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <optional>

#include "report/page.h"

namespace report {

class Band;
class Pipeline;
class Report;

class Element {
public:
    explicit Element(QString name);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const QString& name() const { return m_name; }
    Band* band() const { return m_band; }
    Report* report() const;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // In the report's units, from the band's top left corner.
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    void setLeft(double value);
    void setTop(double value);
    void setWidth(double value);
    void setHeight(double value);

    QRectF rectMm() const { return m_rect; }
    void setRectMm(const QRectF& rect) { m_rect = rect; }
    void setRectMm(double left, double top, double width, double height) {
        m_rect = QRectF(left, top, width, height);
    }

    // Free for the owner's use (a screen may mark an element as loaded).
    int tag = 0;

    // The height the element takes when printed now (more than its box for
    // a stretching text), in millimetres.
    virtual double printHeightMm() const { return m_rect.height(); }
    // Adds what the element draws, with the band's corner at `origin` (mm).
    virtual void produce(const QPointF& origin, Page& page) const = 0;

    // What the report saves before its first pass and restores before the
    // second, so that both passes lay out the same pages.
    struct State {
        QRectF rect;
        bool visible = true;
        QFont font;
        QColor color;
        QVariant content;
    };
    virtual State saveState() const;
    virtual void restoreState(const State& state);

private:
    friend class Band;
    double toMm(double value) const;
    double fromMm(double mm) const;

    QString m_name;
    Band* m_band = nullptr;
    QRectF m_rect;
    bool m_visible = true;
};

// Elements that print a text: one line, or word-wrapped lines that either
// stay inside the box or stretch it downwards.
class TextElement : public Element {
public:
    explicit TextElement(QString name);

    const QFont& font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    // Family, point size, bold, italic in one call (designs set all four).
    void setFont(const QString& family, double pointSize, bool bold = false, bool italic = false);
    void setFontSize(double pointSize) { m_font.setPointSizeF(pointSize); }

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment & Qt::AlignHorizontal_Mask; }

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap) { m_wordWrap = wrap; }
    // A stretching text wraps its words and grows the band to show every line.
    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch) { m_stretch = stretch; }

    // The text as printed now.
    virtual QString text() const = 0;

    double printHeightMm() const override;
    void produce(const QPointF& origin, Page& page) const override;
    State saveState() const override;
    void restoreState(const State& state) override;

    // The lines the text breaks into, and the height of one line, in mm.
    QStringList lines() const;
    double lineHeightMm() const;

private:
    QFont m_font;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wordWrap = false;
    bool m_stretch = false;
    // The last text broken into lines, with its box's width and font.
    mutable std::optional<QStringList> m_wrapped;
    mutable QString m_wrappedText;
    mutable double m_wrappedWidth = 0;
    mutable QFont m_wrappedFont;
};

class Label : public TextElement {
public:
    explicit Label(QString name, QString caption = {});
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QString text() const override { return m_caption; }
    State saveState() const override;
    void restoreState(const State& state) override;

private:
    QString m_caption;
};

// A field of a pipeline at the pipeline's current row. Numbers take the
// display format (ui::formatFloat), dates a date format; without one, the
// module's standard conversion to text.
class DataText : public TextElement {
public:
    DataText(QString name, Pipeline* pipeline, QString field);
    Pipeline* pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline* pipeline) { m_pipeline = pipeline; }
    const QString& field() const { return m_field; }
    void setField(const QString& field) { m_field = field; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString text() const override;

private:
    Pipeline* m_pipeline;
    QString m_field;
    QString m_displayFormat;
};

// Values the report knows while it prints.
class SystemVariable : public TextElement {
public:
    enum class Kind {
        PrintDateTime,  // the moment the print started, in the display format
        PageNumber,     // the current page
        PageCount       // all pages of the report; 0 while the first of two passes runs
    };
    SystemVariable(QString name, Kind kind, QString displayFormat = {});
    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString text() const override;

private:
    Kind m_kind;
    QString m_displayFormat;
};

// A value that the report's events set while it prints.
class Variable : public TextElement {
public:
    explicit Variable(QString name);
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString text() const override;
    State saveState() const override;
    void restoreState(const State& state) override;

private:
    QVariant m_value;
    QString m_displayFormat;
};

class Line : public Element {
public:
    // Which edge of its box the line runs along.
    enum class Position { Top, Bottom, Left, Right };
    explicit Line(QString name, double weight = 0.75);
    double weight() const { return m_weight; }  // points
    void setWeight(double points) { m_weight = points; }
    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    void produce(const QPointF& origin, Page& page) const override;

private:
    double m_weight;
    Position m_position = Position::Top;
    QColor m_color = Qt::black;
};

class Image : public Element {
public:
    explicit Image(QString name);
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    void clear() { m_image = QImage(); }
    // Stretched: fills the box whatever the picture's proportions. Otherwise
    // the picture keeps them and is centred in the box.
    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch) { m_stretch = stretch; }
    void produce(const QPointF& origin, Page& page) const override;

private:
    QImage m_image;
    bool m_stretch = true;
};

}  // namespace report
