/*
 * Makes database components findable by alias and ties each to at most one engine connection. The
 * connection is either adopted from another owner or opened on demand from the parameter list, and
 * the owned flag decides whether close() also ends it in the session. Open queries are listed here
 * so that they can be closed before the connection is dropped.
 */
#include "data/database.h"

#include "data/query.h"

#include <QHash>

namespace data {

namespace {
QHash<QString, Database*>& registry() {
    static QHash<QString, Database*> r;
    return r;
}
}  // namespace

Database::Database(const QString& alias, const QString& sessionName)
    : m_alias(alias), m_sessionName(sessionName) {
    // A later component with the same alias, in any letter case, replaces the earlier one; the
    // destructor therefore removes the entry only if it is still its own.
    registry().insert(alias.toUpper(), this);
}

Database::~Database() {
    try {
        close();
    } catch (...) {
    }
    if (registry().value(m_alias.toUpper()) == this) registry().remove(m_alias.toUpper());
}

Database* Database::find(const QString& alias) { return registry().value(alias.toUpper()); }

engine::Session& Database::session() const {
    if (m_sessionName == "Default") return engine::Session::defaultSession();
    return engine::Session::named(m_sessionName.toStdString());
}

void Database::setParams(const QStringList& params) {
    if (connected()) throw engine::Error("Cannot perform this operation on an open database");
    m_params = params;
}

void Database::setParamsText(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\n");
    QStringList lines = t.split('\n');
    // "A=1\r\nB=2\r\n" splits into "A=1", "B=2" and an empty end piece, which is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    setParams(lines);
}

QString Database::param(const QString& name) const {
    for (const QString& line : m_params) {
        const int eq = int(line.indexOf('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return QString();
}

void Database::adopt(engine::Handle handle) {
    // Comes before close(), so a rejected handle leaves the present connection in place.
    engine::Connection& c = session().adopt(handle);
    if (connected()) close();
    m_connection = &c;
    m_owned = false;
}

void Database::close() {
    closeDataSets();
    if (!m_connection) return;
    engine::Handle h = m_connection->handle();
    const bool owned = m_owned;
    m_connection = nullptr;
    m_owned = false;
    if (owned) session().close(h);
}

void Database::open() {
    if (connected()) return;
    std::vector<std::string> lines;
    for (const QString& p : m_params) lines.push_back(p.toStdString());
    engine::Handle h = session().open(lines);
    m_connection = &session().adopt(h);
    // Set before afterConnect runs, so that close() really ends the connection if the callback
    // throws.
    m_owned = true;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

engine::Handle Database::handle() const { return m_connection ? m_connection->handle() : nullptr; }

engine::Connection& Database::connection() {
    if (!m_connection) open();
    return *m_connection;
}

void Database::closeDataSets() {
    // Works on a copy, because closing a query detaches it from m_queries during the loop.
    const QList<Query*> queries = m_queries;
    for (Query* q : queries) q->close();
}

void Database::attach(Query* q) {
    if (!m_queries.contains(q)) m_queries.append(q);
}

void Database::detach(Query* q) { m_queries.removeAll(q); }

}  // namespace data
