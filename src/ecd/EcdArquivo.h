// The ECD's periodic balance records of a company (block I: I001, I050,
// I150 and I155, I990), checked first by the rules the federal validator
// applies to them. This is block I's balance part, for the office's ECD
// generator to import, not a whole ECD file. I051 (the referential chart)
// is not written: the suite keeps no mapping to it.
#pragma once

#include "ecd/EcdLivro.h"

#include <QByteArray>
#include <QStringList>

namespace ecd {

// The checks' messages, in the language given (1 Portuguese, 2 Spanish,
// 3 English), each naming the company, the month, the account and the
// amounts concerned. Empty: the records may be written.
QStringList verificar(const Livro& livro, int idioma);

// The records as the file holds them: ISO 8859-1, one record a line between
// pipes, CR LF; characters outside ISO 8859-1 (which verificar refuses)
// become "?".
QByteArray registros(const Livro& livro);

struct Resultado {
    QStringList falhas;  // of verificar
    bool gravado = false;
    int meses = 0;
    int contas = 0;   // analytic accounts with balances (I155)
    int linhas = 0;   // of block I (I990)
};

// A text of the records' messages ("Gravado", "Falhou"...) in `idioma`.
QString texto(const char* chave, int idioma);

// Reads, checks and writes the records of `empresa` for `periodo` into
// `caminho`; with failures nothing is written unless `forcar`. The file
// is written beside its target and renamed over it once complete. Errors
// of the database or of the file are thrown.
Resultado gerar(int empresa, const Periodo& periodo, const QString& caminho, bool forcar, int idioma);

}  // namespace ecd
