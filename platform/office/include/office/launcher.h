// Opening a written workbook in the workstation's spreadsheet program.
//
// The attempts, in order:
// 1. a spreadsheet program on the PATH (LibreOffice Calc "localc",
//    Gnumeric), given the file's absolute path;
// 2. the office suite ("soffice", "libreoffice"), started for its
//    spreadsheet and given the file's URL;
// 3. the desktop's handler for the file ("xdg-open" with the URL); one that
//    has not failed within about a second counts as having opened it.
// Every program is started directly with an argument list, never through a
// shell, and is left running for the user.
#pragma once

#include <QString>

namespace office {

// True when one of the attempts took the file; false when none is there or
// the desktop found no program for it.
bool openWorkbook(const QString& path);

// Whether the workstation has a program that opens workbooks: one of the
// programs of the first two attempts, or a desktop handler registered for
// the workbook type.
bool hasSpreadsheetProgram();

// The URL a local file is handed over as: "file://" and the file's absolute
// path, percent-encoded where a URL needs it.
QString fileUrl(const QString& path);

}  // namespace office
