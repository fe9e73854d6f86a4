// The workbook writer on its own: what a written workbook holds when read
// back, sheet naming, and a save that fails leaving the target as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsx/package.h>
#include <xlsx/workbook.h>
#include <zlib.h>

#include "export_support.h"
#include "xlsx_reader.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using exporttest::newFolder;
using exporttest::readText;
using exporttest::writeText;
using xlsx::NumberFormat;

namespace {

QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({".xlsx-*"}, QDir::Files | QDir::Hidden);
}

// A zip of stored parts, to hand verify() packages that libxlsxwriter would
// not write: complete as zip files, incomplete as workbooks.
QByteArray storedZip(const QList<std::pair<QString, QByteArray>>& parts) {
    QByteArray out, directory;
    const auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray& b, quint32 v) { u16(b, quint16(v & 0xffff)); u16(b, quint16(v >> 16)); };
    for (const auto& [name, content] : parts) {
        const QByteArray n = name.toUtf8();
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u32(out, 0); u32(out, crc);
        u32(out, quint32(content.size())); u32(out, quint32(content.size())); u16(out, quint16(n.size())); u16(out, 0);
        out += n + content;
        u32(directory, 0x02014b50); u16(directory, 20); u16(directory, 20); u16(directory, 0); u16(directory, 0);
        u32(directory, 0); u32(directory, crc); u32(directory, quint32(content.size()));
        u32(directory, quint32(content.size())); u16(directory, quint16(n.size())); u16(directory, 0);
        u16(directory, 0); u16(directory, 0); u16(directory, 0); u32(directory, 0); u32(directory, offset);
        directory += n;
    }
    const quint32 start = quint32(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, quint16(parts.size())); u16(out, quint16(parts.size()));
    u32(out, quint32(directory.size())); u32(out, start); u16(out, 0);
    return out;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(Workbook, CellsSheetsWidthsAndNumberFormatsReadBack) {
    xlsx::Workbook book;
    EXPECT_EQ(book.sheet(0).name(), "Sheet1");
    xlsx::Worksheet& first = book.sheet(0);
    first.setText(0, 0, "Descrição <&> \"aspas\"");
    first.setText(0, 1, "  com espaços  ");
    first.setText(0, 2, "linha 1\nlinha 2\tfim");
    first.setNumber(1, 0, 1234567.89);
    first.setNumber(1, 1, -0.1);
    first.setDateTime(2, 0, QDateTime(QDate(2024, 3, 15), QTime(0, 0)), NumberFormat::ShortDate);
    first.setDateTime(2, 1, QDateTime(QDate(1899, 12, 30), QTime(8, 15)), NumberFormat::HoursMinutes);
    first.setDateTime(2, 2, QDateTime(QDate(2024, 3, 15), QTime(10, 30)), NumberFormat::DateHoursMinutes);
    first.setNumber(3, 0, 0, NumberFormat::ShortDate);
    first.setText(2, 27, "AB");  // past Z
    first.setColumnWidth(1, 20);
    book.renameSheet(0, "Relatório");
    book.addSheet().setText(0, 0, "segunda");

    const QString path = newFolder("book") + "/livro.xlsx";
    book.save(path);
    const xlsxread::Book read = xlsxread::read(path);
    ASSERT_EQ(read.names(), QStringList({"Relatório", "Sheet2"}));
    const xlsxread::Sheet& s = read.sheets[0];
    EXPECT_EQ(s.rowTexts(0).mid(0, 3), QStringList({"Descrição <&> \"aspas\"", "  com espaços  ", "linha 1\nlinha 2\tfim"}));
    EXPECT_EQ(s.at(2, 27)->value, "AB");
    EXPECT_FALSE(s.at(1, 0)->text);
    EXPECT_DOUBLE_EQ(s.at(1, 0)->number, 1234567.89);
    EXPECT_DOUBLE_EQ(s.at(1, 1)->number, -0.1);
    EXPECT_EQ(s.at(1, 0)->numberFormat, 0);
    const struct {
        int row, column;
        double serial;
        int format;
    } dates[] = {{2, 0, 45366, 14}, {2, 1, 0.34375, 20}, {2, 2, 45366.4375, 22}, {3, 0, 0, 14}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.format);
        ASSERT_NE(s.at(d.row, d.column), nullptr);
        EXPECT_DOUBLE_EQ(s.at(d.row, d.column)->number, d.serial);
        EXPECT_EQ(s.at(d.row, d.column)->numberFormat, d.format);
    }
    // The file format stores widths with the cell padding added.
    EXPECT_NEAR(s.widths.at(1), 20, 1);
    EXPECT_EQ(s.widths.count(0), 0u);
    EXPECT_EQ(read.sheets[1].at(0, 0)->value, "segunda");
}

// Each number as the shortest decimal that reads back as the same double,
// with a decimal point whatever the workstation's locale (this program runs
// a second time under pt_BR, where the C library writes a decimal comma).
TEST(Workbook, NumbersAreTheShortestDecimalThatReadsBackTheSame) {
    xlsx::Workbook book;
    xlsx::Worksheet& sheet = book.sheet(0);
    const struct {
        double value;
        const char* text;
    } numbers[] = {{9326332.2, "9326332.2"},     {-0.1, "-0.1"},   {1234567.89, "1234567.89"}, {0.1 + 0.2, "0.30000000000000004"},
                   {-400000, "-400000"},         {45366.4375, "45366.4375"}, {0, "0"},   {1e20, "1e+20"}};
    int row = 0;
    for (const auto& n : numbers) sheet.setNumber(row++, 0, n.value, NumberFormat::Amount);
    const QString path = newFolder("numbers") + "/numeros.xlsx";
    book.save(path);
    const xlsxread::Sheet read = xlsxread::read(path).sheets.at(0);
    row = 0;
    for (const auto& n : numbers) {
        const xlsxread::Cell* cell = read.at(row++, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->value, n.text);
        EXPECT_EQ(cell->number, n.value);
        EXPECT_EQ(cell->numberFormat, 4);
    }
}

TEST(Workbook, SheetNamesFollowTheFormatsRules) {
    xlsx::Workbook book;
    book.renameSheet(0, "Sheet2");
    EXPECT_EQ(book.addSheet().name(), "Sheet3");  // "Sheet2" is taken
    EXPECT_EQ(book.addSheet().name(), "Sheet4");
    book.renameSheet(1, "Sheet3");  // its own name
    const QString refused[] = {"", QString(32, 'x'), "a/b", "a\\b", "a[1]", "a:b", "a*", "a?", "'a", "a'", "SHEET2"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(book.renameSheet(1, name), xlsx::Error);
    }
    EXPECT_EQ(book.sheet(1).name(), "Sheet3");
    EXPECT_THROW(book.sheet(0).setText(xlsx::Worksheet::kMaxRows, 0, "x"), xlsx::Error);
    EXPECT_THROW(book.sheet(0).setNumber(0, xlsx::Worksheet::kMaxColumns, 1), xlsx::Error);
    EXPECT_THROW(book.sheet(0).setNumber(0, 0, std::nan("")), xlsx::Error);
}

TEST(Workbook, SaveReplacesTheTargetKeepingItsPermissions) {
    const QString folder = newFolder("replace");
    const QString path = folder + "/balancete";  // no extension: written under exactly that name
    writeText(path, "antigo");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    xlsx::Workbook book;
    book.sheet(0).setText(0, 0, "novo");
    book.save(path);
    EXPECT_EQ(xlsxread::read(path).sheets[0].at(0, 0)->value, "novo");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"balancete"});
}

namespace {

struct FailedSave {
    const char* what;
    std::function<QString(const QString& folder)> target;  // made in `folder`
    bool tooLongText;
};

// The save throws, the target is as it was and no temporary file is left.
void expectFailedSave(const FailedSave& c) {
    SCOPED_TRACE(c.what);
    const QString folder = newFolder("fail");
    const QString target = c.target(folder);
    const QString before = readText(target);
    xlsx::Workbook book;
    book.sheet(0).setText(0, 0, c.tooLongText ? QString(40000, 'x') : QString("novo"));
    EXPECT_THROW(book.save(target), xlsx::Error);
    EXPECT_EQ(readText(target), before);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(leftovers(folder).isEmpty());
}

}  // namespace

TEST(Workbook, AFailedSaveLeavesTheTargetAsItWas) {
    const FailedSave cases[] = {
        {"a folder", [](const QString& f) { QDir(f).mkdir("pasta"); return f + "/pasta"; }, false},
        {"a missing folder", [](const QString& f) { return f + "/falta/livro.xlsx"; }, false},
        {"a file as folder", [](const QString& f) { writeText(f + "/arquivo", "x"); return f + "/arquivo/livro.xlsx"; },
         false},
        {"a cell the format refuses",
         [](const QString& f) {
             writeText(f + "/livro.xlsx", "antigo");
             return f + "/livro.xlsx";
         },
         true},
    };
    for (const FailedSave& c : cases) expectFailedSave(c);
    EXPECT_THROW(xlsx::Workbook().save(QString()), xlsx::Error);
}

TEST(Workbook, AReadOnlyTargetIsLeftAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders and files";
    const FailedSave cases[] = {
        {"a read-only folder",
         [](const QString& f) {
             writeText(f + "/livro.xlsx", "antigo");
             QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner);
             return f + "/livro.xlsx";
         },
         false},
        {"a read-only file",
         [](const QString& f) {
             writeText(f + "/livro.xlsx", "antigo");
             QFile::setPermissions(f + "/livro.xlsx", QFile::ReadOwner);
             return f + "/livro.xlsx";
         },
         false},
    };
    for (const FailedSave& c : cases) expectFailedSave(c);
}

TEST(Workbook, VerifyRefusesIncompletePackages) {
    const QString folder = newFolder("verify");
    const QString good = folder + "/bom.xlsx";
    xlsx::Workbook book;
    for (int r = 0; r < 200; ++r) book.sheet(0).setText(r, 0, QString("linha %1").arg(r));
    book.save(good);
    EXPECT_NO_THROW(xlsx::verify(good));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    const QByteArray workbook = xlsx::Package(good).part("xl/workbook.xml");
    QByteArray flipped = bytes;
    const qsizetype inData = bytes.indexOf("xl/worksheets/sheet1.xml") + 40;  // inside the first part's data
    flipped[inData] = char(flipped[inData] ^ 0x55);
    const struct {
        const char* what;
        QByteArray content;
    } broken[] = {
        {"cut short", bytes.left(bytes.size() / 2)},
        {"a damaged part", flipped},
        {"a sheet cut short", storedZip({{"[Content_Types].xml", "<Types/>"},
                                         {"xl/workbook.xml", workbook},
                                         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\">"}})},
        {"no workbook part", storedZip({{"[Content_Types].xml", "<Types/>"}})},
        {"not a zip", "planilha"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        const QString path = folder + "/ruim.xlsx";
        writeBytes(path, b.content);
        EXPECT_THROW(xlsx::verify(path), xlsx::Error);
    }
}
