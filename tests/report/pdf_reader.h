// Reading a written PDF back for the tests: words with their boxes in
// millimetres from the page's top left corner, page count, fonts.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace pdfread {

struct Word {
    int page = 0;  // from 1
    QString text;
    QRectF box;    // mm
};

struct Font {
    QString name;  // as written, with a subset's tag ("ABCDEF+LiberationSans")
    bool embedded = false;
    bool subset = false;  // as readers tell it: by the tag in its name
    qint64 programSize = 0;  // bytes of the embedded font program, uncompressed
};

struct Document {
    int pageCount = 0;
    QSizeF pageSize;  // mm, of the first page
    std::vector<Word> words;
    std::vector<Font> fonts;

    // The words of one page, in reading order, joined by blanks.
    QString pageText(int page) const;
    // Words equal to `text`, on `page` (0: any page).
    std::vector<Word> find(const QString& text, int page = 0) const;
};

// Throws std::runtime_error when the file is not a readable PDF.
Document read(const QString& path);

// Whether the file's startxref points at its cross-reference table and each
// object in use that the table lists starts at the offset given for it
// (readers repair a wrong table silently, so reading the file proves little).
bool crossReferenceIsExact(const QString& path, QString* why = nullptr);

}  // namespace pdfread
