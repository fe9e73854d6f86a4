// Large databases of the demo's shape for benchmarks: one head company with
// many branches, a generated chart of five levels and random journal
// entries, closed at every year end.
#include "suitedb/datagen.h"

#include "ledger.h"
#include "suitedb/contract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace suitedb::datagen {

namespace {

// Checks the options, then fills a new database in one pass: companies and branches, access,
// chart, journal and yearly books. The chart step returns its leaf accounts, and the journal takes
// its posting accounts, result accounts and retained earnings account from that list. One
// generator names the accounts and shuffles them, while postings use a fresh generator for each
// month, seeded by year and month. Companies must be written before the grants, which are selected
// from the company table, and a year is closed only after its twelfth month.
const char* const kTopGroups[] = {"ATIVO", "PASSIVO", "RECEITAS", "CUSTOS E DESPESAS"};
const char* const kWords[] = {"Aluguéis", "Bancos", "Clientes", "Depósitos", "Encargos", "Fretes", "Garantias",
                              "Honorários", "Impostos", "Juros", "Licenças", "Manutenção", "Numerário",
                              "Obrigações", "Provisões", "Receitas", "Seguros", "Tarifas", "Utensílios", "Veículos"};

struct Leaf {
    std::int64_t id;
    int top;  // first segment of the classification
};

// Pads with zeros to a minimum width, so 7 at width 4 gives "0007"; a longer number is not cut.
std::string segment(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// The leaves are shared evenly by the four top groups. Inside a group, leaf
// j sits under level-4 node j / k5, which sits under level-3 node
// (j / k5) / 5, which sits under level-2 node (j / k5) / 25.
std::vector<Leaf> writeChart(sqlite3* db, int company, int leaves, Random& r) {
    const int groups = 4;
    const int perGroup = (leaves + groups - 1) / groups;
    // At least ten leaves per level-4 node, and more once a group would need over 225 such nodes.
    // 225 is 9 x 25, which keeps the level-2 segment to one digit: 10000 leaves give 2500 per
    // group, k5 = 12, 209 nodes and a highest level-2 segment of 9. Past 9999 the last segment
    // would outgrow its four digits.
    const int k5 = std::max(10, (perGroup + 224) / 225);
    if (leaves < groups || k5 > 9999) throw std::invalid_argument("number of accounts out of range");
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.CONTA_CONTABIL"
                               (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO, DESCRICAO, CONTA, ATIVA)
                           VALUES (?1, ?2, ?3, ?4, ?5, ?6))");
    int reduced = 0;
    // Grouping nodes and leaves share this counter, so ids run on from 100001 in writing order,
    // parents before children.
    auto add = [&](const std::string& cls, const std::string& description, bool active) {
        std::int64_t id = 100000 + ++reduced;
        q.bind(1, id).bind(2, company).bind(3, cls).bind(4, description).bind(5, reduced).bind(6, active ? 1 : 0).run();
        return id;
    };
    std::vector<Leaf> out;
    std::string level[4];
    int last[4] = {-1, -1, -1, -1};
    for (int i = 0; i < leaves; ++i) {
        // Multiplied in 64 bits so that large charts do not overflow. With 10 leaves the groups
        // get 3, 2, 3 and 2, and start at leaves 0, 3, 5 and 8, the rounded-up quotient subtracted
        // below.
        int top = int(std::int64_t(i) * groups / leaves);
        int j = i - int((std::int64_t(top) * leaves + groups - 1) / groups);  // position inside the group
        int l4 = j / k5, l3 = l4 / 5, l2 = l3 / 5;
        int nodes[4] = {top, l2, l3, l4};
        for (int depth = 0; depth < 4; ++depth) {
            if (nodes[depth] == last[depth]) continue;
            last[depth] = nodes[depth];
            // Node numbers start again at 0 in a new group. Without this reset, node 0 of the new
            // group would look already written and its parents would be missing.
            for (int below = depth + 1; below < 4; ++below) last[below] = -1;
            std::string cls;
            if (depth == 0) cls = std::to_string(top + 1);
            if (depth == 1) cls = level[0] + '.' + std::to_string(l2 + 1);
            // Node numbers run on through the group, so the remainder restarts them under each
            // parent. Leaf 137 of the first group with k5 = 10 has l4 = 13, l3 = 2, l2 = 0 and
            // becomes 1.1.03.004.0008.
            if (depth == 2) cls = level[1] + '.' + segment(l3 % 5 + 1, 2);
            if (depth == 3) cls = level[2] + '.' + segment(l4 % 5 + 1, 3);
            level[depth] = cls;
            const char* kind = depth == 1 ? "GRUPO " : depth == 2 ? "SUBGRUPO " : "CONTAS ";
            add(cls, depth == 0 ? std::string(kTopGroups[top]) : kind + cls, true);
        }
        std::string cls = level[3] + '.' + segment(j % k5 + 1, 4);
        // 20 is the length of kWords; change both together.
        std::string description = std::string(kWords[r.below(20)]) + ' ' + cls.substr(cls.size() - 4);
        bool active = i % 97 != 50;  // a few inactive accounts, moved like any other
        out.push_back({add(cls, description, active), top + 1});
    }
    return out;
}

void writeBenchData(sqlite3* db, const std::string& rolePassword, const BenchOptions& o) {
    Random r(mixSeed(o.seed, {0}));

    schema::Query company(db, R"(INSERT INTO "KORVA_FIS.EMPRESA"
                                     (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, CIDADE, UF)
                                 VALUES (?1, ?2, 'Rede Sul', ?3, ?4, 'Porto Alegre', 'RS'))");
    company.bind(1, 1).bind(2, "Rede Sul Atacadista S.A.").bind(3, cnpj("17408265", 1)).bind(4, "096/0318274").run();
    schema::Query branch(db, R"(INSERT INTO "KORVA_FIS.FILIAL"
                                    (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, ATIVO, PADRAO, COLIGADA)
                                VALUES (?1, 1, ?2, ?3, 1, 1, 0))");
    // 0 stands for the head office; branch b gets id 500 + b, its own company 100 + b and
    // registration order 1 + b, as order 1 belongs to the head.
    std::vector<std::int64_t> branches{0};
    for (int b = 1; b <= o.branches; ++b) {
        company.bind(1, 100 + b).bind(2, "Rede Sul Atacadista S.A. - Loja " + segment(b, 3))
            .bind(3, cnpj("17408265", 1 + b)).bind(4, "096/03" + segment(18274 + b, 5)).run();
        branch.bind(1, 500 + b).bind(2, 100 + b).bind(3, b).run();
        branches.push_back(500 + b);
    }

    setUserPassword(db, kDemoUser, kDemoPassword);
    setRolePassword(db, "KORVA_USER", rolePassword);
    schema::exec(db, R"(INSERT INTO "KORVA.USUARIO_EMPRESA" (USUARIO, CODIGO_EMPRESA)
                        SELECT 'DEMO', CODIGO_EMPRESA FROM "KORVA_FIS.EMPRESA")");

    std::vector<Leaf> leaves = writeChart(db, 1, o.accounts, r);
    writeNatures(db, 1, {{"1", "01"}, {"2", "02"}, {"3", "04"}, {"4", "04"}});
    std::vector<std::int64_t> resultAccounts;
    std::int64_t retained = 0;
    for (const Leaf& l : leaves) {
        if (l.top == 3 || l.top == 4) resultAccounts.push_back(l.id);
        if (l.top == 2) retained = l.id;
    }
    if (retained == 0) retained = leaves.back().id;

    // Some accounts take far more postings than others, as in real books;
    // the shuffle spreads the busy ones over the whole chart.
    std::vector<std::size_t> order(leaves.size());
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[std::size_t(r.below(int(i)))]);
    auto pickAccount = [&](Random& g) {
        // Squaring favours the front of the shuffled list: u = 0.5 lands at a quarter of it, so
        // half the draws fall on a quarter of the accounts.
        double u = g.unit();
        return leaves[order[std::size_t(u * u * double(leaves.size()))]].id;
    };
    // Even on a logarithmic scale from 1,000 to 5,000,000 cents; a draw of 0.5 gives 70,711 cents,
    // or 707.11.
    auto amount = [](Random& g) { return std::llround(std::exp(std::log(1000.0) + g.unit() * std::log(5000.0))); };

    LedgerWriter ledger(db);
    const int firstYear = o.lastYear - o.years + 1;
    for (int year = firstYear; year <= o.lastYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            Random g(mixSeed(o.seed, {year, month}));
            for (int lines = 0; lines < o.postingsPerMonth;) {
                // About 70% of entries have two lines, 20% three and 10% four, cut to what the
                // month still lacks. A single missing line still needs a two-line entry, so a
                // month can exceed the option by one.
                int size = std::min(o.postingsPerMonth - lines, g.unit() < 0.7 ? 2 : g.unit() < 0.67 ? 3 : 4);
                size = std::max(size, 2);
                std::int64_t br = branches[std::size_t(g.below(int(branches.size())))];
                Entry e{year, month, 1 + g.below(28), 2 + g.below(5), 1, "Lançamento gerado", {}};
                // Both amounts are drawn even when two lines use only the first; skipping b would
                // shift the later draws of the month.
                std::int64_t a = amount(g), b = amount(g);
                e.lines.push_back({pickAccount(g), br, 'D', a});
                if (size == 2) e.lines.push_back({pickAccount(g), br, 'C', a});
                if (size == 3) {
                    e.lines.push_back({pickAccount(g), br, 'D', b});
                    e.lines.push_back({pickAccount(g), br, 'C', a + b});
                }
                if (size == 4) {
                    // Falls between 1 and a + b - 1, so neither credit is zero. For a + b = 3000
                    // and a draw of 0.5, c is 1500.
                    std::int64_t c = 1 + std::int64_t(g.unit() * double(a + b - 1));
                    e.lines.push_back({pickAccount(g), br, 'D', b});
                    e.lines.push_back({pickAccount(g), br, 'C', c});
                    e.lines.push_back({pickAccount(g), br, 'C', a + b - c});
                }
                ledger.post(e);
                lines += size;
            }
        }
        ledger.closeYear(year, 1, resultAccounts, branches, retained);
    }
    ledger.finish();

    schema::Query book(db, R"(INSERT INTO "KORVA_FIS.CONFIGURACAO_EXERCICIO"
                                  (CODIGO_EMPRESA, DATA_INICIO, DATA_FINAL, NUMERO_LIVRO, ULTIMA_PAGINA,
                                   CONTADOR_NOME, CONTADOR_CRC, DIRETOR_NOME, DIRETOR_CPF)
                              VALUES (1, ?1, ?2, ?3, 0, 'Contador Responsável', 'CRC RS-000001/O-0',
                                      'Diretor Responsável', ?4))");
    for (int year = firstYear; year <= o.lastYear; ++year)
        book.bind(1, isoDate(year, 1, 1)).bind(2, isoDate(year, 12, 31)).bind(3, year - firstYear + 1)
            .bind(4, formatCpf(cpf("512637408"))).run();
}

}  // namespace

// These limits are checked before the file is created; the number of accounts is checked later, in
// writeChart. 999 branches keep store numbers to three digits, and an entry needs two lines.
void writeBench(const std::string& path, const std::string& rolePassword, const BenchOptions& o) {
    if (o.branches < 0 || o.branches > 999 || o.years < 1 || o.years > 50 || o.postingsPerMonth < 2 ||
        o.lastYear < 1981 || o.lastYear > 9999)
        throw std::invalid_argument("benchmark options out of range");
    NewDatabase file(path);
    writeBenchData(file.db(), rolePassword, o);
    file.finish();
}

}  // namespace suitedb::datagen
