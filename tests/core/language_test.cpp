#include <gtest/gtest.h>
#include <ui/language.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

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
    ASSERT_EQ(save(), "Save");
    {
        ui::LanguageDispatcher dispatcher;
        ui::PlatformTexts texts;
        dispatcher.attach(&texts.table());
        const struct {
            int language;
            QString save, locale;
        } cases[] = {{1, "Salvar", "pt_BR"}, {2, "Guardar", "es_ES"}, {3, "Save", "en_US"}, {1, "Salvar", "pt_BR"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            dispatcher.setActiveLanguage(c.language);
            EXPECT_EQ(save(), c.save);
            EXPECT_EQ(QLocale().name(), c.locale);
            EXPECT_EQ(texts.hasCatalogue(), c.language != 3);
        }
        dispatcher.setActiveLanguage(9);  // no such language: nothing changes
        EXPECT_EQ(save(), "Salvar");
    }
    EXPECT_EQ(save(), "Save");
    EXPECT_EQ(QLocale(), host);
}
