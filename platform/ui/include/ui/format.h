// The module's own number and date formats: decimal ",", thousands ".",
// short date "dd/mm/yyyy", whatever the process locale says.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace ui {

struct FormatSettings {
    QChar decimalSeparator = ',';
    QChar thousandSeparator = '.';
    QString shortDateFormat = "dd/mm/yyyy";  // d, m and y letters as the module writes them
    QString longTimeFormat = "hh:nn:ss";
};

// The module-wide settings (the host's are never touched).
FormatSettings& formatSettings();

// Fixed notation with `decimals` decimals, with or without thousands separators:
// formatFixed(1234567.8, 2, true) is "1.234.567,80".
QString formatFixed(double value, int decimals, bool thousands);

// Shortest general form, as a number is written in plain text: 3 -> "3",
// 1.5 -> "1,5", 0.1 -> "0,1".
QString formatNumber(double value);

// A display format of up to three sections "positive;negative;zero" made of
// "#", "0", "," (thousands) and "." (decimal point); literal text is kept.
// With ",0.00;,0.00;,0.00", 1234.5 and -1234.5 both give "1.234,50". An empty
// format gives formatNumber(value).
QString formatFloat(double value, const QString& displayFormat);

// Text to number with the module's separators; surrounding blanks are
// allowed, thousands separators are not. Nothing for anything else.
std::optional<double> parseFloat(const QString& text);
std::optional<int> parseInt(const QString& text);

// Dates and times with format letters d, m, y, h, n (minutes), s:
// formatDateTime(dt, "dd/mm/yyyy hh:nn").
QString formatDateTime(const QDateTime& value, const QString& format);
QString formatDate(const QDate& value);  // short date format
// A date-time as text: the short date, then " hh:nn:ss" when it has a time part.
QString dateTimeToText(const QDateTime& value);
std::optional<QDate> parseDate(const QString& text);  // short date format

// The standard conversion of a value to text (numbers with formatNumber,
// dates with dateTimeToText, text unchanged, null as "").
QString variantToText(const QVariant& value);

}  // namespace ui
