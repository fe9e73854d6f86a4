#include <gtest/gtest.h>
#include <ui/language.h>

#include <QFile>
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
