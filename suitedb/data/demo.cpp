// The demo database: a food distributor with branches in the south of
// Brazil, an affiliated carrier, a second group company and one company the
// demo user may not see; two fiscal years of journal entries.
//
// Amounts depend only on the seed, the fiscal year's position (previous or
// current) and the month, so every demo database holds the same figures
// whatever the year it was made in.
#include "suitedb/datagen.h"

#include "ledger.h"
#include "suitedb/contract.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace suitedb::datagen {

namespace {

// Builds the demo from the constant tables below plus amounts drawn from a seeded generator. The
// same chart is written for two companies, and each copy comes back as a lookup from
// classification to account id. One journal object per chart turns the establishments into
// entries, resolving accounts through that lookup and posting through a single shared ledger
// writer. Openings come first, then the months in order, because taxes and payroll charges accrued
// in one month are kept in the journal object and paid in the next. Each year is closed after its
// twelfth month.
struct ChartAccount {
    const char* classification;
    const char* description;
    bool active = true;
};

// Synthetic accounts in capitals, analytic ones in mixed case, as the
// suite's charts usually are.
const ChartAccount kChart[] = {
    {"1", "ATIVO"},
    {"1.1", "ATIVO CIRCULANTE"},
    {"1.1.01", "DISPONIBILIDADES"},
    {"1.1.01.001", "CAIXA"},
    {"1.1.01.001.0001", "Caixa Geral"},
    {"1.1.01.001.0002", "Fundo Fixo de Caixa", false},
    {"1.1.01.002", "BANCOS CONTA MOVIMENTO"},
    {"1.1.01.002.0001", "Banco Conta Movimento - Matriz"},
    {"1.1.01.002.0002", "Banco Conta Movimento - Filiais"},
    {"1.1.01.002.0003", "Banco Conta Movimento - Logística"},
    {"1.1.01.003", "APLICAÇÕES FINANCEIRAS DE LIQUIDEZ IMEDIATA"},
    {"1.1.01.003.0001", "CDB - Certificado de Depósito Bancário"},
    {"1.1.01.003.0002", "Fundos de Renda Fixa", false},
    {"1.1.02", "CLIENTES"},
    {"1.1.02.001", "DUPLICATAS A RECEBER"},
    {"1.1.02.001.0001", "Clientes Nacionais"},
    {"1.1.02.001.0002", "Clientes - Cartões de Crédito"},
    {"1.1.03", "ESTOQUES"},
    {"1.1.03.001", "MERCADORIAS"},
    {"1.1.03.001.0001", "Mercadorias para Revenda"},
    {"1.1.03.001.0002", "Mercadorias em Trânsito"},
    {"1.1.04", "TRIBUTOS A RECUPERAR"},
    {"1.1.04.001", "IMPOSTOS A RECUPERAR"},
    {"1.1.04.001.0001", "ICMS a Recuperar"},
    {"1.1.04.001.0002", "PIS a Recuperar"},
    {"1.1.04.001.0003", "COFINS a Recuperar"},
    {"1.1.05", "OUTROS CRÉDITOS"},
    {"1.1.05.001", "ADIANTAMENTOS"},
    {"1.1.05.001.0001", "Adiantamento a Fornecedores"},
    {"1.1.05.001.0002", "Adiantamento de Salários"},
    {"1.1.05.001.0003", "Adiantamento de Férias"},
    {"1.2", "ATIVO NÃO CIRCULANTE"},
    {"1.2.01", "REALIZÁVEL A LONGO PRAZO"},
    {"1.2.01.001", "DEPÓSITOS JUDICIAIS"},
    {"1.2.01.001.0001", "Depósitos Judiciais Trabalhistas"},
    {"1.2.02", "IMOBILIZADO"},
    {"1.2.02.001", "BENS EM OPERAÇÃO"},
    {"1.2.02.001.0001", "Móveis e Utensílios"},
    {"1.2.02.001.0002", "Máquinas e Equipamentos"},
    {"1.2.02.001.0003", "Veículos"},
    {"1.2.02.001.0004", "Computadores e Periféricos"},
    {"1.2.02.002", "(-) DEPRECIAÇÃO ACUMULADA"},
    {"1.2.02.002.0001", "(-) Depreciação de Móveis e Utensílios"},
    {"1.2.02.002.0002", "(-) Depreciação de Máquinas e Equipamentos"},
    {"1.2.02.002.0003", "(-) Depreciação de Veículos"},
    {"1.2.02.002.0004", "(-) Depreciação de Computadores"},
    {"1.2.03", "INTANGÍVEL"},
    {"1.2.03.001", "SOFTWARES"},
    {"1.2.03.001.0001", "Licenças de Uso de Software"},
    {"2", "PASSIVO"},
    {"2.1", "PASSIVO CIRCULANTE"},
    {"2.1.01", "FORNECEDORES"},
    {"2.1.01.001", "FORNECEDORES NACIONAIS"},
    {"2.1.01.001.0001", "Fornecedores de Mercadorias"},
    {"2.1.01.001.0002", "Fornecedores de Serviços"},
    {"2.1.02", "OBRIGAÇÕES TRABALHISTAS"},
    {"2.1.02.001", "SALÁRIOS E ENCARGOS"},
    {"2.1.02.001.0001", "Salários a Pagar"},
    {"2.1.02.001.0002", "INSS a Recolher"},
    {"2.1.02.001.0003", "FGTS a Recolher"},
    {"2.1.02.001.0004", "Provisão de Férias"},
    {"2.1.02.001.0005", "Provisão de 13º Salário"},
    {"2.1.03", "OBRIGAÇÕES TRIBUTÁRIAS"},
    {"2.1.03.001", "IMPOSTOS A RECOLHER"},
    {"2.1.03.001.0001", "ICMS a Recolher"},
    {"2.1.03.001.0002", "PIS a Recolher"},
    {"2.1.03.001.0003", "COFINS a Recolher"},
    {"2.1.03.001.0004", "IRPJ a Recolher"},
    {"2.1.03.001.0005", "CSLL a Recolher"},
    {"2.1.03.001.0006", "ISS Retido a Recolher"},
    {"2.1.04", "EMPRÉSTIMOS E FINANCIAMENTOS"},
    {"2.1.04.001", "EMPRÉSTIMOS BANCÁRIOS"},
    {"2.1.04.001.0001", "Capital de Giro"},
    {"2.2", "PASSIVO NÃO CIRCULANTE"},
    {"2.2.01", "EXIGÍVEL A LONGO PRAZO"},
    {"2.2.01.001", "FINANCIAMENTOS"},
    {"2.2.01.001.0001", "Financiamento de Veículos"},
    {"2.3", "PATRIMÔNIO LÍQUIDO"},
    {"2.3.01", "CAPITAL SOCIAL"},
    {"2.3.01.001", "CAPITAL SUBSCRITO"},
    {"2.3.01.001.0001", "Capital Social Integralizado"},
    {"2.3.02", "RESERVAS"},
    {"2.3.02.001", "RESERVAS DE LUCROS"},
    {"2.3.02.001.0001", "Reserva Legal"},
    {"2.3.03", "LUCROS OU PREJUÍZOS ACUMULADOS"},
    {"2.3.03.001", "RESULTADOS ACUMULADOS"},
    {"2.3.03.001.0001", "Lucros ou Prejuízos Acumulados"},
    {"3", "RECEITAS"},
    {"3.1", "RECEITA OPERACIONAL"},
    {"3.1.01", "RECEITA BRUTA"},
    {"3.1.01.001", "VENDAS DE MERCADORIAS"},
    {"3.1.01.001.0001", "Vendas de Mercadorias - Mercado Interno"},
    {"3.1.01.001.0002", "Vendas de Mercadorias - Consumidor Final"},
    {"3.1.01.002", "PRESTAÇÃO DE SERVIÇOS"},
    {"3.1.01.002.0001", "Receita de Fretes"},
    {"3.1.02", "(-) DEDUÇÕES DA RECEITA BRUTA"},
    {"3.1.02.001", "IMPOSTOS SOBRE VENDAS"},
    {"3.1.02.001.0001", "(-) ICMS sobre Vendas"},
    {"3.1.02.001.0002", "(-) PIS sobre Faturamento"},
    {"3.1.02.001.0003", "(-) COFINS sobre Faturamento"},
    {"3.1.02.002", "DEVOLUÇÕES E ABATIMENTOS"},
    {"3.1.02.002.0001", "(-) Devoluções de Vendas"},
    {"3.2", "RECEITAS FINANCEIRAS"},
    {"3.2.01", "RENDIMENTOS"},
    {"3.2.01.001", "RECEITAS FINANCEIRAS"},
    {"3.2.01.001.0001", "Rendimentos de Aplicações Financeiras"},
    {"3.2.01.001.0002", "Descontos Obtidos"},
    {"4", "CUSTOS E DESPESAS"},
    {"4.1", "CUSTOS"},
    {"4.1.01", "CUSTO DAS MERCADORIAS VENDIDAS"},
    {"4.1.01.001", "CMV"},
    {"4.1.01.001.0001", "Custo das Mercadorias Vendidas"},
    {"4.2", "DESPESAS OPERACIONAIS"},
    {"4.2.01", "DESPESAS COM PESSOAL"},
    {"4.2.01.001", "REMUNERAÇÕES E ENCARGOS"},
    {"4.2.01.001.0001", "Salários e Ordenados"},
    {"4.2.01.001.0002", "Férias"},
    {"4.2.01.001.0003", "13º Salário"},
    {"4.2.01.001.0004", "INSS Patronal"},
    {"4.2.01.001.0005", "FGTS"},
    {"4.2.01.001.0006", "Vale-Transporte"},
    {"4.2.02", "DESPESAS ADMINISTRATIVAS"},
    {"4.2.02.001", "DESPESAS GERAIS"},
    {"4.2.02.001.0001", "Aluguéis"},
    {"4.2.02.001.0002", "Energia Elétrica"},
    {"4.2.02.001.0003", "Água e Esgoto"},
    {"4.2.02.001.0004", "Telefone e Internet"},
    {"4.2.02.001.0005", "Material de Escritório"},
    {"4.2.02.001.0006", "Honorários Contábeis"},
    {"4.2.02.001.0007", "Depreciação"},
    {"4.2.02.001.0008", "Combustíveis e Lubrificantes"},
    {"4.2.02.001.0009", "Despesas com Telex", false},
    {"4.2.02.001.0010", "Manutenção de Veículos"},
    {"4.2.03", "DESPESAS FINANCEIRAS"},
    {"4.2.03.001", "ENCARGOS FINANCEIROS"},
    {"4.2.03.001.0001", "Juros Passivos"},
    {"4.2.03.001.0002", "Tarifas Bancárias"},
    {"4.2.03.001.0003", "IOF"},
    {"4.2.04", "DESPESAS TRIBUTÁRIAS"},
    {"4.2.04.001", "TRIBUTOS E TAXAS"},
    {"4.2.04.001.0001", "IPTU"},
    {"4.2.04.001.0002", "Taxas Municipais"},
    {"4.3", "PROVISÃO PARA TRIBUTOS SOBRE O LUCRO"},
    {"4.3.01", "TRIBUTOS SOBRE O LUCRO"},
    {"4.3.01.001", "IRPJ E CSLL"},
    {"4.3.01.001.0001", "Provisão para IRPJ"},
    {"4.3.01.001.0002", "Provisão para CSLL"},
};

struct Company {
    int code;
    const char* name;
    const char* tradeName;
    // Kept as text because a base may start with zero, as the carrier's does. Establishments of
    // one legal entity share the base and differ in cnpjOrder.
    const char* cnpjBase;
    int cnpjOrder;
    const char* stateRegistration;
    const char* city;
    const char* state;
};

// Codes matter elsewhere: 1 is the head of kBranches and the one with a logo, 1 and 8 have charts,
// and 9 is left out of the demo user's grants.
const Company kCompanies[] = {
    {1, "Distribuidora Araucária de Alimentos Ltda.", "Araucária Alimentos", "45723174", 1, "90412387-51",
     "Curitiba", "PR"},
    {2, "Distribuidora Araucária de Alimentos Ltda. - Ponta Grossa", "Araucária Ponta Grossa", "45723174", 2,
     "90412388-32", "Ponta Grossa", "PR"},
    {3, "Distribuidora Araucária de Alimentos Ltda. - Caxias do Sul", "Araucária Caxias do Sul", "45723174", 3,
     "029/0481736", "Caxias do Sul", "RS"},
    {4, "Distribuidora Araucária de Alimentos Ltda. - Joinville", "Araucária Joinville", "45723174", 4,
     "255.871.903", "Joinville", "SC"},
    {5, "Distribuidora Araucária de Alimentos Ltda. - São José dos Pinhais", "Araucária São José", "45723174",
     5, "90412390-17", "São José dos Pinhais", "PR"},
    {6, "Distribuidora Araucária de Alimentos Ltda. - Maringá", "Araucária Maringá", "45723174", 6,
     "90412391-06", "Maringá", "PR"},
    {7, "Araucária Logística e Transportes Ltda.", "Araucária Log", "08396552", 1, "90377215-40", "Araucária",
     "PR"},
    {8, "Ipê Indústria e Comércio de Cereais S.A.", "Cereais Ipê", "61204889", 1, "110.042.490.114",
     "Campinas", "SP"},
    {9, "Cerâmica São Jorge do Ivaí Ltda.", "Cerâmica São Jorge", "33519270", 1, "90288416-93",
     "São Jorge do Ivaí", "PR"},
};

// Links a company to its head company. The id is what journal lines carry, so it must agree with
// the branch field in kEstablishments.
struct Branch {
    int id;  // ID_FILIAL
    int headCompany;
    int company;  // CODIGO_EMPRESA_FILIAL
    int code;     // CODIGO_FILIAL
    bool active;
    bool affiliated;
};

// Branch 15 is inactive here and also stops posting after June of the previous year in
// kEstablishments; keep the two tables in step. Branch 16 is the affiliated carrier, the one that
// posts as Logistics.
const Branch kBranches[] = {
    {11, 1, 2, 1, true, false},  {12, 1, 3, 2, true, false},  {13, 1, 4, 3, true, false},
    {14, 1, 5, 4, true, false},  {15, 1, 6, 5, false, false}, {16, 1, 7, 6, true, true},
};

// What each establishment posts and how large it is.
enum class Trade { Distribution, Logistics };
// Entries use the chart and journal of company but are booked under ownCompany, so branch rows
// have different values in the two fields.
struct Establishment {
    int company;      // the chart's company
    int ownCompany;   // CODIGO_EMPRESA of its entries
    std::int64_t branch;  // ID_FILIAL, 0 for the head office
    // Factor on the base amounts of the journal: a monthly rent of 12,000 at 0.6 is posted as
    // 7,200.00.
    double scale;
    Trade trade;
    int lastMonthOfPreviousYear;  // 12, or earlier for a branch closed during that year
    bool closedInCurrentYear;
};

// A value in the first column needs a chart in writeDemo, or the journal lookup in writeJournal
// throws. Row order is also the posting order within a month.
const Establishment kEstablishments[] = {
    {1, 1, 0, 1.0, Trade::Distribution, 12, false},  {1, 2, 11, 0.6, Trade::Distribution, 12, false},
    {1, 3, 12, 0.45, Trade::Distribution, 12, false}, {1, 4, 13, 0.5, Trade::Distribution, 12, false},
    {1, 5, 14, 0.35, Trade::Distribution, 12, false}, {1, 6, 15, 0.25, Trade::Distribution, 6, true},
    {1, 7, 16, 0.3, Trade::Logistics, 12, false},     {8, 8, 0, 0.8, Trade::Distribution, 12, false},
};

// Gives each company its own block of ids: account 5 of company 8 is 800005. Blocks stay apart
// while a chart has fewer than 100000 rows.
std::int64_t accountId(int company, int reduced) { return std::int64_t(company) * 100000 + reduced; }

class Chart {
public:
    // Adding a classification twice keeps the later id, so kChart must not repeat one.
    void add(const std::string& classification, std::int64_t id) { m_ids[classification] = id; }
    // Throws on an unknown classification, so a mistyped code in the journal stops the build
    // instead of posting to a wrong account.
    std::int64_t operator()(const std::string& classification) const {
        auto it = m_ids.find(classification);
        if (it == m_ids.end()) throw std::logic_error("no account " + classification);
        return it->second;
    }
    // Leaf accounts of the revenue and expense groups, closed at year end.
    std::vector<std::int64_t> resultAccounts() const {
        std::vector<std::int64_t> v;
        // Fifteen characters is the length of a full five-level code such as 3.1.01.001.0001; the
        // shorter grouping accounts are passed over. A change to the segment widths has to be made
        // here too. The map hands the ids out in classification order.
        for (const auto& [cls, id] : m_ids)
            if ((cls[0] == '3' || cls[0] == '4') && cls.size() == 15) v.push_back(id);
        return v;
    }

private:
    std::map<std::string, std::int64_t> m_ids;
};

// Writes kChart for one company and returns the lookup the journal needs.
Chart writeChart(sqlite3* db, int company) {
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.CONTA_CONTABIL"
                               (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO, DESCRICAO, CONTA, ATIVA)
                           VALUES (?1, ?2, ?3, ?4, ?5, ?6))");
    Chart chart;
    int reduced = 0;
    for (const ChartAccount& a : kChart) {
        // The number is the row's position in kChart, starting at 1, so inserting a row in the
        // middle renumbers every account after it in both charts.
        std::int64_t id = accountId(company, ++reduced);
        q.bind(1, id).bind(2, company).bind(3, a.classification).bind(4, a.description).bind(5, reduced);
        q.bind(6, a.active ? 1 : 0).run();
        chart.add(a.classification, id);
    }
    return chart;
}

// 200 x 60 pixels, 24 bits: a stylised araucaria beside a green band.
std::vector<unsigned char> logoBitmap() {
    // Bitmap rows are padded to a multiple of 4 bytes. At 200 pixels a row takes 600 bytes and
    // needs no padding, but the formula also holds for other widths.
    const int w = 200, h = 60, stride = (w * 3 + 3) / 4 * 4;
    // The pixels follow 54 bytes of headers, 14 for the file and 40 for the image, giving 36054
    // bytes here.
    const int size = 54 + stride * h;
    std::vector<unsigned char> b(std::size_t(size), 0);
    // Writes the low byte first, as the format asks, whatever the byte order of the machine: 36054
    // becomes D6 8C 00 00.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = (v >> (8 * i)) & 0xFF;
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height means the rows are stored from the bottom up, which is why the write
    // position below counts from h - 1 - y.
    put32(22, h);
    // One colour plane and 24 bits per pixel are 16-bit fields; their high bytes keep the zero the
    // vector was filled with.
    b[26] = 1;
    b[28] = 24;
    put32(34, std::uint32_t(stride * h));
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {      // y from the top
        for (int x = 0; x < w; ++x) {
            unsigned char r = 255, g = 255, bl = 255;
            int dx = std::abs(x - 30);
            bool trunk = dx <= 2 && y >= 34 && y < 54;
            // three tiers of branches curving upwards
            bool crown = false;
            for (int tier = 0; tier < 3; ++tier) {
                // Tiers start at rows 8, 17 and 26 with half-widths 10, 18 and 26. Each is five
                // rows high and loses 2 pixels a side per row, so the first goes 10, 8, 6, 4, 2.
                int top = 8 + tier * 9, width = 10 + tier * 8;
                if (y >= top && y < top + 5 && dx <= width - (y - top) * 2) crown = true;
            }
            // The commas make the three assignments one statement, so the condition governs them
            // together.
            if (crown) r = 27, g = 94, bl = 32;
            if (trunk) r = 109, g = 76, bl = 65;
            if (x >= 62 && x < 196 && y >= 40 && y < 46) r = 56, g = 142, bl = 60;
            // Columns are 9 pixels wide and every second one is filled, from x = 62 to 70, then 80
            // to 88 and so on. Rows 14 to 20 and 24 to 30 are filled, with a gap of three between
            // them.
            if (x >= 62 && x < 196 && y >= 14 && y < 34 && ((x - 62) / 9) % 2 == 0 && (y - 14) % 10 < 7)
                r = 27, g = 94, bl = 32;  // a row of blocks standing for the name
            // The top left pixel goes to 54 + 59 * 600 = 35454, the start of the last stored row.
            // The three bytes are stored blue, green, red.
            std::size_t at = std::size_t(54 + (h - 1 - y) * stride + x * 3);
            b[at] = bl;
            b[at + 1] = g;
            b[at + 2] = r;
        }
    }
    return b;
}

void writeCompanies(sqlite3* db) {
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.EMPRESA"
                               (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, CIDADE, UF,
                                LOGOTIPO)
                           VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))");
    std::vector<unsigned char> logo = logoBitmap();
    for (const Company& c : kCompanies) {
        q.bind(1, c.code).bind(2, c.name).bind(3, c.tradeName).bind(4, cnpj(c.cnpjBase, c.cnpjOrder));
        q.bind(5, c.stateRegistration).bind(6, c.city).bind(7, c.state);
        // Parameter 8 is set on each pass. SQLite keeps bindings when a statement is reset, so one
        // left out could still hold the previous company's logo.
        if (c.code == 1)
            q.bindBlob(8, logo.data(), int(logo.size()));
        else
            q.bindNull(8);
        q.run();
    }
    // Branches are written after the companies, since both company columns refer to rows of that
    // table.
    schema::Query f(db, R"(INSERT INTO "KORVA_FIS.FILIAL"
                               (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, ATIVO, PADRAO, COLIGADA)
                           VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6))");
    for (const Branch& b : kBranches)
        f.bind(1, b.id).bind(2, b.headCompany).bind(3, b.company).bind(4, b.code).bind(5, b.active ? 1 : 0)
            .bind(6, b.affiliated ? 1 : 0)
            .run();
}

// Sets the passwords of the demo user and the role, then grants the user one row per company
// except code 9, the company the demo must keep out of reach.
void writeAccess(sqlite3* db, const std::string& rolePassword) {
    setUserPassword(db, kDemoUser, kDemoPassword);
    setRolePassword(db, "KORVA_USER", rolePassword);
    schema::Query q(db, R"(INSERT INTO "KORVA.USUARIO_EMPRESA" (USUARIO, CODIGO_EMPRESA) VALUES (?1, ?2))");
    for (const Company& c : kCompanies)
        if (c.code != 9) q.bind(1, kDemoUser).bind(2, c.code).run();
}

// Takes the current fiscal year and writes one book per listed year, from 1 January to 31
// December. Companies 1 and 7 have books for both years with consecutive numbers, while company 8
// has one for the current year only.
void writeBooks(sqlite3* db, int year) {
    struct Book {
        int company, year, number, lastPage;
        // The accountant's registration is held without its "CRC " prefix, which is added when the
        // row is bound. cpfBase is completed by cpf() and then formatted.
        const char *accountant, *crc, *director, *cpfBase;
    };
    const Book books[] = {
        {1, year - 1, 12, 248, "Marta Regina Kowalski", "PR-052718/O-6", "Eduardo Luiz Tomazoni", "318472659"},
        {1, year, 13, 57, "Marta Regina Kowalski", "PR-052718/O-6", "Eduardo Luiz Tomazoni", "318472659"},
        {7, year - 1, 3, 96, "Joaquim Antunes Ribas", "PR-061204/O-3", "Luíza Helena Bortolini", "204518337"},
        {7, year, 4, 12, "Joaquim Antunes Ribas", "PR-061204/O-3", "Luíza Helena Bortolini", "204518337"},
        {8, year, 21, 0, "Sérgio Augusto Camargo", "SP-198455/O-1", "Ana Cláudia Guimarães", "437120985"},
    };
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.CONFIGURACAO_EXERCICIO"
                               (CODIGO_EMPRESA, DATA_INICIO, DATA_FINAL, NUMERO_LIVRO, ULTIMA_PAGINA,
                                CONTADOR_NOME, CONTADOR_CRC, DIRETOR_NOME, DIRETOR_CPF)
                           VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))");
    for (const Book& b : books)
        q.bind(1, b.company).bind(2, isoDate(b.year, 1, 1)).bind(3, isoDate(b.year, 12, 31)).bind(4, b.number)
            .bind(5, b.lastPage).bind(6, b.accountant).bind(7, std::string("CRC ") + b.crc).bind(8, b.director)
            .bind(9, formatCpf(cpf(b.cpfBase)))
            .run();
}

// Two closing dates of company 1 in the previous year, 10 and 17 March, both released on 2 April.
// They differ in the reprocessed flag, so both of its values occur.
void writeClosingReleases(sqlite3* db, int year) {
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.LIBERACAO_FECHAMENTO"
                               (CODIGO_EMPRESA, DATA_FECHAMENTO, DATA_LIBERACAO, USUARIO, REPROCESSADO)
                           VALUES (1, ?1, ?2, 'MKOWALSKI', ?3))");
    q.bind(1, isoDate(year - 1, 3, 10)).bind(2, isoDate(year - 1, 4, 2)).bind(3, 0).run();
    q.bind(1, isoDate(year - 1, 3, 17)).bind(2, isoDate(year - 1, 4, 2)).bind(3, 1).run();
}

// Pending errors of companies 1 and 7, dated in the current year whatever year that is; the table
// holds only month and day.
void writePendingInconsistencies(sqlite3* db, int year) {
    struct Row {
        int company, month, day;
        std::int64_t key;
        const char *kind, *document, *description;
    };
    // The rows are in neither date nor key order, and two of company 1 share 10 February, so a
    // reader that needs an order must ask for it. Descriptions run from one short sentence to a
    // long paragraph.
    const Row rows[] = {
        {1, 2, 10, 48213, "NF-e Saída", "000.012.457",
         "Natureza de operação 5.102 (Venda de mercadoria adquirida de terceiros) sem conta contábil de receita "
         "configurada."},
        {1, 1, 28, 47755, "Conhecimento de Transporte", "CT-e 3.318",
         "Não foi possível contabilizar o conhecimento de transporte: o centro de custo 4.07 (Frota Própria) está "
         "encerrado desde 31/12 e a regra de rateio do frete de entrada aponta para ele. Ajuste a regra de rateio "
         "no cadastro de parâmetros da logística ou reabra o centro de custo e processe a contabilização novamente "
         "para que o custo do frete seja apropriado às mercadorias recebidas."},
        {1, 2, 10, 48190, "Duplicata", "12457/1", "Histórico padrão 37 inexistente para o evento de baixa de título."},
        {1, 3, 5, 49002, "Nota de Débito", "ND-0091",
         "Conta 1.1.01.003.0002 (Fundos de Renda Fixa) inativa não pode receber lançamentos."},
        {7, 2, 14, 51877, "Conhecimento de Transporte", "CT-e 3.402", "Veículo AUX-4C17 sem conta de depreciação."},
    };
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.INCONSISTENCIA_PENDENTE"
                               (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
                           VALUES (?1, ?2, ?3, ?4, ?5, ?6))");
    for (const Row& r : rows)
        q.bind(1, r.company).bind(2, isoDate(year, r.month, r.day)).bind(3, r.key).bind(4, r.kind)
            .bind(5, r.document).bind(6, r.description)
            .run();
}

// The journal of one company's chart, month by month.
class DemoJournal {
public:
    // The ledger and the chart are held by reference and must outlive the journal. The year is the
    // current one; entries with year index 0 fall in the year before it.
    DemoJournal(LedgerWriter& ledger, const Chart& chart, std::uint64_t seed, int year)
        : m_ledger(ledger), m_chart(chart), m_seed(seed), m_year(year) {}

    // Posts the opening balances as a single entry on 1 January of the previous year. Call it
    // before any month, since a later redemption reads its amount from the ledger.
    void opening(const Establishment& e) {
        Entry x = entry(e, 0, 1, 1, 1, "Saldos de abertura do exercício");
        auto add = [&](const char* cls, char type, double amount) {
            // Amounts are given in whole currency units and stored as scaled cents. Rounding
            // absorbs the inexact product of factors such as 0.45.
            x.lines.push_back({m_chart(cls), e.branch, type, std::llround(amount * e.scale * 100)});
        };
        add("1.1.01.001.0001", 'D', 15000);
        add(bank(e), 'D', 380000);
        add("1.1.02.001.0001", 'D', 640000);
        if (e.trade == Trade::Distribution) add("1.1.03.001.0001", 'D', 980000);
        add("1.2.02.001.0001", 'D', 180000);
        add("1.2.02.001.0003", 'D', 560000);
        add("1.2.02.001.0004", 'D', 95000);
        add("1.2.02.002.0001", 'C', 54000);
        add("1.2.02.002.0003", 'C', 168000);
        add("1.2.02.002.0004", 'C', 38000);
        add("2.1.01.001.0001", 'C', 520000);
        // Investments, loans, capital and reserves belong to the head office alone; a branch gets
        // no capital, so its whole difference goes to accumulated profits.
        if (e.branch == 0) {
            add("1.1.01.003.0001", 'D', 1200000);
            add("1.1.01.003.0002", 'D', 300000);
            add("2.1.04.001.0001", 'C', 400000);
            add("2.2.01.001.0001", 'C', 250000);
            add("2.3.01.001.0001", 'C', 2500000);
            add("2.3.02.001.0001", 'C', 120000);
        }
        // Must come after the last line is added. For the head office at scale 1 the debits are
        // 4,350,000.00 and the credits 4,050,000.00, so accumulated profits get a credit of
        // 300,000.00.
        balanceWith(x, "2.3.03.001.0001");
        m_ledger.post(x);
    }

    void month(const Establishment& e, int yearIndex, int month) {
        // A separate generator for each establishment and month, so adding an establishment or
        // changing one month's draws leaves the drawn amounts of the others alone. The year enters
        // as index 0 or 1, not as a calendar year.
        Random r(mixSeed(m_seed, {e.company, e.branch, yearIndex, month}));
        if (e.trade == Trade::Logistics)
            logisticsMonth(e, yearIndex, month, r);
        else
            distributionMonth(e, yearIndex, month, r);
    }

private:
    // Cents owed on taxes and payroll charges at the end of a month, to be paid on the 3rd of the
    // next one.
    struct Dues {
        std::int64_t icms = 0, pis = 0, cofins = 0, inss = 0, fgts = 0, irpj = 0, csll = 0;
    };

    Entry entry(const Establishment& e, int yearIndex, int month, int day, int origin, const std::string& text) {
        // Index 0 gives the previous year and 1 the current one. The entry is booked under the
        // establishment's own company, not the company that owns the chart.
        return Entry{m_year - 1 + yearIndex, month, day, origin, e.ownCompany, text, {}};
    }
    std::int64_t money(Random& r, const Establishment& e, double base, double spread = 0.15) {
        // Varies the scaled base evenly by up to the spread either way: 3,500 at scale 0.6 and
        // 0.15 gives 1,785.00 to 2,415.00. A number is drawn even for spread 0, so constant
        // amounts still advance the generator.
        double v = base * e.scale * (1 + spread * (2 * r.unit() - 1));
        // The floor of one cent keeps a tiny amount from becoming a zero line.
        return std::max<std::int64_t>(1, std::llround(v * 100));
    }
    // Rounds to the nearest cent. Shares rounded one by one need not add up to the whole, so
    // callers get a remainder by subtraction.
    static std::int64_t part(std::int64_t cents, double rate) { return std::llround(double(cents) * rate); }
    const char* bank(const Establishment& e) const {
        // The carrier has a bank account of its own, tested first because it is also a branch and
        // would otherwise take the branches' account.
        if (e.trade == Trade::Logistics) return "1.1.01.002.0003";
        return e.branch == 0 ? "1.1.01.002.0001" : "1.1.01.002.0002";
    }
    Line line(const Establishment& e, const char* cls, char type, std::int64_t cents) const {
        return {m_chart(cls), e.branch, type, cents};
    }
    // Posts a debit and a credit of the same amount, so the entry balances by construction.
    void two(const Establishment& e, int yi, int m, int day, int origin, const std::string& text,
             const char* debit, const char* credit, std::int64_t cents) {
        Entry x = entry(e, yi, m, day, origin, text);
        x.lines = {line(e, debit, 'D', cents), line(e, credit, 'C', cents)};
        m_ledger.post(x);
    }
    void balanceWith(Entry& x, const char* cls) {
        std::int64_t net = 0;
        // Debits count as positive, so a positive net needs a credit line and a negative one a
        // debit. An entry without lines nets to zero and never reaches front(), whose branch the
        // added line takes.
        for (const Line& l : x.lines) net += l.type == 'D' ? l.cents : -l.cents;
        if (net != 0) x.lines.push_back({m_chart(cls), x.lines.front().branch, net > 0 ? 'C' : 'D', std::abs(net)});
    }

    // Pays last month's dues with one debit per kind and a single bank credit for their sum. In an
    // establishment's first month nothing is owed, so no entry is posted.
    void payDues(const Establishment& e, int yi, int m, Dues& d) {
        Entry x = entry(e, yi, m, 3, 6, "Recolhimento de tributos e encargos do mês anterior");
        auto add = [&](const char* cls, std::int64_t cents) {
            // Kinds not owed are left out, such as income tax in a month that does not follow a
            // quarter end.
            if (cents > 0) x.lines.push_back(line(e, cls, 'D', cents));
        };
        add("2.1.03.001.0001", d.icms);
        add("2.1.03.001.0002", d.pis);
        add("2.1.03.001.0003", d.cofins);
        add("2.1.02.001.0002", d.inss);
        add("2.1.02.001.0003", d.fgts);
        add("2.1.03.001.0004", d.irpj);
        add("2.1.03.001.0005", d.csll);
        if (!x.lines.empty()) {
            balanceWith(x, bank(e));
            m_ledger.post(x);
        }
        // The argument refers to the entry in m_dues, so this clears the carried amounts; without
        // it they would be paid again next month.
        d = Dues{};
    }

    // Posts the advance, the payroll and its payment, and adds the charges to the dues. For wages
    // of 38,000.00 the advance is 15,200.00, INSS 7,600.00 and FGTS 3,040.00, leaving 22,800.00 to
    // pay on the 28th.
    void payroll(const Establishment& e, int yi, int m, Random& r, double base, Dues& d) {
        std::int64_t w = money(r, e, base, 0.05);
        std::int64_t advance = part(w, 0.4);
        // The advance is paid mid-month and discounted on payday: the account
        // moves both ways within the month and ends it at exactly zero.
        two(e, yi, m, 15, 5, "Adiantamento salarial quinzenal", "1.1.05.001.0002", bank(e), advance);
        Entry x = entry(e, yi, m, 28, 5, "Folha de pagamento do mês");
        std::int64_t inss = part(w, 0.2), fgts = part(w, 0.08), vacation = part(w, 0.1111), bonus = part(w, 0.0833);
        x.lines = {line(e, "4.2.01.001.0001", 'D', w),          line(e, "2.1.02.001.0001", 'C', w),
                   line(e, "4.2.01.001.0004", 'D', inss),       line(e, "2.1.02.001.0002", 'C', inss),
                   line(e, "4.2.01.001.0005", 'D', fgts),       line(e, "2.1.02.001.0003", 'C', fgts),
                   line(e, "4.2.01.001.0002", 'D', vacation),   line(e, "2.1.02.001.0004", 'C', vacation),
                   line(e, "4.2.01.001.0003", 'D', bonus),      line(e, "2.1.02.001.0005", 'C', bonus)};
        m_ledger.post(x);
        Entry pay = entry(e, yi, m, 28, 5, "Pagamento da folha, descontado o adiantamento");
        // The bank line is wages less advance, not a rounded 60%, so the entry balances to the
        // cent. The payable booked just before returns to zero here.
        pay.lines = {line(e, "2.1.02.001.0001", 'D', w), line(e, "1.1.05.001.0002", 'C', advance),
                     line(e, bank(e), 'C', w - advance)};
        m_ledger.post(pay);
        // Only INSS and FGTS are carried to next month's payment; the holiday and 13th salary
        // provisions have no payment and build up on their accounts.
        d.inss += inss;
        d.fgts += fgts;
    }

    // One trading month: purchase, running costs, sales and their taxes, receipts and payments,
    // payroll, depreciation and tax offset. The generator is read in statement order, so moving a
    // line that draws an amount changes the figures after it.
    void distributionMonth(const Establishment& e, int yi, int m, Random& r) {
        // First use creates a record of zeros. The reference stays valid while other
        // establishments add theirs, as map elements do not move.
        Dues& d = m_dues[{e.company, e.branch}];
        // Has to run before this month accrues anything, because it pays and then clears the same
        // record.
        payDues(e, yi, m, d);

        std::int64_t purchase = money(r, e, 180000);
        std::int64_t icmsIn = part(purchase, 0.12);
        Entry buy = entry(e, yi, m, 5, 4, "Compra de mercadorias para revenda");
        // The recoverable tax is taken out of the stock value: a purchase of 180,000.00 puts
        // 21,600.00 in ICMS and 158,400.00 in goods. The stock part is found by subtraction so
        // that both match the supplier credit.
        buy.lines = {line(e, "1.1.03.001.0001", 'D', purchase - icmsIn), line(e, "1.1.04.001.0001", 'D', icmsIn),
                     line(e, "2.1.01.001.0001", 'C', purchase)};
        m_ledger.post(buy);

        // No draw here: rent is the scaled base rounded to a whole unit, the same in every month.
        two(e, yi, m, 8, 6, "Aluguel do mês", "4.2.02.001.0001", bank(e), std::llround(12000 * e.scale) * 100);
        two(e, yi, m, 10, 6, "Conta de energia elétrica", "4.2.02.001.0002", bank(e), money(r, e, 3500));
        two(e, yi, m, 10, 6, "Conta de água e esgoto", "4.2.02.001.0003", bank(e), money(r, e, 600));
        two(e, yi, m, 10, 6, "Telefonia e internet", "4.2.02.001.0004", bank(e), money(r, e, 900));

        std::int64_t sales = money(r, e, 260000);
        two(e, yi, m, 12, 3, "Faturamento de vendas a prazo", "1.1.02.001.0001", "3.1.01.001.0001", sales);
        // On sales of 260,000.00 these come to 31,200.00, 4,290.00 and 19,760.00. Cash sales are
        // drawn further down and are not taxed.
        std::int64_t icms = part(sales, 0.12), pis = part(sales, 0.0165), cofins = part(sales, 0.076);
        Entry taxes = entry(e, yi, m, 12, 3, "Tributos sobre o faturamento");
        taxes.lines = {line(e, "3.1.02.001.0001", 'D', icms),   line(e, "2.1.03.001.0001", 'C', icms),
                       line(e, "3.1.02.001.0002", 'D', pis),    line(e, "2.1.03.001.0002", 'C', pis),
                       line(e, "3.1.02.001.0003", 'D', cofins), line(e, "2.1.03.001.0003", 'C', cofins)};
        m_ledger.post(taxes);
        // The unpaid 4% stays in receivables, so the balance grows from month to month.
        two(e, yi, m, 15, 6, "Recebimento de duplicatas", bank(e), "1.1.02.001.0001", part(sales, 0.96));

        std::int64_t cash = money(r, e, 40000);
        two(e, yi, m, 18, 3, "Vendas à vista no balcão", "1.1.01.001.0001", "3.1.01.001.0002", cash);
        // The tenth kept back covers the office supplies below: at scale 1 it is at least 3,400.00
        // against at most 630.00, so the cash account does not go negative.
        two(e, yi, m, 20, 6, "Depósito bancário do caixa", bank(e), "1.1.01.001.0001", part(cash, 0.9));
        two(e, yi, m, 22, 2, "Material de escritório", "4.2.02.001.0005", "1.1.01.001.0001", money(r, e, 450, 0.4));
        two(e, yi, m, 25, 6, "Pagamento a fornecedores", "2.1.01.001.0001", bank(e), part(purchase, 0.97));
        two(e, yi, m, 26, 6, "Tarifas bancárias", "4.2.03.001.0002", bank(e), money(r, e, 85.4, 0.3));
        // Cost is 52% of credit and cash sales together: with base amounts, 156,000.00 out of
        // stock against 158,400.00 brought in by the purchase.
        two(e, yi, m, 28, 3, "Custo das mercadorias vendidas", "4.1.01.001.0001", "1.1.03.001.0001",
            part(sales + cash, 0.52));

        payroll(e, yi, m, r, 38000, d);

        Entry dep = entry(e, yi, m, 28, 2, "Depreciação do mês");
        // With spread 0 the three amounts repeat each month, 1,500, 4,000 and 800 at scale 1. The
        // expense line is their sum, so the entry balances.
        std::int64_t d1 = money(r, e, 1500, 0), d3 = money(r, e, 4000, 0), d4 = money(r, e, 800, 0);
        dep.lines = {line(e, "4.2.02.001.0007", 'D', d1 + d3 + d4), line(e, "1.2.02.002.0001", 'C', d1),
                     line(e, "1.2.02.002.0003", 'C', d3), line(e, "1.2.02.002.0004", 'C', d4)};
        m_ledger.post(dep);

        // Moves the month's purchase credit against the tax payable, leaving exactly the net
        // amount added to the dues below.
        two(e, yi, m, 28, 2, "Apuração do ICMS: compensação dos créditos", "2.1.03.001.0001", "1.1.04.001.0001",
            icmsIn);
        // With base amounts, 31,200.00 less 21,600.00 leaves 9,600.00 to pay. The spreads keep
        // this above zero, at least 26,520 of tax against at most 24,840 of credit at scale 1; a
        // negative figure would be skipped by payDues and then cleared.
        d.icms += icms - icmsIn;
        d.pis += pis;
        d.cofins += cofins;

        // Runs last on the same generator, so the extra draws of a head office do not alter the
        // trading figures above.
        if (e.branch == 0) headOfficeMonth(e, yi, m, r, d);
    }

    // Additions for establishments with branch 0, which are companies 1 and 8: investment income,
    // loan interest and IOF monthly, with other entries tied to particular months.
    void headOfficeMonth(const Establishment& e, int yi, int m, Random& r, Dues& d) {
        two(e, yi, m, 28, 6, "Rendimento de aplicação em CDB", "1.1.01.003.0001", "3.2.01.001.0001",
            money(r, e, 9800));
        two(e, yi, m, 28, 6, "Juros do empréstimo de capital de giro", "4.2.03.001.0001", bank(e), money(r, e, 4200));
        two(e, yi, m, 28, 6, "IOF sobre operações financeiras", "4.2.03.001.0003", bank(e), money(r, e, 133.7, 0.5));
        // March, June, September and December, which all have a day 30. Both taxes join the dues
        // and are paid on the 3rd of the following month.
        if (m % 3 == 0) {
            std::int64_t irpj = money(r, e, 21000), csll = money(r, e, 8200);
            Entry x = entry(e, yi, m, 30, 2, "Provisão trimestral de IRPJ e CSLL");
            x.lines = {line(e, "4.3.01.001.0001", 'D', irpj), line(e, "2.1.03.001.0004", 'C', irpj),
                       line(e, "4.3.01.001.0002", 'D', csll), line(e, "2.1.03.001.0005", 'C', csll)};
            m_ledger.post(x);
            d.irpj += irpj;
            d.csll += csll;
        }
        // One account takes 10, 20 and -30 cents in a single entry, so it has movement but no
        // change in balance.
        if (m == 5) {
            // Amounts that cancel exactly: 0,10 + 0,20 - 0,30.
            Entry x = entry(e, yi, m, 19, 2, "Ajuste de centavos do adiantamento a fornecedor");
            x.lines = {line(e, "1.1.05.001.0001", 'D', 10), line(e, "1.1.05.001.0001", 'D', 20),
                       line(e, "1.1.05.001.0001", 'C', 30)};
            m_ledger.post(x);
        }
        // Previous year and company 1 only. Company 8 opens with the same fixed-income balance but
        // never redeems it, so that inactive account keeps its amount.
        if (yi == 0 && e.company == 1) {
            // The two inactive accounts that still moved before being retired.
            if (m == 1) two(e, yi, m, 4, 2, "Constituição do fundo fixo de caixa", "1.1.01.001.0002", "1.1.01.001.0001", 50000);
            if (m == 2) two(e, yi, m, 4, 2, "Extinção do fundo fixo de caixa", "1.1.01.001.0001", "1.1.01.001.0002", 50000);
            // The amount is read from the ledger instead of repeated here, so the redemption
            // follows the opening figure if that is changed. This relies on opening() having been
            // posted.
            if (m == 4)
                two(e, yi, m, 16, 6, "Resgate do fundo de renda fixa", bank(e), "1.1.01.003.0002",
                    m_ledger.balance(m_chart("1.1.01.003.0002"), 0));
        }
    }

    // The carrier's month has no stock, purchases or sales taxes, so the dues it carries are only
    // the INSS and FGTS from payroll. Entries are not posted in day order: the receipt of the 16th
    // precedes the rent of the 8th.
    void logisticsMonth(const Establishment& e, int yi, int m, Random& r) {
        Dues& d = m_dues[{e.company, e.branch}];
        payDues(e, yi, m, d);
        std::int64_t freight = money(r, e, 150000);
        two(e, yi, m, 7, 3, "Faturamento de fretes", "1.1.02.001.0001", "3.1.01.002.0001", freight);
        two(e, yi, m, 16, 6, "Recebimento de fretes", bank(e), "1.1.02.001.0001", part(freight, 0.95));
        two(e, yi, m, 8, 6, "Aluguel do galpão", "4.2.02.001.0001", bank(e), std::llround(9000 * e.scale) * 100);
        two(e, yi, m, 11, 6, "Abastecimento da frota", "4.2.02.001.0008", bank(e), money(r, e, 52000));
        two(e, yi, m, 21, 6, "Manutenção preventiva da frota", "4.2.02.001.0010", bank(e), money(r, e, 14000, 0.5));
        payroll(e, yi, m, r, 61000, d);
        // Spread 0 gives the same charge each month, 7,800.00 at the carrier's scale of 0.3.
        two(e, yi, m, 28, 2, "Depreciação de veículos", "4.2.02.001.0007", "1.2.02.002.0003", money(r, e, 26000, 0));
    }

    LedgerWriter& m_ledger;
    const Chart& m_chart;
    std::uint64_t m_seed;
    int m_year;
    // Dues by chart company and branch id. The map lives as long as the journal, so December's
    // dues of the previous year are paid in January of the current one.
    std::map<std::pair<int, std::int64_t>, Dues> m_dues;
};

// Runs the whole journal over one ledger writer: openings, two years of months, and a closing per
// chart after each year. The year passed in is the current one.
void writeJournal(sqlite3* db, const std::map<int, Chart>& charts, std::uint64_t seed, int year) {
    LedgerWriter ledger(db);
    std::map<int, DemoJournal> journals;
    // A journal holds references and has no default constructor, so it is placed with emplace and
    // later fetched with at(). It points at the chart inside the caller's map, which outlives it.
    for (const auto& [company, chart] : charts) journals.emplace(company, DemoJournal(ledger, chart, seed, year));
    for (const Establishment& e : kEstablishments) journals.at(e.company).opening(e);
    // Months form the outer loop and establishments the inner one, so the ledger moves forward
    // month by month. The branch closed during the previous year posts up to June and is skipped
    // throughout the current year.
    for (int yi = 0; yi < 2; ++yi) {
        for (int m = 1; m <= 12; ++m)
            for (const Establishment& e : kEstablishments)
                if (yi == 0 ? m <= e.lastMonthOfPreviousYear : !e.closedInCurrentYear)
                    journals.at(e.company).month(e, yi, m);
        for (const auto& [company, chart] : charts) {
            // Collects the branch ids of every establishment on the chart, including the one that
            // has stopped posting. Company 8 has just the head office, 0.
            std::vector<std::int64_t> branches;
            for (const Establishment& e : kEstablishments)
                if (e.company == company) branches.push_back(e.branch);
            // Runs after December of that year and before January of the next, with the chart's
            // revenue and expense leaves and accumulated profits as the closing account.
            ledger.closeYear(year - 1 + yi, company, chart.resultAccounts(), branches, chart("2.3.03.001.0001"));
        }
    }
    ledger.finish();
}

}  // namespace

// The year is checked before the file is created, so a bad value leaves nothing behind. Companies
// and charts are written first, and the journal last, since it needs the chart lookups.
void writeDemo(const std::string& path, const std::string& rolePassword, const DemoOptions& options) {
    if (options.currentYear < 1981 || options.currentYear > 9999) throw std::invalid_argument("year out of range");
    NewDatabase file(path);
    sqlite3* db = file.db();
    writeCompanies(db);
    // Keyed by the company that owns the chart. Another company with its own books needs an entry
    // here, its natures below and rows in kEstablishments.
    std::map<int, Chart> charts;
    charts.emplace(1, writeChart(db, 1));
    charts.emplace(8, writeChart(db, 8));
    // Equity sits under the liabilities group of these charts.
    for (int company : {1, 8})
        writeNatures(db, company, {{"1", "01"}, {"2", "02"}, {"2.3", "03"}, {"3", "04"}, {"4", "04"}});
    writeAccess(db, rolePassword);
    writeBooks(db, options.currentYear);
    writeClosingReleases(db, options.currentYear);
    writePendingInconsistencies(db, options.currentYear);
    writeJournal(db, charts, options.seed, options.currentYear);
    {
        // The inner block ends the statement's lifetime before finish() is called on the file. The
        // current year is stored as text.
        schema::Query q(db, R"(INSERT INTO "SUITE.SETTINGS" (NAME, VALUE) VALUES ('DEMO_YEAR', ?1))");
        q.bind(1, std::to_string(options.currentYear)).run();
    }
    file.finish();
}

}  // namespace suitedb::datagen
