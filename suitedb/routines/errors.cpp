// Packages KORVA.PKG_ERRO and KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: what the
// user is told about an error, and the inconsistencies of a failed posting.
#include "routines.h"

#include "../schema/sqlite_util.h"

#include <cctype>
#include <cstdlib>

namespace suitedb::packages {

namespace {

// Position of the first "ORA-" followed by five digits, or npos.
std::size_t findOracleCode(const std::string& text) {
    for (std::size_t p = text.find("ORA-"); p != std::string::npos; p = text.find("ORA-", p + 1)) {
        if (p + 9 > text.size()) break;
        bool digits = true;
        for (std::size_t i = p + 4; i < p + 9; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(text[i]));
        if (digits) return p;
    }
    return std::string::npos;
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// KORVA.PKG_ERRO.MENSAGEM_ERRO(texto): the message shown to the user for the
// full text of an error, in this order:
// 1. the MENSAGEM of the longest TRECHO of KORVA.ERRO_TRADUCAO that occurs in
//    the text (codes such as 'ORA-01722', or constraint names);
// 2. for an application error (ORA-20000 to ORA-20999) its own message: the
//    text after the code up to the end of that line;
// 3. for any other database error a general message naming its code;
// 4. a text without a database error code is already a message of the
//    application and comes back unchanged.
void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    std::string message;
    std::size_t best = 0;
    schema::Query q(contextOf(ctx).state->db, R"(SELECT TRECHO, MENSAGEM FROM main."KORVA.ERRO_TRADUCAO")");
    while (q.step()) {
        std::string fragment = q.text(0);
        if (fragment.size() > best && text.find(fragment) != std::string::npos) {
            best = fragment.size();
            message = q.text(1);
        }
    }
    if (best == 0) {
        std::size_t p = findOracleCode(text);
        if (p == std::string::npos) {
            message = text;
        } else {
            int code = std::atoi(text.c_str() + p + 4);
            std::string codeText = text.substr(p, 9);
            if (code >= 20000 && code <= 20999) {
                std::size_t start = p + 9;
                if (start < text.size() && text[start] == ':') ++start;
                message = trimmed(text.substr(start, text.find('\n', start) - start));
            }
            if (message.empty())
                message = "Erro não previsto no banco de dados (" + codeText +
                          "). Copie as informações técnicas e envie-as ao suporte.";
        }
    }
    sqlite3_result_text(ctx, message.c_str(), int(message.size()), SQLITE_TRANSIENT);
}

// KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA: the online
// accounting leaves what it could not post in KORVA_FIS.INCONSISTENCIA_PENDENTE;
// this copies the rows of the session's current company into the session's
// KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO, replacing what the session held.
void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    Context& c = contextOf(ctx);
    sqlite3* db = c.state->db;
    schema::exec(db, R"(DELETE FROM session."KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")");
    schema::Query q(db, R"(INSERT INTO session."KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"
                               (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
                           SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
                             FROM main."KORVA_FIS.INCONSISTENCIA_PENDENTE"
                            WHERE CODIGO_EMPRESA = ?1)");
    q.bind(1, c.state->currentCompany).run();
    sqlite3_result_null(ctx);
}

// KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA: empties the
// session's recorded inconsistencies; the pending ones stay for the next
// attempt to post.
void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    schema::exec(contextOf(ctx).state->db, R"(DELETE FROM session."KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")");
    sqlite3_result_null(ctx);
}

}  // namespace suitedb::packages
