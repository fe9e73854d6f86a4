// Names of embedded font subsets in a written PDF file.
#pragma once

#include <QByteArray>

namespace report {

// Qt embeds the used glyphs of each font and tags the subset's name in its
// font descriptor ("/FontName /QABCDE+Arial"), but leaves the tag out of
// the fonts' /BaseFont, which readers and archival checks go by. This gives
// every font that has a tagged descriptor the same tagged name, and moves
// the cross-reference table's offsets (and startxref) by what was inserted.
// A file laid out otherwise than Qt writes it is returned unchanged.
QByteArray tagFontSubsets(const QByteArray& pdf);

}  // namespace report
