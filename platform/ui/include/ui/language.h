// The multilingual text dispatcher: numbered languages (1 Portuguese,
// 2 Spanish, 3 English) and translation tables attached to it; one change
// of the active language switches every attached table.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFileDialog;
class QLocale;
class QTranslator;

namespace ui {

class LanguageDispatcher;

class TranslationTable {
public:
    using Apply = std::function<void(const QString&)>;

    TranslationTable() = default;
    ~TranslationTable();  // leaves the dispatcher it is attached to
    TranslationTable(const TranslationTable&) = delete;
    TranslationTable& operator=(const TranslationTable&) = delete;

    // Adds an item with its texts in the three languages and how to show a
    // text; an item without `apply` is a text the code asks for (a message).
    void add(const QString& key, const QString& portuguese, const QString& spanish,
             const QString& english, Apply apply = {});
    // Shows the texts of `language` (1 to 3); any other number changes nothing.
    void apply(int language);
    QString text(const QString& key, int language) const;
    // In the language last applied (Portuguese before any); an unknown key
    // gives an empty text.
    QString text(const QString& key) const;
    int language() const { return m_language; }
    QStringList keys() const;

private:
    friend class LanguageDispatcher;
    struct Item {
        QString key;
        std::array<QString, 3> texts;
        Apply apply;
    };
    std::vector<Item> m_items;
    int m_language = 1;
    LanguageDispatcher* m_dispatcher = nullptr;
};

class LanguageDispatcher {
public:
    LanguageDispatcher();
    ~LanguageDispatcher();
    LanguageDispatcher(const LanguageDispatcher&) = delete;
    LanguageDispatcher& operator=(const LanguageDispatcher&) = delete;

    QStringList languageNames() const { return {"Portuguese", "Spanish", "English"}; }
    int activeLanguage() const { return m_active; }
    // Stores the number as given and switches every attached table to it.
    void setActiveLanguage(int language);

    // An attached table is switched at once to the active language; it
    // leaves the dispatcher when it goes.
    void attach(TranslationTable* table);
    void detach(TranslationTable* table);
    // The tables attached now, in the order of attaching.
    QList<TranslationTable*> tables() const { return m_tables; }

private:
    int m_active = 1;
    QList<TranslationTable*> m_tables;
};

// Qt's own texts (its file and print dialogs, standard buttons, the edit
// menus of text fields) in the language of a language number: Qt's
// catalogue for Brazilian Portuguese (1) or Spanish (2) is installed in the
// application, none for English (3), Qt's own language; Qt's default locale
// (dates and file types in the file dialog) follows too. Texts the
// catalogue lacks (in the print dialog's options) are supplied after it.
// Attach table() to
// a dispatcher to follow its language. What is installed is undone when the
// object goes, so a library that is unloaded leaves no translator behind.
class PlatformTexts {
public:
    PlatformTexts();
    ~PlatformTexts();
    PlatformTexts(const PlatformTexts&) = delete;
    PlatformTexts& operator=(const PlatformTexts&) = delete;

    TranslationTable& table() { return m_table; }
    // The locale of the language ("pt_BR", "es", "en"), empty before one is set.
    QString locale() const { return m_locale; }
    // Whether Qt's catalogue for it is installed (none for English).
    bool hasCatalogue() const { return bool(m_translator); }

private:
    void install(const QString& locale);

    TranslationTable m_table;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_missing;  // what Qt's catalogue leaves in English
    QString m_locale;
    std::unique_ptr<QLocale> m_hostLocale;  // Qt's default locale before the first change
};

// Sets on `dialog` the names of file types that Qt leaves untranslated
// ("Folder", "Drive") in the translated words of Qt's file dialog.
void translateFileTypes(QFileDialog* dialog);

// Translates the grid pack's own texts from an optional file of languages.
// File format: INI-like sections, one per language in file order, "[Name]",
// followed by "Key=Text" lines; ";" starts a comment line.
class Localizer {
public:
    bool loadFromFile(const QString& path);  // false when it cannot be read
    int languageCount() const { return int(m_languages.size()); }
    // Selects language `index` (from 0); beyond the last one, the last.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    // The active translation of `key`, or `fallback`.
    QString translate(const QString& key, const QString& fallback) const;

private:
    struct Language {
        QString name;
        std::vector<std::pair<QString, QString>> texts;
    };
    std::vector<Language> m_languages;
    int m_index = -1;
    bool m_active = false;
};

// The localizer the grids read their own texts from (inactive by default).
Localizer& gridLocalizer();

}  // namespace ui
