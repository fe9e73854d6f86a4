// The error dialog: every exception that escapes a handler of the module's
// screens ends in Translate, which shows the database's user message for it.
#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <ui/language.h>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    // The application's exception handler.
    void Translate(QObject* Sender, const std::exception& E);

    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

    QString sMensagemTecnica;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    // Its own texts in the three languages; the message itself is the
    // database's.
    ui::TranslationTable siLang_F_Erro;

private:
    // Shows the database's message for `message` and waits for the user.
    void ShowError(const QString& message);
    void ShowInconsistencies();
};

extern TF_Erro* F_Erro;

// The user's message for a technical error text, as the dialog shows it.
QString MensagemUsuario(const QString& mensagemTecnica);
