// Reading a written workbook back for the tests: worksheet names in order,
// and per sheet its cells (text, or number with its number format) and the
// column widths it sets.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace xlsxread {

struct Cell {
    bool text = false;
    QString value;          // the text of a text cell; a number as written
    double number = 0;      // the value of a number cell
    int numberFormat = 0;   // built-in format id of the cell's style
};

struct Sheet {
    QString name;
    std::map<std::pair<int, int>, Cell> cells;  // (row, column) from 0
    std::map<int, double> widths;               // column from 0

    const Cell* at(int row, int column) const;
    int rowCount() const;  // last used row + 1
    // The texts of one row, from column A to the last used column of the sheet.
    QStringList rowTexts(int row) const;
};

struct Book {
    std::vector<Sheet> sheets;
    QStringList names() const;
};

// Throws std::runtime_error (xlsx::Error) when the file is no readable workbook.
Book read(const QString& path);

}  // namespace xlsxread
