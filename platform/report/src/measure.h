// The device that text is measured on while pages are laid out: a fine
// resolution, so that line breaks and heights do not depend on the device
// the pages are drawn on later.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringView>
#include <memory>
#include <optional>

namespace report {

namespace pdf {
class TrueTypeFace;
}

QPaintDevice& measureDevice();
double measureDotsPerMm();

// What laying out text in one font needs, kept per font: the metrics on the
// measuring device and, when the face is one the PDF writer embeds, its
// advances and kerning, which give a line's width without shaping it.
struct FontMeasure {
    QFont font;
    QFontMetricsF metrics;
    double lineSpacingMm = 0;
    double ascentMm = 0;
    std::shared_ptr<const pdf::TrueTypeFace> face;  // null: only Qt measures this font
    double unitsToMm = 0;                          // design units of `face` at the font's size
};

const FontMeasure& fontMeasure(const QFont& font);

// The width of one line of text in mm, from the face's advances and
// kerning pairs, as Qt sets it to within a hundredth of a millimetre;
// nothing when the face is not known or lacks a character.
std::optional<double> quickWidthMm(const FontMeasure& measure, QStringView text);

}  // namespace report
