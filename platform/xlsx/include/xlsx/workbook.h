// A workbook held in memory and written as an Office Open XML spreadsheet
// (the Excel 2007 format): named worksheets of text, numeric and date-time
// cells. The model stays after saving, so a workbook can be changed and
// saved again.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "xlsx/error.h"

namespace xlsx {

// Built-in number formats of the file format.
enum class NumberFormat {
    General = 0,
    Amount = 4,             // #,##0.00: thousands grouped, two decimals
    ShortDate = 14,         // date only
    HoursMinutes = 20,      // h:mm
    DateHoursMinutes = 22,  // date with h:mm
};

// A spreadsheet serial date: days since 30 December 1899, the time of day
// as the fraction.
double serialDate(const QDateTime& value);

struct Cell {
    enum class Kind { Text, Number };
    Kind kind = Kind::Text;
    QString text;
    double number = 0;
    NumberFormat format = NumberFormat::General;
};

class Worksheet {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    // Characters of the default font that a column shows when nobody set its width.
    static constexpr double kDefaultColumnWidth = 8.43;

    const QString& name() const { return m_name; }

    // Rows and columns count from 0 (row 0, column 0 is A1). An address out
    // of the sheet throws Error.
    void setText(int row, int column, const QString& text);
    void setNumber(int row, int column, double value, NumberFormat format = NumberFormat::General);
    void setDateTime(int row, int column, const QDateTime& value, NumberFormat format);
    const Cell* cell(int row, int column) const;  // nullptr: empty
    int cellCount() const { return int(m_cells.size()); }
    // Removes every cell; column widths stay.
    void clear() { m_cells.clear(); }

    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);

private:
    friend class Workbook;
    explicit Worksheet(QString name) : m_name(std::move(name)) {}
    Cell& at(int row, int column);

    QString m_name;
    std::map<std::pair<int, int>, Cell> m_cells;  // by row, then column
    std::map<int, double> m_widths;
};

class Workbook {
public:
    // A new workbook holds one worksheet, "Sheet1".
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int sheetCount() const { return int(m_sheets.size()); }
    Worksheet& sheet(int index);  // from 0
    // Appends an empty worksheet named "Sheet" followed by the new sheet
    // count, or by the next higher number when that name is taken.
    Worksheet& addSheet();
    // Throws Error for a name the format refuses: empty, longer than 31
    // characters, holding one of []:*?/\, starting or ending with an
    // apostrophe, or the name of another sheet (case-insensitively).
    void renameSheet(int index, const QString& name);

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }

    // Writes the workbook to `path`, replacing a file there. Each number is
    // written as the shortest text that reads back as the same double. The workbook is
    // written to a new file in the same folder, checked (verify), and only
    // then renamed over `path`: on any failure `path` stays as it was and
    // Error says why. An existing file there that is not writable counts as
    // a failure, as for a program that opens the file to write it.
    void save(const QString& path) const;

private:
    void writeTo(const QString& path) const;

    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    QString m_fileName;
};

// Checks that the file at `path` is a complete workbook package: every part
// inflates to its recorded size and checksum, every XML part is well formed,
// and the workbook part is there. Throws Error otherwise.
void verify(const QString& path);

}  // namespace xlsx
