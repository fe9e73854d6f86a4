// The exports of the report screen base: workbooks, PDF and the export dialog.
#include "output/C_Print_Form5.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <data/query.h>
#include <office/launcher.h>
#include <ui/application.h>
#include <ui/format.h>
#include <ui/messages.h>
#include <xlsx/error.h>

#include "output/U_RelatorioExportar.h"

namespace {

// Raises ui::Error for a null query as well as for a closed one. Within exportar_excel2 the error
// is caught and shown as a message; from exportar_excel it goes on to the caller.
void requireOpen(data::Query* query, const QString& message) {
    if (!query || !query->active()) throw ui::Error(message);
}

// The format shows what the value holds: a date, a time of day, or both.
xlsx::NumberFormat dateTimeFormat(const QDateTime& value) {
    // The midnight test comes first, so 5 March 2024 00:00 shows as a date alone, and so does a
    // zero time on the base day tested next.
    if (value.time().msecsSinceStartOfDay() == 0) return xlsx::NumberFormat::ShortDate;
    // 30 December 1899 is day zero of the serial dates that spreadsheets use, so a value on that
    // day stands for a time alone: 14:30 on it is shown as hours and minutes.
    if (value.date() == QDate(1899, 12, 30)) return xlsx::NumberFormat::HoursMinutes;
    return xlsx::NumberFormat::DateHoursMinutes;
}

// A cell by the field's declared type, whatever the value looks like.
void writeField(xlsx::Worksheet& sheet, int row, int column, const data::Field& field) {
    // A null still writes a cell of the column's kind: 0 for a number, the number 0 in date format
    // for a date, and an empty text for the others.
    switch (field.dataType()) {
    case data::FieldType::Float:
        sheet.setNumber(row, column, field.isNull() ? 0 : field.asFloat());
        break;
    case data::FieldType::DateTime:
        if (field.isNull()) {
            sheet.setNumber(row, column, 0, xlsx::NumberFormat::ShortDate);
        } else {
            const QDateTime value = field.asDateTime();
            sheet.setDateTime(row, column, value, dateTimeFormat(value));
        }
        break;
    case data::FieldType::String:
    case data::FieldType::Blob:
        sheet.setText(row, column, field.isNull() ? QString() : field.displayText());
        break;
    }
}

// Columns only grow here. The test uses the bare length and the new width adds the extra: a title
// of 12 characters with extra 3 sets a narrower column to 15, a later value of 14 changes nothing,
// and one of 16 with extra 10 sets it to 26.
void widen(xlsx::Worksheet& sheet, int column, qsizetype length, int extra) {
    if (sheet.columnWidth(column) < double(length)) sheet.setColumnWidth(column, double(length + extra));
}

}  // namespace

namespace {

// What the user is told when the export failed: why and where when the
// file could not be written; the old advice about the office programs only
// where none is installed, since nothing else is known then.
QString exportFailure(const ui::TranslationTable& texts, const std::exception& e) {
    // The exception arrives by reference, so the cast still sees its real type. A write error with
    // cause Other leaves the switch and is reported by its text below, like an exception of
    // another type.
    if (const auto* write = dynamic_cast<const xlsx::Error*>(&e)) {
        switch (write->cause()) {
        case xlsx::Error::Cause::FolderMissing: return texts.text("ErroPasta").arg(write->path());
        case xlsx::Error::Cause::NoPermission: return texts.text("ErroPermissao").arg(write->path());
        case xlsx::Error::Cause::InUse: return texts.text("ErroEmUso").arg(write->path());
        case xlsx::Error::Cause::Other: break;
        }
    }
    const QString reason = QString::fromUtf8(e.what());
    if (reason.isEmpty() || !office::hasSpreadsheetProgram()) return texts.text("ErroOffice");
    return texts.text("ErroOutro").arg(reason);
}

}  // namespace

// Everything that can fail runs inside the try, the check for an open query and the OnLinhasFinais
// hook included. A failure becomes a text in `failure`, shown after the handlers, so the caller
// gets a message box instead of an exception.
void TF_Print_Form5::exportar_excel2(data::Query* Q_Registro, const QString& caminho) {
    QString failure;
    try {
        xlsx::Worksheet& sheet = XLS.sheet(0);
        // XLS lives as long as the form, so sheet 0 may still hold the rows of an earlier export;
        // a shorter result would otherwise leave old rows beneath its own.
        sheet.clear();
        XLS.setFileName(caminho);
        XLS.addSheet();
        XLS.renameSheet(0, QStringLiteral("Relatório"));
        requireOpen(Q_Registro, siLang_F_Print_Form5.text("ConsultaFechada"));
        Q_Registro->first();
        const int fields = Q_Registro->fieldCount();
        for (int i = 0; i < fields; ++i) sheet.setText(0, i, Q_Registro->field(i).displayLabel());
        // n counts the records written; row 0 holds the captions, so record n goes to row n + 1.
        // After three records n is 3 and OnLinhasFinais starts at row 4; an empty query gives it
        // row 1.
        int n = 0;
        for (; !Q_Registro->eof(); ++n) {
            for (int i = 0; i < fields; ++i) writeField(sheet, n + 1, i, Q_Registro->field(i));
            Q_Registro->next();
        }
        if (OnLinhasFinais) OnLinhasFinais(sheet, n + 1);
        XLS.save(caminho);
        if (ui::messageBox(siLang_F_Print_Form5.text("ExportacaoConcluida"),
                           siLang_F_Print_Form5.text("ProcessoConcluido"), ui::Icon::Question,
                           {ui::Button::Yes, ui::Button::No}) == ui::Button::Yes)
            abrir_planilha(XLS.fileName());
    } catch (const std::exception& e) {
        failure = exportFailure(siLang_F_Print_Form5, e);
    } catch (...) {
        failure = exportFailure(siLang_F_Print_Form5, std::runtime_error(""));
    }
    if (!failure.isEmpty()) ui::messageDlg(failure, ui::MsgType::Information, {ui::Button::OK});
}

void TF_Print_Form5::abrir_planilha(const QString& caminho) {
    if (office::openWorkbook(caminho)) return;
    ui::messageBox(siLang_F_Print_Form5.text("SemPlanilha"), siLang_F_Print_Form5.text("Advertencia"),
                   ui::Icon::Warning, {ui::Button::OK});
}

// No spreadsheet program is driven here: the workbook is written by the
// module's own writer, with the cells, widths and columns the program would
// have been given.
void TF_Print_Form5::exportar_excel(data::Query* Q_Registro, const QString& caminho, int NumeroTotalColunas) {
    // Only an explicit Yes goes on. Any other answer returns before the query is moved or the file
    // touched.
    if (QFileInfo::exists(caminho) &&
        ui::messageDlg(siLang_F_Print_Form5.text("Sobrescrever"), ui::MsgType::Warning, {ui::Button::Yes, ui::Button::No}) != ui::Button::Yes)
        return;
    requireOpen(Q_Registro, siLang_F_Print_Form5.text("ConsultaFechada"));
    xlsx::Workbook book;
    xlsx::Worksheet& sheet = book.sheet(0);
    if (NumeroTotalColunas == 0) NumeroTotalColunas = Q_Registro->fieldCount();
    // A request for more columns than the query has is cut down, 12 to 8 for a query of eight
    // fields, which keeps field(c) within range.
    const int columns = std::min(NumeroTotalColunas, Q_Registro->fieldCount());
    Q_Registro->first();
    {
        // The inner block ends the life of `busy` before the book is saved and the closing message
        // appears.
        ui::BusyCursor busy;
        // The header comes with the first record; r counts records from 1.
        for (int r = 1; !Q_Registro->eof(); ++r) {
            for (int c = 0; c < columns; ++c) {
                const data::Field& field = Q_Registro->field(c);
                // An empty query never enters the loop, so its book is saved without a header row.
                if (r == 1) {
                    const QString title = field.displayLabel();
                    widen(sheet, c, title.size(), 3);
                    sheet.setText(0, c, title);
                }
                if (!field.isNull()) widen(sheet, c, ui::variantToText(field.value()).size(), 10);
                // Unlike writeField, the declared type plays no part here. The number test comes
                // before the date test, so a text that both parsers accept is stored as a number.
                const QString text = field.asString();
                if (ui::parseFloat(text))
                    sheet.setNumber(r, c, field.asFloat());
                else if (ui::parseDate(text))
                    sheet.setDateTime(r, c, field.asDateTime(), xlsx::NumberFormat::ShortDate);
                else
                    sheet.setText(r, c, text);
            }
            Q_Registro->next();
        }
    }
    book.save(caminho);
    ui::messageDlg(siLang_F_Print_Form5.text("Exportado"), ui::MsgType::Information, {ui::Button::OK});
}

void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const QString& caminho) {
    if (QFileInfo::exists(caminho) &&
        ui::messageDlg(siLang_F_Print_Form5.text("Sobrescrever"), ui::MsgType::Warning, {ui::Button::Yes, ui::Button::No}) != ui::Button::Yes)
        return;
    // The device, file name and dialog setting must be in place before print(). They are not put
    // back afterwards, which is why a later Preview of the same report needs its device set again.
    ppRelatorio->setDeviceType(report::kPdfDevice);
    ppRelatorio->setTextFileName(caminho);
    ppRelatorio->setShowPrintDialog(false);
    ppRelatorio->print();
    ui::messageDlg(siLang_F_Print_Form5.text("Exportado"), ui::MsgType::Information, {ui::Button::OK});
}

void TF_Print_Form5::exportar_relatorio(data::Query* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas) {
    F_RelatorioExportar = new TF_RelatorioExportar(ui::Application::instance().mainWindow());
    // The guard runs however the method ends, by return or exception, and clears the global
    // pointer. deleteLater leaves the deletion to the event loop.
    const auto release = qScopeGuard([] {
        if (F_RelatorioExportar) F_RelatorioExportar->deleteLater();
        F_RelatorioExportar = nullptr;
    });
    // The dialog gets its data before exec(), since exec() returns only once the dialog has
    // closed.
    F_RelatorioExportar->Q_Registro = Q_Registro;
    F_RelatorioExportar->ppRelatorio = ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    F_RelatorioExportar->OnLinhasFinais = OnLinhasFinais;
    F_RelatorioExportar->FormatoAdicional = FormatoAdicional;
    F_RelatorioExportar->OnExportarAdicional = OnExportarAdicional;
    F_RelatorioExportar->exec();
}
