/*
 * Shows an exception to the user in a frameless modal dialog. Translate picks the route by the
 * text: one that contains CTB_ONLINE leads to the listing of accounting inconsistencies, any other
 * to ShowError. ShowError keeps the technical text in sMensagemTecnica, has MensagemUsuario fetch
 * the database's message for it and blocks until the dialog is closed; meanwhile the copy command
 * can put both texts on the clipboard.
 */
#include "errors/U_Erro.h"

#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <data/query.h>
#include <ui/application.h>
#include <ui/centring.h>
#include <ui/speedbutton.h>

// May be null: MensagemUsuario tests it before asking for a translated text.
TF_Erro* F_Erro = nullptr;

namespace {

// The dialog draws its own frame: a white card with a navy border and a
// title strip, since it has no title bar.
QPixmap background(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    // A pen 2 wide is centred on its line, so a rectangle inset by 1 covers the outermost two
    // pixels; the strip below starts just inside, at 2.
    p.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
    p.fillRect(QRect(2, 2, size.width() - 4, 6), QColor(0, 0, 128));
    return pm;
}

QPixmap errorIcon(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    // For the 53 x 57 label d is 49, which puts the circle at (2, 4). The exclamation mark scales
    // with d: a stroke from 12 above the centre to 4 below it, and a dot 12 below.
    const int d = std::min(size.width(), size.height()) - 4;
    const QRect circle((size.width() - d) / 2, (size.height() - d) / 2, d, d);
    p.drawEllipse(circle);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    const QPoint c = circle.center();
    p.drawLine(c + QPoint(0, -d / 4), c + QPoint(0, d / 10));
    p.drawPoint(c + QPoint(0, d / 4));
    return pm;
}

}  // namespace

TF_Erro::TF_Erro(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("F_Erro");
    setWindowTitle("Mensagem");
    setFont(ui::screenFont());
    // Set before the background is painted, since background(size()) draws the card for the size
    // the dialog has at that moment.
    setFixedSize(479, 208);
    ui::centreOnFirstShow(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(background(size()));
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(errorIcon(QSize(53, 57)));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, QColor(0, 0, 128));
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    // Turns off the text box's own menu; a right click raises customContextMenuRequested, which
    // opens PopupMenu1 instead.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton("&OK", this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setStyleSheet("color: navy;");
    ui::on(SpeedButton1, &QPushButton::clicked, [this] { SpeedButton1Click(SpeedButton1); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->setFont(font());  // a menu is a window of its own: it inherits nothing
    QAction* copy = PopupMenu1->addAction("Copiar informações técnicas");
    copy->setObjectName("Copiarinformaestcnicas1");
    ui::on(copy, &QAction::triggered, [this] { Copiarinformaestcnicas1Click(this); });
    QAction* close = PopupMenu1->addAction("Fechar");
    close->setObjectName("Fechar1");
    // Return and the keypad's Enter are different keys to Qt, so both are listed.
    close->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    close->setShortcutContext(Qt::WindowShortcut);
    addAction(close);  // the shortcut works while the menu is closed
    ui::on(close, &QAction::triggered, [this] { SpeedButton1Click(this); });
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
    Memo1->setFocus();

    siLang_F_Erro.add("Caption", "Mensagem", "Mensaje", "Message", [this](const QString& s) { setWindowTitle(s); });
    siLang_F_Erro.add("Copiarinformaestcnicas1", "Copiar informações técnicas", "Copiar la información técnica",
                      "Copy the technical information", [copy](const QString& s) { copy->setText(s); });
    siLang_F_Erro.add("Fechar1", "Fechar", "Cerrar", "Close", [close](const QString& s) { close->setText(s); });
    // This entry has no setter because no widget shows it; MensagemUsuario reads it by its key.
    siLang_F_Erro.add("SemMensagem", "Não foi possível obter a mensagem deste erro.",
                      "No fue posible obtener el mensaje de este error.", "The message for this error could not be read.");
}

void TF_Erro::Translate(QObject*, const std::exception& E) {
    const QString message = QString::fromUtf8(E.what());
    if (!message.contains("CTB_ONLINE")) {
        ShowError(message);
        return;
    }

    {
        // Runs before the listing, which reads what has been recorded. It stands outside the try
        // below, so an error here leaves Translate at once.
        data::Query q;
        q.setSql({"BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"});
        q.execSql();
    }
    // A failure of the listing is held back so that the clean-up still runs, and is dealt with
    // after it.
    std::exception_ptr failure;
    try {
        ShowInconsistencies();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        data::Query q;
        // The DELETE has no condition, so the rows go whether the listing was shown, was empty or
        // failed; otherwise they would turn up again in the listing of a later error.
        q.setSql({"BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                  "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"});
        q.execSql();
    }
    if (!failure) return;
    // The listing's failure is an error like any other, shown here: raised
    // out of the handler it would only reach the plain box.
    try {
        // Rethrowing sorts the held exception by type: a ui::Abort ends here without a box, a
        // std::exception is shown, and one of another type leaves Translate.
        std::rethrow_exception(failure);
    } catch (const ui::Abort&) {
    } catch (const std::exception& listingError) {
        ShowError(QString::fromUtf8(listingError.what()));
    }
}

// A failed lookup must not raise a second error while the first is being shown, so a
// std::exception gives a fixed text: from the dialog's table when F_Erro exists, in Portuguese
// when it does not.
QString MensagemUsuario(const QString& mensagemTecnica) {
    try {
        data::Query q;
        q.setSql({"select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"});
        // Bound as a parameter, so quotes inside the technical text cannot break the statement.
        q.paramByName("1").setAsString(mensagemTecnica);
        q.open();
        return q.fieldByName("mensagem").asString();
    } catch (const std::exception&) {
        // Without the database there is no user message; the technical
        // text stays available through the copy command.
        return F_Erro ? F_Erro->siLang_F_Erro.text("SemMensagem") : QString("Não foi possível obter a mensagem deste erro.");
    }
}

void TF_Erro::ShowError(const QString& message) {
    // Stored before the lookup, so the copy command has the technical text even when no user
    // message could be read.
    sMensagemTecnica = message;
    const QString user = MensagemUsuario(message);
    Memo1->setPlainText(QString(user).replace("\r\n", "\n"));
    Memo1->setFocus();
    // Declared ahead of exec so that it lives until the dialog closes.
    const ui::Application::ShowingError showing;
    exec();
}

// Lists the recorded inconsistencies when there are any; the listing is
// released afterwards whatever happened.
void TF_Erro::ShowInconsistencies() {
    // The pointer turns null if the listing is destroyed elsewhere, for example along with the
    // main window that owns it, and the guard then has nothing to release. The guard is set up
    // before the construction, so it also covers a throw from open or exec.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> listing;
    auto release = qScopeGuard([&listing] {
        if (listing) listing->deleteLater();
    });
    listing = new TF_ProcessarContabilizacaoInconsistencia(ui::Application::instance().mainWindow());
    F_ProcessarContabilizacaoInconsistencia = listing;
    // The constructor has already opened this query; closing and reopening it reads the rows
    // afresh before the test for an empty result.
    listing->Q_Inconsistencia.close();
    listing->Q_Inconsistencia.open();
    if (!listing->Q_Inconsistencia.isEmpty()) listing->exec();
}

// The OK button and the menu's close action, with its Return and Enter shortcuts, both end here;
// done makes the exec in ShowError return.
void TF_Erro::SpeedButton1Click(QObject*) { done(QDialog::Accepted); }

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
    // Memo lines are joined with CR LF, as the memo's own text is.
    const QString shown = Memo1->toPlainText().replace("\n", "\r\n");
    const QStringList lines{"****** Mensagem Exibida ******", shown, "",
                            "****** Mensagem Técnica ******", sMensagemTecnica};
    QString text;
    // Every line gets a CR LF, the last one too; the technical text counts as one line and keeps
    // its own breaks.
    for (const QString& l : lines) text += l + "\r\n";
    QApplication::clipboard()->setText(text);
}
