/*
 * Works the trial balance screen as a user would: sets its controls, clicks its export button,
 * answers the windows that open and turns what they say into one Result per company. Runner
 * clicks, while Answerer, an event filter on the whole application, closes the windows and
 * collects their texts; Runner reads those lists once the click returns, so exports must run one
 * at a time. An ECD run leaves the screen aside and calls ecd::gerar. resolve comes first, as it
 * supplies the companies and names for both kinds of run.
 */
#include "run.h"

#include "balancete/U_RelBalancete.h"
#include "ecd/EcdArquivo.h"
#include "errors/U_Erro.h"
#include "output/U_RelatorioExportar.h"
#include "session/U_KORVA.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ui/application.h>
#include <ui/format.h>
#include <unistd.h>

namespace batch {

namespace {

// A message box's text on one line.
QString oneLine(QString text) { return text.replace("\r\n", " ").replace('\n', ' ').simplified(); }

// What the exports say when they went well, in the screen's language;
// anything else is a failure's text.
bool isSuccess(const TF_RelBalancete& screen, const QString& message) {
    // Both sides have been through oneLine, so line breaks do not matter, but otherwise the texts
    // must be equal: a success text with anything added counts as a failure.
    for (const char* key : {"Exportado", "ExportacaoConcluida"})
        if (message == oneLine(screen.siLang_F_Print_Form5.text(key))) return true;
    return false;
}

// The screen's own words, in its language, told apart from the batch's.
QString screenSaid(const QString& message) { return QString("the screen said \"%1\"").arg(message); }

}  // namespace

// --- Answerer --------------------------------------------------------------

QStringList Answerer::takeMessages() {
    // The swap hands the list over and leaves the member empty, so no message is reported twice.
    QStringList out;
    out.swap(m_messages);
    return out;
}

QStringList Answerer::takeUnexpected() {
    QStringList out;
    out.swap(m_unexpected);
    return out;
}

// Sees the events of all the application's widgets and returns false, so none is held back. The
// window is also the timer's context object: if it is destroyed before the timer fires, answer is
// not called on a dead pointer.
bool Answerer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Acted on once the window's own event loop runs.
        if (w->isWindow() && w->isModal()) QTimer::singleShot(0, w, [this, w] { answer(w); });
    }
    return false;
}

void Answerer::answer(QWidget* window) {
    if (auto* dialog = qobject_cast<TF_RelatorioExportar*>(window)) {
        // Format and path come from the last exportTo and must be in place before the click. A
        // message box that opens during the click passes through the same filter and is answered
        // by a nested call.
        dialog->cxComboFormaExportar->setCurrentIndex(m_format);
        dialog->caminho->setText(m_path);
        dialog->B_Localiza->click();
        dialog->close();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        // Recorded before a button is pressed, since the box may not outlive the click.
        m_messages << oneLine(box->text());
        // Never open the written workbook; otherwise the box's only answer.
        for (const char* key : {"No", "OK"})
            if (auto* button = box->findChild<QAbstractButton*>(key)) {
                button->click();
                return;
            }
        // Neither button was found, so the box is dismissed another way to keep the run from
        // hanging. Its text is already recorded and fails the export unless it is a success text.
        box->reject();
        return;
    }
    // A window a report run never opens here (a print dialog...).
    m_unexpected << QString("an unexpected window \"%1\" was closed").arg(window->windowTitle());
    window->close();
}

// --- Runner ----------------------------------------------------------------

Runner::Runner(const Options& options) : m_options(options) {
    // Needs an existing QApplication. The exception hook is a single slot, so two Runners must not
    // overlap: the first one destroyed would clear the other's hook.
    qApp->installEventFilter(&m_answerer);
    // An error that escapes the screen is named, in the user's words,
    // instead of waiting in a dialog.
    ui::Application::instance().setExceptionHook(
        [this](const std::exception& e) { m_errors << MensagemUsuario(QString::fromUtf8(e.what())).simplified(); });
}

// Both registrations point into this object and would dangle if they outlived it.
Runner::~Runner() {
    qApp->removeEventFilter(&m_answerer);
    ui::Application::instance().setExceptionHook(nullptr);
}

// With company 0 the screen keeps its own choice, which is enough for resolve. In an ECD run the
// month is still 0 here, as parse reads none.
std::unique_ptr<TF_RelBalancete> Runner::openScreen(int company) {
    auto screen = std::make_unique<TF_RelBalancete>();
    screen->show();
    screen->NumEdit3->setValue(m_options.month);
    screen->NumEdit2->setValue(m_options.year);
    if (company > 0) {
        // Setting the key from code is not a pick from the list, so the close-up handler is called
        // by hand to let the screen react to the new company.
        screen->DBLookupComboBox1->setKeyValue(double(company));
        screen->DBLookupComboBox1CloseUp(screen->DBLookupComboBox1);
    }
    return screen;
}

// Returns an empty string, or the reason for refusing. All companies and branches are checked
// before the first report, so a refusal leaves no files behind. names gets one entry per company
// in the same order, which main relies on when it indexes both lists.
QString Runner::resolve(std::vector<int>& companies, QStringList& names) {
    auto screen = openScreen(0);
    data::Query& list = screen->Q_Empresa;
    std::map<int, QString> permitted;
    for (int row = 0; row < list.recordCount(); ++row)
        permitted[int(list.fieldByName("CODIGO_EMPRESA").valueAt(row).toDouble())] =
            list.fieldByName("EMPRESA").valueAt(row).toString();
    // parse leaves the list empty with --all-companies. The map is sorted, so the companies run by
    // ascending code.
    if (m_options.allCompanies)
        for (const auto& [code, name] : permitted) companies.push_back(code);
    if (companies.empty()) return "the user may see no company";

    for (int company : companies) {
        const auto it = permitted.find(company);
        if (it == permitted.end())
            return QString("company %1 does not exist or may not be seen by user %2").arg(company).arg(m_options.user);
        names << it->second;
        // The branch codes are those of the company's head company, as the run resolves them.
        const int head = GetEmpresaMatriz(company);
        for (const QString& branch : m_options.branches) {
            // One query serves all branches: it is closed, given new parameters and opened again
            // each time. An empty result refuses the run, and filialRestrita just chooses the
            // wording.
            data::Query& id = screen->Q_Id;
            id.close();
            id.paramByName("codigo_filial").setAsString(branch);
            id.paramByName("codigo_empresa").setAsFloat(head);
            id.open();
            if (id.isEmpty())
                return screen->filialRestrita(head, branch)
                           ? QString("branch %1 of company %2 is not granted to user %3")
                                 .arg(branch)
                                 .arg(company)
                                 .arg(m_options.user)
                           : QString("branch %1 is not registered for company %2").arg(branch).arg(company);
        }
    }
    return QString();
}

bool Runner::exportOne(TF_RelBalancete& screen, int format, const QString& target, Result& result) {
    // Written beside the target under a private name and renamed over it
    // once complete: the target is never half-written.
    const QFileInfo info(target);
    // For /out/b.pdf and process 4711 this is /out/.b.pdf.part-4711. It lies in the target's
    // folder because rename cannot cross file systems.
    const QString part = QDir(info.absolutePath())
                             .filePath(QString(".%1.part-%2").arg(info.fileName()).arg(QCoreApplication::applicationPid()));
    // For format 1 the finished file is expected with ".pdf" added to the name handed over.
    const QString written = format == 1 ? part + ".pdf" : part;
    // A leftover of the same name would pass the existence test below as a fresh export.
    QFile::remove(written);
    m_answerer.exportTo(format, part);
    // Whatever earlier steps left, such as opening the screen, is dropped, so that the problems
    // found below belong to this export.
    m_answerer.takeMessages();
    m_answerer.takeUnexpected();
    m_errors.clear();
    screen.B_Exportar->click();

    QStringList problems;
    for (const QString& error : m_errors) problems << screenSaid(error);
    for (const QString& message : m_answerer.takeMessages())
        if (!isSuccess(screen, message)) problems << screenSaid(message);
    problems << m_answerer.takeUnexpected();
    // A file alone is not enough: if the screen complained, the file is discarded and an earlier
    // target stays as it was.
    if (problems.isEmpty() && QFileInfo::exists(written)) {
        if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) == 0) return true;
        problems << QString("cannot write \"%1\": %2").arg(target, std::strerror(errno));
    }
    QFile::remove(written);
    // The screen may have said nothing and still produced no file, which must not pass for
    // success.
    if (problems.isEmpty()) problems << QString("\"%1\" was not written").arg(target);
    // The PDF and the workbook share one Result, so a complaint made by both is listed once.
    for (const QString& p : problems)
        if (!result.failures.contains(p)) result.failures << p;
    return false;
}

// Each company gets a fresh screen, so no setting carries over from the one before. Without
// branches the screen's own default stays.
Result Runner::run(int company, const QString& name) {
    QElapsedTimer clock;
    clock.start();
    Result result;
    result.company = company;
    result.name = name;
    auto screen = openScreen(company);
    TF_RelBalancete& s = *screen;
    if (!m_options.branches.isEmpty()) s.MemoFilial->setPlainText(m_options.branches.join('\n'));
    s.CheckBox4->setChecked(m_options.level.has_value());
    if (m_options.level) s.NumEdit1->setValue(*m_options.level);
    s.CheckBox8->setChecked(m_options.filter.has_value());
    if (m_options.filter) s.Edit2->setText(*m_options.filter);
    s.RadioButton2->setChecked(m_options.alphabetical);
    s.RadioButton1->setChecked(!m_options.alphabetical);
    s.CheckBox5->setChecked(m_options.withoutClosing);
    // The box has the opposite sense of the option: --all-accounts clears it.
    s.CheckBox6->setChecked(!m_options.allAccounts);
    s.CheckBox1->setChecked(m_options.signatures);
    s.CheckBox9->setChecked(m_options.totals);
    s.CheckBox2->setChecked(m_options.book);
    s.CheckBox3->setChecked(m_options.book);
    s.CheckBox7->setChecked(m_options.opening.has_value());
    if (m_options.opening) s.Edit1->setText(*m_options.opening);

    // The PDF first: it makes the pages the book counts.
    if (const QString pdf = pdfFor(m_options, company); !pdf.isEmpty() && exportOne(s, 1, pdf, result))
        result.pages = int(s.ppRelatorio.pages().size());
    // Tried even when the PDF failed, so one company can have a failure and still get its
    // workbook.
    if (const QString xlsx = xlsxFor(m_options, company); !xlsx.isEmpty()) exportOne(s, 0, xlsx, result);
    // The count is read from the query the export left open; if none is open, accounts keeps its
    // initial value.
    if (s.Q_Relatorio.active()) result.accounts = s.Q_Relatorio.recordCount();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

Result Runner::runEcd(int company, const QString& name) {
    QElapsedTimer clock;
    clock.start();
    Result result;
    result.company = company;
    result.name = name;
    // The start is the first day of firstMonth and the length counts both ends: March to June is 6
    // - 3 + 1 = 4 months.
    const ecd::Periodo periodo{QDate(m_options.year, m_options.firstMonth, 1),
                               m_options.lastMonth - m_options.firstMonth + 1};
    try {
        const ecd::Resultado r =
            ecd::gerar(company, periodo, ecdFor(m_options, company), m_options.force, m_options.language.toInt());
        // Failures and a written file can come together when force is set, so both are passed on
        // and main words its message by them.
        result.failures = r.falhas;
        result.accounts = r.contas;
        result.months = r.meses;
        result.written = r.gravado;
    } catch (const std::exception& e) {
        // Caught here so that an error becomes this company's failure and main goes on to the next
        // one.
        result.failures << MensagemUsuario(QString::fromUtf8(e.what())).simplified();
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

}  // namespace batch
