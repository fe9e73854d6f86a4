/*
 * Measures fonts for layout, once per font, and adds up line widths without shaping. fontMeasure()
 * keeps the metrics and, for a plain font, its face; quickWidthMm() works from that face and gives
 * nothing where shaping could differ, which sends the caller back to Qt. The cache is one static
 * list without a lock, so calls must come from one thread.
 */
#include "measure.h"

#include <QRawFont>
#include <vector>

#include "report/page.h"
#include "truetype.h"

namespace report {

const FontMeasure& fontMeasure(const QFont& font) {
    // Elements hold copies of a few fonts: the copy test finds them at once.
    static std::vector<std::unique_ptr<FontMeasure>> cache;
    for (const auto& m : cache)
        if (m->font.isCopyOf(font)) return *m;
    for (const auto& m : cache)
        if (m->font == font) return *m;
    // Clearing frees the entries, so a reference handed out earlier lasts only until a later call
    // with a new font. Callers should use it at once and not store it.
    if (cache.size() >= 64) cache.clear();

    auto m = std::make_unique<FontMeasure>(FontMeasure{font, QFontMetricsF(font, &measureDevice()), 0, 0, nullptr, 0});
    m->lineSpacingMm = m->metrics.lineSpacing() / measureDotsPerMm();
    m->ascentMm = m->metrics.ascent() / measureDotsPerMm();
    const bool plain = font.pointSizeF() > 0 && font.capitalization() == QFont::MixedCase && font.wordSpacing() == 0 &&
                       (font.letterSpacing() == 0 ||
                        (font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() == 100)) &&
                       (font.stretch() == 0 || font.stretch() == 100);
    if (plain) {
        const QRawFont raw = QRawFont::fromFont(font);
        // A face Qt would embolden or slant itself is not the face's own width.
        if (raw.isValid() && (font.weight() >= QFont::DemiBold) == (raw.weight() >= QFont::DemiBold) &&
            (font.style() != QFont::StyleNormal) == (raw.style() != QFont::StyleNormal))
            m->face = pdf::TrueTypeFace::load(raw);
        // At 10 pt and 2048 units per em, one unit is about 0.0017 mm.
        if (m->face) m->unitsToMm = font.pointSizeF() / m->face->unitsPerEm() * kMmPerInch / 72.0;
    }
    cache.push_back(std::move(m));
    return *cache.back();
}

std::optional<double> quickWidthMm(const FontMeasure& measure, QStringView text) {
    if (!measure.face) return std::nullopt;
    const pdf::TrueTypeFace& face = *measure.face;
    long long units = 0;
    std::uint16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Beyond Latin, shaping may join or reorder: Qt measures that.
        if (c >= 0x0300) return std::nullopt;
        // Surrogates lie above the limit too, so each unit that gets here is a whole character.
        // Glyph 0 means the face lacks it.
        const std::uint16_t g = face.glyph(c);
        if (g == 0) return std::nullopt;
        units += face.advance(g);
        if (i > 0) units += face.kerning(previous, g);
        previous = g;
    }
    return double(units) * measure.unitsToMm;
}

}  // namespace report
