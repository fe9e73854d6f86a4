// What a company's ECD balance records are made of, read from the suite
// database: the chart of accounts, the natures of its accounts, and every
// month's balances of each account of the company's own books.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

namespace ecd {

// Amounts are whole cents, debits positive.
struct Saldo {
    qint64 anterior = 0;  // balance before the month
    qint64 debito = 0;
    qint64 credito = 0;
    qint64 atual() const { return anterior + debito - credito; }
    bool vazio() const { return anterior == 0 && debito == 0 && credito == 0; }
};

struct Conta {
    qint64 id = 0;  // CODIGO_CONTA_CONTABIL
    QString classificacao;
    QString descricao;
    int nivel = 0;          // 1 for the top level
    bool analitica = true;  // no account below it
};

// An amount the database holds with more than two decimals.
struct ValorFracionado {
    int mes = 0;  // index into the period
    qint64 conta = 0;
    double centavos = 0;
};

// The months of one fiscal year, from `inicio` (the first day of a month).
struct Periodo {
    QDate inicio;
    int meses = 12;
    QDate mes(int i) const { return inicio.addMonths(i); }
    QDate fim() const { return inicio.addMonths(meses).addDays(-1); }
};

struct Livro {
    int empresa = 0;  // the company whose books these are
    int matriz = 0;   // the company whose chart it uses
    Periodo periodo;
    std::vector<Conta> plano;                // the chart, by classification
    std::map<QString, QString> naturezas;    // classification -> COD_NAT
    // Each month's balances by account id: accounts of the chart and any
    // other account the company's books moved.
    std::vector<std::map<qint64, Saldo>> saldos;
    std::vector<ValorFracionado> fracionados;
};

// Reads everything for `empresa` and `periodo` on the module's connection.
// The company's books are its head office and its own branches (active or
// not); an affiliated company registered under a head company has its own
// books on that company's chart.
Livro lerLivro(int empresa, const Periodo& periodo);

// The balances of every month of `periodo`, by account, for the branches
// listed under `chave` of the keyed IN-list (0 the head office): the
// accounts of the chart of `matriz`, and accounts of no other company's
// chart moved at those branches. Amounts not in whole cents are rounded
// and listed in `fracionados`.
std::vector<std::map<qint64, Saldo>> lerSaldosMensais(int matriz, int chave, const Periodo& periodo,
                                                      std::vector<ValorFracionado>& fracionados);

}  // namespace ecd
