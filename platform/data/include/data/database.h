// The database component: one connection of the engine under an alias,
// either adopted from a handle that another component owns or opened by the
// component itself from its parameter list.
#pragma once

#include <QString>
#include <QStringList>
#include <engine/engine.h>
#include <functional>

namespace data {

class Query;

class Database {
public:
    explicit Database(const QString& alias = "Data_Base", const QString& sessionName = "Default");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The component registered under `alias`, or nullptr.
    static Database* find(const QString& alias);

    const QString& alias() const { return m_alias; }
    engine::Session& session() const;

    // NAME=VALUE lines. Replacing them while a connection is held throws:
    // the component takes a new list only while it holds none.
    const QStringList& params() const { return m_params; }
    void setParams(const QStringList& params);
    void setParamsText(const QString& text);  // lines separated by CR LF or LF
    // The value of parameter `name` (the text after the first "="), or empty.
    QString param(const QString& name) const;

    // Takes a connection of this component's session that someone else owns.
    // A handle of another session throws the engine's error.
    void adopt(engine::Handle handle);
    // Drops the connection: an adopted one is only released, an own one closed.
    void close();
    // Opens an own connection from the parameter list and runs afterConnect.
    void open();

    bool connected() const { return m_connection != nullptr; }
    bool adopted() const { return m_connection != nullptr && !m_owned; }
    engine::Handle handle() const;
    // The connection; opens an own one when none is held.
    engine::Connection& connection();

    // Runs after the component opened a connection itself (never on adopt).
    // A failure propagates to whoever asked for the connection; the
    // connection is then closed again.
    std::function<void(Database&)> afterConnect;

    // Closes every open query of this component.
    void closeDataSets();

private:
    friend class Query;
    void attach(Query* q);
    void detach(Query* q);

    QString m_alias;
    QString m_sessionName;
    QStringList m_params;
    engine::Connection* m_connection = nullptr;
    bool m_owned = false;
    QList<Query*> m_queries;
};

}  // namespace data
