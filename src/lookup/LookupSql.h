// How the lookup dialogs rewrite their statements. The caller's statement is
// wrapped as an inline view, never parsed; two comment lines mark where the
// dialog's own WHERE and ORDER BY lines go. Everything here is a pure function
// over the statement's lines, so it can be checked without a database.
#pragma once

#include <QString>
#include <QStringList>

namespace lookup {

inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Case modes of the search: the radio buttons "&Maiúsculas", "Mi&núsculas",
// "&Idêntico".
enum class CaseMode { Upper, Lower, Identical };

// The radio buttons of the parameter search: "Conteúdo", "Iniciado por",
// "Finalizado por".
enum class WordSearchMode { Contains, StartsWith, EndsWith };

// Only a-z and A-Z change; accented letters stay as typed, as the database's
// own Upper and Lower treat them.
QString upperAscii(const QString& s);
QString lowerAscii(const QString& s);

// Removes blanks and control characters (everything up to U+0020) at both ends.
QString trimBlanks(const QString& s);

// "name" as a quoted identifier, a double quote inside written twice.
QString quoteIdentifier(const QString& name);

// Wrapped statement of the single-pick dialogs; with an order field, a
// sixth line orders by that column.
QStringList layoutA(const QString& sql, const QString& orderField = QString());
// Wrapped statement of the report lookup.
QStringList layoutB(const QString& sql);

// Positions of the marker lines: the last line containing each marker, or 0
// when none does.
struct Markers {
    int where = 0;
    int order = 0;
};
Markers findMarkers(const QStringList& lines);

// The predicate for an operator of the operator lists and a search value.
// The value is always a text literal with its apostrophes doubled.
QString Predicado(const QString& operador, const QString& valor);

// The line that a search inserts after the WHERE marker.
QString searchCondition(const QString& column, CaseMode mode, const QString& operador,
                        const QString& text);

// Replaces the WHERE block by a new one for the search; the ORDER BY block
// (and so the current sort) stays.
QStringList applySearch(QStringList lines, const QString& column, CaseMode mode,
                        const QString& operador, const QString& text);

// The status filter line of the report lookup, appended after the ORDER BY
// marker. With both boxes ticked it is empty; neither ticked is refused by
// the dialog before it gets here.
QString statusFilter(const QString& nomeCampoAtivo, bool ativos, bool inativos);

// Replaces the ORDER BY block by an ascending order on `fieldName`; the WHERE
// block (and so the current search) stays.
QStringList applySort(QStringList lines, const QString& fieldName);

// The statement as one text, every line followed by CR LF.
QString joinLines(const QStringList& lines);

// The sort of the statement without markers: the text is split at its first
// "where" and first "order by", and the order by `fieldName` is appended,
// descending when the text already orders by it ascending. Returns the new
// statement as one text.
QString sortBySplitting(const QString& statement, const QString& fieldName);

// The LIKE pattern of the parameter search.
QString wordSearchPattern(const QString& text, WordSearchMode mode);

}  // namespace lookup
