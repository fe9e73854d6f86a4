/*
 * Holds the fixed data from which the generator builds SQL: a table of function signatures, pools
 * of ready SQL fragments and a description of the demo tables. The data sits in function-local
 * statics, built at the first call and handed out by const reference, so references and pointers
 * into it stay good while the program runs. Function::argAt() turns a signature string into the
 * code for one argument, and table() finds a table by its full name. Pool entries are pasted into
 * statements as they stand, so an entry has to bring its own quotes and escapes.
 */
#include "oracle.h"

#include <stdexcept>

namespace difffuzz {

// Positions past the end of the string take its last code, which lets a short string serve a
// function with many arguments. For LPAD, "tkt", position 1 gives 'k' and position 5 gives 't';
// for COALESCE, "c", position 4 still gives 'c'. An entry without codes gives 'n', but the entries
// with "" here also have maxArgs 0.
char Function::argAt(int i) const {
    std::string a = args;
    if (a.empty()) return 'n';
    return a[std::size_t(std::min<int>(i, int(a.size()) - 1))];
}

// A name may have several entries, one for each signature: ROUND and TRUNC have a number and a
// date form, TO_CHAR has three. Code that looks up by name has to expect this, and a random pick
// by index meets such names more often.
const std::vector<Function>& functions() {
    using F = Function;
    // C stands for a result that follows the arguments. The caller must settle on a real kind
    // before it builds such a call, as builtinWalk() does with anyKind().
    constexpr Kind N = Kind::Number, T = Kind::Text, D = Kind::Date, C = Kind::Other;
    // An entry reads name, result, least and most arguments, argument codes, class, inexact.
    // REGEXP_INSTR takes 2 to 7 arguments with "trkkkmk", so its sixth argument is match
    // parameters. Inexact comes after the class, so a scalar function has to spell out F::Scalar
    // to set it.
    static const std::vector<Function> all = {
        // Numbers.
        {"ABS", N, 1, 1, "n"},
        {"ACOS", N, 1, 1, "n", F::Scalar, true},
        {"ASIN", N, 1, 1, "n", F::Scalar, true},
        {"ATAN", N, 1, 1, "n", F::Scalar, true},
        {"ATAN2", N, 2, 2, "nn", F::Scalar, true},
        {"BITAND", N, 2, 2, "nn"},
        {"CEIL", N, 1, 1, "n"},
        {"COS", N, 1, 1, "n", F::Scalar, true},
        {"COSH", N, 1, 1, "n", F::Scalar, true},
        {"EXP", N, 1, 1, "n", F::Scalar, true},
        {"FLOOR", N, 1, 1, "n"},
        {"LN", N, 1, 1, "n", F::Scalar, true},
        {"LOG", N, 2, 2, "nn", F::Scalar, true},
        {"MOD", N, 2, 2, "nn"},
        {"NANVL", N, 2, 2, "nn"},
        {"POWER", N, 2, 2, "nn", F::Scalar, true},
        {"REMAINDER", N, 2, 2, "nn"},
        {"ROUND", N, 1, 2, "nk"},
        {"SIGN", N, 1, 1, "n"},
        {"SIN", N, 1, 1, "n", F::Scalar, true},
        {"SINH", N, 1, 1, "n", F::Scalar, true},
        {"SQRT", N, 1, 1, "n", F::Scalar, true},
        {"TAN", N, 1, 1, "n", F::Scalar, true},
        {"TANH", N, 1, 1, "n", F::Scalar, true},
        {"TRUNC", N, 1, 2, "nk"},
        {"WIDTH_BUCKET", N, 4, 4, "nnnk"},
        // Text to text.
        {"ASCIISTR", T, 1, 1, "t"},
        {"CHR", T, 1, 1, "k"},
        {"CONCAT", T, 2, 2, "tt"},
        {"INITCAP", T, 1, 1, "t"},
        {"LOWER", T, 1, 1, "t"},
        {"LPAD", T, 2, 3, "tkt"},
        {"LTRIM", T, 1, 2, "ts"},
        {"NLS_INITCAP", T, 1, 1, "t"},
        {"NLS_LOWER", T, 1, 1, "t"},
        {"NLS_UPPER", T, 1, 1, "t"},
        {"REGEXP_REPLACE", T, 2, 6, "trtkkm"},
        {"REGEXP_SUBSTR", T, 2, 6, "trkkmk"},
        {"REPLACE", T, 2, 3, "ttt"},
        {"RPAD", T, 2, 3, "tkt"},
        {"RTRIM", T, 1, 2, "ts"},
        {"SOUNDEX", T, 1, 1, "t"},
        {"SUBSTR", T, 2, 3, "tkk"},
        {"SUBSTRB", T, 2, 3, "tkk"},
        {"TRANSLATE", T, 3, 3, "ttt"},
        {"UPPER", T, 1, 1, "t"},
        // Text to number.
        {"ASCII", N, 1, 1, "t"},
        {"INSTR", N, 2, 4, "ttkk"},
        {"INSTRB", N, 2, 4, "ttkk"},
        {"LENGTH", N, 1, 1, "t"},
        {"LENGTHB", N, 1, 1, "t"},
        {"REGEXP_COUNT", N, 2, 4, "trkm"},
        {"REGEXP_INSTR", N, 2, 7, "trkkkmk"},
        {"VSIZE", N, 1, 1, "a"},
        // Dates.
        {"ADD_MONTHS", D, 2, 2, "dk"},
        {"LAST_DAY", D, 1, 1, "d"},
        {"MONTHS_BETWEEN", N, 2, 2, "dd"},
        {"NEXT_DAY", D, 2, 2, "dw"},
        {"ROUND", D, 1, 2, "du"},
        {"TRUNC", D, 1, 2, "du"},
        // Conversions.
        {"TO_CHAR", T, 1, 3, "nNP"},
        {"TO_CHAR", T, 1, 3, "dDL"},
        {"TO_CHAR", T, 1, 1, "t"},
        {"TO_NUMBER", N, 1, 3, "tNP"},
        {"TO_DATE", D, 1, 3, "tDL"},
        // Of any kind.
        {"NVL", C, 2, 2, "cc"},
        {"NVL2", C, 3, 3, "acc"},
        {"NULLIF", C, 2, 2, "cc"},
        {"COALESCE", C, 2, 5, "c"},
        {"GREATEST", C, 1, 4, "c"},
        {"LEAST", C, 1, 4, "c"},
        {"DECODE", C, 3, 8, "a"},
        // Aggregates (also analytic with OVER).
        {"SUM", N, 1, 1, "n", F::Aggregate},
        {"AVG", N, 1, 1, "n", F::Aggregate},
        {"COUNT", N, 1, 1, "a", F::Aggregate},
        {"MIN", C, 1, 1, "c", F::Aggregate},
        {"MAX", C, 1, 1, "c", F::Aggregate},
        {"LISTAGG", T, 1, 2, "tt", F::Aggregate},
        {"MEDIAN", N, 1, 1, "n", F::Aggregate},
        {"STDDEV", N, 1, 1, "n", F::Aggregate, true},
        {"VARIANCE", N, 1, 1, "n", F::Aggregate},
        // Analytic only.
        {"ROW_NUMBER", N, 0, 0, "", F::Analytic},
        {"RANK", N, 0, 0, "", F::Analytic},
        {"DENSE_RANK", N, 0, 0, "", F::Analytic},
        {"CUME_DIST", N, 0, 0, "", F::Analytic},
        {"PERCENT_RANK", N, 0, 0, "", F::Analytic},
        {"NTILE", N, 1, 1, "k", F::Analytic},
        {"LAG", C, 1, 3, "ckc", F::Analytic},
        {"LEAD", C, 1, 3, "ckc", F::Analytic},
        {"FIRST_VALUE", C, 1, 1, "c", F::Analytic},
        {"LAST_VALUE", C, 1, 1, "c", F::Analytic},
        {"NTH_VALUE", C, 2, 2, "ck", F::Analytic},
        {"RATIO_TO_REPORT", N, 1, 1, "n", F::Analytic},
    };
    return all;
}

// None of these names has an entry in functions(), so a walk over that table does not reach them.
// Three of them come back as node tags in the statement builders: SYS_CONNECT_BY_PATH,
// CONNECT_BY_ROOT and GROUPING. A change of spelling has to be made in both places.
const std::vector<std::string>& specialForms() {
    static const std::vector<std::string> names = {"TRIM", "EXTRACT", "CAST", "CASE", "SYS_CONNECT_BY_PATH",
                                                   "CONNECT_BY_ROOT", "GROUPING", "REGEXP_LIKE", "LNNVL"};
    return names;
}

// Many values sit on an edge: 2147483647 and 2147483648 on both sides of the signed 32-bit limit,
// 18446744073709551616 one past the unsigned 64-bit limit, 9.99e125 just under the top of NUMBER
// and 5e-131 below its smallest step. Others, such as 2.5 and 0.995, are ties when rounded to none
// or two places. Negative entries bring their own sign, so text placed before them must not end in
// a minus, or the two would start an SQL comment.
const std::vector<std::string>& numberLiterals() {
    static const std::vector<std::string> v = {
        "0", "1", "2", "3", "7", "10", "100", "0.5", "1.5", "2.5", "-2.5", "0.1", "0.01", "0.05", "-1", "-0.5",
        "123.456", "1234567.89", "99999999999999.99", "-34393879880.57", "2469135780246.03", "481.516",
        "0.12345678901234567890123456789012345678", "123456789012345678901234567890123456789",
        "9999999999999999999999999999999999999999", "1.0000000000000000000000000000000000001",
        "0.00000000000000000000000000000000000001", "3.14159265358979323846264338327950288419",
        "2147483647", "2147483648", "4294967296", "9223372036854775807", "-9223372036854775808",
        "18446744073709551616", "1e20", "1e38", "-1e38", "1e125", "9.99e125", "-9.99e125", "1e-130", "1e-129",
        "5e-131", "0.000001", "1000000", "12.345", "-0.005", "0.995", "1e-5", "6.02e23"};
    return v;
}

// Not all entries are whole: 1.5, 2.9 and -1.5 show how a fraction is cut or rounded when it
// serves as a length or a position. 4000 and 4001 lie on both sides of the classic VARCHAR2 size
// limit, and 1e38 does not fit any machine integer.
const std::vector<std::string>& smallWholeNumbers() {
    static const std::vector<std::string> v = {"0", "1", "2", "3", "4", "5", "10", "12", "-1", "-2", "-3", "1.5",
                                               "2.9", "-1.5", "100", "4000", "4001", "32767", "2147483648",
                                               "1e38", "-1e38", "9999999999"};
    return v;
}

// Entries are SQL text with the quotes included, and a quote inside is doubled. One entry is a
// concatenation, so a user cannot count on a single literal. Letters such as 'ß', 'ﬁ', 'İ' and 'ǅ'
// have unusual case mappings, and in UTF-8 'ç' takes two bytes and the emoji four, which sets
// LENGTH apart from LENGTHB. The tab and the line break are real characters, so a statement may
// span lines.
const std::vector<std::string>& textLiterals() {
    static const std::vector<std::string> v = {
        "'a'", "'A'", "'abc'", "'ABC'", "''", "' '", "'  a  '", "'a  '", "'São José dos Pinhais'",
        "'INDÚSTRIA'", "'indústria'", "'ção'", "'ÇÃO'", "'ß'", "'ﬁ'", "'İstanbul'", "'ǅ'", "'Ÿ'", "'œuvre'",
        "'😀x'", "'e' || 'e'", "'x''y'", "'%'", "'_'", "'\\'", "'a%b_c'", "'Maringá'", "'CAIXA'", "'1.1.01'",
        "'Ana Cláudia'", "'o''brien mcdonald'", "'hello world-foo_bar'", "'TAB\tTAB'", "'linha\nnova'",
        "'0'", "'1'", "'-1'", "'X'", "'DISTRIBUIDORA ARAUCÁRIA'", "'araucária'", "'PR'", "'P'", "'D'", "'C'"};
    return v;
}

// The same digits come with comma and point swapped, as in '1.234,56' and '1,234.56', because the
// session's NLS settings decide which of them reads as a number. '1e126' and '1e-131' lie just
// outside the range of NUMBER, and the full-width digits test whether a reader takes more than
// ASCII digits.
const std::vector<std::string>& numericTexts() {
    static const std::vector<std::string> v = {
        "'1'", "'1,5'", "'1.5'", "'-1,5'", "'1.234,56'", "'1,234.56'", "' 12 '", "'1e5'", "'1E-3'", "'+3'",
        "'-0'", "'0,0'", "',5'", "'5,'", "'R$ 1,00'", "'$1,00'", "'abc'", "''", "'1 2'", "'12-'", "'<12>'",
        "'0x1F'", "'1F'", "'ff'", "'MCMXC'", "'xiv'", "'99999999999999999999999999999999999999999'",
        "'1,0000000000000000000000000000000000000001'", "'1e126'", "'1e-131'", "'∞'", "'１２'", "'1.234.567,89'"};
    return v;
}

// Real and impossible dates stand side by side: 29/02 exists in 2024 but not in 2023, and April
// has no day 31. The years 49 and 50 lie on both sides of the point where the RR element changes
// century. A day has 86400 seconds, so 86399 is the last value SSSSS can take and 86400 is one too
// many.
const std::vector<std::string>& dateTexts() {
    static const std::vector<std::string> v = {
        "'15/03/2024'", "'15/03/2024 13:45:30'", "'29/02/2024'", "'29/02/2023'", "'31/04/2024'", "'1/2/2024'",
        "'15032024'", "'2024-03-15'", "'15-MAR-2024'", "'15-mar-2024'", "'15 de março de 2024'", "'01/01/0001'",
        "'31/12/9999'", "'00/01/2024'", "'15/13/2024'", "' 15/03/2024 '", "'15/03/24'", "'15/03/99'",
        "'15/03/49'", "'15/03/50'", "'2024'", "'março'", "'MARÇO 2024'", "'24:00'", "'12:60'", "'15.03.2024'",
        "'XV/III/MMXXIV'", "''", "'2460385'", "'86399'", "'86400'"};
    return v;
}

// Entries with a time use TO_DATE, since a DATE literal has no time part. Noon on 16/03/2024 is
// the tie for rounding to a day, and the 16th is the first day that rounds up to the next month.
// 2021-01-03 still belongs to ISO week 53 of 2020. Oracle's calendar goes from 1582-10-04 straight
// to 1582-10-15, and 9999-12-31 leaves no room to add a day.
const std::vector<std::string>& dateLiterals() {
    static const std::vector<std::string> v = {
        "DATE '2024-03-15'", "DATE '2024-02-29'", "DATE '2023-02-28'", "DATE '2024-01-01'", "DATE '2024-12-31'",
        "DATE '2025-06-30'", "DATE '2000-01-01'", "DATE '1999-12-31'", "DATE '1900-02-28'", "DATE '0001-01-01'",
        "DATE '9999-12-31'", "DATE '9999-12-01'", "DATE '1582-10-15'", "DATE '1582-10-04'", "DATE '2021-01-03'",
        "DATE '2020-12-31'", "DATE '2026-01-01'", "DATE '2024-03-31'", "DATE '2024-01-31'",
        "TO_DATE('15/03/2024 13:45:30', 'DD/MM/YYYY HH24:MI:SS')", "TO_DATE('31/12/2024 23:59:59', 'DD/MM/YYYY HH24:MI:SS')",
        "TO_DATE('01/01/2024 00:00:01', 'DD/MM/YYYY HH24:MI:SS')", "TO_DATE('16/03/2024 12:00:00', 'DD/MM/YYYY HH24:MI:SS')"};
    return v;
}

// These are bare pieces of a format mask, without SQL quotes, unlike the text pools. DAY, Day and
// day are separate entries because the case of the element sets the case of the result. FF and TZH
// are not valid for a DATE, so a mask that uses them should be refused.
const std::vector<std::string>& dateElements() {
    static const std::vector<std::string> v = {
        "AD", "A.D.", "BC", "B.C.", "AM", "A.M.", "PM", "P.M.", "CC", "SCC", "D", "DAY", "Day", "day", "DY", "Dy",
        "DD", "DDD", "DL", "DS", "E", "EE", "FF", "FM", "FX", "HH", "HH12", "HH24", "IW", "IYY", "IY", "I", "IYYY",
        "J", "MI", "MM", "MON", "Mon", "mon", "MONTH", "Month", "month", "Q", "RM", "rm", "RR", "RRRR", "SS", "SSSSS",
        "SYYYY", "TS", "TZH", "W", "WW", "X", "Y", "Y,YYY", "YEAR", "Year", "SYEAR", "YYYY", "YYY", "YY", "DDTH",
        "DDSP", "DDSPTH", "DDTHSP", "ddth", "MMSP", "YYYYSP", "JSP", "HH24SP", "\"de\"", "\"x\"", "/", "-", ":",
        " ", ",", ".", ";"};
    return v;
}

// Quoted, ready to stand as the second argument of ROUND or TRUNC. 'SS' is a format element but no
// unit for a DATE, and 'XX' is neither, so both lead to an error.
const std::vector<std::string>& dateUnits() {
    static const std::vector<std::string> v = {
        "'CC'", "'SCC'", "'SYYYY'", "'YYYY'", "'YEAR'", "'Y'", "'YY'", "'YYY'", "'IYYY'", "'IY'", "'I'", "'Q'",
        "'MONTH'", "'MON'", "'MM'", "'RM'", "'WW'", "'IW'", "'W'", "'DDD'", "'DD'", "'J'", "'DAY'", "'DY'", "'D'",
        "'HH'", "'HH12'", "'HH24'", "'MI'", "'mm'", "'q'", "'SS'", "'XX'", "''"};
    return v;
}

// NEXT_DAY reads day names in the session's date language, so the Portuguese names and 'MONDAY'
// are not expected to work in the same session.
const std::vector<std::string>& dayNames() {
    static const std::vector<std::string> v = {"'DOMINGO'", "'SEGUNDA-FEIRA'", "'segunda'", "'TERÇA-FEIRA'",
                                               "'terça'", "'QUARTA-FEIRA'", "'QUINTA'", "'SEXTA-FEIRA'",
                                               "'SÁBADO'", "'sáb'", "'SEG'", "'MONDAY'", "'1'", "'X'", "''"};
    return v;
}

// '(' and '[a-' are broken on purpose and must end in an error, while 'a*' can match without
// taking a character. Backslashes are doubled for C++ only: the SQL text holds '(.)\1', a back
// reference.
const std::vector<std::string>& regexPatterns() {
    static const std::vector<std::string> v = {
        "'[0-9]+'", "'^A'", "'a|b'", "'(a)(b)?'", "'[[:alpha:]]+'", "'[[:digit:]]{2,}'", "'\\d'", "'.*'",
        "'ã'", "'[^ ]+'", "'X{2,3}'", "'('", "'[a-'", "'^$'", "'(.)\\1'", "'[[:upper:]]'", "'\\.'", "'s'",
        "'[áéíóú]'", "'a*'", "''"};
    return v;
}

// Some entries carry an ESCAPE clause after the pattern, so an entry fits only at the end of a
// LIKE condition and not where a plain text is wanted. The one that reaches SQL as '%\%%' ESCAPE
// '\' finds texts that contain a percent sign.
const std::vector<std::string>& likePatterns() {
    static const std::vector<std::string> v = {"'%a%'", "'A_'", "'%ção%'", "'%INDÚSTRIA%'", "'%'", "'_'",
                                               "'%S.A.'", "'Dist%'", "'1.1%'", "'%\\%%' ESCAPE '\\'",
                                               "'a\\_%' ESCAPE '\\'", "'%SÃO%'", "''", "'PR'", "'P_'"};
    return v;
}

// The value is quoted inside a quoted text, hence the doubled quotes. In NLS_NUMERIC_CHARACTERS
// the decimal mark comes first and the group mark second; the two must differ, so the entry with
// two points is wrong on purpose. The date language entry does not belong to number conversion.
const std::vector<std::string>& nlsNumericParameters() {
    static const std::vector<std::string> v = {
        "'NLS_NUMERIC_CHARACTERS = '',.'''", "'NLS_NUMERIC_CHARACTERS = ''.,'''",
        "'NLS_CURRENCY = ''R$'''", "'NLS_ISO_CURRENCY = BRAZIL'", "'NLS_ISO_CURRENCY = AMERICA'",
        "'NLS_NUMERIC_CHARACTERS = ''.,'' NLS_CURRENCY = ''US$'''", "'NLS_NUMERIC_CHARACTERS = ''..'''",
        "'NLS_DUAL_CURRENCY = ''€'''", "'NLS_DATE_LANGUAGE = ENGLISH'", "''"};
    return v;
}

// BRAZILIAN PORTUGUESE needs inner quotes because of its space. KLINGON is no known language, and
// the entry with numeric characters belongs to number conversion, so both probe the refusal.
const std::vector<std::string>& nlsDateParameters() {
    static const std::vector<std::string> v = {"'NLS_DATE_LANGUAGE = ENGLISH'", "'NLS_DATE_LANGUAGE = AMERICAN'",
                                               "'NLS_DATE_LANGUAGE = PORTUGUESE'",
                                               "'NLS_DATE_LANGUAGE = ''BRAZILIAN PORTUGUESE'''",
                                               "'NLS_DATE_LANGUAGE = SPANISH'", "'NLS_DATE_LANGUAGE = KLINGON'",
                                               "'NLS_NUMERIC_CHARACTERS = '',.'''", "''"};
    return v;
}

// Columns and keys are named without an alias, but a narrow condition contains the alias of its
// entry. A table that has one must therefore appear in the statement under that same alias. The
// aliases differ from each other, which lets two tables be joined without renaming.
const std::vector<Table>& tables() {
    constexpr Kind N = Kind::Number, T = Kind::Text, D = Kind::Date;
    static const std::vector<Table> all = {
        {"KORVA_FIS.EMPRESA", "E", 9,
         {{"CODIGO_EMPRESA", N}, {"RAZAO_SOCIAL", T}, {"NOME_FANTASIA", T}, {"CGC", T}, {"INSCRICAO_ESTADUAL", T},
          {"CIDADE", T}, {"UF", T, true}},
         {"CODIGO_EMPRESA"}},
        {"KORVA_FIS.FILIAL", "F", 6,
         {{"ID_FILIAL", N}, {"CODIGO_EMPRESA", N}, {"CODIGO_EMPRESA_FILIAL", N}, {"CODIGO_FILIAL", N},
          {"ATIVO", N}, {"PADRAO", N}, {"COLIGADA", N}},
         {"ID_FILIAL"}},
        {"KORVA_FIS.CONTA_CONTABIL", "C", 294,
         {{"CODIGO_CONTA_CONTABIL", N}, {"CODIGO_EMPRESA", N}, {"CLASSIFICACAO", T}, {"DESCRICAO", T},
          {"CONTA", N}, {"ATIVA", N}},
         {"CODIGO_CONTA_CONTABIL"}},
        {"KORVA_FIS.CONFIGURACAO_EXERCICIO", "X", 5,
         {{"CODIGO_EMPRESA", N}, {"DATA_INICIO", D}, {"DATA_FINAL", D}, {"NUMERO_LIVRO", N}, {"ULTIMA_PAGINA", N},
          {"CONTADOR_NOME", T}, {"CONTADOR_CRC", T}, {"DIRETOR_NOME", T}, {"DIRETOR_CPF", T}},
         {"CODIGO_EMPRESA", "DATA_INICIO"}},
        {"KORVA_FIS.LIBERACAO_FECHAMENTO", "L", 2,
         {{"CODIGO_EMPRESA", N}, {"DATA_FECHAMENTO", D}, {"DATA_LIBERACAO", D}, {"USUARIO", T}, {"REPROCESSADO", N}},
         {"CODIGO_EMPRESA", "DATA_FECHAMENTO"}},
        {"KORVA_FIS.INCONSISTENCIA_PENDENTE", "P", 5,
         {{"CODIGO_EMPRESA", N}, {"DATA", D}, {"CHAVE", N}, {"ESPECIE", T}, {"DOCUMENTO", T}, {"DESCRICAO_ERRO", T}},
         {"CHAVE"}},
        {"KORVA_FIS.SALDO_CONTA", "S", 6226,
         {{"CODIGO_CONTA_CONTABIL", N}, {"DATA", D}, {"ID_FILIAL", N}, {"TOTAL_DEBITO", N}, {"TOTAL_CREDITO", N}},
         {"CODIGO_CONTA_CONTABIL", "DATA", "ID_FILIAL"},
         "S.CODIGO_CONTA_CONTABIL BETWEEN 100004 AND 100012"},
        {"KORVA_FIS.LANCAMENTO_CONTABIL", "LC", 3422,
         {{"ID_LANCAMENTO_CONTABIL", N}, {"CODIGO_EMPRESA", N}, {"DATA", D}, {"ORIGEM", N}, {"HISTORICO", T}},
         {"ID_LANCAMENTO_CONTABIL"},
         "LC.ID_LANCAMENTO_CONTABIL <= 40"},
        {"KORVA_FIS.ITEM_LANCAMENTO_CONTABIL", "I", 10469,
         {{"ID_ITEM_LANCAMENTO_CONTABIL", N}, {"ID_LANCAMENTO_CONTABIL", N}, {"CODIGO_CONTA_CONTABIL", N},
          {"ID_FILIAL", N}, {"TIPO", T, true}, {"VALOR", N}},
         {"ID_ITEM_LANCAMENTO_CONTABIL"},
         "I.ID_ITEM_LANCAMENTO_CONTABIL <= 60"},
        {"KORVA.EMPRESAS_PERMITIDAS", "EP", 9, {{"CODIGO_EMPRESA", N}, {"RAZAO_SOCIAL", T}}, {"CODIGO_EMPRESA"}},
    };
    return all;
}

// Compares the text of the full name, schema included. The reference points into the static list,
// so a caller may keep its address. An unknown name is a mistake in the program and throws,
// instead of giving an empty table.
const Table& table(const std::string& name) {
    for (const Table& t : tables())
        if (name == t.name) return t;
    throw std::logic_error("no table " + name);
}

}  // namespace difffuzz
