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

constexpr double kMmPerPoint = 25.4 / 72.0;

QString toQString(const poppler::ustring& s) {
    const poppler::byte_array utf8 = s.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Sizes of the embedded TrueType programs by font name (without a subset
// prefix), read from the descriptors' /FontFile2 streams and their /Length1.
std::map<QString, qint64> fontProgramSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString raw = QString::fromLatin1(file.readAll());
    std::map<QString, qint64> sizes;
    static const QRegularExpression descriptor(
        "/FontName\\s*/(?:[A-Z]{6}\\+)?([^\\s/]+)[^>]*?/FontFile2\\s+(\\d+)\\s+0\\s+R");
    for (auto it = descriptor.globalMatch(raw); it.hasNext();) {
        const auto m = it.next();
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
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
    if (!doc) throw std::runtime_error("not a readable PDF: " + path.toStdString());
    Document out;
    out.pageCount = doc->pages();
    for (int i = 0; i < out.pageCount; ++i) {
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
        const auto program = programs.find(name);
        out.fonts.push_back(Font{name, f.is_embedded(), program == programs.end() ? 0 : program->second});
    }
    return out;
}

}  // namespace pdfread
