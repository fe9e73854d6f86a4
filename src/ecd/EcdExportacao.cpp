/*
 * Runs one year's export from start to finish: it completes the path, asks before replacing a
 * file, has gerar check and write the records, and reports the outcome. An empty list of failures
 * in the result leads to the message with the file and its counts, and any failure to the list of
 * them.
 */
#include "ecd/EcdExportacao.h"

#include "ecd/EcdArquivo.h"

#include <QFileInfo>
#include <ui/application.h>
#include <ui/messages.h>

namespace ecd {

namespace {

// How many failures a message box lists; the batch lists them all.
constexpr int kFalhasListadas = 12;

}  // namespace

void exportarAno(int empresa, int ano, const QString& caminho, int idioma) {
    const QString arquivo = caminho.endsWith(".txt", Qt::CaseInsensitive) ? caminho : caminho + ".txt";
    if (QFileInfo::exists(arquivo) &&
        ui::messageDlg(texto("Sobrescrever", idioma), ui::MsgType::Warning, {ui::Button::Yes, ui::Button::No}) !=
            ui::Button::Yes)
        return;
    Resultado r;
    {
        // The inner block restores the cursor before a message box opens.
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
    // With 15 failures, 12 are listed and this line counts the other 3.
    if (r.falhas.size() > kFalhasListadas) linhas << texto("Mais", idioma).arg(r.falhas.size() - kFalhasListadas);
    ui::messageDlg(linhas.join('\n'), ui::MsgType::Warning, {ui::Button::OK});
}

}  // namespace ecd
