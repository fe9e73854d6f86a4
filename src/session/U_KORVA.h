// Small database services that screens share. Each one runs one statement
// on its own query object on Data_Base and frees it on every path.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

// The connection parameters the host left as session rows, as NAME=VALUE
// lines each followed by CR LF; the rows are deleted afterwards.
QString GetParametrosSessao();

// The company's name in capitals; "<Todas>" for 0 or a negative code.
QString GetNomeEmpresa(double codigo);
// The logo of the session's current company; a null image when there is
// none or it cannot be read (never raises).
QImage GetLogotipoEmpresa();
// The same for the company of that code.
QImage GetLogotipoEmpresa(double codigo);
// The session's current company, as an integer variant.
QVariant GetEmpresaAtual();
QDateTime GetDataHoraServidor();
void LimpaClausulaIn(int chave);
// Adds one value under `chave`, in the column its type calls for; any type
// but numbers, dates and strings raises "Tipo de dado inválido!".
void InsereClausulaIn(int chave, const QVariant& valor);
// The head company of a company: the company it is registered under as a
// branch, else itself; 0 for an unknown code.
int GetEmpresaMatriz(double codigo);
