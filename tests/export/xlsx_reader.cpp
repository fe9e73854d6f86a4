/*
 * Turns a saved .xlsx package back into Sheet and Cell values that a test can compare. read()
 * first loads the shared strings, the cell formats and the relationship targets, because cells and
 * sheets refer to them only by index or id. It then walks the workbook's sheet elements and passes
 * the tables to readSheet(), which fills one Sheet at a time. Rows and columns count from 0 in the
 * results, while the XML counts from 1.
 */
#include "xlsx_reader.h"

#include <QXmlStreamReader>
#include <stdexcept>
#include <xlsx/package.h>

namespace xlsxread {

namespace {

// Returns (row, column), the key order of Sheet::cells. The letters are read as a base-26 number
// with A = 1: "BC12" gives 2 * 26 + 3 = 55, so column 54, and row 11.
std::pair<int, int> parseAddress(const QString& ref) {
    int column = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) column = column * 26 + (ref[i].toLatin1() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, column - 1};
}

// Every <t> text below each <si> (plain or rich).
QStringList sharedStrings(const xlsx::Package& package) {
    QStringList strings;
    // A workbook without text cells may lack this part; the empty list then stands for it.
    if (!package.contains("xl/sharedStrings.xml")) return strings;
    QXmlStreamReader xml(package.part("xl/sharedStrings.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"si")
            strings << QString();
        else if (xml.name() == u"t" && !strings.isEmpty())
            strings.last() += xml.readElementText();
    }
    return strings;
}

std::vector<int> cellFormats(const xlsx::Package& package) {
    std::vector<int> formats;
    QXmlStreamReader xml(package.part("xl/styles.xml"));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The style sheet has xf elements outside cellXfs too, for example in cellStyleXfs.
        // Counting those would shift the positions, and a cell's "s" attribute is an index into
        // cellXfs alone.
        if (xml.isStartElement() && xml.name() == u"cellXfs") inCellXfs = true;
        else if (xml.isEndElement() && xml.name() == u"cellXfs") inCellXfs = false;
        else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf")
            formats.push_back(xml.attributes().value("numFmtId").toInt());
    }
    return formats;
}

std::map<QString, QString> relationships(const xlsx::Package& package) {
    std::map<QString, QString> targets;
    QXmlStreamReader xml(package.part("xl/_rels/workbook.xml.rels"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship")
            targets[xml.attributes().value("Id").toString()] = xml.attributes().value("Target").toString();
    }
    return targets;
}

void readSheet(const QByteArray& content, const QStringList& strings, const std::vector<int>& formats, Sheet& sheet) {
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == u"col") {
            // One col element covers a whole range: min 2 and max 4 set the widths of columns 1, 2
            // and 3.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                sheet.widths[c - 1] = a.value("width").toDouble();
        } else if (xml.name() == u"c") {
            Cell cell;
            const QString type = a.value("t").toString();
            const int style = a.value("s").toInt();
            // A cell without "s" uses format entry 0; an index past the end of the table gives
            // format 0.
            cell.numberFormat = style < int(formats.size()) ? formats[std::size_t(style)] : 0;
            const auto where = parseAddress(a.value("r").toString());
            QString v;
            // Each child has to be consumed up to its end tag. Otherwise the loop would step into
            // it, and its end would be taken for the end of the cell.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v" || xml.name() == u"is")
                    v = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    xml.skipCurrentElement();
            }
            if (type == "s") {
                cell.text = true;
                cell.value = strings.value(v.toInt());
            } else if (type == "str" || type == "inlineStr") {
                cell.text = true;
                cell.value = v;
            } else {
                // Any other type, or none, is kept as a number. Content that does not parse, such
                // as "#N/A", gives 0 and stays readable in value.
                cell.number = v.toDouble();
                cell.value = v;
            }
            sheet.cells[where] = cell;
        }
    }
    // atEnd() is also true after a parse error, so without this check a broken sheet would pass
    // for a short one.
    if (xml.hasError()) throw std::runtime_error("worksheet XML: " + xml.errorString().toStdString());
}

}  // namespace

const Cell* Sheet::at(int row, int column) const {
    const auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
}

// The map is sorted by row first, so its last key holds the highest row.
int Sheet::rowCount() const { return cells.empty() ? 0 : cells.rbegin()->first.first + 1; }

// The width is taken over the whole sheet, so the rows all give lists of equal length, with empty
// strings for absent cells. Fifteen digits hide binary noise: 0.30000000000000004 becomes "0.3".
QStringList Sheet::rowTexts(int row) const {
    int last = -1;
    for (const auto& [where, cell] : cells) last = std::max(last, where.second);
    QStringList texts;
    for (int c = 0; c <= last; ++c) {
        const Cell* cell = at(row, c);
        texts << (cell ? (cell->text ? cell->value : QString::number(cell->number, 'g', 15)) : QString());
    }
    return texts;
}

QStringList Book::names() const {
    QStringList names;
    for (const Sheet& s : sheets) names << s.name;
    return names;
}

Book read(const QString& path) {
    const xlsx::Package package(path);
    const QStringList strings = sharedStrings(package);
    const std::vector<int> formats = cellFormats(package);
    const auto targets = relationships(package);
    Book book;
    QXmlStreamReader xml(package.part("xl/workbook.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"sheet") continue;
        Sheet sheet;
        sheet.name = xml.attributes().value("name").toString();
        // Looked up by namespace, so the prefix the file uses for it does not matter.
        const QString id = xml.attributes().value(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships", "id").toString();
        const auto target = targets.find(id);
        if (target == targets.end()) throw std::runtime_error("sheet without a part: " + sheet.name.toStdString());
        // Targets are taken as relative to xl/: "worksheets/sheet1.xml" is read from
        // "xl/worksheets/sheet1.xml".
        readSheet(package.part("xl/" + target->second), strings, formats, sheet);
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace xlsxread
