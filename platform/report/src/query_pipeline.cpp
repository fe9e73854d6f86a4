/*
 * Feeds a report's rows from a data query: each call first checks that the query is set and
 * active, then forwards to it, so a closed query raises an Error naming the pipeline.
 */
#include "report/query_pipeline.h"

#include "report/report.h"

namespace report {

namespace {

data::Query& openQuery(data::Query* query, const QString& pipeline) {
    if (!query || !query->active())
        throw Error(QString("O pipeline \"%1\" não tem uma consulta aberta.").arg(pipeline));
    return *query;
}

}  // namespace

void QueryPipeline::first() { openQuery(m_query, name()).first(); }
void QueryPipeline::next() { openQuery(m_query, name()).next(); }
bool QueryPipeline::eof() const { return openQuery(m_query, name()).eof(); }

QVariant QueryPipeline::value(const QString& field) const {
    data::Field* f = openQuery(m_query, name()).findField(field);
    // An unknown field throws instead of yielding an empty value.
    if (!f) throw Error(QString("Campo \"%1\" não encontrado no pipeline \"%2\".").arg(field, name()));
    return f->value();
}

}  // namespace report
