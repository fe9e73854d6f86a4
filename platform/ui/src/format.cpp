/*
 * Converts numbers, dates and variants to text for display, and reads numbers and dates back from
 * typed text. The separators and date patterns come from one shared FormatSettings, not from the
 * system locale. Fixed and pattern formatting both go through splitFixed, which rounds on decimal
 * digits, and the callers then add separators, literals and the sign. Plain numbers take a path of
 * their own through formatNumber. The parsers return an empty optional for text they cannot read
 * in full.
 */
#include "ui/format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ui {

// One mutable instance for the whole program: a change to it takes effect from the next formatting
// or parsing call on.
FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

namespace {

// Digits of |value| rounded half away from zero to `decimals` places, as an
// integer part and a fraction part, without separators. Rounding goes through
// the shortest decimal form so that 0.125 (exact) and 1.005 (really
// 1.00499999...) round as a user reading them expects.
void splitFixed(double value, int decimals, std::string& integer, std::string& fraction) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string digits(buf, res.ptr);
    std::string intPart = digits, fracPart;
    if (auto dot = digits.find('.'); dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        fracPart = digits.substr(dot + 1);
    }
    // The first dropped digit alone decides, and it has to be read before resize cuts it off.
    // Resize also pads: 1.5 at 3 decimals gets the fraction 500.
    bool roundUp = int(fracPart.size()) > decimals && fracPart[std::size_t(decimals)] >= '5';
    fracPart.resize(std::size_t(decimals), '0');
    if (roundUp) {
        // The carry runs through both parts as one string. For 9.995 at 2 decimals, 999 turns into
        // 000, a 1 goes in front, and 1000 splits into 10 and 00.
        std::string all = intPart + fracPart;
        int i = int(all.size()) - 1;
        while (i >= 0 && all[std::size_t(i)] == '9') all[std::size_t(i--)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[std::size_t(i)];
        intPart = all.substr(0, all.size() - std::size_t(decimals));
        fracPart = all.substr(all.size() - std::size_t(decimals));
    }
    integer = intPart.empty() ? "0" : intPart;
    fraction = fracPart;
}

QString groupThousands(const std::string& integer) {
    QString out;
    const int n = int(integer.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes in where the number of digits left is a multiple of three: 1234567 is
        // split before the 2 and before the 5.
        if (i > 0 && (n - i) % 3 == 0) out += formatSettings().thousandSeparator;
        out += QChar(integer[std::size_t(i)]);
    }
    return out;
}

bool allZero(const std::string& a, const std::string& b) {
    for (char c : a + b)
        if (c != '0') return false;
    return true;
}

// One section of a display format applied to |value| (the sign is the
// caller's business, as in the sections' convention).
QString applySection(double absValue, const QString& section) {
    // Find the placeholder run: from the first '#', '0', ',' or '.' to the last.
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (c == '#' || c == '0' || c == ',' || c == '.') {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return section;  // literal text only
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString pattern = section.mid(first, last - first + 1);
    const bool thousands = pattern.contains(',');
    const int dot = pattern.indexOf('.');
    const QString intPattern = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPattern = dot < 0 ? QString() : pattern.mid(dot + 1);
    // Each 0 demands a digit and each # allows one. With 0.## the value 1.5 is split into 1 and
    // 50, then loses the trailing zero; the value 1 loses its whole fraction and with it the
    // decimal separator.
    const int minInt = int(intPattern.count('0'));
    const int maxFrac = int(fracPattern.count('0') + fracPattern.count('#'));
    const int minFrac = int(fracPattern.count('0'));

    std::string integer, fraction;
    splitFixed(absValue, maxFrac, integer, fraction);
    while (int(fraction.size()) > minFrac && fraction.back() == '0') fraction.pop_back();
    // Without a 0 before the point a zero integer part disappears: #.## shows 0.5 as .5.
    if (integer == "0" && minInt == 0) integer.clear();
    while (int(integer.size()) < minInt) integer.insert(integer.begin(), '0');

    QString out = prefix;
    out += thousands ? groupThousands(integer) : QString::fromStdString(integer);
    if (!fraction.empty()) out += formatSettings().decimalSeparator + QString::fromStdString(fraction);
    out += suffix;
    return out;
}

}  // namespace

QString formatFixed(double value, int decimals, bool thousands) {
    std::string integer, fraction;
    splitFixed(value, decimals, integer, fraction);
    QString out = thousands ? groupThousands(integer) : QString::fromStdString(integer);
    if (decimals > 0) out += formatSettings().decimalSeparator + QString::fromStdString(fraction);
    // The sign looks at the rounded digits, so -0.001 at 2 decimals gives 0.00 without a minus.
    if (value < 0 && !allZero(integer, fraction)) out.prepend('-');
    return out;
}

QString formatNumber(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    char buf[400];
    // Fifteen significant digits, as a plain number is written for people;
    // to_chars and from_chars use "." whatever the C locale says.
    char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    std::string s(buf, end);
    // The general form switches to an exponent for very large and very small values. The rounded
    // value is then read back and written out in full: 1e-05 becomes 0.00001.
    if (s.find('e') != std::string::npos) {
        double rounded = 0;
        std::from_chars(s.data(), s.data() + s.size(), rounded);
        s.assign(buf, std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed).ptr);
    }
    QString out = QString::fromStdString(s);
    out.replace('.', formatSettings().decimalSeparator);
    if (out == "-0") out = "0";
    return out;
}

// The sections, split by semicolons, are for positive, negative and zero values. With
// 0.00;(0.00);none the value -5 gives (5.00), and -0.001 gives none because it rounds to zero at
// two decimals. If the negative section is absent or empty, the first one is used with a minus in
// front.
QString formatFloat(double value, const QString& displayFormat) {
    if (displayFormat.isEmpty()) return formatNumber(value);
    const QStringList sections = displayFormat.split(';');
    const bool negative = value < 0;
    // A value that rounds to zero in the first section takes the zero section.
    std::string integer, fraction;
    {
        const QString first = sections.value(0);
        const int dot = first.indexOf('.');
        int decimals = 0;
        if (dot >= 0)
            for (int i = dot + 1; i < first.size() && (first[i] == '0' || first[i] == '#'); ++i) ++decimals;
        splitFixed(value, decimals, integer, fraction);
    }
    if (allZero(integer, fraction) && sections.size() >= 3) return applySection(0, sections[2]);
    if (negative && sections.size() >= 2 && !sections[1].isEmpty())
        return applySection(-value, sections[1]);
    QString out = applySection(std::fabs(value), sections[0]);
    if (negative && !allZero(integer, fraction)) out.prepend('-');
    return out;
}

// The configured decimal separator is turned into the point that from_chars expects. With a comma
// configured, 1,5 reads as 1.5, while 1.5 is refused.
std::optional<double> parseFloat(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    std::string s;
    for (QChar c : t) {
        if (c == formatSettings().decimalSeparator)
            s += '.';
        else if (c.isDigit() && c.unicode() < 128)
            s += char(c.unicode());
        else if (c == '-' || c == '+' || c == 'e' || c == 'E')
            s += char(c.unicode());
        else
            return std::nullopt;
    }
    double v = 0;
    const char* begin = s.data();
    // from_chars does not accept a leading plus.
    if (*begin == '+') ++begin;
    auto [p, ec] = std::from_chars(begin, s.data() + s.size(), v);
    // The number must use up the whole text: 1-2 stops at the minus and is refused.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<int> parseInt(const QString& text) {
    bool ok = false;
    int v = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// Reads the pattern as runs of one letter, ignoring case; m is the month and n the minute. For
// 7:09 on 5 March 2024, dd/mm/yyyy hh:nn gives 05/03/2024 07:09, and yy gives 24. Characters that
// are not field letters are copied.
QString formatDateTime(const QDateTime& value, const QString& format) {
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c) ++run;
        auto num = [](int v, int width) { return QString::number(v).rightJustified(width, '0'); };
        if (c == 'd')
            out += num(d.day(), run >= 2 ? 2 : 1);
        else if (c == 'm')
            out += num(d.month(), run >= 2 ? 2 : 1);
        else if (c == 'y')
            out += run <= 2 ? num(d.year() % 100, 2) : num(d.year(), 4);
        else if (c == 'h')
            out += num(t.hour(), run >= 2 ? 2 : 1);
        else if (c == 'n')
            out += num(t.minute(), run >= 2 ? 2 : 1);
        else if (c == 's')
            out += num(t.second(), run >= 2 ? 2 : 1);
        else
            out += QString(run, format[i]);
        i += run;
    }
    return out;
}

QString formatDate(const QDate& value) {
    return formatDateTime(QDateTime(value, QTime(0, 0)), formatSettings().shortDateFormat);
}

QString dateTimeToText(const QDateTime& value) {
    QString out = formatDate(value.date());
    // Midnight is taken as a date without a time, so no time is shown for it.
    if (value.time() != QTime(0, 0)) out += ' ' + formatDateTime(value, formatSettings().longTimeFormat);
    return out;
}

// Expects day, month and year split by slashes, whatever shortDateFormat says. A year of one or
// two characters is counted from 2000, so 5/3/24 is 5 March 2024. QDate rejects days that do not
// exist, such as 31/2.
std::optional<QDate> parseDate(const QString& text) {
    const QStringList parts = text.trimmed().split('/');
    if (parts.size() != 3) return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const int day = parts[0].toInt(&okD), month = parts[1].toInt(&okM);
    int year = parts[2].toInt(&okY);
    if (!okD || !okM || !okY) return std::nullopt;
    if (parts[2].size() <= 2) year += 2000;
    QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Floating-point values and dates follow the shared settings here, which QVariant's own toString
// would not do. Null gives an empty text.
QString variantToText(const QVariant& value) {
    if (value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::QDate:
        return formatDate(value.toDate());
    case QMetaType::QDateTime:
        return dateTimeToText(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? "True" : "False";
    default:
        return value.toString();
    }
}

}  // namespace ui
