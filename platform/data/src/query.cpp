/*
 * Runs SQL on the database component found by alias and holds the complete result in memory.
 * Changing the text rebuilds the parameters from the names found in it; run() then binds them by
 * name, builds the fields from the columns and fetches the rows. Fields store no values of their
 * own: they read the query's current row, or the edit buffer while that row is being edited.
 * Moving to another row posts a pending edit, whereas closing discards it. Conversion between
 * engine values and Qt types goes through the helpers at the top.
 */
#include "data/query.h"

#include "data/database.h"
#include "ui/format.h"

#include <cmath>

namespace data {

namespace {

// The module's date-times are wall-clock values without a zone. They are kept
// as UTC date-times, which every zone can represent: a local date-time would
// be invalid inside a daylight-saving gap and would convert by the zone.
QDateTime wallClock(const QDate& date, const QTime& time = QTime(0, 0)) { return QDateTime(date, time, Qt::UTC); }

// A date or date-time variant as a wall-clock value: its own date and time,
// whatever its zone.
QDateTime wallClock(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate) return wallClock(v.toDate());
    // The date and time parts are read without converting the zone: 10:00 at +02:00 stays 10:00
    // and does not become 08:00.
    const QDateTime dt = v.toDateTime();
    return wallClock(dt.date(), dt.time());
}

// The day count from 30/12/1899 with the time as a fraction, as date-times
// convert to numbers.
const QDateTime& dayZero() {
    static const QDateTime zero = wallClock(QDate(1899, 12, 30));
    return zero;
}

engine::DateTime toEngine(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Milliseconds are not passed on; the engine value is built from whole seconds.
    return engine::DateTime::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QDateTime fromEngine(engine::DateTime dt) {
    int y, m, d, hh, mi, ss;
    dt.toParts(y, m, d, hh, mi, ss);
    return wallClock(QDate(y, m, d), QTime(hh, mi, ss));
}

engine::Value toEngine(const Param& p) {
    // Tested before the type, so a parameter that was cleared or never set is sent as null
    // whatever its type.
    if (p.isNull()) return {};
    switch (p.type()) {
    case ParamType::Float:
    case ParamType::Integer:
        // Integers travel as doubles as well; a double holds every 32-bit int exactly.
        return engine::Value(p.value().toDouble());
    case ParamType::Date:
    case ParamType::DateTime:
        return engine::Value(toEngine(wallClock(p.value())));
    default:
        return engine::Value(p.value().toString().toStdString());
    }
}

FieldType fieldTypeOf(engine::Type t) {
    switch (t) {
    case engine::Type::Number: return FieldType::Float;
    case engine::Type::Date: return FieldType::DateTime;
    case engine::Type::Binary: return FieldType::Blob;
    default: return FieldType::String;
    }
}

engine::Value fromVariant(const QVariant& v, FieldType type) {
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::Float: return engine::Value(v.toDouble());
    case FieldType::DateTime: return engine::Value(toEngine(wallClock(v)));
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        return engine::Value(engine::Blob(b.begin(), b.end()));
    }
    case FieldType::String: break;
    }
    return engine::Value(v.toString().toStdString());
}

// Numbers and dates in the module's formats, binary data byte for byte.
QString textOf(const engine::Value& v) {
    switch (v.type()) {
    case engine::Type::Null: return QString();
    case engine::Type::Number: return ui::formatNumber(v.number());
    case engine::Type::Text: return QString::fromStdString(v.text());
    case engine::Type::Date: return ui::dateTimeToText(fromEngine(v.date()));
    case engine::Type::Binary: {
        const engine::Blob& b = v.blob();
        // Latin-1 maps each byte to the character of the same code, so no byte is lost or merged
        // as could happen when decoding as UTF-8.
        return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    }
    return QString();
}

const engine::Value& nullValue() {
    // Callers get a reference, so the null value must outlive the call; one static object serves
    // all fields.
    static const engine::Value v;
    return v;
}

}  // namespace

// --- Param ---

void Param::setAsFloat(double v) {
    m_type = ParamType::Float;
    m_value = v;
}
void Param::setAsInteger(int v) {
    m_type = ParamType::Integer;
    m_value = v;
}
void Param::setAsString(const QString& v) {
    m_type = ParamType::String;
    // A null QString is stored as an empty one, which keeps "empty text" apart from "no value";
    // clear() is the way to get null.
    m_value = v.isNull() ? QString("") : v;
}
void Param::setAsDate(const QDate& v) {
    m_type = ParamType::Date;
    m_value = wallClock(v);
}
void Param::setAsDateTime(const QDateTime& v) {
    m_type = ParamType::DateTime;
    m_value = wallClock(v.date(), v.time());
}
// The type stays as it was; only the value goes.
void Param::clear() { m_value = QVariant(); }

// --- Field ---

const engine::Value& Field::raw() const { return rawAt(m_query->m_current); }

const engine::Value& Field::rawAt(int row) const {
    const Query& q = *m_query;
    // While editing, the current row is read from the buffer, so pending changes show at once; the
    // other rows still come from m_rows.
    if (q.m_editing && row == q.m_current) return q.m_editBuffer[std::size_t(m_index)];
    // A closed query, an empty result or a row out of range reads as null instead of failing. The
    // reference returned here is into the query's own storage, so it must not be kept across
    // post() or close().
    if (!q.m_active || row < 0 || row >= int(q.m_rows.size())) return nullValue();
    return q.m_rows[std::size_t(row)][std::size_t(m_index)];
}

bool Field::isNull() const { return raw().isNull(); }

QVariant Field::value() const { return valueAt(m_query->m_current); }

QVariant Field::valueAt(int row) const {
    const engine::Value& v = rawAt(row);
    switch (v.type()) {
    case engine::Type::Null: return QVariant();
    case engine::Type::Number: return v.number();
    case engine::Type::Text: return QString::fromStdString(v.text());
    case engine::Type::Date: return fromEngine(v.date());
    case engine::Type::Binary: {
        const engine::Blob& b = v.blob();
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    }
    return QVariant();
}

QString Field::asString() const { return textOf(raw()); }

double Field::asFloat() const {
    const engine::Value& v = raw();
    switch (v.type()) {
    case engine::Type::Null: return 0;
    case engine::Type::Number: return v.number();
    case engine::Type::Text: {
        const QString t = QString::fromStdString(v.text());
        if (auto d = ui::parseFloat(t)) return *d;
        throw engine::Error("'" + v.text() + "' is not a valid floating point value");
    }
    // Whole days plus the time as a fraction: 31/12/1899 12:00 is 129600 seconds after day zero,
    // which gives 1.5.
    case engine::Type::Date: return double(dayZero().secsTo(fromEngine(v.date()))) / 86400.0;
    case engine::Type::Binary: break;
    }
    throw engine::Error("Invalid variant type conversion");
}

int Field::asInteger() const {
    const engine::Value& v = raw();
    if (v.type() == engine::Type::Text) {
        const QString t = QString::fromStdString(v.text());
        if (auto i = ui::parseInt(t)) return *i;
        throw engine::Error("'" + v.text() + "' is not a valid integer value");
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Null and dates also pass through
    // asFloat(), and binary data throws there.
    return int(std::llround(asFloat()));
}

QDateTime Field::asDateTime() const {
    const engine::Value& v = raw();
    switch (v.type()) {
    case engine::Type::Null: return QDateTime();
    case engine::Type::Date: return fromEngine(v.date());
    // The inverse of asFloat() for dates: 1.25 becomes 108000 seconds, so 31/12/1899 06:00.
    // Rounding absorbs the small error of the binary fraction, which could otherwise land one
    // second short.
    case engine::Type::Number: return dayZero().addSecs(std::llround(v.number() * 86400.0));
    case engine::Type::Text:
        if (auto d = ui::parseDate(QString::fromStdString(v.text()))) return wallClock(*d);
        throw engine::Error("'" + v.text() + "' is not a valid date");
    case engine::Type::Binary: break;
    }
    throw engine::Error("Invalid variant type conversion");
}

QByteArray Field::asBlob() const {
    const engine::Value& v = raw();
    // Anything but binary data is turned into its text form in UTF-8; null gives an empty array.
    if (v.type() != engine::Type::Binary) return asString().toUtf8();
    const engine::Blob& b = v.blob();
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QString Field::displayText() const { return displayTextAt(m_query->m_current); }

QString Field::displayTextAt(int row) const {
    const engine::Value& v = rawAt(row);
    // Decided by the column's type, so a grid shows a marker and not the raw bytes that textOf()
    // would give.
    if (m_type == FieldType::Blob) return v.isNull() ? QString() : QString("(BLOB)");
    return textOf(v);
}

void Field::setValue(const QVariant& v) {
    if (!m_query->m_editing) throw engine::Error("Dataset not in edit or insert mode");
    // The value is converted to the column's type and goes to the buffer only; m_rows changes when
    // post() is called.
    m_query->m_editBuffer[std::size_t(m_index)] = fromVariant(v, m_type);
}

// --- Query ---

Query::Query(const QString& databaseName, QObject* parent) : QObject(parent), m_databaseName(databaseName) {}

Query::~Query() {
    // Looked up by alias again, since the component may have been destroyed before the query.
    if (Database* db = Database::find(m_databaseName)) db->detach(this);
}

Database& Query::database() const {
    Database* db = Database::find(m_databaseName);
    if (!db) throw engine::Error("Unknown database: " + m_databaseName.toStdString());
    return *db;
}

void Query::setSql(const QStringList& lines) {
    close();
    m_sql = lines;
    rebuildParams();
}

void Query::setSqlText(const QString& text) { setSql(QStringList{text}); }

void Query::addSql(const QString& line) {
    QStringList lines = m_sql;
    lines.append(line);
    setSql(lines);
}

// Also drops the parameter values, because an empty text names no parameters; lines added
// afterwards start with null ones.
void Query::clearSql() { setSql({}); }

// The line breaks matter for the SQL too: a "--" comment in one line ends there and does not
// swallow the next.
QString Query::text() const { return m_sql.join('\n'); }

// A parameter that the new text names again keeps its type and value.
void Query::rebuildParams() {
    // The Param objects are made anew, so a reference obtained from param() or paramByName() does
    // not survive a change of the text.
    std::vector<std::unique_ptr<Param>> old = std::move(m_params);
    m_params.clear();
    for (const QString& name : parseParamNames(text())) {
        auto p = std::make_unique<Param>();
        p->m_name = name;
        for (const auto& o : old)
            if (o->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                p->m_type = o->m_type;
                p->m_value = o->m_value;
            }
        m_params.push_back(std::move(p));
    }
}

Param* Query::findParam(const QString& name) {
    for (auto& p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

Param& Query::paramByName(const QString& name) {
    if (Param* p = findParam(name)) return *p;
    throw engine::Error("Parameter '" + name.toStdString() + "' not found");
}

void Query::run(bool expectRows) {
    close();
    Database& db = database();
    // db.connection() may open the connection first and run afterConnect, so errors from there
    // surface here.
    engine::Statement st(db.connection(), text().toStdString());
    // Goes by the names the engine reports, not by m_params; one that has no match in the list is
    // bound as null.
    for (const std::string& name : st.parameterNames()) {
        const Param* p = findParam(QString::fromStdString(name));
        st.bind(name, p ? toEngine(*p) : engine::Value());
    }
    st.execute();
    m_rowsAffected = st.rowsAffected();
    // The query stays closed here: for execSql(), and also for open() on a statement that returns
    // no rows.
    if (!expectRows || !st.isQuery()) return;

    m_fields.clear();
    for (int i = 0; i < st.columnCount(); ++i) {
        auto f = std::make_unique<Field>();
        f->m_query = this;
        f->m_name = QString::fromStdString(st.column(i).name);
        f->m_index = i;
        f->m_type = fieldTypeOf(st.column(i).type);
        // Fields are created at each open, so their label and format must be taken again from the
        // stored displays.
        if (const auto d = m_displays.find(f->m_name.toUpper()); d != m_displays.end()) {
            f->m_label = d->second.label;
            f->m_format = d->second.format;
        }
        m_fields.push_back(std::move(f));
    }
    m_rows.clear();
    // Rows are copied out in full, because the statement ends with this method while the query
    // stays open.
    while (st.next()) {
        std::vector<engine::Value> row;
        row.reserve(std::size_t(st.columnCount()));
        for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
        m_rows.push_back(std::move(row));
    }
    m_active = true;
    // Lets the database component close this query before its connection goes away.
    db.attach(this);
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // Signals come last, so that a slot finds the fields, rows and position complete.
    emit opened();
    emit currentChanged(m_current);
}

void Query::open() { run(true); }

void Query::execSql() { run(false); }

void Query::close() {
    if (!m_active) return;
    m_active = false;
    // A pending edit is dropped, not posted. Field references end here as well, since the fields
    // are destroyed below.
    m_editing = false;
    m_rows.clear();
    m_fields.clear();
    m_current = 0;
    m_eof = m_bof = true;
    if (Database* db = Database::find(m_databaseName)) db->detach(this);
    emit closed();
}

void Query::first() {
    if (m_editing) post();
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit currentChanged(m_current);
}

void Query::next() {
    if (m_editing) post();
    m_bof = false;
    if (m_current + 1 < int(m_rows.size())) {
        ++m_current;
        emit currentChanged(m_current);
    } else {
        // The current row stays on the last one and no currentChanged is sent. With two rows, the
        // first next() moves to row 1 and the second only sets eof, so a loop until eof() handles
        // both rows.
        m_eof = true;
    }
}

void Query::prior() {
    if (m_editing) post();
    m_eof = false;
    if (m_current > 0) {
        --m_current;
        emit currentChanged(m_current);
    } else {
        m_bof = true;
    }
}

void Query::last() {
    if (m_editing) post();
    m_current = m_rows.empty() ? 0 : int(m_rows.size()) - 1;
    // Standing on the last row is not yet eof; one more next() is needed to set it.
    m_eof = m_rows.empty();
    m_bof = m_rows.empty();
    emit currentChanged(m_current);
}

// A closed query reports both eof and bof, so a loop over it ends at once.
bool Query::eof() const { return !m_active || m_eof; }
bool Query::bof() const { return !m_active || m_bof; }

void Query::setRecNo(int row) {
    if (m_editing) post();
    // A row out of range leaves the position alone, but a pending edit has been posted by then.
    if (row < 0 || row >= int(m_rows.size())) return;
    m_current = row;
    m_eof = m_bof = false;
    emit currentChanged(m_current);
}

void Query::setFieldDisplay(const QString& name, const QString& label, const QString& format) {
    // Kept for later opens; if the query is open now, the existing field is updated too.
    m_displays[name.toUpper()] = {label, format};
    if (Field* f = findField(name)) {
        f->m_label = label;
        f->m_format = format;
    }
}

Field* Query::findField(const QString& name) {
    // With two columns of the same name the first one is found; the others can be reached by
    // index.
    for (auto& f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name) {
    if (Field* f = findField(name)) return *f;
    throw engine::Error("Field '" + name.toStdString() + "' not found");
}

void Query::edit() {
    if (!m_active) throw engine::Error("Cannot perform this operation on a closed dataset");
    // A second edit() must not reload the buffer, or the changes made so far would be lost.
    if (m_rows.empty() || m_editing) return;
    m_editBuffer = m_rows[std::size_t(m_current)];
    m_editing = true;
}

void Query::post() {
    if (!m_editing) return;
    // The buffer is moved, so m_editing has to be false before anyone reads the row again; hence
    // the signal comes last.
    m_rows[std::size_t(m_current)] = std::move(m_editBuffer);
    m_editing = false;
    emit rowChanged(m_current);
}

// The held row was never touched, so leaving edit state is enough; the next edit() overwrites the
// old buffer.
void Query::cancel() { m_editing = false; }

// Scans once from left to right, jumping over quoted parts and comments. "X = ':a' AND Y = :b OR Z
// = :B" gives just "b": the first is inside a literal, and the last repeats a name in another
// case.
QStringList parseParamNames(const QString& sql) {
    QStringList names;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            const int end = int(sql.indexOf(c, i + 1));
            // An unclosed literal or comment runs to the end of the text, so no names can follow.
            // A doubled quote, as in 'it''s', reads as two literals side by side.
            if (end < 0) break;
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int end = int(sql.indexOf('\n', i));
            if (end < 0) break;
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = int(sql.indexOf("*/", i + 2));
            if (end < 0) break;
            // Points at the closing slash; the loop's own step then moves past it.
            i = end + 1;
        } else if (c == ':' && i + 1 < n && (i == 0 || sql[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$' || sql[j] == '#')) ++j;
            // A colon without a name after it, as in ":=", adds nothing.
            if (j > i + 1) {
                const QString name = sql.mid(i + 1, j - i - 1);
                bool seen = false;
                for (const QString& s : names) seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
                if (!seen) names.append(name);
            }
            // Stops on the last character of the name, so the loop's step continues right behind
            // it.
            i = j - 1;
        }
    }
    return names;
}

}  // namespace data
