/*
 * Rewrites the SQL text of a lookup so that searches and sorts can be added around the caller's
 * statement. layoutA or layoutB wraps that statement and leaves two marker lines; applySearch and
 * applySort find them again through findMarkers and replace the lines that belong to one of them,
 * so either step can be repeated without stacking conditions. joinLines makes one text of the
 * lines, and sortBySplitting relies on the CR LF that ends it. No state is kept: the current
 * search and sort live in the text itself.
 */
#include "lookup/LookupSql.h"

namespace lookup {

QString upperAscii(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return r;
}

QString lowerAscii(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return r;
}

QString trimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20) ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20) --end;
    return s.mid(begin, end - begin);
}

QString quoteIdentifier(const QString& name) {
    QString r = name;
    r.replace(u'"', QStringLiteral("\"\""));
    return u'"' + r + u'"';
}

// Without an order field the markers are the last two lines, at 3 and 4. With one, the ORDER BY
// line follows at 5, inside the block that applySort replaces.
QStringList layoutA(const QString& sql, const QString& orderField) {
    QStringList lines{"SELECT * FROM (", sql, ")", WhereMarker, OrderMarker};
    const QString field = trimBlanks(orderField);
    if (!field.isEmpty()) lines.append("ORDER BY " + quoteIdentifier(field));
    return lines;
}

QStringList layoutB(const QString& sql) {
    return {"SELECT T.*  FROM (", sql, ") T ", WhereMarker, OrderMarker};
}

Markers findMarkers(const QStringList& lines) {
    Markers m;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(WhereMarker)) m.where = i;
        if (lines[i].contains(OrderMarker)) m.order = i;
    }
    return m;
}

QString Predicado(const QString& operador, const QString& valor) {
    QString v = trimBlanks(valor);
    v.replace(u'\'', QStringLiteral("''"));
    if (operador == "Contendo") return "LIKE '%" + v + "%' ";
    if (operador == "Iniciado") return "LIKE '" + v + "%' ";
    if (operador == "Finalizado") return "LIKE '%" + v + "' ";
    return operador + " '" + v + "' ";
}

// The text gets the same case change as the column, or the two sides could not match. Column Nome,
// mode Upper, operator Iniciado and text d'avila give WHERE Upper("Nome") LIKE 'D''AVILA%'.
QString searchCondition(const QString& column, CaseMode mode, const QString& operador,
                        const QString& text) {
    const QString quoted = quoteIdentifier(column);
    QString expression;
    QString value;
    switch (mode) {
    case CaseMode::Upper:
        expression = "Upper(" + quoted + ")";
        value = upperAscii(text);
        break;
    case CaseMode::Lower:
        expression = "Lower(" + quoted + ")";
        value = lowerAscii(text);
        break;
    case CaseMode::Identical:
        expression = quoted;
        value = text;
        break;
    }
    return "WHERE " + expression + " " + Predicado(operador, value);
}

QStringList applySearch(QStringList lines, const QString& column, CaseMode mode,
                        const QString& operador, const QString& text) {
    const Markers m = findMarkers(lines);
    if (m.order > m.where) lines.remove(m.where, m.order - m.where);
    lines.insert(m.where, WhereMarker);
    lines.insert(m.where + 1, searchCondition(column, mode, operador, text));
    return lines;
}

QString statusFilter(const QString& nomeCampoAtivo, bool ativos, bool inativos) {
    if (ativos && !inativos) return " AND " + nomeCampoAtivo + " = 1 ";
    if (inativos && !ativos) return " AND " + nomeCampoAtivo + " = 0 ";
    return QString("");
}

QStringList applySort(QStringList lines, const QString& fieldName) {
    const int o = findMarkers(lines).order;
    lines.remove(o, lines.size() - o);
    lines.append(OrderMarker);
    lines.append("ORDER BY " + quoteIdentifier(fieldName));
    return lines;
}

QString joinLines(const QStringList& lines) {
    QString s;
    for (const QString& line : lines) s += line + "\r\n";
    return s;
}

namespace {

// Characters [from, to) of s; nothing when the range is empty or reversed.
QString slice(const QString& s, qsizetype from, qsizetype to) {
    if (from < 0 || to <= from) return QString();
    return s.mid(from, to - from);
}

}  // namespace

QString sortBySplitting(const QString& statement, const QString& fieldName) {
    const QString& s = statement;
    // The ASCII lowering keeps the length, so positions found in l are valid in s, whose own case
    // is kept.
    const QString l = lowerAscii(s);
    const qsizetype w = l.indexOf("where");
    const qsizetype o = l.indexOf("order by");
    // The text ends with a line break that belongs to neither part.
    const qsizetype end = s.size() - 2;

    QString head = s;
    QString wherePart;
    QString orderPart;
    if (w >= 0) {
        head = s.left(w);
        // The 6 skips "where" and the one character after it; the 9 below does the same for "order
        // by".
        wherePart = slice(s, w + 6, o >= 0 ? o : end);
    } else if (o >= 0) {
        head = s.left(o);
    }
    if (o >= 0) orderPart = slice(s, o + 9, end);

    QString n = head;
    if (!wherePart.isEmpty()) n += " where " + trimBlanks(wherePart);

    const QString q = quoteIdentifier(fieldName);
    // The comment is part of what is looked for, so only an ascending order written by this
    // function turns into DESC; the next call finds no such text and writes ASC again.
    const QString ascending = " ASC /* ORDER ASC */";
    const QString direction =
        s.contains(" order by " + q + ascending) ? QString(" DESC /* ORDER DESC */") : ascending;
    if (orderPart != q) n += " order by " + q + direction;
    return n;
}

QString wordSearchPattern(const QString& text, WordSearchMode mode) {
    const QString t = trimBlanks(upperAscii(text));
    switch (mode) {
    case WordSearchMode::Contains: return "%" + t + "%";
    case WordSearchMode::StartsWith: return t + "%";
    case WordSearchMode::EndsWith: return "%" + t;
    }
    return t;
}

}  // namespace lookup
