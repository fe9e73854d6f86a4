// A pipeline over a dataset query: the rows the query holds, in its order.
#pragma once

#include <data/query.h>

#include "report/pipeline.h"

namespace report {

class QueryPipeline : public Pipeline {
public:
    QueryPipeline(QString name, data::Query* query) : Pipeline(std::move(name)), m_query(query) {}

    data::Query* query() const { return m_query; }
    void setQuery(data::Query* query) { m_query = query; }

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;

private:
    data::Query* m_query;
};

}  // namespace report
