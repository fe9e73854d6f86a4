// The query component over the real engine: parameters, rows, navigation,
// typed fields and cached edits.
#include <data/database.h>
#include <data/query.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <zone.h>

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = fixtures::freshDemoCopy();
        db.setParams({QString::fromStdString("SERVER NAME=" + path),
                      QString::fromStdString("USER NAME=" + fixtures::demoUser()),
                      QString::fromStdString("PASSWORD=" + fixtures::demoPassword())});
    }
    std::string path;
    data::Database db{"Data_Base"};
};

}  // namespace

TEST(QueryParams, NamesOutsideLiteralsCommentsAndQuotedNames) {
    struct Case {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"select :a, :B, :a from dual", {"a", "B"}},
        {"select ':x', \":y\" from dual -- :z\n where c = :w /* :v */", {"w"}},
        {"select korva.pkg_erro.mensagem_erro(:1) mensagem from dual", {"1"}},
        {"select 1 from dual where :P_ORDEM = 'C' and :p_ordem = 'A'", {"P_ORDEM"}},
        {"select 1 from dual", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(data::parseParamNames(c.sql), c.names) << c.sql;
}

TEST_F(QueryTest, ParametersMatchWithoutRegardToCaseAndRepeatedNamesShareOneValue) {
    data::Query q;
    q.setSql({"select :Valor + :VALOR soma, :texto t, :data d, :vazio v from dual"});
    q.paramByName("valor").setAsFloat(1.25);
    q.paramByName("TEXTO").setAsString("abc");
    q.paramByName("Data").setAsDate(QDate(2024, 3, 1));
    EXPECT_THROW(q.paramByName("nenhum"), engine::Error);
    q.open();  // :vazio was never set and binds null
    EXPECT_DOUBLE_EQ(q.fieldByName("SOMA").asFloat(), 2.5);
    EXPECT_EQ(q.fieldByName("t").asString(), "abc");
    EXPECT_EQ(q.fieldByName("D").asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(q.fieldByName("V").isNull());
    EXPECT_EQ(q.fieldByName("V").asString(), "");

    // A new text keeps the values of the parameters it names again.
    q.setSql({"select :TEXTO t, :outro o from dual"});
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.paramCount(), 2);
    EXPECT_EQ(q.paramByName("texto").value(), "abc");
    EXPECT_TRUE(q.paramByName("outro").isNull());
    EXPECT_EQ(q.findParam("valor"), nullptr);
}

TEST_F(QueryTest, FieldsAreTypedByColumnAndConvertWithTheModulesFormats) {
    data::Query q;
    q.setSql({"select 1234.5 valor, 'Razão' nome, to_date('05/03/2024','dd/mm/yyyy') dia,",
              "       null nada, 7 inteiro", "  from dual"});
    q.open();
    ASSERT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.fieldByName("VALOR").dataType(), data::FieldType::Float);
    EXPECT_EQ(q.fieldByName("NOME").dataType(), data::FieldType::String);
    EXPECT_EQ(q.fieldByName("DIA").dataType(), data::FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("NADA").dataType(), data::FieldType::String);
    EXPECT_EQ(q.fieldByName("VALOR").asString(), "1234,5");
    EXPECT_EQ(q.fieldByName("VALOR").asInteger(), 1235);
    EXPECT_EQ(q.fieldByName("INTEIRO").displayText(), "7");
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Razão");
    EXPECT_EQ(q.fieldByName("DIA").asString(), "05/03/2024");
    EXPECT_EQ(q.field(1).fieldName(), "NOME");
    EXPECT_EQ(q.field(1).displayLabel(), "NOME");
    q.field(1).setDisplayLabel("Nome");
    EXPECT_EQ(q.field(1).displayLabel(), "Nome");
    EXPECT_THROW(q.fieldByName("NOPE"), engine::Error);
}

TEST_F(QueryTest, NavigationExecuteAndCachedEdits) {
    data::Query q;
    q.setSql({"DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 9"});
    q.execSql();
    for (int i = 1; i <= 3; ++i) {
        q.setSql({"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, :n)"});
        q.paramByName("n").setAsInteger(i);
        q.execSql();
        EXPECT_EQ(q.rowsAffected(), 1);
    }
    q.setSql({"select numero from korva.clausula_in where chave = 9 order by numero"});
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    QList<int> seen;
    for (q.first(); !q.eof(); q.next()) seen << q.fieldByName("numero").asInteger();
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(q.fieldByName("numero").asInteger(), 3);  // past the end the last row stays current

    q.setRecNo(1);
    q.edit();
    q.fieldByName("numero").setValue(20);
    q.post();
    q.last();
    q.prior();
    EXPECT_EQ(q.fieldByName("numero").asInteger(), 20);  // kept in the rows held

    data::Query fresh;
    fresh.setSql({"select count(*) n from korva.clausula_in where chave = 9 and numero = 20"});
    fresh.open();
    EXPECT_EQ(fresh.fieldByName("n").asInteger(), 0);  // never written to the database

    data::Query empty;
    empty.setSql({"select numero from korva.clausula_in where chave = 1234"});
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.fieldByName("numero").asInteger(), 0);
}

// Dates carry no zone: under a zone whose midnight is missing on the day
// daylight saving began, that day is still a valid date at midnight, and the
// day counts are whole.
TEST_F(QueryTest, DatesAreWallClockValuesWhateverTheWorkstationsZone) {
    fixtures::ZoneWithGap zone;
    SKIP_WITHOUT_ZONE_DATA(zone);
    const QDate gap = fixtures::ZoneWithGap::gapDay();
    const double gapSerial = double(QDate(1899, 12, 30).daysTo(gap));

    data::Query q;
    q.setSql({"select :dia dia, :momento momento, to_date('17/02/2018 12:00', 'dd/mm/yyyy hh24:mi') verao,",
              "       to_date('04/11/2018', 'dd/mm/yyyy') lido, 43408.5 numero, '04/11/2018' texto",
              "  from dual"});
    q.paramByName("dia").setAsDate(gap);
    // A date-time handed in counts by its own date and time, whatever its zone.
    q.paramByName("momento").setAsDateTime(QDateTime(gap, QTime(10, 30), Qt::OffsetFromUTC, 5 * 3600));
    q.open();
    const QDateTime midnight(gap, QTime(0, 0), Qt::UTC);
    const struct {
        const char* field;
        QDateTime dateTime;
        double days;
        const char* text;
    } cases[] = {
        {"DIA", midnight, gapSerial, "04/11/2018"},
        {"LIDO", midnight, gapSerial, "04/11/2018"},
        {"MOMENTO", QDateTime(gap, QTime(10, 30), Qt::UTC), gapSerial + 0.4375, "04/11/2018 10:30:00"},
        {"VERAO", QDateTime(QDate(2018, 2, 17), QTime(12, 0), Qt::UTC), 43148.5, "17/02/2018 12:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const data::Field& f = q.fieldByName(c.field);
        const QDateTime value = f.asDateTime();
        EXPECT_TRUE(value.isValid());
        EXPECT_EQ(value.timeSpec(), Qt::UTC);
        EXPECT_EQ(value, c.dateTime);
        EXPECT_EQ(f.value().toDateTime(), c.dateTime);
        EXPECT_DOUBLE_EQ(f.asFloat(), c.days);
        EXPECT_EQ(f.asString(), c.text);
    }
    // Numbers and texts read as dates.
    EXPECT_EQ(q.fieldByName("NUMERO").asDateTime(), QDateTime(gap, QTime(12, 0), Qt::UTC));
    EXPECT_EQ(q.fieldByName("TEXTO").asDateTime(), midnight);

    // A date written into a held row is that day at midnight.
    q.edit();
    q.fieldByName("VERAO").setValue(gap);
    q.post();
    EXPECT_EQ(q.fieldByName("VERAO").asDateTime(), midnight);
}
