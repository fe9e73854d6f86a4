/*
 * Reads a TrueType font through Qt's raw tables, answers for glyph numbers, advances and kerning
 * in font units, and builds a smaller font holding only chosen glyphs. load() checks the tables
 * and keeps what the other methods index, returning null for a face this code cannot handle.
 * subset() leaves glyph numbers unchanged, so text written with the numbers from glyph() stays
 * valid for the reduced font. The byte helpers work in big-endian order, as the format requires.
 */
#include "truetype.h"

#include <algorithm>
#include <map>
#include <vector>

namespace report::pdf {

namespace {

std::uint16_t u16(const QByteArray& b, qsizetype at) {
    // A read outside the table gives 0, so absent optional tables such as OS/2 or kern need no
    // separate test by the callers.
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint16_t(p[0] << 8 | p[1]);
}

std::int16_t s16(const QByteArray& b, qsizetype at) { return std::int16_t(u16(b, at)); }

std::uint32_t u32(const QByteArray& b, qsizetype at) { return std::uint32_t(u16(b, at)) << 16 | u16(b, at + 2); }

// Overwrites bytes that must already exist; the append functions grow the array instead.
void put16(QByteArray& b, qsizetype at, std::uint16_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v) {
    put16(b, at, std::uint16_t(v >> 16));
    put16(b, at + 2, std::uint16_t(v & 0xFFFF));
}

void append16(QByteArray& b, std::uint16_t v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void append32(QByteArray& b, std::uint32_t v) {
    append16(b, std::uint16_t(v >> 16));
    append16(b, std::uint16_t(v & 0xFFFF));
}

// Sum of big-endian 32-bit words modulo 2^32, the last one padded with zeros: bytes 01 02 03 04 05
// give 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t checksum(const QByteArray& b) {
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < b.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) word = word << 8 | (i + k < b.size() ? std::uint8_t(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// The PostScript name (name id 6), from a Windows (UTF-16) or a Macintosh
// (Roman) record.
QString readPostScriptName(const QByteArray& name) {
    const int count = u16(name, 2);
    const int strings = u16(name, 4);
    QString mac;
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + qsizetype(i) * 12;
        const int platform = u16(name, r), id = u16(name, r + 6), length = u16(name, r + 8), offset = u16(name, r + 10);
        // Records whose string would run past the table are skipped.
        if (id != 6 || strings + offset + length > name.size()) continue;
        const QByteArray bytes = name.mid(strings + offset, length);
        // A UTF-16 record wins at once; a Macintosh one is only kept as a fallback, since a UTF-16
        // record may still follow.
        if (platform == 3 || platform == 0) {
            QString s;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2) s += QChar(u16(bytes, k));
            if (!s.isEmpty()) return s;
        } else if (platform == 1) {
            mac = QString::fromLatin1(bytes);
        }
    }
    return mac;
}

}  // namespace

std::shared_ptr<const TrueTypeFace> TrueTypeFace::load(const QRawFont& raw) {
    if (!raw.isValid()) return nullptr;
    auto face = std::make_shared<TrueTypeFace>();
    TrueTypeFace& f = *face;
    f.m_raw = raw;
    const QByteArray head = raw.fontTable("head"), hhea = raw.fontTable("hhea"), maxp = raw.fontTable("maxp");
    f.m_loca = raw.fontTable("loca");
    f.m_glyf = raw.fontTable("glyf");
    f.m_hmtx = raw.fontTable("hmtx");
    // These sizes cover the furthest fields read below: head at 50, hhea at 34 and maxp at 4.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || f.m_loca.isEmpty() || f.m_glyf.isEmpty() ||
        f.m_hmtx.isEmpty())
        return nullptr;
    // HarfBuzz, which lays out Qt's text, kerns by GPOS when a face has it;
    // this class reads the older kern table only, so a face that has GPOS
    // and no kern table would be set wider here than Qt measures it.
    const QByteArray kern = raw.fontTable("kern");
    if (kern.isEmpty() && !raw.fontTable("GPOS").isEmpty()) return nullptr;

    f.m_unitsPerEm = u16(head, 18);
    // 16 is the smallest em the format allows.
    if (f.m_unitsPerEm < 16) return nullptr;
    f.m_bbox = {s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42)};
    f.m_longLoca = s16(head, 50) == 1;
    f.m_glyphCount = u16(maxp, 4);
    f.m_metricsCount = u16(hhea, 34);
    // loca has one entry more than there are glyphs, as each glyph ends where the next starts: 100
    // glyphs need 101 entries, 404 bytes long or 202 short. After this, advance() and subset()
    // read real entries, not the zeros of a short table.
    if (f.m_glyphCount == 0 || f.m_metricsCount == 0 || f.m_hmtx.size() < qsizetype(f.m_metricsCount) * 4 ||
        f.m_loca.size() < qsizetype(f.m_glyphCount + 1) * (f.m_longLoca ? 4 : 2))
        return nullptr;
    f.m_ascender = s16(hhea, 4);
    f.m_descender = s16(hhea, 6);
    const QByteArray os2 = raw.fontTable("OS/2");
    // The cap height field exists from OS/2 version 2 on; otherwise the ascender stands in.
    f.m_capHeight = u16(os2, 0) >= 2 && os2.size() >= 90 ? s16(os2, 88) : f.m_ascender;
    const QByteArray post = raw.fontTable("post");
    // The angle is 16.16 fixed point: 0xFFF40000 is -786432, which gives -12.0.
    if (post.size() >= 8) f.m_italicAngle = double(std::int32_t(u32(post, 4))) / 65536.0;
    f.m_postScriptName = readPostScriptName(raw.fontTable("name"));
    if (f.m_postScriptName.isEmpty()) {
        // Family "Foo Sans" with style "Bold" becomes FooSans-Bold.
        f.m_postScriptName = raw.familyName().remove(' ');
        if (raw.styleName() != "Regular" && !raw.styleName().isEmpty()) f.m_postScriptName += '-' + raw.styleName().remove(' ');
    }
    // PDF names are ASCII without delimiters.
    f.m_postScriptName.removeIf([](QChar c) { return c.unicode() <= ' ' || c.unicode() > '~' || QStringLiteral("()<>[]{}/%#").contains(c); });
    if (f.m_postScriptName.isEmpty()) f.m_postScriptName = "Font";

    // Horizontal format-0 subtables of a version-0 kern table.
    if (u16(kern, 0) == 0) {
        const int tables = u16(kern, 2);
        qsizetype at = 4;
        for (int t = 0; t < tables && at + 6 <= kern.size(); ++t) {
            const int length = u16(kern, at + 2), coverage = u16(kern, at + 4);
            const bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
            if ((coverage >> 8) == 0 && horizontal && !minimum && !cross) {
                const int pairs = u16(kern, at + 6);
                for (int p = 0; p < pairs; ++p) {
                    // Pairs start after the 6-byte subtable header and 8 bytes of count and search
                    // fields; each holds left glyph, right glyph and value.
                    const qsizetype e = at + 14 + qsizetype(p) * 6;
                    if (e + 6 > kern.size()) break;
                    // Left glyph in the high half, right in the low: 5 and 9 give 0x00050009, the
                    // key kerning() looks up.
                    const std::uint32_t key = std::uint32_t(u16(kern, e)) << 16 | u16(kern, e + 2);
                    // With the override bit the value replaces earlier ones; otherwise subtables
                    // add up, so -20 and then -10 give -30.
                    if (coverage & 8)
                        f.m_kerning[key] = s16(kern, e + 4);
                    else
                        f.m_kerning[key] += s16(kern, e + 4);
                }
            }
            // A length below the header's own size cannot lead to the next subtable; zero would
            // read this one again.
            if (length < 6) break;
            at += length;
        }
    }
    // One flag per left glyph lets kerning() skip the map search for glyphs that start no pair.
    f.m_kernsAfter.assign(std::size_t(f.m_glyphCount), false);
    for (const auto& [pair, value] : f.m_kerning)
        if (value != 0 && (pair >> 16) < std::uint32_t(f.m_glyphCount)) f.m_kernsAfter[pair >> 16] = true;
    // -1 marks a character not looked up yet, because 0 is a valid answer.
    f.m_latin.fill(-1);
    return face;
}

// Answers are remembered, misses included. The caches change inside a const method without a lock,
// so calls on one face must come from one thread at a time.
std::uint16_t TrueTypeFace::glyph(char32_t c) const {
    if (c < 256 && m_latin[c] >= 0) return std::uint16_t(m_latin[c]);
    if (c >= 256) {
        const auto it = m_others.constFind(c);
        if (it != m_others.constEnd()) return *it;
    }
    QChar chars[2];
    int n = 1;
    // Qt takes UTF-16 here: U+1F600 goes in as D83D DE00 and comes back as one glyph.
    if (c > 0xFFFF) {
        chars[0] = QChar::highSurrogate(c);
        chars[1] = QChar::lowSurrogate(c);
        n = 2;
    } else {
        chars[0] = QChar(char16_t(c));
    }
    quint32 glyphs[2] = {0, 0};
    int count = 2;
    if (!m_raw.glyphIndexesForChars(chars, n, glyphs, &count) || count < 1) glyphs[0] = 0;
    // A failed lookup or a number outside the face ends as 0, .notdef.
    const std::uint16_t g = glyphs[0] < quint32(m_glyphCount) ? std::uint16_t(glyphs[0]) : 0;
    if (c < 256)
        m_latin[c] = g;
    else
        m_others.insert(c, g);
    return g;
}

int TrueTypeFace::advance(std::uint16_t glyph) const {
    // Glyphs beyond the full metrics share the last advance: with 3 metrics, glyph 10 reads entry
    // 2, at byte 8.
    const int entry = std::min<int>(glyph, m_metricsCount - 1);
    return u16(m_hmtx, qsizetype(entry) * 4);
}

int TrueTypeFace::kerning(std::uint16_t left, std::uint16_t right) const {
    if (left >= m_kernsAfter.size() || !m_kernsAfter[left]) return 0;
    const auto it = m_kerning.find(std::uint32_t(left) << 16 | right);
    return it == m_kerning.end() ? 0 : it->second;
}

QByteArray TrueTypeFace::table(const char* tag) const { return m_raw.fontTable(tag); }

QByteArray TrueTypeFace::subset(const std::set<std::uint16_t>& wanted) const {
    auto location = [&](int g) -> std::pair<qsizetype, qsizetype> {
        // Short offsets count in units of two bytes, so a stored 50 means byte 100. An inverted or
        // overlong range is treated as an empty glyph.
        const qsizetype from = m_longLoca ? qsizetype(u32(m_loca, qsizetype(g) * 4)) : qsizetype(u16(m_loca, qsizetype(g) * 2)) * 2;
        const qsizetype to = m_longLoca ? qsizetype(u32(m_loca, qsizetype(g + 1) * 4))
                                        : qsizetype(u16(m_loca, qsizetype(g + 1) * 2)) * 2;
        if (from > to || to > m_glyf.size()) return {0, 0};
        return {from, to};
    };

    // The glyphs asked for, .notdef, and the components of composite glyphs.
    std::set<std::uint16_t> keep{0};
    std::vector<std::uint16_t> queue(wanted.begin(), wanted.end());
    while (!queue.empty()) {
        const std::uint16_t g = queue.back();
        queue.pop_back();
        // insert() tells whether the glyph is new, so none is expanded twice and composites that
        // refer to each other cannot loop forever.
        if (g >= m_glyphCount || !keep.insert(g).second) continue;
        const auto [from, to] = location(g);
        // A negative contour count marks a composite, whose component records follow the 10-byte
        // glyph header.
        if (to - from < 10 || s16(m_glyf, from) >= 0) continue;
        qsizetype at = from + 10;
        for (;;) {
            if (at + 4 > to) break;
            // A record is flags, glyph number, two arguments as words or bytes, and an optional
            // scale of 2, 4 or 8 bytes; 0x0020 says another follows. Flags 0x0029 make 4 + 4 + 2 =
            // 10 bytes with one more record after. A wrong step would misread the next glyph
            // number.
            const int flags = u16(m_glyf, at);
            queue.push_back(u16(m_glyf, at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) at += 2;
            else if (flags & 0x0040) at += 4;
            else if (flags & 0x0080) at += 8;
            if (!(flags & 0x0020)) break;
        }
    }
    for (std::uint16_t g : wanted)
        if (g < m_glyphCount) keep.insert(g);

    QByteArray glyf, loca;
    loca.reserve(qsizetype(m_glyphCount + 1) * 4);
    for (int g = 0; g < m_glyphCount; ++g) {
        // Written for dropped glyphs too, which get zero length and so keep the numbering that
        // hmtx and cmap depend on. Of 3 glyphs, keeping 0 (20 bytes) and 2 (10 bytes) gives
        // offsets 0, 20, 20, 32.
        append32(loca, std::uint32_t(glyf.size()));
        if (!keep.count(std::uint16_t(g))) continue;
        const auto [from, to] = location(g);
        glyf.append(m_glyf.constData() + from, to - from);
        while (glyf.size() % 4) glyf.append('\0');
    }
    append32(loca, std::uint32_t(glyf.size()));

    std::map<QByteArray, QByteArray> tables;
    QByteArray head = table("head");
    put32(head, 8, 0);  // checkSumAdjustment, set below
    // loca was rebuilt with 32-bit offsets, so head must say so whatever the source used.
    put16(head, 50, 1);  // long loca offsets
    tables["head"] = head;
    tables["loca"] = loca;
    tables["glyf"] = glyf;
    tables["hmtx"] = m_hmtx;
    // cvt, fpgm and prep go along because the glyphs' own instructions can depend on them.
    for (const char* tag : {"hhea", "maxp", "cvt ", "fpgm", "prep", "cmap", "OS/2", "name"}) {
        const QByteArray t = table(tag);
        if (!t.isEmpty()) tables[tag] = t;
    }
    QByteArray post = table("post");
    if (post.size() >= 32) {
        post.truncate(32);  // version 3: no glyph names
        put32(post, 0, 0x00030000);
        tables["post"] = post;
    }

    const int count = int(tables.size());
    // The directory's search fields come from the largest power of two not above the count: 12
    // tables give 8, hence 128, 3 and 64.
    int power = 1, log2 = 0;
    while (power * 2 <= count) power *= 2, ++log2;
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, std::uint16_t(count));
    append16(out, std::uint16_t(power * 16));
    append16(out, std::uint16_t(log2));
    append16(out, std::uint16_t(count * 16 - power * 16));
    qsizetype offset = 12 + qsizetype(count) * 16;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {  // std::map keeps the tags sorted
        out.append(tag);
        append32(out, checksum(data));
        append32(out, std::uint32_t(offset));
        append32(out, std::uint32_t(data.size()));
        if (tag == "head") headAt = offset;
        // Rounded up to a multiple of 4, so 54 bytes take 56. This must match the padding below,
        // while the directory records the unpadded size.
        offset += (data.size() + 3) & ~qsizetype(3);
    }
    for (const auto& [tag, data] : tables) {
        out.append(data);
        while (out.size() % 4) out.append('\0');
    }
    // The whole file has to sum to this constant, so the field takes the difference. It comes
    // last, with every table in place and the field still zero.
    put32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

}  // namespace report::pdf
