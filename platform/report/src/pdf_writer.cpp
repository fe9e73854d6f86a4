/*
 * Writes pages straight to PDF, with embedded font subsets and deflated streams. run() reserves
 * the shared objects, turns each page's items into a content stream and writes the fonts last,
 * since only then are the drawn glyphs known; assemble() joins the objects and adds the
 * cross-reference table. Objects get their numbers from allocate(), so they can be referred to
 * before setObject() fills them. Text is set from the face's own advances and kerning, and if one
 * item cannot be drawn this way, the whole run gives no result instead of a partial file.
 */
#include "pdf_writer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFontMetricsF>
#include <QRawFont>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "measure.h"
#include "truetype.h"

#include <zlib.h>

namespace report {

namespace {

using pdf::TrueTypeFace;

// A width of 210 mm becomes 595.276 points.
constexpr double kPointsPerMm = 72.0 / kMmPerInch;
// Page streams are many and alike: a fast level keeps them small enough.
constexpr int kFastCompression = 1;
// Images, font programs and character maps are written once per document, so a slower level is
// affordable for them.
constexpr int kCompression = 6;

// Numbers as PDF writes them: at most three decimals, no trailing zeros.
void number(QByteArray& out, double v) {
    // Rounding first turns -0.0004 into a negative zero, which compares equal to 0 and is then
    // replaced, so "-0" is not written.
    const double rounded = std::round(v * 1000.0) / 1000.0;
    char buf[40];
    // to_chars ignores the locale, so the decimal sign is a point, as PDF requires. A value too
    // long for the buffer is written as 0.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
        out.append('0');
        return;
    }
    // 1.500 becomes 1.5 and 12.000 becomes 12. The point stops the removal of zeros, so 100.000
    // keeps the two in front of it.
    char* p = end;
    while (p > buf && p[-1] == '0') --p;
    if (p > buf && p[-1] == '.') --p;
    out.append(buf, p - buf);
}

// The longest 64-bit value takes 20 characters, so the buffer is large enough and the error code
// needs no test.
void integer(QByteArray& out, long long v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end - buf);
}

// Writes the low 16 bits, highest digit first: 0x41 gives 0041. It serves both glyph numbers and
// UTF-16 units.
void hex4(QByteArray& out, unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    const char b[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(b, 4);
}

// One deflate stream per level, reset for each PDF stream: setting one up
// costs more than compressing a page.
class Deflater {
public:
    // A failed setup is only remembered here; the first use of the object throws.
    explicit Deflater(int level) { m_ok = deflateInit(&m_z, level) == Z_OK; }
    ~Deflater() {
        if (m_ok) deflateEnd(&m_z);
    }
    // zlib's inner state points back to the z_stream it was set up with, so a copy could not be
    // used.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The zlib stream that FlateDecode reads.
    QByteArray operator()(const QByteArray& data) {
        // The reset must come before each run: it clears total_out and lets a stream that was
        // finished start again.
        if (!m_ok || deflateReset(&m_z) != Z_OK) throw std::bad_alloc();
        QByteArray out(qsizetype(deflateBound(&m_z, uLong(data.size()))), Qt::Uninitialized);
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_z.avail_in = uInt(data.size());
        m_z.next_out = reinterpret_cast<Bytef*>(out.data());
        m_z.avail_out = uInt(out.size());
        // deflateBound() gives the largest size the result can have, so a single call has room to
        // finish. Ending in another state counts as failure.
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
        out.truncate(qsizetype(m_z.total_out));
        return out;
    }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// FEFF marks the string as big-endian UTF-16, and hex digits need no escaping of brackets or
// backslashes. "Ab" gives <FEFF00410062>.
QByteArray utf16Text(const QString& s) {
    QByteArray out = "<FEFF";
    for (QChar c : s) hex4(out, c.unicode());
    out += '>';
    return out;
}

// One embedded face: its PDF objects and the glyphs the document draws,
// with the text each stands for.
struct EmbeddedFont {
    std::shared_ptr<const TrueTypeFace> face;
    QByteArray resource;  // F1, F2...
    // Reserved when the face is first met and filled in by writeFonts() at the end.
    int type0 = 0;
    std::vector<QString> used;  // by glyph: the text it stands for; empty when not drawn
};

// A QFont as drawn: its face and size, and where its baseline lies below
// the top of a line.
struct SizedFont {
    QFont font;
    // Not owned: it points to an entry of m_faces, which several sizes of the same face share.
    EmbeddedFont* embedded = nullptr;
    double sizePt = 0;
    double ascentMm = 0;
};

struct EmbeddedImage {
    QByteArray resource;
    // 0 means not written yet, as real object numbers start at 1.
    int object = 0;
};

// Gathers the state of one document and is meant for a single run(): objects, fonts and images are
// not cleared afterwards.
class Writer {
public:
    explicit Writer(QString title) : m_title(std::move(title)) {}

    std::optional<QByteArray> run(const std::vector<Page>& pages);

private:
    // Number n is stored at index n - 1, because object 0 belongs to the free list. Each number
    // taken must be filled before assemble(), or its table entry would point at the object after
    // it.
    int allocate() {
        m_objects.emplace_back();
        return int(m_objects.size());
    }
    // The text is appended to the slot, so a number may be set only once; a second call would put
    // two objects in one slot.
    void setObject(int number, const QByteArray& body) {
        QByteArray& o = m_objects[std::size_t(number - 1)];
        integer(o, number);
        o += " 0 obj\n";
        o += body;
        o += "\nendobj\n";
    }
    // Compression comes first because the dictionary in front of the data must state the packed
    // length.
    void setStream(int number, const QByteArray& dictionary, const QByteArray& data, bool fast = false) {
        const QByteArray packed = (fast ? m_fast : m_deflate)(data);
        QByteArray body = "<<";
        body += dictionary;
        body += " /Filter /FlateDecode /Length ";
        integer(body, packed.size());
        body += ">>\nstream\n";
        body += packed;
        body += "\nendstream";
        setObject(number, body);
    }

    const SizedFont* sized(const QFont& font);
    bool text(QByteArray& out, const TextItem& item, double pageHeightPt);
    void line(QByteArray& out, const LineItem& item, double pageHeightPt);
    bool image(QByteArray& out, const ImageItem& item, double pageHeightPt);
    void color(QByteArray& out, const QColor& c, bool stroke);
    void writeFonts();
    QByteArray assemble(int root, int info) const;

    QString m_title;
    Deflater m_fast{kFastCompression}, m_deflate{kCompression};
    std::vector<QByteArray> m_objects;
    int m_resources = 0;
    // Held by pointer so that m_font and the results of sized() stay valid while the vector grows.
    std::vector<std::unique_ptr<SizedFont>> m_sized;
    std::map<QString, std::unique_ptr<EmbeddedFont>> m_faces;  // by family and style
    // An image drawn on many pages is stored once. Equal pixels loaded twice have different keys
    // and are stored twice.
    std::map<qint64, EmbeddedImage> m_images;             // by QImage::cacheKey
    // Working space for text(), emptied for each item; as members they keep their memory from one
    // item to the next.
    std::vector<std::uint16_t> m_glyphs;
    std::vector<int> m_kerns;

    // Graphics state of the page being written.
    const SizedFont* m_font = nullptr;
    // These mirror what the content stream has set so far, so that an operator is written only on
    // a change. They must be reset wherever the stream's own state is reset.
    QRgb m_fill = 0, m_stroke = 0;
    bool m_fillSet = false, m_strokeSet = false;
    double m_lineWidth = -1;
};

// Finds or creates the entry for a font, or gives null when plain glyphs at their advances would
// not look as Qt draws it. The cheap copy test runs over the whole list before fonts are compared
// in full.
const SizedFont* Writer::sized(const QFont& font) {
    for (const auto& s : m_sized)
        if (s->font.isCopyOf(font)) return s.get();
    for (const auto& s : m_sized)
        if (s->font == font) return s.get();

    // What Qt's engine would draw otherwise than plain glyphs at their advances.
    if (font.pointSizeF() <= 0 || font.underline() || font.overline() || font.strikeOut() ||
        font.capitalization() != QFont::MixedCase || font.wordSpacing() != 0 ||
        !(font.letterSpacing() == 0 ||
          (font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() == 100)) ||
        (font.stretch() != 0 && font.stretch() != 100))
        return nullptr;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return nullptr;
    // A face Qt would embolden or slant itself.
    if ((font.weight() >= QFont::DemiBold) != (raw.weight() >= QFont::DemiBold)) return nullptr;
    if ((font.style() != QFont::StyleNormal) != (raw.style() != QFont::StyleNormal)) return nullptr;

    // The size is not part of the key, so one face at 8 and at 12 points is embedded once, with
    // the glyphs of both.
    const QString key = raw.familyName() + '|' + raw.styleName() + '|' + QString::number(raw.weight()) + '|' +
                        QString::number(int(raw.style()));
    // The lookup inserts an empty entry before the face is loaded, and a failed load leaves it
    // there; loops over m_faces must test for it.
    auto& embedded = m_faces[key];
    if (!embedded) {
        auto face = TrueTypeFace::load(raw);
        if (!face) return nullptr;
        embedded = std::make_unique<EmbeddedFont>();
        embedded->face = std::move(face);
        // The new entry already counts in the map's size, so the first face is named F1.
        embedded->resource = "F" + QByteArray::number(qsizetype(m_faces.size()));
        embedded->type0 = allocate();
    } else if (!embedded->face) {
        return nullptr;
    }
    auto s = std::make_unique<SizedFont>();
    s->font = font;
    s->embedded = embedded.get();
    s->sizePt = font.pointSizeF();
    // Taken from the same device that layout measures on, so baselines follow the metrics the
    // lines were placed with.
    s->ascentMm = QFontMetricsF(font, &measureDevice()).ascent() / measureDotsPerMm();
    m_sized.push_back(std::move(s));
    return m_sized.back().get();
}

// RG sets the colour of strokes and rg that of fills, which PDF keeps apart: lines use the first,
// text the second.
void Writer::color(QByteArray& out, const QColor& c, bool stroke) {
    const QRgb rgb = c.rgb();
    if (stroke ? (m_strokeSet && m_stroke == rgb) : (m_fillSet && m_fill == rgb)) return;
    // PDF wants components from 0 to 1, so 128 is written as 0.502.
    number(out, qRed(rgb) / 255.0);
    out += ' ';
    number(out, qGreen(rgb) / 255.0);
    out += ' ';
    number(out, qBlue(rgb) / 255.0);
    out += stroke ? " RG\n" : " rg\n";
    (stroke ? m_stroke : m_fill) = rgb;
    (stroke ? m_strokeSet : m_fillSet) = true;
}

// False means that the item cannot be drawn faithfully, which makes run() give up. All glyphs are
// looked up before anything is written, so in that case `out` is unchanged.
bool Writer::text(QByteArray& out, const TextItem& item, double pageHeightPt) {
    if (item.text.isEmpty()) return true;
    if (item.color.alpha() != 255) return false;
    const SizedFont* font = sized(item.font);
    if (!font) return false;
    EmbeddedFont& embedded = *font->embedded;
    const TrueTypeFace& face = *embedded.face;

    // Glyphs and the kerning before each, in design units.
    m_glyphs.clear();
    m_kerns.clear();
    long long width = 0;
    const QString& s = item.text;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is one character with one glyph: both units are read here, and the loop
        // then steps over the second.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            length = 2;
        }
        const std::uint16_t g = face.glyph(c);
        if (g == 0) return false;  // Qt would take the character from another font
        const int kern = m_glyphs.empty() ? 0 : face.kerning(m_glyphs.back(), g);
        m_glyphs.push_back(g);
        m_kerns.push_back(kern);
        width += face.advance(g) + kern;
        if (g >= embedded.used.size()) embedded.used.resize(std::size_t(g) + 1);
        // The first text seen for a glyph stays. If two characters share a glyph, text copied from
        // the PDF shows the one that was drawn first.
        if (embedded.used[g].isEmpty()) embedded.used[g] = s.mid(i, length);
        i += length - 1;
    }

    // At 10 pt and 2048 units per em, a text of 1000 units is 4.883 points or about 1.72 mm wide.
    const double unitsToMm = font->sizePt / face.unitsPerEm() / kPointsPerMm;
    const double widthMm = double(width) * unitsToMm;
    // Left is the default, so a justified line also starts at the left edge.
    double x = item.rect.left();
    if (item.alignment & Qt::AlignRight)
        x = item.rect.right() - widthMm;
    else if (item.alignment & Qt::AlignHCenter)
        x = item.rect.center().x() - widthMm / 2;
    const double baseline = item.rect.top() + font->ascentMm;

    if (item.clip) {
        // Only the sides: ascents and descents may pass the line's box.
        out += "q ";
        number(out, item.rect.left() * kPointsPerMm);
        out += ' ';
        // PDF counts y from the bottom of the page, so the rectangle is given by its lower edge. A
        // line at 20 mm from the top and 4 mm high is clipped from 16 to 28 mm.
        number(out, pageHeightPt - (item.rect.top() + 2 * item.rect.height()) * kPointsPerMm);
        out += ' ';
        number(out, item.rect.width() * kPointsPerMm);
        out += ' ';
        number(out, 3 * item.rect.height() * kPointsPerMm);
        // W makes the rectangle the clip, and n ends the path without painting it.
        out += " re W n\n";
    }
    color(out, item.color, false);
    out += "BT ";
    // The font set by Tf stays in force after ET, so it is written only when face or size changes.
    // Different QFonts with the same face and size count as one.
    if (m_font == nullptr || m_font->embedded != font->embedded || m_font->sizePt != font->sizePt) {
        out += '/';
        out += embedded.resource;
        out += ' ';
        number(out, font->sizePt);
        out += " Tf ";
        m_font = font;
    }
    // BT resets the text position, so these coordinates count from the page's corner and not from
    // the text before.
    number(out, x * kPointsPerMm);
    out += ' ';
    number(out, pageHeightPt - baseline * kPointsPerMm);
    out += " Td [<";
    for (std::size_t k = 0; k < m_glyphs.size(); ++k) {
        if (m_kerns[k] != 0) {
            out += "> ";
            // Numbers in TJ are thousandths of the size and move the next glyph to the left, hence
            // the minus sign: a kerning of -150 at 2048 units per em is written as 73.242 and
            // draws the glyphs closer.
            number(out, -double(m_kerns[k]) * 1000.0 / face.unitsPerEm());
            out += " <";
        }
        // The glyph number itself is the character code, two bytes long, as the Identity-H
        // encoding in writeFonts() expects.
        hex4(out, m_glyphs[k]);
    }
    out += ">] TJ ET\n";
    if (item.clip) {
        out += "Q\n";
        // Q restores what was set inside.
        m_font = nullptr;
        // Forgetting costs at most a repeated operator; remembering would let the next item rely
        // on settings that Q has undone.
        m_fillSet = m_strokeSet = false;
        m_lineWidth = -1;
    }
    return true;
}

void Writer::line(QByteArray& out, const LineItem& item, double pageHeightPt) {
    // The width stays set in the stream, so lines of equal weight in a row write it once.
    if (m_lineWidth != item.weight) {
        number(out, item.weight);  // points
        out += " w\n";
        m_lineWidth = item.weight;
    }
    color(out, item.color, true);
    number(out, item.line.x1() * kPointsPerMm);
    out += ' ';
    number(out, pageHeightPt - item.line.y1() * kPointsPerMm);
    out += " m ";
    number(out, item.line.x2() * kPointsPerMm);
    out += ' ';
    number(out, pageHeightPt - item.line.y2() * kPointsPerMm);
    out += " l S\n";
}

bool Writer::image(QByteArray& out, const ImageItem& item, double pageHeightPt) {
    if (item.image.isNull()) return true;
    // A new key gets an entry with object 0, so the pixels are written at first use and later uses
    // only place the image again.
    EmbeddedImage& e = m_images[item.image.cacheKey()];
    if (e.object == 0) {
        const bool alpha = item.image.hasAlphaChannel();
        // RGBA8888 is not premultiplied, so the colours are unchanged by the alpha, which goes
        // into a separate mask.
        const QImage rgb = item.image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        const int w = rgb.width(), h = rgb.height();
        QByteArray colours, mask;
        colours.reserve(qsizetype(w) * h * 3);
        if (alpha) mask.reserve(qsizetype(w) * h);
        // QImage pads its rows to multiples of 4 bytes, while PDF expects them back to back: a row
        // of 5 pixels has 15 bytes of colour but takes 16 in the QImage. Rows are therefore copied
        // one at a time.
        for (int y = 0; y < h; ++y) {
            const uchar* line = rgb.constScanLine(y);
            if (!alpha) {
                colours.append(reinterpret_cast<const char*>(line), qsizetype(w) * 3);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                colours.append(reinterpret_cast<const char*>(line + x * 4), 3);
                mask.append(char(line[x * 4 + 3]));
            }
        }
        QByteArray size = " /Width ";
        integer(size, w);
        size += " /Height ";
        integer(size, h);
        size += " /BitsPerComponent 8";
        e.object = allocate();
        e.resource = "Im" + QByteArray::number(qsizetype(m_images.size()));
        QByteArray dictionary = " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB";
        if (alpha) {
            // The mask is a grey image of the same size, where 255 is opaque and 0 lets the page
            // show through.
            const int smask = allocate();
            setStream(smask, " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray", mask);
            dictionary += " /SMask " + QByteArray::number(smask) + " 0 R";
        }
        setStream(e.object, dictionary, colours);
    }
    // An image fills a square of 1 by 1 with its lower left corner at the origin, so the matrix
    // scales by the box's size and moves to its bottom edge. Only the matrix changes between q and
    // Q, so the remembered font and colours still hold.
    out += "q ";
    number(out, item.rect.width() * kPointsPerMm);
    out += " 0 0 ";
    number(out, item.rect.height() * kPointsPerMm);
    out += ' ';
    number(out, item.rect.left() * kPointsPerMm);
    out += ' ';
    number(out, pageHeightPt - item.rect.bottom() * kPointsPerMm);
    out += " cm /";
    out += e.resource;
    out += " Do Q\n";
    return true;
}

// Must run after the last page, when `used` is complete. For each face the Type0 font leads to a
// CID font, this to the descriptor and that to the font program; a map back to Unicode hangs on
// the Type0 font.
void Writer::writeFonts() {
    for (const auto& [key, e] : m_faces) {
        if (!e || !e->face) continue;
        const TrueTypeFace& face = *e->face;
        // The set is sorted, so the same glyphs give the same tag in whatever order they were
        // drawn.
        std::set<std::uint16_t> glyphs;
        for (std::size_t g = 0; g < e->used.size(); ++g)
            if (!e->used[g].isEmpty()) glyphs.insert(std::uint16_t(g));

        // A subset's name carries a tag of six capitals made from what it holds.
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
        for (QChar c : face.postScriptName()) mix(c.unicode());
        for (std::uint16_t g : glyphs) mix(g);
        QByteArray name;
        // The letters are base 26 digits of the hash, lowest first: a remainder of 0 gives A and
        // 25 gives Z.
        for (int i = 0; i < 6; ++i, hash /= 26) name += char('A' + hash % 26);
        name += '+' + face.postScriptName().toLatin1();

        // Font measures in PDF are thousandths of the size: at 2048 units per em an advance of
        // 1024 becomes 500.
        const double scale = 1000.0 / face.unitsPerEm();
        const int cid = allocate(), descriptor = allocate(), file = allocate(), toUnicode = allocate();
        const QByteArray program = face.subset(glyphs);
        // Length1 is the size of the unpacked font program; setStream() adds the packed one.
        setStream(file, " /Length1 " + QByteArray::number(program.size()), program);

        QByteArray d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            if (i) d += ' ';
            number(d, face.boundingBox()[std::size_t(i)] * scale);
        }
        d += "] /ItalicAngle ";
        number(d, face.italicAngle());
        d += " /Ascent ";
        number(d, face.ascender() * scale);
        d += " /Descent ";
        number(d, face.descender() * scale);
        d += " /CapHeight ";
        number(d, face.capHeight() * scale);
        d += " /StemV 80 /FontFile2 ";
        integer(d, file);
        d += " 0 R >>";
        setObject(descriptor, d);

        QByteArray widths = "[";
        // Each glyph has a list of its own, such as "36 [500]", so gaps between glyph numbers need
        // no filling.
        for (std::uint16_t g : glyphs) {
            integer(widths, g);
            widths += " [";
            number(widths, face.advance(g) * scale);
            widths += "] ";
        }
        widths += ']';
        QByteArray c = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        integer(c, descriptor);
        // The identity map uses codes directly as glyph numbers, so the subset must keep the
        // face's numbering. The default width of 0 does not touch drawn glyphs, as each is listed
        // in /W.
        c += " 0 R /DW 0 /W " + widths + " /CIDToGIDMap /Identity >>";
        setObject(cid, c);

        // Codes in the pages are glyph numbers, so searching and copying text depend on this map.
        QByteArray map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        auto it = glyphs.begin();
        while (it != glyphs.end()) {
            // A block may hold at most 100 entries: 250 glyphs give blocks of 100, 100 and 50.
            const std::size_t chunk = std::min<std::size_t>(100, std::size_t(std::distance(it, glyphs.end())));
            integer(map, qsizetype(chunk));
            map += " beginbfchar\n";
            for (std::size_t k = 0; k < chunk; ++k, ++it) {
                map += '<';
                hex4(map, *it);
                map += "> <";
                // A character beyond the basic plane gives two groups of four digits, its
                // surrogate pair.
                for (QChar ch : e->used[*it]) hex4(map, ch.unicode());
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        setStream(toUnicode, QByteArray(), map);

        QByteArray t = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
        integer(t, cid);
        t += " 0 R] /ToUnicode ";
        integer(t, toUnicode);
        t += " 0 R >>";
        setObject(e->type0, t);
    }
}

QByteArray Writer::assemble(int root, int info) const {
    // The four bytes above 127 in the second line mark the file as binary for programs that
    // transfer it.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::size_t total = std::size_t(out.size());
    for (const QByteArray& o : m_objects) total += std::size_t(o.size());
    out.reserve(qsizetype(total + m_objects.size() * 20 + 256));
    std::vector<qsizetype> offsets;
    offsets.reserve(m_objects.size());
    for (const QByteArray& o : m_objects) {
        // Noted before the object is added. The order of m_objects is that of the numbers, so the
        // table can be written straight from this list.
        offsets.push_back(out.size());
        out += o;
    }
    const qsizetype xref = out.size();
    out += "xref\n0 ";
    integer(out, qsizetype(m_objects.size() + 1));
    out += "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        QByteArray entry = QByteArray::number(offset).rightJustified(10, '0');
        out += entry;
        // An entry must be exactly 20 bytes, since readers find one by its index; the blank before
        // the line end makes up the last of them.
        out += " 00000 n \n";
    }
    const QByteArray id =
        QCryptographicHash::hash(m_title.toUtf8() + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                                     QByteArray::number(xref),
                                 QCryptographicHash::Md5)
            .toHex()
            .toUpper();
    out += "trailer\n<< /Size ";
    integer(out, qsizetype(m_objects.size() + 1));
    out += " /Root ";
    integer(out, root);
    out += " 0 R /Info ";
    integer(out, info);
    out += " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n";
    integer(out, xref);
    out += "\n%%EOF\n";
    return out;
}

std::optional<QByteArray> Writer::run(const std::vector<Page>& pages) {
    // These come first because pages refer to the page tree and the resources long before either
    // can be written.
    const int root = allocate(), pageTree = allocate(), info = allocate();
    m_resources = allocate();
    std::vector<int> pageObjects;
    QByteArray content;
    for (const Page& page : pages) {
        const double widthPt = page.size.width() * kPointsPerMm, heightPt = page.size.height() * kPointsPerMm;
        content.resize(0);  // keeps its room for the next page
        content += "0 J\n";  // flat line ends, as the pages are drawn on screen
        // Each content stream starts with a fresh graphics state, so nothing set on the previous
        // page may be relied on.
        m_font = nullptr;
        m_fillSet = m_strokeSet = false;
        m_lineWidth = -1;
        for (const PageItem& item : page.items) {
            bool drawn = true;
            if (const auto* t = std::get_if<TextItem>(&item))
                drawn = text(content, *t, heightPt);
            else if (const auto* l = std::get_if<LineItem>(&item))
                line(content, *l, heightPt);
            else if (const auto* i = std::get_if<ImageItem>(&item))
                drawn = image(content, *i, heightPt);
            if (!drawn) return std::nullopt;
        }
        const int pageObject = allocate(), contents = allocate();
        setStream(contents, QByteArray(), content, true);
        QByteArray p = "<< /Type /Page /Parent ";
        integer(p, pageTree);
        p += " 0 R /MediaBox [0 0 ";
        number(p, widthPt);
        p += ' ';
        number(p, heightPt);
        p += "] /Contents ";
        integer(p, contents);
        p += " 0 R /Resources ";
        integer(p, m_resources);
        p += " 0 R >>";
        setObject(pageObject, p);
        pageObjects.push_back(pageObject);
    }
    writeFonts();

    // All pages share one resource dictionary, which has to wait until every page has added its
    // fonts and images.
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (const auto& [key, e] : m_faces) {
        if (!e || !e->face) continue;
        resources += " /" + e->resource + ' ';
        integer(resources, e->type0);
        resources += " 0 R";
    }
    resources += " >> /XObject <<";
    for (const auto& [key, e] : m_images) {
        resources += " /" + e.resource + ' ';
        integer(resources, e.object);
        resources += " 0 R";
    }
    resources += " >> >>";
    setObject(m_resources, resources);

    QByteArray kids = "<< /Type /Pages /Kids [";
    for (int p : pageObjects) {
        integer(kids, p);
        kids += " 0 R ";
    }
    kids += "] /Count ";
    integer(kids, qsizetype(pageObjects.size()));
    kids += " >>";
    setObject(pageTree, kids);
    QByteArray catalog = "<< /Type /Catalog /Pages ";
    integer(catalog, pageTree);
    catalog += " 0 R >>";
    setObject(root, catalog);
    setObject(info, "<< /Title " + utf16Text(m_title) + " /CreationDate (D:" +
                        QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toLatin1() + ") >>");
    return assemble(root, info);
}

}  // namespace

// A new Writer for each call keeps documents apart. The caller must be ready for an empty result,
// which one item that cannot be drawn is enough to cause.
std::optional<QByteArray> writePdf(const std::vector<Page>& pages, const QString& title) {
    return Writer(title).run(pages);
}

}  // namespace report
