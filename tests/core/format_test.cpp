#include <gtest/gtest.h>
#include <ui/format.h>

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <string_view>

using namespace ui;

TEST(Format, FixedNotation) {
    struct Case {
        double value;
        int decimals;
        bool thousands;
        const char* text;
    } cases[] = {
        {1234567.8, 2, true, "1.234.567,80"}, {1234567.8, 2, false, "1234567,80"}, {-1234.5, 2, true, "-1.234,50"},
        {0.125, 2, false, "0,13"},            {1.005, 2, false, "1,01"},          {999.999, 2, true, "1.000,00"},
        {-0.001, 2, false, "0,00"},           {12, 0, false, "12"},               {0, 2, true, "0,00"},
        {100, 0, true, "100"},                {1000, 0, true, "1.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals, c.thousands), c.text) << c.value;
}

TEST(Format, DisplayFormatSections) {
    const QString amounts = ",0.00;,0.00;,0.00";
    struct Case {
        double value;
        QString format;
        const char* text;
    } cases[] = {
        {1234.5, amounts, "1.234,50"},  {-1234.5, amounts, "1.234,50"}, {0, amounts, "0,00"},
        {-0.001, amounts, "0,00"},      {1234567.891, amounts, "1.234.567,89"},
        {1234.5, ",0.00", "1.234,50"},  {-1234.5, ",0.00", "-1.234,50"}, {5, "Total:,0", "Total:5"},
        {12345, "Total:,0", "Total:12.345"}, {0.5, "#.##", ",5"}, {3, "0.0#", "3,0"}, {3.14159, "0.0#", "3,14"},
        {42, "", "42"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFloat(c.value, c.format), c.text) << c.value << " " << c.format.toStdString();
}

// The _pt_BR run gives the C library a decimal comma, as on a Brazilian
// desktop; the module's own settings alone decide the separators.
TEST(Format, PlainNumbersIgnoreTheProcessLocale) {
    const char* all = std::getenv("LC_ALL");
    if (all && std::string_view(all).starts_with("pt_BR")) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the test main did not apply LC_ALL";
    }
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(formatNumber(1.5), "1,5");
    EXPECT_EQ(formatNumber(3), "3");
    EXPECT_EQ(formatNumber(0.1 + 0.2), "0,3");
    EXPECT_EQ(formatNumber(-2500000), "-2500000");
    EXPECT_EQ(formatNumber(1e20), "100000000000000000000");
    EXPECT_EQ(parseFloat(" 1,5 "), 1.5);
    EXPECT_EQ(parseFloat("-10"), -10);
    EXPECT_FALSE(parseFloat("1.5").has_value());
    EXPECT_FALSE(parseFloat("1.000,5").has_value());
    EXPECT_FALSE(parseFloat("abc").has_value());
    EXPECT_FALSE(parseFloat("").has_value());
    EXPECT_EQ(parseInt("12"), 12);
    EXPECT_FALSE(parseInt("1,5").has_value());

    const FormatSettings saved = formatSettings();
    formatSettings().decimalSeparator = '.';
    formatSettings().thousandSeparator = ',';
    EXPECT_EQ(formatNumber(1.5), "1.5");
    EXPECT_EQ(formatNumber(-0.25), "-0.25");
    EXPECT_EQ(formatNumber(1.5e20), "150000000000000000000");
    EXPECT_EQ(formatFixed(1234.5, 2, true), "1,234.50");
    EXPECT_EQ(parseFloat("2.25"), 2.25);
    formatSettings() = saved;
}

TEST(Format, DatesAndTimes) {
    const QDateTime dt(QDate(2024, 3, 5), QTime(9, 7, 3));
    EXPECT_EQ(formatDateTime(dt, "dd/mm/yyyy hh:nn"), "05/03/2024 09:07");
    EXPECT_EQ(formatDate(dt.date()), "05/03/2024");
    EXPECT_EQ(dateTimeToText(dt), "05/03/2024 09:07:03");
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2024, 12, 31), QTime(0, 0))), "31/12/2024");
    EXPECT_EQ(parseDate("1/3/2024"), QDate(2024, 3, 1));
    EXPECT_FALSE(parseDate("31/02/2024").has_value());
}

TEST(Format, VariantsAsText) {
    EXPECT_EQ(variantToText(QVariant(2.5)), "2,5");
    EXPECT_EQ(variantToText(QVariant(7)), "7");
    EXPECT_EQ(variantToText(QVariant(QDate(2024, 1, 31))), "31/01/2024");
    EXPECT_EQ(variantToText(QVariant(QString("abc"))), "abc");
    EXPECT_EQ(variantToText(QVariant()), "");
}
