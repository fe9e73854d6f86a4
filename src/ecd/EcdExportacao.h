// The ECD's periodic balance records as a file type of a report screen's
// export dialog: the company and fiscal year the screen shows, checked
// first, the outcome told in the screen's language.
#pragma once

#include <QString>

namespace ecd {

// The file type's caption in the export dialog.
inline const QString kFormato = QStringLiteral("ECD - saldos periódicos (*.txt)");

// Writes the records of `empresa` for January to December of `ano` into
// `caminho` (".txt" added when it does not end so), after asking before
// replacing a file; a book that fails the checks gets no file and a
// message listing the failures. `idioma`: 1 Portuguese, 2 Spanish,
// 3 English.
void exportarAno(int empresa, int ano, const QString& caminho, int idioma);

}  // namespace ecd
