/*
 * Small database lookups and updates about companies, session parameters, the server's clock and
 * lists of values. Each function runs its own local query, so what lasts between calls lies in the
 * database: the session's current company and the rows of korva_session and CLAUSULA_IN. A list is
 * built by clearing its key with LimpaClausulaIn and then calling InsereClausulaIn once per value.
 * The logo functions turn a failed query into a null image.
 */
#include "session/U_KORVA.h"

#include <data/query.h>
#include <ui/application.h>
#include <ui/format.h>

// Reading consumes the parameters: the rows are deleted once the text is built, so a second call
// finds only rows added since. A row named "*BDE*USER NAME" with value "X" becomes the line "USER
// NAME=X".
QString GetParametrosSessao() {
    data::Query q;
    q.setSql({"select * from korva.korva_session where name like '*BDE*%' order by n_value"});
    q.open();
    QString text;
    for (q.first(); !q.eof(); q.next()) {
        QString name = q.fieldByName("name").asString();
        name.remove("*BDE*");
        text += name + "=" + q.fieldByName("c_value").asString() + "\r\n";
    }
    q.setSql({"delete korva.korva_session where name like '*BDE*%'"});
    q.execSql();
    return text;
}

QString GetNomeEmpresa(double codigo) {
    // Zero and negative codes stand for all companies and are answered without a query.
    if (codigo <= 0) return "<Todas>";
    data::Query q;
    q.setSql({"select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"});
    q.paramByName("empresa").setAsFloat(codigo);
    q.open();
    return q.fieldByName("NOME").asString().toUpper();
}

namespace {

QImage logotipo(data::Query& q) {
    // Opening the query is inside the try, so a database error, no row, a null logo and
    // undecodable data all give a null image; callers test isNull().
    try {
        q.open();
        if (q.isEmpty() || q.fieldByName("LOGOTIPO").isNull()) return QImage();
        QImage image;
        image.loadFromData(q.fieldByName("LOGOTIPO").asBlob());
        return image;
    } catch (...) {
        return QImage();
    }
}

}  // namespace

// Takes the company from the session, as last set through SET_EMPRESA, where the overload below
// takes it from its argument.
QImage GetLogotipoEmpresa() {
    data::Query q;
    q.setSql({"SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA"});
    return logotipo(q);
}

QImage GetLogotipoEmpresa(double codigo) {
    data::Query q;
    q.setSql({"SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = :EMPRESA"});
    q.paramByName("EMPRESA").setAsFloat(codigo);
    return logotipo(q);
}

QVariant GetEmpresaAtual() {
    data::Query q;
    q.setSql({"select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"});
    q.open();
    return QVariant(q.fieldByName("EMPRESA").asInteger());
}

QDateTime GetDataHoraServidor() {
    data::Query q;
    q.setSql({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q.open();
    return q.fieldByName("Data").asDateTime();
}

void LimpaClausulaIn(int chave) {
    data::Query q;
    q.setSql({"DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"});
    q.paramByName("Chave").setAsInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const QVariant& valor) {
    QString column;
    // A null QVariant can still carry a type, so isNull() is tested first and sends it to the
    // error. Types not listed, such as LongLong and Bool, are refused too.
    switch (valor.isNull() ? QMetaType::UnknownType : valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        column = "NUMERO ) ";
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        column = "DATA )";
        break;
    case QMetaType::QString:
        column = "CARACTER ) ";
        break;
    default:
        throw ui::Error(QString("Tipo de dado inválido!"));
    }
    data::Query q;
    q.setSql({"INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , ", column, "VALUES ( :CHAVE , :DADOS )"});
    q.paramByName("CHAVE").setAsInteger(chave);
    // Numbers and dates are bound as text as well; any conversion to the column's type is left to
    // the database.
    q.paramByName("DADOS").setAsString(ui::variantToText(valor));
    q.execSql();
}

// A code found only in filial gives the codigo_empresa of that row, and one found only in empresa
// gives itself. rownum cuts the result to one row.
int GetEmpresaMatriz(double codigo) {
    data::Query q;
    q.setSql({" select codigo_empresa from ( ",
              "                   select codigo_empresa ",
              "                     from korva_fis.filial ",
              "                    where codigo_empresa_filial = :codigo_empresa ",
              "      union all ",
              "                   select codigo_empresa ",
              "                     from korva_fis.empresa ",
              "                    where codigo_empresa = :codigo_empresa ",
              " ) where rownum = 1 "});
    q.paramByName("codigo_empresa").setAsFloat(codigo);
    q.open();
    return q.fieldByName("codigo_empresa").asInteger();
}
