// The data module: the module's one database connection (alias Data_Base),
// the language dispatcher that every translation table attaches to, and the
// grid pack's localizer.
#pragma once

#include <QObject>
#include <QString>
#include <data/database.h>
#include <ui/language.h>

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    data::Database Database1{"Data_Base", "Default"};
    // Qt's own dialogs and buttons follow the dispatcher's language.
    ui::PlatformTexts platformTexts;
    ui::LanguageDispatcher siLangDispatcher_Main;
    ui::Localizer& cxLocalizer;
    // The module's messages that no screen owns.
    ui::TranslationTable siLang_DataModule;

    // Makes `codigo_empresa` the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    // Loads the grid pack's translation file beside the host's executable.
    void DataModuleCreate(QObject* Sender);
    // The same from `folder`: when "traducaodevexpress.ini" is there, its
    // second language (or its last) becomes the grids' active language.
    void LoadGridTranslations(const QString& folder);
    void Database1AfterConnect(data::Database& Sender);
};

extern TDataModule_Library* DataModule_Library;
