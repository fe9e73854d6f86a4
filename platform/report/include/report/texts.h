// The words the report engine shows: the viewer's status line and the
// printing and PDF failures. Portuguese until a screen's translation table
// sets them in its language.
#pragma once

#include <QString>

namespace report {

struct Texts {
    QString pageOf = "Página %1 de %2";           // page, count
    QString calculating = "Calculando página %1";  // first of two passes
    QString generating = "Gerando página %1";
    QString noPrinter = "Não foi possível imprimir: nenhuma impressora está disponível.";
    QString cannotPrintTo = "Não foi possível imprimir em \"%1\".";  // printer or file
    QString cannotWrite = "Não foi possível gravar o arquivo \"%1\".";
};

Texts& texts();

}  // namespace report
