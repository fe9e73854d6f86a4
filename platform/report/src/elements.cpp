/*
 * Turns report elements into the drawable items of a page. Each element keeps its rectangle in
 * millimetres; the accessors convert to and from the report's unit, and produce() shifts the
 * rectangle by the origin it is given and appends items to the page. Text elements share one path:
 * text() supplies the string, lines() breaks it, and both printHeightMm() and produce() work from
 * those lines, so the height reserved and the lines drawn agree. saveState() and restoreState()
 * form a chain in which a class adds its own fields to those of its base.
 */
#include "report/elements.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <ui/format.h>

#include "measure.h"
#include "report/pipeline.h"
#include "report/report.h"

namespace report {

namespace {

// A string of digits does not count as a number here, so a code such as 007 is not put through the
// numeric format.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A value as printed: numbers and dates take the display format when there is one.
QString formatValue(const QVariant& value, const QString& displayFormat) {
    // A null of a numeric type would otherwise be converted to 0 and printed as one.
    if (!value.isValid() || value.isNull()) return {};
    if (!displayFormat.isEmpty()) {
        // Integers pass through double as well, which holds them exactly up to 2^53.
        if (isNumber(value)) return ui::formatFloat(value.toDouble(), displayFormat);
        if (value.typeId() == QMetaType::QDateTime)
            return ui::formatDateTime(value.toDateTime(), displayFormat);
        // A bare date is given the first moment of its day, so one format function serves both
        // types.
        if (value.typeId() == QMetaType::QDate)
            return ui::formatDateTime(value.toDate().startOfDay(), displayFormat);
    }
    // Also reached with a display format when the value is neither a number nor a date; the format
    // is then ignored.
    return ui::variantToText(value);
}

}  // namespace

// --- Element ---------------------------------------------------------------

Element::Element(QString name) : m_name(std::move(name)) {}
Element::~Element() = default;

Report* Element::report() const { return m_band ? m_band->report() : nullptr; }

// Without a report there is no unit to convert from, so values pass through as millimetres: a
// width of 50 set on an element outside a report is stored as 50 mm.
double Element::toMm(double value) const { return report() ? report()->toMm(value) : value; }
double Element::fromMm(double mm) const { return report() ? report()->fromMm(mm) : mm; }

double Element::left() const { return fromMm(m_rect.left()); }
double Element::top() const { return fromMm(m_rect.top()); }
double Element::width() const { return fromMm(m_rect.width()); }
double Element::height() const { return fromMm(m_rect.height()); }
// moveLeft and moveTop keep the size. QRectF::setLeft would hold the right edge in place and
// change the width instead.
void Element::setLeft(double value) { m_rect.moveLeft(toMm(value)); }
void Element::setTop(double value) { m_rect.moveTop(toMm(value)); }
void Element::setWidth(double value) { m_rect.setWidth(toMm(value)); }
void Element::setHeight(double value) { m_rect.setHeight(toMm(value)); }

// A subclass calls this first and then fills its own fields of the same State; fields that no
// class in the chain sets keep their defaults.
Element::State Element::saveState() const {
    State s;
    s.rect = m_rect;
    s.visible = m_visible;
    return s;
}

void Element::restoreState(const State& state) {
    m_rect = state.rect;
    m_visible = state.visible;
}

// --- TextElement -----------------------------------------------------------

TextElement::TextElement(QString name) : Element(std::move(name)) {
    m_font = QFont("Arial");
    // The size is set in points because fontMeasure() takes its quick way only for fonts with a
    // positive point size, which a font sized in pixels does not have.
    m_font.setPointSizeF(10);
}

// Builds a new font instead of changing m_font, so attributes not named here fall back to their
// defaults. The new font is no copy of the one lines() remembered, so the next call breaks the
// text again.
void TextElement::setFont(const QString& family, double pointSize, bool bold, bool italic) {
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    m_font = f;
}

double TextElement::lineHeightMm() const { return fontMeasure(m_font).lineSpacingMm; }

// Splits the text at its line ends, then breaks each paragraph at the box's width if wrapping or
// stretching is on. Empty text gives one empty line, not an empty list, so the result has at least
// one entry.
QStringList TextElement::lines() const {
    QString all = text();
    if (all.contains('\r')) {
        // The pair must go first: replacing single carriage returns first would turn one "\r\n"
        // into two line ends.
        all.replace("\r\n", "\n");
        all.replace('\r', '\n');
    }
    QStringList paragraphs;
    if (all.contains('\n'))
        paragraphs = all.split('\n');
    else
        paragraphs << all;
    if (!m_wordWrap && !m_stretch) return paragraphs;

    // A stretching text is broken for its height and again for its page:
    // the same text in the same box breaks the same way.
    const double widthMm = rectMm().width();
    // Text, width and font are the whole key, so anything else that comes to affect breaking must
    // be added to it. isCopyOf() only sees fonts that share their data; an equal font built
    // separately is a miss and costs one more layout.
    if (m_wrapped && m_wrappedText == all && m_wrappedWidth == widthMm && m_wrappedFont.isCopyOf(m_font))
        return *m_wrapped;

    const FontMeasure& measure = fontMeasure(m_font);
    // The layout counts in dots of the measuring device: at 1200 dpi a box of 50 mm is about 2362
    // dots wide.
    const double widthDots = widthMm * measureDotsPerMm();
    QStringList out;
    for (const QString& paragraph : paragraphs) {
        // Blank lines are kept, since they take up height like the others.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        // A paragraph well inside the width is one line without laying it out.
        if (const auto width = quickWidthMm(measure, paragraph); width && *width < widthMm - 0.01) {
            // The margin of 0.01 mm covers the tolerance of the quick width: in a box of 50 mm a
            // width of 49.98 is accepted, while 49.995 goes to the full layout. Trailing blanks
            // are cut as they are below, so both ways give the same line.
            QString piece = paragraph;
            while (piece.endsWith(' ')) piece.chop(1);
            out << piece;
            continue;
        }
        QTextLayout layout(paragraph, m_font, &measureDevice());
        QTextOption option;
        // Breaks fall only between words. A word wider than the box stays whole on its line, and
        // produce() then marks that line for clipping.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where the line ends, so it must be set before textLength() is read
            // and before the next line is created.
            line.setLineWidth(widthDots);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The blank where a line was broken belongs to neither line.
            while (piece.endsWith(' ')) piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    m_wrappedText = all;
    m_wrappedWidth = widthMm;
    m_wrappedFont = m_font;
    m_wrapped = out;
    return out;
}

// The box's height is the minimum, and a stretching text only grows past it. With lines of 4 mm in
// a box of 10 mm, three lines give 12 mm and two give 10 mm.
double TextElement::printHeightMm() const {
    if (!m_stretch) return rectMm().height();
    return std::max(rectMm().height(), double(lines().size()) * lineHeightMm());
}

void TextElement::produce(const QPointF& origin, Page& page) const {
    if (!isVisible()) return;
    const QStringList all = lines();
    const FontMeasure& measure = fontMeasure(m_font);
    const double lineHeight = measure.lineSpacingMm;
    qsizetype count = all.size();
    if (!m_stretch) {
        // A fixed box shows the lines that fit, and always the first one.
        const auto fit = qsizetype(std::floor((rectMm().height() + 1e-6) / lineHeight));
        // With lines of 4 mm a box of 10 mm fits 2, and a box of 3 mm fits 0, which is raised to
        // 1. The added 1e-6 keeps a box set to exactly three lines from losing the third to
        // rounding.
        count = std::min(count, std::max<qsizetype>(1, fit));
    }
    const QRectF box = rectMm().translated(origin);
    for (qsizetype i = 0; i < count; ++i) {
        // An empty line makes no item but keeps its place, because i still positions the lines
        // after it.
        if (all[i].isEmpty()) continue;
        // Only a width close to the box's is measured by shaping the text.
        bool clip;
        if (const auto width = quickWidthMm(measure, all[i]); width && std::abs(*width - box.width()) > 0.01)
            clip = *width > box.width();
        else
            clip = measure.metrics.horizontalAdvance(all[i]) > box.width() * measureDotsPerMm();
        page.items.push_back(TextItem{QRectF(box.left(), box.top() + double(i) * lineHeight, box.width(), lineHeight),
                                      all[i], m_font, m_color, m_alignment, clip});
    }
}

Element::State TextElement::saveState() const {
    State s = Element::saveState();
    s.font = m_font;
    s.color = m_color;
    return s;
}

void TextElement::restoreState(const State& state) {
    Element::restoreState(state);
    // The restored font shares its data with the one that was saved, so the copy tests in lines()
    // and fontMeasure() can match it again.
    m_font = state.font;
    m_color = state.color;
}

// --- Label -----------------------------------------------------------------

Label::Label(QString name, QString caption) : TextElement(std::move(name)), m_caption(std::move(caption)) {}

Element::State Label::saveState() const {
    State s = TextElement::saveState();
    // Variable uses the same slot for its value, so a state must go back to the kind of element
    // that made it.
    s.content = m_caption;
    return s;
}

void Label::restoreState(const State& state) {
    TextElement::restoreState(state);
    m_caption = state.content.toString();
}

// --- DataText --------------------------------------------------------------

DataText::DataText(QString name, Pipeline* pipeline, QString field)
    : TextElement(std::move(name)), m_pipeline(pipeline), m_field(std::move(field)) {}

// The value is fetched at each call and not kept, so printHeightMm() and produce() agree only
// while the pipeline gives the same value.
QString DataText::text() const {
    if (!m_pipeline || m_field.isEmpty()) return {};
    return formatValue(m_pipeline->value(m_field), m_displayFormat);
}

// --- SystemVariable --------------------------------------------------------

SystemVariable::SystemVariable(QString name, Kind kind, QString displayFormat)
    : TextElement(std::move(name)), m_kind(kind), m_displayFormat(std::move(displayFormat)) {}

QString SystemVariable::text() const {
    const Report* r = report();
    if (!r) return {};
    switch (m_kind) {
    case Kind::PrintDateTime:
        return ui::formatDateTime(r->printDateTime(),
                                  m_displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : m_displayFormat);
    case Kind::PageNumber:
        // Page numbers are read at the moment of the call, so the printed text depends on when
        // produce() runs.
        return QString::number(r->currentPage());
    case Kind::PageCount:
        return QString::number(r->absolutePageCount());
    }
    return {};
}

// --- Variable --------------------------------------------------------------

Variable::Variable(QString name) : TextElement(std::move(name)) {}

QString Variable::text() const { return formatValue(m_value, m_displayFormat); }

Element::State Variable::saveState() const {
    State s = TextElement::saveState();
    // Stored as a variant and not as text, so the restored value still takes its numeric or date
    // format.
    s.content = m_value;
    return s;
}

void Variable::restoreState(const State& state) {
    TextElement::restoreState(state);
    m_value = state.content;
}

// --- Line ------------------------------------------------------------------

Line::Line(QString name, double weight) : Element(std::move(name)), m_weight(weight) {}

void Line::produce(const QPointF& origin, Page& page) const {
    if (!isVisible()) return;
    const QRectF box = rectMm().translated(origin);
    // The pen's edge, not its centre, lies on the box's edge.
    const double half = m_weight * kMmPerInch / 72.0 / 2.0;
    QLineF line;
    // One side of the box is drawn, shifted toward the inside. In a box without height, Top
    // therefore lies just below the edge and Bottom just above it.
    switch (m_position) {
    case Position::Top:
        line = QLineF(box.left(), box.top() + half, box.right(), box.top() + half);
        break;
    case Position::Bottom:
        line = QLineF(box.left(), box.bottom() - half, box.right(), box.bottom() - half);
        break;
    case Position::Left:
        line = QLineF(box.left() + half, box.top(), box.left() + half, box.bottom());
        break;
    case Position::Right:
        line = QLineF(box.right() - half, box.top(), box.right() - half, box.bottom());
        break;
    }
    page.items.push_back(LineItem{line, m_weight, m_color});
}

// --- Image -----------------------------------------------------------------

Image::Image(QString name) : Element(std::move(name)) {}

void Image::produce(const QPointF& origin, Page& page) const {
    if (!isVisible() || m_image.isNull()) return;
    QRectF box = rectMm().translated(origin);
    if (!m_stretch) {
        // Only the ratio of the pixel sizes counts, not the image's resolution: 200 by 100 pixels
        // in a box of 50 by 50 mm become 50 by 25 mm, centred with 12.5 mm free above and below.
        QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        box = QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                     fitted.width(), fitted.height());
    }
    page.items.push_back(ImageItem{box, m_image});
}

}  // namespace report
