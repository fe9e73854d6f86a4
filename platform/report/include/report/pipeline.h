// Data pipelines: what a report reads rows and field values from. The
// report's own pipeline is traversed row by row (one detail band per row);
// any other pipeline is read at whatever row it stands on.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace report {

class Pipeline {
public:
    explicit Pipeline(QString name = {}) : m_name(std::move(name)) {}
    virtual ~Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    const QString& name() const { return m_name; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The value of `field` at the current row: double, QString, QDateTime,
    // QByteArray or null. Throws report::Error for an unknown field.
    virtual QVariant value(const QString& field) const = 0;

    // Runs once per pass when the report's traversal has read the last row.
    std::function<void()> onLast;

private:
    QString m_name;
};

}  // namespace report
