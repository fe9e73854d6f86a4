#include <gtest/gtest.h>
#include <ui/language.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

TEST(Language, OneSwitchChangesEveryAttachedTable) {
    ui::LanguageDispatcher dispatcher;
    QString first, second;
    ui::TranslationTable a, b;
    a.add("caption", "Relatorio", "Reporte", "Report", [&](const QString& t) { first = t; });
    b.add("button", "&Sair", "&Salir", "E&xit", [&](const QString& t) { second = t; });
    dispatcher.attach(&a);
    dispatcher.attach(&b);
    EXPECT_EQ(first, "Relatorio");

    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(first, "Report");
    EXPECT_EQ(second, "E&xit");
    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(second, "&Salir");

    // A number outside the three languages is kept but changes no text.
    dispatcher.setActiveLanguage(7);
    EXPECT_EQ(dispatcher.activeLanguage(), 7);
    EXPECT_EQ(second, "&Salir");

    dispatcher.detach(&b);
    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(first, "Relatorio");
    EXPECT_EQ(second, "&Salir");
}

// A table's messages come in the language it last showed; a table that goes
// leaves its dispatcher, and one that outlives its dispatcher is left alone.
TEST(Language, MessagesFollowTheTableAndTablesLeaveWhenTheyGo) {
    auto dispatcher = std::make_unique<ui::LanguageDispatcher>();
    ui::TranslationTable kept;
    kept.add("Sem", "Sem arquivo", "Sin archivo", "No file");
    EXPECT_EQ(kept.text("Sem"), "Sem arquivo");
    dispatcher->attach(&kept);
    dispatcher->setActiveLanguage(2);
    EXPECT_EQ(kept.text("Sem"), "Sin archivo");
    EXPECT_EQ(kept.language(), 2);
    EXPECT_EQ(kept.text("Outra"), QString());
    {
        ui::TranslationTable passing;
        dispatcher->attach(&passing);
        EXPECT_EQ(dispatcher->tables().size(), 2);
    }
    EXPECT_EQ(dispatcher->tables(), QList<ui::TranslationTable*>{&kept});
    dispatcher->setActiveLanguage(3);  // reaches no table that is gone
    EXPECT_EQ(kept.text("Sem"), "No file");
    dispatcher.reset();
    // Nothing to leave once the dispatcher is gone.
}

TEST(Language, LocalizerPicksTheSecondLanguageOrTheLast) {
    QTemporaryDir dir;
    const QString path = dir.filePath("traducao.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; grid texts\n[English]\nTotal=Total\n[Português]\nTotal=Soma\n");
    f.close();

    ui::Localizer localizer;
    ASSERT_TRUE(localizer.loadFromFile(path));
    EXPECT_EQ(localizer.translate("Total", "x"), "x");  // inactive until activated
    localizer.setLanguageIndex(1);
    localizer.setActive(true);
    EXPECT_EQ(localizer.translate("Total", "x"), "Soma");
    localizer.setLanguageIndex(5);
    EXPECT_EQ(localizer.languageIndex(), 1);
    EXPECT_EQ(localizer.translate("Missing", "fallback"), "fallback");
    EXPECT_FALSE(localizer.loadFromFile(dir.filePath("none.ini")));
}

// Qt's own texts and default locale follow the dispatcher's language while
// the platform texts live, and are Qt's and the host's again after.
TEST(Language, QtsOwnTextsFollowTheLanguageAndAreUndoneAtTheEnd) {
    const QLocale host;
    const auto save = [] { return QCoreApplication::translate("QPlatformTheme", "Save"); };
    // One of the print dialog's texts that Qt's catalogues leave in English.
    const auto duplex = [] { return QCoreApplication::translate("QPrintSettingsOutput", "Double Sided Printing"); };
    ASSERT_EQ(save(), "Save");
    {
        ui::LanguageDispatcher dispatcher;
        ui::PlatformTexts texts;
        dispatcher.attach(&texts.table());
        const struct {
            int language;
            QString save, locale, duplex;
        } cases[] = {{1, "Salvar", "pt_BR", "Impressão frente e verso"},
                     {2, "Guardar", "es_ES", "Impresión a doble cara"},
                     {3, "Save", "en_US", "Double Sided Printing"},
                     {1, "Salvar", "pt_BR", "Impressão frente e verso"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            dispatcher.setActiveLanguage(c.language);
            EXPECT_EQ(save(), c.save);
            EXPECT_EQ(duplex(), c.duplex);
            EXPECT_EQ(QLocale().name(), c.locale);
            EXPECT_EQ(texts.hasCatalogue(), c.language != 3);
        }
        dispatcher.setActiveLanguage(9);  // no such language: nothing changes
        EXPECT_EQ(save(), "Salvar");
    }
    EXPECT_EQ(save(), "Save");
    EXPECT_EQ(duplex(), "Double Sided Printing");
    EXPECT_EQ(QLocale(), host);
}
