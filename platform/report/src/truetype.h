// A TrueType face as the PDF writer embeds it: glyphs for characters,
// advances and kerning pairs in design units, the metrics of the font
// descriptor, and programs that hold only the glyphs a document draws.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace report::pdf {

class TrueTypeFace {
public:
    // Nothing when the face has no TrueType outlines (a CFF font), or kerns
    // through tables this class does not read: such text goes through Qt.
    static std::shared_ptr<const TrueTypeFace> load(const QRawFont& raw);

    int unitsPerEm() const { return m_unitsPerEm; }
    // The glyph of a character, 0 when the face has none.
    std::uint16_t glyph(char32_t c) const;
    int advance(std::uint16_t glyph) const;
    int kerning(std::uint16_t left, std::uint16_t right) const;

    const QString& postScriptName() const { return m_postScriptName; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; }  // negative
    int capHeight() const { return m_capHeight; }
    const std::array<int, 4>& boundingBox() const { return m_bbox; }  // xMin, yMin, xMax, yMax
    double italicAngle() const { return m_italicAngle; }

    // A program with the outlines of `glyphs` (and of the glyphs they are
    // built from) only; every other glyph keeps its number, empty, so the
    // document's glyph numbers stay valid.
    QByteArray subset(const std::set<std::uint16_t>& glyphs) const;

private:
    QByteArray table(const char* tag) const;

    QRawFont m_raw;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    bool m_longLoca = false;
    QByteArray m_loca, m_glyf, m_hmtx;
    int m_metricsCount = 0;  // entries of hmtx with their own advance
    QString m_postScriptName;
    int m_ascender = 0, m_descender = 0, m_capHeight = 0;
    std::array<int, 4> m_bbox{};
    double m_italicAngle = 0;
    std::unordered_map<std::uint32_t, std::int16_t> m_kerning;  // left << 16 | right
    std::vector<bool> m_kernsAfter;  // by glyph: some pair starts with it
    mutable std::array<std::int32_t, 256> m_latin;  // -1 not looked up yet
    mutable QHash<char32_t, std::uint16_t> m_others;
};

}  // namespace report::pdf
