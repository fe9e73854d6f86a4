#include "ecd/EcdExportacao.h"

#include "ecd/EcdArquivo.h"

#include <QFileInfo>
#include <ui/application.h>
#include <ui/messages.h>

namespace ecd {

namespace {

// How many failures a message box lists; the batch lists them all.
constexpr int kFalhasListadas = 12;

const struct {
    const char* chave;
    const char* textos[3];
} kTextos[] = {
    {"Sobrescrever",
     {"O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
      "El archivo informado ya existe. \r\n¿Desea sobrescribir el archivo existente?",
      "The file already exists. \r\nDo you want to overwrite it?"}},
    {"Gravado",
     {"Saldos periódicos do ECD de %1 gravados em \"%2\": %3 meses, %4 contas analíticas.",
      "Saldos periódicos de la ECD de %1 grabados en \"%2\": %3 meses, %4 cuentas analíticas.",
      "The ECD's periodic balances of %1 were written to \"%2\": %3 months, %4 analytic accounts."}},
    {"Falhou",
     {"O arquivo do ECD não foi gravado: os saldos de %1 não passam nas regras do validador do ECD.",
      "El archivo de la ECD no fue grabado: los saldos de %1 no pasan las reglas del validador de la ECD.",
      "The ECD file was not written: the balances of %1 fail the ECD validator's rules."}},
    {"Mais", {"... e mais %1.", "... y %1 más.", "... and %1 more."}},
};

QString texto(const char* chave, int idioma) {
    const int i = idioma >= 1 && idioma <= 3 ? idioma - 1 : 0;
    for (const auto& t : kTextos)
        if (qstrcmp(t.chave, chave) == 0) return QString::fromUtf8(t.textos[i]);
    return QString::fromLatin1(chave);
}

}  // namespace

void exportarAno(int empresa, int ano, const QString& caminho, int idioma) {
    const QString arquivo = caminho.endsWith(".txt", Qt::CaseInsensitive) ? caminho : caminho + ".txt";
    if (QFileInfo::exists(arquivo) &&
        ui::messageDlg(texto("Sobrescrever", idioma), ui::MsgType::Warning, {ui::Button::Yes, ui::Button::No}) !=
            ui::Button::Yes)
        return;
    Resultado r;
    {
        ui::BusyCursor busy;
        r = gerar(empresa, Periodo{QDate(ano, 1, 1), 12}, arquivo, false, idioma);
    }
    const QString periodo = QString::number(ano);
    if (r.falhas.isEmpty()) {
        ui::messageDlg(texto("Gravado", idioma).arg(periodo, arquivo, QString::number(r.meses), QString::number(r.contas)),
                       ui::MsgType::Information, {ui::Button::OK});
        return;
    }
    QStringList linhas{texto("Falhou", idioma).arg(periodo), QString()};
    linhas << r.falhas.mid(0, kFalhasListadas);
    if (r.falhas.size() > kFalhasListadas) linhas << texto("Mais", idioma).arg(r.falhas.size() - kFalhasListadas);
    ui::messageDlg(linhas.join('\n'), ui::MsgType::Warning, {ui::Button::OK});
}

}  // namespace ecd
