/*
 * Edits a finished PDF so that its fonts carry the subset tag of their descriptors. readXref()
 * finds the objects in use, objectHead() cuts out each one's dictionary, and tagFontSubsets()
 * pairs fonts with descriptors, splices in the tags in one pass and then corrects the offsets. The
 * work is done with text patterns, not a full parser; if the table cannot be read or an offset
 * lies outside the body, the input comes back as it was.
 */
#include "pdf_fonts.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace report {

namespace {

// Both positions refer to the bytes before any insertion and must be shifted before they are used
// on the output.
struct XrefEntry {
    int object;
    qsizetype entryAt;  // where the entry's 10-digit offset is written
    qsizetype offset;   // where the object starts
};

struct Xref {
    qsizetype tableAt;       // "xref"
    qsizetype startxrefAt;   // the number after "startxref"
    qsizetype startxrefEnd;
    std::vector<XrefEntry> entries;  // objects in use
};

std::optional<Xref> readXref(const QByteArray& pdf) {
    static const QRegularExpression startxref(R"(startxref\s+(\d+)\s+%%EOF\s*$)");
    // Latin-1 turns each byte into one character, so positions in a match are also byte positions.
    // The same holds for the other matches here.
    const QString tail = QString::fromLatin1(pdf.right(64));
    const QRegularExpressionMatch end = startxref.match(tail);
    if (!end.hasMatch()) return std::nullopt;
    Xref xref;
    const qsizetype tailAt = pdf.size() - tail.size();
    xref.startxrefAt = tailAt + end.capturedStart(1);
    xref.startxrefEnd = tailAt + end.capturedEnd(1);
    xref.tableAt = end.captured(1).toLongLong();
    // A cross-reference stream starts with an object number instead of "xref", so files that use
    // one are refused here.
    if (xref.tableAt <= 0 || xref.tableAt >= pdf.size() || !pdf.mid(xref.tableAt).startsWith("xref")) return std::nullopt;

    // Subsections "first count", each followed by count entries of 20 bytes.
    qsizetype at = xref.tableAt + 4;
    static const QRegularExpression header(R"(^\s*(\d+) (\d+)[ \t]*\r?\n)");
    // Positions in this piece count from `at`, which is why entryAt is stored as at + pos.
    const QByteArray tableText = pdf.mid(at, pdf.indexOf("trailer", at) - at);
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch h = header.match(QString::fromLatin1(tableText.mid(pos, 64)));
        if (!h.hasMatch()) break;
        int object = h.captured(1).toInt();
        const int count = h.captured(2).toInt();
        pos += h.capturedLength(0);
        for (int i = 0; i < count; ++i, ++object, pos += 20) {
            const QByteArray entry = tableText.mid(pos, 20);
            // The letter stands at index 17, after 10 digits, a blank, 5 digits and a blank. Free
            // entries are checked and counted but not stored.
            if (entry.size() != 20 || (entry[17] != 'n' && entry[17] != 'f')) return std::nullopt;
            if (entry[17] == 'n') xref.entries.push_back({object, at + pos, entry.left(10).toLongLong()});
        }
    }
    if (xref.entries.empty()) return std::nullopt;
    return xref;
}

// The dictionary of the object at `offset`: up to its stream or its end.
QByteArray objectHead(const QByteArray& pdf, qsizetype offset) {
    // Binary data might contain "endobj" by chance, but the cut at "stream" comes before such
    // data, so the dictionary is still whole.
    const qsizetype end = pdf.indexOf("endobj", offset);
    if (end < 0) return QByteArray();
    const QByteArray head = pdf.mid(offset, end - offset);
    const qsizetype stream = head.indexOf("stream");
    return stream < 0 ? head : head.left(stream);
}

// Reads "/Key 12 0 R" and "/Key [12 0 R]" alike and gives 12. Of a longer array only the first
// reference counts; -1 means there is none.
int reference(const QByteArray& head, const char* key) {
    const QRegularExpression re(QString(R"(/%1\s*\[?\s*(\d+)\s+\d+\s+R)").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

QByteArray tagFontSubsets(const QByteArray& pdf) {
    const std::optional<Xref> xref = readXref(pdf);
    if (!xref) return pdf;

    std::map<int, QByteArray> heads;  // object number -> dictionary text
    std::map<int, qsizetype> offsets;
    for (const XrefEntry& e : xref->entries) {
        if (e.offset <= 0 || e.offset >= xref->tableAt) return pdf;
        offsets[e.object] = e.offset;
        heads[e.object] = objectHead(pdf, e.offset);
    }

    static const QRegularExpression taggedName(R"(/FontName\s*/([A-Z]{6}\+)\S)");
    // The blank required after /Font keeps /FontDescriptor from matching.
    static const QRegularExpression fontType(R"(/Type\s*/Font\s)");
    static const QRegularExpression baseFont(R"(/BaseFont\s*/)");
    static const QRegularExpression alreadyTagged(R"(^[A-Z]{6}\+)");
    std::map<int, QByteArray> tagOfDescriptor;
    for (const auto& [object, head] : heads) {
        const QRegularExpressionMatch m = taggedName.match(QString::fromLatin1(head));
        if (m.hasMatch()) tagOfDescriptor[object] = m.captured(1).toLatin1();
    }
    // Two steps are enough: a simple font is settled in the first, a composite one in the second
    // through its descendant. The limit also stops references that lead in a circle.
    const auto tagOfFont = [&](int object) -> QByteArray {
        // A composite font has no descriptor of its own: its descendant has.
        for (int depth = 0; depth < 2 && object >= 0; ++depth) {
            const auto head = heads.find(object);
            if (head == heads.end()) return QByteArray();
            const int descriptor = reference(head->second, "FontDescriptor");
            if (descriptor >= 0) {
                const auto tag = tagOfDescriptor.find(descriptor);
                return tag == tagOfDescriptor.end() ? QByteArray() : tag->second;
            }
            object = reference(head->second, "DescendantFonts");
        }
        return QByteArray();
    };

    // Insertions: the tag goes right before the font's name.
    std::vector<std::pair<qsizetype, QByteArray>> insertions;
    for (const auto& [object, head] : heads) {
        const QString text = QString::fromLatin1(head);
        if (!fontType.match(text).hasMatch()) continue;
        const QRegularExpressionMatch name = baseFont.match(text);
        if (!name.hasMatch() || alreadyTagged.match(text.mid(name.capturedEnd())).hasMatch()) continue;
        const QByteArray tag = tagOfFont(object);
        // The match ends right after the slash, so this is the file position of the name's first
        // letter.
        if (!tag.isEmpty()) insertions.emplace_back(offsets[object] + name.capturedEnd(), tag);
    }
    if (insertions.empty()) return pdf;
    // The insertions were gathered by object number, but the copying below needs them by rising
    // position.
    std::sort(insertions.begin(), insertions.end());
    // With tags of 7 bytes inserted at 100 and 500, an object at 300 moves by 7 and one at 600 by
    // 14.
    const auto shift = [&](qsizetype position) {
        qsizetype moved = 0;
        for (const auto& [at, bytes] : insertions)
            if (at < position) moved += bytes.size();
        return moved;
    };

    QByteArray out;
    // A tag is six capitals and a plus sign, 7 bytes.
    out.reserve(pdf.size() + qsizetype(insertions.size()) * 7);
    qsizetype copied = 0;
    for (const auto& [at, bytes] : insertions) {
        out += pdf.mid(copied, at - copied);
        out += bytes;
        copied = at;
    }
    // The rest: the objects after the last font, the table and the trailer
    // up to the startxref number, which is written anew.
    out += pdf.mid(copied, xref->startxrefAt - copied);
    const qsizetype moved = shift(xref->tableAt);
    // Ten digits replace ten, so nothing moves while the table is patched. The entries lie behind
    // all insertions and share one shift, while the offset written in each depends on where its
    // object lies.
    for (const XrefEntry& e : xref->entries)
        out.replace(e.entryAt + moved, 10, QByteArray::number(e.offset + shift(e.offset)).rightJustified(10, '0'));
    out += QByteArray::number(xref->tableAt + moved);
    out += pdf.mid(xref->startxrefEnd);
    return out;
}

}  // namespace report
