// The list of routines and their registration on a connection.
#include "routines.h"

#include "../schema/sqlite_util.h"
#include "suitedb/decimal.h"
#include "suitedb/runtime/runtime.h"

#include <cctype>
#include <cmath>
#include <memory>

namespace suitedb::packages {

namespace {

using Impl = void (*)(sqlite3_context*, int, sqlite3_value**);

// Runs a routine and turns any exception into the statement's error.
template <Impl F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        // SQLite calls this through a C function pointer, and a C++ exception must not unwind
        // through its frames, so the catch clauses below stop all of them here.
        F(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its clause has to come before the general one
        // to be reported as out of memory rather than as a message.
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "ORA-00600: internal error code, arguments: [routine]", -1);
    }
}

// One routine as it is registered: registerAll creates one SQLite function for each argument count
// from minArgs to maxArgs.
struct Entry {
    const char* name;
    Impl impl;
    int minArgs;
    int maxArgs;
    // Not read by registerAll; routines() passes it on to its callers together with the result
    // kind.
    bool procedure;
    Kind result;
    bool deterministic;
};

// Both registerAll and routines() walk this table, so a new row is registered and listed at once.
// Only a routine whose result depends on nothing but its arguments may set the last field: NIVEL
// and CLASSIFICACAO just look at the dots of their text, while POSSUI_FILHOS or SALDO_ANTERIOR
// change with the data.
const Entry kEntries[] = {
    {"KORVA.SET_NLS_PARAMETERS", guarded<setNlsParameters>, 0, 0, true, Kind::Number, false},
    {"KORVA.PKG_KORVA.SET_EMPRESA", guarded<setEmpresa>, 1, 1, true, Kind::Number, false},
    {"KORVA.PKG_KORVA.GET_EMPRESA", guarded<getEmpresa>, 0, 0, false, Kind::Number, false},
    {"KORVA.PKG_ERRO.MENSAGEM_ERRO", guarded<mensagemErro>, 1, 1, false, Kind::Text, false},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", guarded<gravaInconsistencia>, 0, 0, true,
     Kind::Number, false},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", guarded<zeraInconsistencia>, 0, 0, true,
     Kind::Number, false},
    {"KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL", guarded<nivel>, 1, 1, false, Kind::Number, true},
    {"KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", guarded<possuiFilhos>, 1, 1, false, Kind::Number, false},
    {"KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR", guarded<saldoAnterior>, 3, 6, false, Kind::Number, false},
    {"KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO", guarded<classificacao>, 1, 1, false, Kind::Number, true},
    {"KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO", guarded<verificaLiberacao>, 2, 2, false, Kind::Text,
     false},
};

// "KORVA.PKG_KORVA.GET_EMPRESA" is registered as korva__pkg_korva__get_empresa.
std::string sqlName(const char* name) {
    std::string s;
    for (const char* p = name; *p; ++p) {
        // A dot becomes two underscores, so it stays distinct from the single ones inside names
        // such as PKG_ERRO.
        if (*p == '.')
            s += "__";
        else
            s += char(std::tolower(static_cast<unsigned char>(*p)));
    }
    return s;
}

void sessionUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const std::string& user = contextOf(ctx).state->user;
    sqlite3_result_text(ctx, user.c_str(), int(user.size()), SQLITE_TRANSIENT);
}

void dataChanged(sqlite3_context* ctx, int, sqlite3_value**) {
    // Makes stillValid reject every stamp taken earlier on this connection, so the chart and the
    // balances are read again at their next use.
    ++contextOf(ctx).localChanges;
    sqlite3_result_null(ctx);
}

// Whether any row refers to the company with this code (the rows that a
// foreign key on CODIGO_EMPRESA would guard).
void companyReferenced(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = contextOf(ctx).state->db;
    static const char* const kSql = R"(SELECT EXISTS (SELECT 1 FROM main."KORVA_FIS.FILIAL" WHERE CODIGO_EMPRESA = ?1 OR CODIGO_EMPRESA_FILIAL = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.CONTA_CONTABIL" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.LANCAMENTO_CONTABIL" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.CONFIGURACAO_EXERCICIO" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.NATUREZA_CONTA" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.LIBERACAO_FECHAMENTO" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA_FIS.INCONSISTENCIA_PENDENTE" WHERE CODIGO_EMPRESA = ?1)
        OR EXISTS (SELECT 1 FROM main."KORVA.USUARIO_EMPRESA" WHERE CODIGO_EMPRESA = ?1))";
    schema::Query q(db, kSql);
    // The argument is bound with its own type, without numberArg. A null equals no row, so the
    // answer is then 0.
    sqlite3_bind_value(q.stmt(), 1, argv[0]);
    sqlite3_result_int(ctx, q.step() && q.integer(0) != 0);
}

void destroyContext(void* p) { delete static_cast<Context*>(p); }

// SQLite runs destroy when the function is replaced or the connection closes, and also when the
// registration itself fails, so the caller must not free c after handing it over with a destroy
// function.
void create(sqlite3* db, const std::string& name, int nArg, int flags, Context* c, Impl impl,
            void (*destroy)(void*) = nullptr) {
    if (sqlite3_create_function_v2(db, name.c_str(), nArg, SQLITE_UTF8 | flags, c, impl, nullptr, nullptr,
                                   destroy) != SQLITE_OK)
        schema::fail(db, "registering " + name);
}

}  // namespace

namespace {
std::int64_t undoableChanges(sqlite3* db) {
    schema::Query q(db, "SELECT n FROM session.suitedb_changes");
    return q.step() ? q.integer(0) : 0;
}

// The file's data version as of now. A statement that reads no table holds
// no read transaction, and then the version may not yet reflect what other
// connections committed: a short read brings it up to date.
unsigned dataVersion(sqlite3* db) {
    if (sqlite3_txn_state(db, "main") == SQLITE_TXN_NONE) schema::exec(db, "PRAGMA main.data_version");
    unsigned v = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &v);
    return v;
}

}  // namespace

// Callers take the stamp before they read the tables: a change that slips in between then makes
// the cache look outdated instead of current.
Stamp Context::stamp() const {
    Stamp s;
    s.dataVersion = dataVersion(state->db);
    s.localChanges = localChanges;
    s.inWrite = sqlite3_txn_state(state->db, "main") == SQLITE_TXN_WRITE;
    if (s.inWrite) s.undoableChanges = undoableChanges(state->db);
    return s;
}

bool Context::stillValid(const Stamp& cached) const {
    // Cheapest test first: a commit to the file or a counted change of this connection ends the
    // cache whatever transaction it was read in.
    if (dataVersion(state->db) != cached.dataVersion || localChanges != cached.localChanges) return false;
    if (!cached.inWrite) return true;
    // Needed because a rollback leaves localChanges where it was. If a cache was read at count 3
    // and a rollback to a savepoint brings the count back to 2, only this comparison notices. Once
    // the write transaction has ended, by commit or rollback, the cache is dropped too.
    return sqlite3_txn_state(state->db, "main") == SQLITE_TXN_WRITE &&
           undoableChanges(state->db) == cached.undoableChanges;
}

void registerAll(sqlite3* db, SessionState& state) {
    auto* c = new Context;
    // Only the pointer is kept, so state must outlive the connection's use of these functions.
    c->state = &state;
    // This function owns the context: registering it again on the same
    // connection frees the previous one; closing the connection frees it.
    create(db, "suitedb_session_user", 0, 0, c, sessionUser, destroyContext);
    // This and the registrations below share c without a destroy function; otherwise it would be
    // deleted more than once.
    create(db, "suitedb_data_changed", 0, 0, c, dataChanged);
    create(db, "suitedb_company_referenced", 1, 0, c, guarded<companyReferenced>);
    for (const Entry& e : kEntries) {
        int flags = e.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0;
        // SALDO_ANTERIOR, with 3 to 6 arguments, is created four times. A call with any other
        // count fails when the statement is prepared, so a routine can read its first minArgs
        // arguments without checking argc.
        for (int n = e.minArgs; n <= e.maxArgs; ++n) create(db, sqlName(e.name), n, flags, c, e.impl);
    }
}

double numberArg(const SessionState& state, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(v)), std::size_t(sqlite3_value_bytes(v)));
        // Text that does not convert leaves the switch and ends in the error below, as null does.
        if (auto d = runtime::textToNumber(text, state.decimalSeparator)) return d->toDouble();
        break;
    }
    case SQLITE_BLOB:
        if (auto d = Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)))) return d->toDouble();
        break;
    default:
        break;
    }
    throw std::runtime_error("ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
}

std::int64_t integerArg(const SessionState& state, sqlite3_value* v) {
    // Returned directly because a double would round ids beyond 2^53. Other types go through
    // numberArg and round half away from zero: 2.5 gives 3.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    double d = numberArg(state, v);
    return std::int64_t(std::llround(d));
}

std::string dateArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)));
        // A date alone means midnight: '2024-03-31' becomes '2024-03-31 00:00:00'. The fixed width
        // lets queries compare dates as text and verificaLiberacao cut out year and month by
        // position.
        if (s.size() == 10) s += " 00:00:00";
        auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(s[i])) != 0; };
        // The length is tested first, so the indexes after it stay inside the text.
        if (s.size() == 19 && digit(0) && digit(3) && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':')
            return s;
    }
    throw std::runtime_error("ORA-01861: literal does not match format string");
}

void resultNumber(sqlite3_context* ctx, double v) {
    // Below 9e15, which is less than 2^53, a whole double converts to an integer exactly: 12.0 is
    // returned as 12, 12.5 stays real. Infinity fails the limit and NaN the equality, so neither
    // reaches the cast.
    if (v == std::trunc(v) && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, std::int64_t(v));
    else
        sqlite3_result_double(ctx, v);
}

void resultAmount(sqlite3_context* ctx, const Amount& a) {
    // Tested first because amountOf leaves whole and real at 0 when it sets exact.
    if (a.exact) {
        const Decimal& d = *a.exact;
        switch (d.storage()) {
        case Decimal::Storage::Integer: return sqlite3_result_int64(ctx, *d.toInt64());
        case Decimal::Storage::Real: return sqlite3_result_double(ctx, d.toDouble());
        case Decimal::Storage::Blob: {
            std::string b = d.blob();
            // SQLite must copy the bytes, since b is gone when this returns.
            return sqlite3_result_blob(ctx, b.data(), int(b.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (a.integral)
        sqlite3_result_int64(ctx, a.whole);
    else
        sqlite3_result_double(ctx, a.real);
}

}  // namespace suitedb::packages

namespace suitedb {

const std::vector<RoutineInfo>& routines() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<RoutineInfo> list = [] {
        std::vector<RoutineInfo> v;
        for (const auto& e : packages::kEntries)
            v.push_back({e.name, packages::sqlName(e.name), e.minArgs, e.maxArgs, e.procedure, e.result});
        return v;
    }();
    return list;
}

}  // namespace suitedb
