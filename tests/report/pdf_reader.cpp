/*
 * Reads PDFs back in two independent ways. Poppler supplies pages, words and fonts, which are
 * converted to millimetres and plain Qt values, while regular expressions over the raw bytes
 * supply the size of each font program, joined to poppler's fonts by name. The cross-reference
 * check does without poppler and compares the table's offsets with the bytes found there.
 */
#include "pdf_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-font.h>
#include <poppler/cpp/poppler-page.h>
#include <stdexcept>

namespace pdfread {

namespace {

// A point is 1/72 inch, so a width of 595 points becomes about 209.9 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// The byte array carries no terminating zero, so its length is passed along.
QString toQString(const poppler::ustring& s) {
    const poppler::byte_array utf8 = s.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Sizes of the embedded TrueType programs by font name (without a subset
// prefix), read from the descriptors' /FontFile2 streams and their /Length1.
std::map<QString, qint64> fontProgramSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Latin-1 turns each byte into exactly one character, so binary streams pass through without
    // decoding errors and the patterns can run over the whole file.
    const QString raw = QString::fromLatin1(file.readAll());
    std::map<QString, qint64> sizes;
    // `[^>]*?` cannot cross a closing bracket, which keeps the font name and its /FontFile2
    // reference within one dictionary. The subset tag stays outside the captured name.
    static const QRegularExpression descriptor(
        "/FontName\\s*/(?:[A-Z]{6}\\+)?([^\\s/]+)[^>]*?/FontFile2\\s+(\\d+)\\s+0\\s+R");
    for (auto it = descriptor.globalMatch(raw); it.hasNext();) {
        const auto m = it.next();
        // The leading newline ties the match to the full object number: a search for object 12
        // does not stop at "112 0 obj".
        const QRegularExpression object("\\n" + m.captured(2) + "\\s+0\\s+obj\\s*<<[^>]*?/Length1\\s+(\\d+)");
        const auto length = object.match(raw);
        if (length.hasMatch()) sizes[m.captured(1)] = length.captured(1).toLongLong();
    }
    return sizes;
}

}  // namespace

QString Document::pageText(int page) const {
    QStringList out;
    for (const Word& w : words)
        if (w.page == page) out << w.text;
    return out.join(' ');
}

std::vector<Word> Document::find(const QString& text, int page) const {
    std::vector<Word> out;
    for (const Word& w : words)
        if (w.text == text && (page == 0 || w.page == page)) out.push_back(w);
    return out;
}

Document read(const QString& path) {
    // Poppler hands over ownership of the document and returns null when loading fails.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
    if (!doc) throw std::runtime_error("not a readable PDF: " + path.toStdString());
    Document out;
    out.pageCount = doc->pages();
    for (int i = 0; i < out.pageCount; ++i) {
        // Poppler counts pages from 0, while Word::page counts from 1.
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (i == 0) {
            const poppler::rectf r = page->page_rect();
            out.pageSize = QSizeF(r.width() * kMmPerPoint, r.height() * kMmPerPoint);
        }
        for (const poppler::text_box& box : page->text_list()) {
            const poppler::rectf r = box.bbox();
            out.words.push_back(Word{i + 1, toQString(box.text()),
                                     QRectF(r.x() * kMmPerPoint, r.y() * kMmPerPoint, r.width() * kMmPerPoint,
                                            r.height() * kMmPerPoint)});
        }
    }
    const std::map<QString, qint64> programs = fontProgramSizes(path);
    for (const poppler::font_info& f : doc->fonts()) {
        const QString name = QString::fromStdString(f.name());
        static const QRegularExpression tag("^[A-Z]{6}\\+");
        // `remove` changes the string in place, so it works on a copy and the Font keeps its
        // tagged name. A font without a recorded size gets 0.
        const auto program = programs.find(QString(name).remove(tag));
        out.fonts.push_back(
            Font{name, f.is_embedded(), f.is_subset(), program == programs.end() ? 0 : program->second});
    }
    return out;
}

bool crossReferenceIsExact(const QString& path, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail("cannot be read");
    const QByteArray pdf = file.readAll();
    // Anchored to the end of the file, so only the final startxref counts.
    static const QRegularExpression startxref("startxref\\s+(\\d+)\\s+%%EOF\\s*$");
    const auto end = startxref.match(QString::fromLatin1(pdf.right(64)));
    if (!end.hasMatch()) return fail("no startxref at the end");
    const qsizetype table = end.captured(1).toLongLong();
    // Only the classic table is accepted; a cross-reference stream fails here.
    if (!pdf.mid(table, 4).startsWith("xref")) return fail("startxref does not point at the table");
    QList<QByteArray> lines = pdf.mid(table, pdf.indexOf("trailer", table) - table).split('\n');
    // `object` is the number of the next entry and `left` the entries still due in the current
    // subsection.
    int object = 0, left = 0, checked = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(' ');
        // A subsection header such as "0 12" announces objects 0 to 11.
        if (left == 0 && fields.size() == 2) {
            object = fields[0].toInt();
            left = fields[1].toInt();
            continue;
        }
        if (left == 0 || fields.size() != 3) continue;
        --left;
        // Free entries take up a number too, so the count advances before they are skipped.
        const int number = object++;
        if (fields[2] != "n") continue;
        const qsizetype at = fields[0].toLongLong();
        // The table pads its numbers: for object 7, "0000000123 00000 n" means that "7 0 obj" must
        // stand at byte 123.
        const QByteArray expected = QByteArray::number(number) + " " + QByteArray::number(fields[1].toInt()) + " obj";
        if (pdf.mid(at, expected.size()) != expected)
            return fail(QString("object %1 is not at %2").arg(number).arg(at));
        ++checked;
    }
    // Without this, a table with no object in use would pass unchecked.
    if (checked == 0) return fail("no object listed");
    return true;
}

}  // namespace pdfread
