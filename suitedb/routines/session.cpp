// Package KORVA.PKG_KORVA and KORVA.SET_NLS_PARAMETERS: state of the
// database session, held in the connection's SessionState.
#include "routines.h"

#include <cmath>
#include <stdexcept>

namespace suitedb::packages {

// KORVA.SET_NLS_PARAMETERS: the suite's national settings for conversions
// between text and numbers or dates: decimal comma, group dot, DD/MM/YYYY.
void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    SessionState& s = *contextOf(ctx).state;
    s.decimalSeparator = ',';
    s.groupSeparator = '.';
    s.dateFormat = "DD/MM/YYYY";
    s.dateLanguage = "BRAZILIAN PORTUGUESE";
    sqlite3_result_null(ctx);
}

// KORVA.PKG_KORVA.SET_EMPRESA(codigo): makes `codigo` the current company of
// this session only. The code is not checked against KORVA_FIS.EMPRESA, as
// the suite's package does not check it either.
void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Context& c = contextOf(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        throw std::runtime_error("ORA-06502: PL/SQL: numeric or value error: company code is null");
    c.state->currentCompany = numberArg(*c.state, argv[0]);
    sqlite3_result_null(ctx);
}

// KORVA.PKG_KORVA.GET_EMPRESA: the session's current company (1 until set).
void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    resultNumber(ctx, contextOf(ctx).state->currentCompany);
}

}  // namespace suitedb::packages
