// The query component: SQL as a list of lines, named parameters, open and
// execute on the database component of its alias, and the result rows held
// in memory with a current row, typed fields and cached edits.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <engine/engine.h>
#include <map>
#include <memory>
#include <vector>

namespace data {

class Database;
class Query;

// Dates and date-times are wall-clock values without a zone: every QDateTime
// that this layer makes is a UTC one (so none falls into a daylight-saving
// gap of the workstation's zone), and one handed in counts by its own date
// and time, whatever its zone.
enum class FieldType { Float, String, DateTime, Blob };

enum class ParamType { Unknown, Float, Integer, String, Date, DateTime };

class Param {
public:
    const QString& name() const { return m_name; }
    ParamType type() const { return m_type; }
    bool isNull() const { return m_value.isNull(); }
    const QVariant& value() const { return m_value; }

    void setAsFloat(double v);
    void setAsInteger(int v);
    void setAsString(const QString& v);
    void setAsDate(const QDate& v);
    void setAsDateTime(const QDateTime& v);
    void clear();  // null

private:
    friend class Query;
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    QVariant m_value;
};

class Field {
public:
    const QString& fieldName() const { return m_name; }
    int index() const { return m_index; }
    FieldType dataType() const { return m_type; }
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    // How a number is shown (",0.00": thousands grouped, two decimals); empty
    // for the plain form.
    const QString& displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& format) { m_format = format; }

    // Values of the current row; past the end the last row stays current.
    bool isNull() const;
    QVariant value() const;  // double, QString, QDateTime, QByteArray or null
    QString asString() const;  // numbers and dates in the module's formats
    int asInteger() const;  // numbers rounded; text converted; null 0
    double asFloat() const;  // null 0; text converted with the module's separators
    QDateTime asDateTime() const;
    QByteArray asBlob() const;
    QString displayText() const;  // what a grid shows
    // The same for any held row, for controls that show all rows at once;
    // the current row reads as above (with its pending edit).
    QVariant valueAt(int row) const;
    QString displayTextAt(int row) const;

    // Writes into the current row's cache; the query must be in edit state.
    void setValue(const QVariant& v);

private:
    friend class Query;
    const engine::Value& raw() const;
    const engine::Value& rawAt(int row) const;
    Query* m_query = nullptr;
    QString m_name;
    QString m_label;
    QString m_format;
    int m_index = 0;
    FieldType m_type = FieldType::String;
};

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(const QString& databaseName = "Data_Base", QObject* parent = nullptr);
    ~Query() override;

    const QString& databaseName() const { return m_databaseName; }
    Database& database() const;  // throws when no component has the alias

    // The statement text. Every change closes the query and rebuilds the
    // parameter list from the text; a parameter named again keeps its value.
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text);  // one line, which may hold line breaks
    void addSql(const QString& line);
    void clearSql();
    QString text() const;  // the lines joined with line breaks, as sent

    // Parameters named in the text (":name"), matched without regard to case.
    int paramCount() const { return int(m_params.size()); }
    Param& param(int index) { return *m_params[std::size_t(index)]; }
    Param& paramByName(const QString& name);  // throws when there is none
    Param* findParam(const QString& name);

    void open();    // runs the query and holds its rows; positioned on the first
    void execSql(); // runs a statement that returns no rows
    void close();
    bool active() const { return m_active; }
    long long rowsAffected() const { return m_rowsAffected; }

    // Navigation over the held rows.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;  // past the last row (also when empty)
    bool bof() const;
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_current; }  // 0-based current row
    void setRecNo(int row);

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) { return *m_fields[std::size_t(index)]; }
    // The display label and format the field of that name takes each time
    // the query opens, as a design gives its fields.
    void setFieldDisplay(const QString& name, const QString& label, const QString& format = QString());
    Field& fieldByName(const QString& name);  // throws when there is none
    Field* findField(const QString& name);

    // Cached edits of the held rows; they never reach the database.
    void edit();
    void post();
    void cancel();
    bool editing() const { return m_editing; }

signals:
    void opened();
    void closed();
    void currentChanged(int row);
    void rowChanged(int row);

private:
    friend class Field;
    void rebuildParams();
    void run(bool expectRows);

    QString m_databaseName;
    QStringList m_sql;
    std::vector<std::unique_ptr<Param>> m_params;
    std::vector<std::unique_ptr<Field>> m_fields;
    struct FieldDisplay {
        QString label, format;
    };
    std::map<QString, FieldDisplay> m_displays;  // by upper-case field name
    std::vector<std::vector<engine::Value>> m_rows;
    std::vector<engine::Value> m_editBuffer;
    int m_current = 0;
    bool m_active = false;
    bool m_editing = false;
    bool m_eof = true;
    bool m_bof = true;
    long long m_rowsAffected = 0;
};

// Names of the ":name" parameters in an SQL text, in order of first
// occurrence, skipping literals, quoted identifiers and comments.
QStringList parseParamNames(const QString& sql);

}  // namespace data
