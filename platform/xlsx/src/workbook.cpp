/*
 * Keeps worksheets as sorted maps of cells and saves them through libxlsxwriter without ever
 * leaving a half-written target. save() checks the target, creates a temporary file beside it,
 * lets writeTo() fill it and verify() read it back, and only then renames it into place. writeTo()
 * works in two passes: the library writes the workbook, then the package is reopened, the number
 * cells are replaced with exact text by exactNumbers(), and everything is packed again with
 * packageOf(). Failures travel as Error, whose cause and path are set in save() where the system
 * gave a reason.
 */
#include "xlsx/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "xlsx/package.h"

namespace xlsx {

namespace {

// "A1" style address of a zero-based cell.
QString address(int row, int column) {
    QString letters;
    // Column letters have no zero digit, hence the c - 1 at each step. Column 27 starts as c = 28,
    // gives B and leaves 1, which gives A: "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

void checkAddress(int row, int column) {
    if (row < 0 || row >= Worksheet::kMaxRows || column < 0 || column >= Worksheet::kMaxColumns)
        throw Error(QString("A célula (linha %1, coluna %2) está fora da planilha.").arg(row + 1).arg(column + 1));
}

// The reasons a user meets, in the module's language; the C library's own
// text for the rest.
QString systemError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("a pasta não existe");
    case EACCES:
    case EPERM: return QStringLiteral("sem permissão de gravação");
    case EROFS: return QStringLiteral("o disco é somente para leitura");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("o arquivo está em uso");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("não há espaço no disco");
    case EISDIR: return QStringLiteral("é uma pasta");
    case ENAMETOOLONG: return QStringLiteral("o nome é longo demais");
    case EIO: return QStringLiteral("erro de leitura ou gravação no disco");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Coarser than the text from systemError: a read-only disk has its own message but counts as
// NoPermission, and a full disk falls under Other.
Error::Cause causeOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return Error::Cause::FolderMissing;
    case EACCES:
    case EPERM:
    case EROFS: return Error::Cause::NoPermission;
    case EBUSY:
    case ETXTBSY: return Error::Cause::InUse;
    default: return Error::Cause::Other;
    }
}

// The shortest text that reads back as `value` itself, in any locale:
// 9326332.2, not the 9326332.199999999 of sixteen significant digits.
// Plain notation where it stays short (amounts, dates), as a person writes them.
QByteArray shortestText(double value) {
    // Ample for the plain notation below: a sign, "0.", four zeros and 17 digits make 24
    // characters.
    char text[64];
    const double size = std::abs(value);
    // Zero is named apart because it lies below the lower limit. Outside the range to_chars picks
    // the shorter notation itself, so 1e-7 becomes "1e-07" instead of a row of zeros.
    const auto [end, error] = size == 0 || (size >= 1e-5 && size < 1e16)
                                  ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                  : std::to_chars(text, text + sizeof text, value);
    // Should the conversion fail, 17 significant digits still read back as the same double.
    return error == std::errc() ? QByteArray(text, end - text) : QByteArray::number(value, 'g', 17);
}

// Zero-based (row, column) of an "A1" style address; (-1, -1) if it is none.
std::pair<int, int> parseAddress(const QByteArray& a) {
    // The reverse of address(): for "AB12" the letters give 1 * 26 + 2 = 28 and the digits 12, so
    // the result is (11, 27). Letters alone or digits alone count as no address.
    int column = 0, row = 0;
    qsizetype i = 0;
    for (; i < a.size() && a[i] >= 'A' && a[i] <= 'Z'; ++i) column = column * 26 + (a[i] - 'A' + 1);
    if (i == 0 || i == a.size()) return {-1, -1};
    for (; i < a.size(); ++i) {
        if (a[i] < '0' || a[i] > '9') return {-1, -1};
        row = row * 10 + (a[i] - '0');
    }
    return {row - 1, column - 1};
}

// libxlsxwriter writes a number cell with sixteen significant digits:
// amounts came out with binary residues (9326332.199999999). Each number
// cell of `sheet` gets its value again as the shortest text that reads back
// as the same number.
QByteArray exactNumbers(const QByteArray& xml, const Worksheet& sheet) {
    QByteArray out;
    out.reserve(xml.size());
    qsizetype at = 0;
    for (;;) {
        // The blank after the c keeps "<cols>" and "<col " from matching. Everything before `at`
        // has already been copied to out, so each early continue leaves the rest of that cell to
        // be copied unchanged later.
        const qsizetype cell = xml.indexOf("<c ", at);
        if (cell < 0) break;
        const qsizetype tagEnd = xml.indexOf('>', cell);
        if (tagEnd < 0) break;
        const QByteArray tag = xml.mid(cell, tagEnd - cell + 1);
        out.append(xml.constData() + at, tagEnd + 1 - at);
        at = tagEnd + 1;
        // A self-closed cell has a format but no value, and a type attribute marks a cell that is
        // not a plain number.
        if (tag.endsWith("/>") || tag.contains(" t=\"")) continue;
        const qsizetype r = tag.indexOf(" r=\"");
        if (r < 0) continue;
        const auto where = parseAddress(tag.mid(r + 4, tag.indexOf('"', r + 4) - r - 4));
        const Cell* c = sheet.cell(where.first, where.second);
        const qsizetype value = xml.indexOf("<v>", at), valueEnd = xml.indexOf("</v>", at), end = xml.indexOf("</c>", at);
        // The value is replaced only when it follows the tag directly and closes within the same
        // cell. A missing "</c>" gives -1, which valueEnd exceeds, so that cell is left alone too.
        if (!c || c->kind != Cell::Kind::Number || value != at || valueEnd < 0 || valueEnd > end) continue;
        out.append("<v>").append(shortestText(c->number));
        // Skips the old digits but not the closing tag, which the next copy brings along.
        at = valueEnd;
    }
    out.append(xml.constData() + at, xml.size() - at);
    return out;
}

// An office program that opens a file leaves a lock file beside it
// (".~lock.NAME#"); nothing else on this system stops a file held open from
// being replaced under the program, which would later save its old copy
// over the new one.
bool heldOpenByOfficeProgram(const QFileInfo& target) {
    // For /d/a.xlsx the file looked for is /d/.~lock.a.xlsx#.
    return QFileInfo::exists(target.absolutePath() + "/.~lock." + target.fileName() + "#");
}

}  // namespace

double serialDate(const QDateTime& value) {
    // Spreadsheets count a 29 February 1900 that never existed. Starting on 30 December 1899 makes
    // up for it, so serials agree from 1 March 1900 on, which is day 61.
    static const QDate epoch(1899, 12, 30);
    // The day has 86,400,000 milliseconds, so 18:00 adds 0.75. Date and clock time are taken as
    // they stand, without time zone conversion.
    return double(epoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

Cell& Worksheet::at(int row, int column) {
    checkAddress(row, column);
    // Creates the cell when there is none, so setters must refuse a bad value before they come
    // here, or an empty cell stays behind.
    return m_cells[{row, column}];
}

void Worksheet::setText(int row, int column, const QString& text) {
    Cell& c = at(row, column);
    // Starting afresh drops the number and format of an earlier value; a new Cell is of kind Text.
    c = Cell{};
    c.text = text;
}

void Worksheet::setNumber(int row, int column, double value, NumberFormat format) {
    if (!std::isfinite(value))
        throw Error(QString("A célula %1 não aceita o valor %2.").arg(address(row, column)).arg(value));
    Cell& c = at(row, column);
    c = Cell{Cell::Kind::Number, QString(), value, format};
}

void Worksheet::setDateTime(int row, int column, const QDateTime& value, NumberFormat format) {
    if (!value.isValid()) throw Error(QString("A célula %1 não aceita uma data inválida.").arg(address(row, column)));
    // A date is stored as an ordinary number; only its format makes a spreadsheet show it as a
    // date.
    setNumber(row, column, serialDate(value), format);
}

// An address outside the sheet gives nullptr and no Error; exactNumbers relies on this for the
// (-1, -1) of an unreadable address.
const Cell* Worksheet::cell(int row, int column) const {
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? nullptr : &it->second;
}

double Worksheet::columnWidth(int column) const {
    const auto it = m_widths.find(column);
    return it == m_widths.end() ? kDefaultColumnWidth : it->second;
}

void Worksheet::setColumnWidth(int column, double width) {
    // Row 0 is merely a valid row that lets the shared check test the column.
    checkAddress(0, column);
    m_widths[column] = width;
}

// The constructor of Worksheet is private and open only to Workbook, so std::make_unique cannot
// call it.
Workbook::Workbook() { m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet("Sheet1"))); }

Workbook::~Workbook() = default;

Worksheet& Workbook::sheet(int index) {
    if (index < 0 || index >= sheetCount()) throw Error(QString("A planilha %1 não existe.").arg(index + 1));
    return *m_sheets[std::size_t(index)];
}

Worksheet& Workbook::addSheet() {
    const auto taken = [this](const QString& name) {
        for (const auto& s : m_sheets)
            if (s->name().compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // With "Sheet1" and "Sheet3" present the count suggests 3, which is taken, so the new sheet
    // becomes "Sheet4".
    int n = sheetCount() + 1;
    while (taken("Sheet" + QString::number(n))) ++n;
    m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet("Sheet" + QString::number(n))));
    // The vector holds pointers, so this reference stays valid when more sheets are added.
    return *m_sheets.back();
}

void Workbook::renameSheet(int index, const QString& name) {
    Worksheet& target = sheet(index);
    // Always throws, so the checks below need no return, and the name changes only when all of
    // them have passed.
    const auto refuse = [&](const QString& why) {
        throw Error(QString("O nome \"%1\" não serve para uma planilha: %2.").arg(name, why));
    };
    if (name.isEmpty()) refuse("está vazio");
    if (name.size() > 31) refuse("tem mais de 31 caracteres");
    for (const QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) refuse(QString("contém \"%1\"").arg(c));
    if (name.startsWith('\'') || name.endsWith('\'')) refuse("começa ou termina com apóstrofo");
    // The sheet itself is left out, so a change of case alone, "Sheet1" to "SHEET1", is allowed.
    for (const auto& s : m_sheets)
        if (s.get() != &target && s->name().compare(name, Qt::CaseInsensitive) == 0) refuse("já é usado");
    target.m_name = name;
}

namespace {

// libxlsxwriter writes its numbers (widths, margins...) with the C library,
// which follows the process's locale: where the workstation writes a decimal
// comma, so did the workbook, and a spreadsheet program refuses "0,7".
class CNumbers {
public:
    // uselocale switches the calling thread only; other threads keep their decimal comma. If the
    // locale cannot be created, nothing is switched and the destructor has nothing to undo.
    CNumbers() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))), m_previous(m_c ? uselocale(m_c) : nullptr) {}
    ~CNumbers() {
        if (!m_c) return;
        // The old locale has to be back in force first, because a locale still in use must not be
        // freed.
        uselocale(m_previous);
        freelocale(m_c);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    // Must stay declared before m_previous: members are initialised in this order, and m_previous
    // is computed from m_c.
    locale_t m_c;
    locale_t m_previous;
};

}  // namespace

void Workbook::writeTo(const QString& path) const {
    // Has to live until after workbook_close, which is when the library formats most of its
    // numbers.
    const CNumbers plainNumbers;
    lxw_workbook_options options{};
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) throw Error(QString("Não foi possível criar a planilha \"%1\".").arg(path));

    std::map<NumberFormat, lxw_format*> formats;
    // Makes each format once per workbook, however many cells use it. The formats belong to the
    // book and are freed with it; General needs none.
    const auto formatOf = [&](NumberFormat f) -> lxw_format* {
        if (f == NumberFormat::General) return nullptr;
        lxw_format*& made = formats[f];
        if (!made) {
            made = workbook_add_format(book);
            // The enum's values are the file format's own indices of its built-in formats, so the
            // cast is enough.
            format_set_num_format_index(made, uint8_t(f));
        }
        return made;
    };

    // An error inside the loops is kept here rather than thrown, since leaving at once would skip
    // workbook_close and leak the book.
    QString failure;
    for (const auto& s : m_sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, s->name().toUtf8().constData());
        if (!sheet) {
            failure = QString("Não foi possível criar a planilha \"%1\".").arg(s->name());
            break;
        }
        for (const auto& [column, width] : s->m_widths)
            worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        for (const auto& [where, cell] : s->m_cells) {
            const auto [row, column] = where;
            const lxw_error status =
                cell.kind == Cell::Kind::Number
                    ? worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), cell.number, formatOf(cell.format))
                    : worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), cell.text.toUtf8().constData(),
                                             nullptr);
            if (status != LXW_NO_ERROR) {
                failure = QString("Não foi possível gravar a célula %1 da planilha \"%2\": %3.")
                              .arg(address(row, column), s->name(), QString::fromUtf8(lxw_strerror(status)));
                break;
            }
        }
        if (!failure.isEmpty()) break;
    }
    // Closing writes the file and frees the workbook, also after a failure.
    const lxw_error closed = workbook_close(book);
    if (!failure.isEmpty()) throw Error(failure);
    if (closed != LXW_NO_ERROR)
        throw Error(QString("Não foi possível gravar a planilha \"%1\": %2.").arg(path, QString::fromUtf8(lxw_strerror(closed))));

    // Loads the finished file into memory, so the same path can be truncated and rewritten below
    // while its parts are still in use.
    const Package written(path);
    std::vector<std::pair<QString, QByteArray>> parts;
    for (const QString& name : written.partNames()) {
        QByteArray content = written.part(name);
        static const QRegularExpression sheetPart("^xl/worksheets/sheet(\\d+)\\.xml$");
        if (const auto m = sheetPart.match(name); m.hasMatch()) {
            // The library numbers the sheet parts from 1 in the order they were added, so
            // sheet1.xml belongs to m_sheets[0].
            const int index = m.captured(1).toInt() - 1;
            if (index >= 0 && index < int(m_sheets.size())) content = exactNumbers(content, *m_sheets[std::size_t(index)]);
        }
        parts.emplace_back(name, std::move(content));
    }
    const QByteArray package = packageOf(parts);
    QFile file(path);
    // Written data may wait in a buffer, so a full disk may show only at flush(); without that
    // check a short file would pass for a good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(package) != package.size() || !file.flush())
        throw Error(QString("Não foi possível gravar a planilha \"%1\": %2.").arg(path, file.errorString()));
}

void Workbook::save(const QString& path) const {
    if (path.isEmpty()) throw Error(QString("Não foi informado o arquivo da planilha."));
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    // rename() asks for write permission on the folder, not on the file, so without this test a
    // read-only workbook would be replaced.
    if (exists && S_ISREG(existing.st_mode) && ::access(targetName.constData(), W_OK) != 0) {
        // Copied at once, as the calls that build the message may change errno.
        const int error = errno;
        throw Error(QString("O arquivo \"%1\" não pode ser gravado: %2.").arg(path, systemError(error)),
                    causeOf(error), path);
    }
    if (heldOpenByOfficeProgram(target))
        throw Error(QString("O arquivo \"%1\" está aberto em outro programa.").arg(path), Error::Cause::InUse, path);

    // A new file beside the target; rename() then replaces the target in one step.
    QByteArray tempName;
    int fd = -1;
    // Only a name that already exists is worth another try; any other error ends the loop at once
    // and is reported from errno below.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The same folder means the same file system, which rename() needs in order to replace the
        // target.
        tempName = QFile::encodeName(target.absolutePath() + "/.xlsx-" +
                                     QString::number(QRandomGenerator::global()->generate64(), 36));
        // O_EXCL guarantees that the file is new, so the cleanup below can never delete somebody
        // else's. The process's umask narrows the 0666.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        const Error::Cause cause = causeOf(error);
        // The user has to act on the folder here, so path() names it, except when something is in
        // use.
        throw Error(QString("Não foi possível criar um arquivo na pasta de \"%1\": %2.").arg(path, systemError(error)),
                    cause, cause == Error::Cause::InUse ? path : target.absolutePath());
    }
    // A replaced file keeps its permissions, as when it is written in place.
    if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);

    // The descriptor is already closed, and the steps inside reopen the file by name. Whatever
    // fails, the temporary file is removed and the exception goes on unchanged, with its cause and
    // path.
    try {
        writeTo(QFile::decodeName(tempName));
        // Must come before the rename, while the old workbook is still untouched.
        verify(QFile::decodeName(tempName));
        if (::rename(tempName.constData(), targetName.constData()) != 0) {
            const int error = errno;
            throw Error(QString("Não foi possível gravar \"%1\": %2.").arg(path, systemError(error)), causeOf(error),
                        path);
        }
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }
}

void verify(const QString& path) {
    const Package package(path);
    if (!package.contains("xl/workbook.xml") || !package.contains("[Content_Types].xml"))
        throw Error(QString("\"%1\" não é uma pasta de trabalho completa.").arg(path));
    for (const QString& name : package.partNames()) {
        // Reading is itself the check of size and checksum, so it is done for every part,
        // including those that are not XML and are skipped next.
        const QByteArray content = package.part(name);
        if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
        // Running through all tokens is the test: the reader stops at the first error, and a text
        // that ends too early counts as one.
        QXmlStreamReader xml(content);
        while (!xml.atEnd()) xml.readNext();
        if (xml.hasError())
            throw Error(QString("A parte \"%1\" de \"%2\" está incompleta: %3.").arg(name, path, xml.errorString()));
    }
}

}  // namespace xlsx
