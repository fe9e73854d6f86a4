/*
 * Switches the program's texts between languages at run time. A LanguageDispatcher passes a
 * language number to its attached TranslationTables, and each table hands the matching text to the
 * callbacks of its items. PlatformTexts uses the same mechanism for Qt's own dialogs: its one item
 * carries a locale name, and applying it swaps the installed translators and the default locale.
 * Separately, FileTypes names file types in file dialogs, and Localizer looks up texts by key in a
 * language file. Tables and dispatchers point at each other without owning, and each side clears
 * the link when it is destroyed.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTextStream>
#include <QTranslator>
#include <cstring>

namespace ui {

// Takes the table off the dispatcher's list, which would otherwise keep a dangling pointer.
TranslationTable::~TranslationTable() {
    if (m_dispatcher) m_dispatcher->detach(this);
}

// The order of the texts fixes the language numbers: 1 is Portuguese, 2 Spanish, 3 English. Adding
// does not call the callback, so an item added after attach gets its text at the next apply.
void TranslationTable::add(const QString& key, const QString& portuguese, const QString& spanish,
                           const QString& english, Apply apply) {
    m_items.push_back({key, {portuguese, spanish, english}, std::move(apply)});
}

// A number outside 1 to 3 changes nothing, and the last valid language stays in force for
// text(key). Items without a callback are there for lookup only.
void TranslationTable::apply(int language) {
    if (language < 1 || language > 3) return;
    m_language = language;
    for (const Item& item : m_items)
        if (item.apply) item.apply(item.texts[std::size_t(language - 1)]);
}

QString TranslationTable::text(const QString& key, int language) const {
    for (const Item& item : m_items)
        if (item.key == key && language >= 1 && language <= 3) return item.texts[std::size_t(language - 1)];
    return QString();
}

QString TranslationTable::text(const QString& key) const { return text(key, m_language); }

QStringList TranslationTable::keys() const {
    QStringList out;
    for (const Item& item : m_items) out << item.key;
    return out;
}

LanguageDispatcher::LanguageDispatcher() = default;

// Tables may outlive the dispatcher; without this their destructors would call detach on a dead
// object.
LanguageDispatcher::~LanguageDispatcher() {
    for (TranslationTable* table : m_tables) table->m_dispatcher = nullptr;
}

void LanguageDispatcher::setActiveLanguage(int language) {
    m_active = language;
    for (TranslationTable* table : m_tables) table->apply(language);
}

// A table has at most one dispatcher, so it leaves the old one first. It takes on the active
// language at once, and attaching it twice does not list it twice.
void LanguageDispatcher::attach(TranslationTable* table) {
    if (table->m_dispatcher && table->m_dispatcher != this) table->m_dispatcher->detach(table);
    if (!m_tables.contains(table)) m_tables.append(table);
    table->m_dispatcher = this;
    table->apply(m_active);
}

void LanguageDispatcher::detach(TranslationTable* table) {
    m_tables.removeAll(table);
    if (table->m_dispatcher == this) table->m_dispatcher = nullptr;
}

PlatformTexts::PlatformTexts() {
    // The texts here are locale names: language 1 installs pt_BR, 2 es and 3 en. The callback
    // holds this object's address, so the object must not move.
    m_table.add("QtLocale", "pt_BR", "es", "en", [this](const QString& locale) { install(locale); });
}

PlatformTexts::~PlatformTexts() { install(QString()); }

namespace {

// Texts of Qt's dialogs that Qt's own Brazilian Portuguese and Spanish
// catalogues leave in English (Qt 6.4): the print dialog's page and
// double-sided options and its printer properties.
class MissingTexts : public QTranslator {
public:
    explicit MissingTexts(bool spanish) : m_spanish(spanish) {}
    // No catalogue is loaded into this translator, so the base class would report it as empty and
    // installTranslator would refuse it.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        static const struct {
            const char* context;
            const char* source;
            const char* portuguese;
            const char* spanish;
        } texts[] = {
            {"QPrintSettingsOutput", "Pages", "Páginas", "Páginas"},
            {"QPrintSettingsOutput", "Double Sided Printing", "Impressão frente e verso", "Impresión a doble cara"},
            {"QPrintSettingsOutput", "Off", "Desativada", "Desactivada"},
            {"QPrintSettingsOutput", "Long side binding", "Encadernação na borda longa",
             "Encuadernación por el lado largo"},
            {"QPrintSettingsOutput", "Short side binding", "Encadernação na borda curta",
             "Encuadernación por el lado corto"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a "
             "hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             "Informe páginas ou intervalos separados por vírgulas; um intervalo são dois números separados por "
             "hífen. Ex.: 3,5-7,9 imprime as páginas 3, 5, 6, 7 e 9.",
             "Indique páginas o intervalos separados por comas; un intervalo son dos números separados por un "
             "guion. Ej.: 3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9."},
            {"QPrintPropertiesWidget", "Advanced", "Avançado", "Avanzado"},
            {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
             "Há conflitos em algumas opções. Por favor, corrija-os.",
             "Hay conflictos en algunas opciones. Por favor, corríjalos."},
        };
        for (const auto& t : texts)
            if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(m_spanish ? t.spanish : t.portuguese);
        // A null string tells Qt to go on to the next translator.
        return QString();
    }

private:
    bool m_spanish;
};

}  // namespace

// Removes the old translators before it frees them, as the application does not own them. An empty
// locale undoes everything and restores the host's default.
void PlatformTexts::install(const QString& locale) {
    if (locale == m_locale) return;
    for (std::unique_ptr<QTranslator>* installed : {&m_missing, &m_translator}) {
        if (!*installed) continue;
        QCoreApplication::removeTranslator(installed->get());
        installed->reset();
    }
    // Set before the catalogue is loaded, so a failed load is not tried again until the locale
    // changes.
    m_locale = locale;
    if (locale.isEmpty()) {
        if (m_hostLocale) QLocale::setDefault(*m_hostLocale);
        m_hostLocale.reset();
        return;
    }
    // Saved on the first switch only; later the default is already one of ours.
    if (!m_hostLocale) m_hostLocale = std::make_unique<QLocale>();
    QLocale::setDefault(QLocale(locale));
    // Qt's source texts are English, so no translator is needed.
    if (locale == "en") return;
    auto translator = std::make_unique<QTranslator>();
    // "qt" is the catalogue of all of Qt's modules (qtbase and the rest).
    if (!translator->load(QLocale(locale), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    if (!QCoreApplication::installTranslator(translator.get())) return;
    m_translator = std::move(translator);
    // Installed last, asked first.
    auto missing = std::make_unique<MissingTexts>(locale == "es");
    if (QCoreApplication::installTranslator(missing.get())) m_missing = std::move(missing);
}

namespace {

// Qt 6 asks for these under a context of its own that its catalogues do not
// carry yet; the file dialog's context has the same words.
//
// A file's type and icon come from its name alone. Qt would open each listed
// file to guess its type from its contents, and closing a file drops every
// lock this process holds on it: listing the folder of the open database
// (its -wal and -shm files) would let another workstation write while this
// one holds the database.
class FileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QCoreApplication::translate("QFileDialog", "Drive");
        if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
        if (!info.isFile()) return QFileIconProvider::type(info);
        return byName(info).comment();
    }
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        const QMimeType mime = byName(info);
        // Falls back from the exact type's icon to its generic one, then to the plain file icon.
        return QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), QFileIconProvider::icon(File)));
    }
    using QFileIconProvider::icon;

private:
    QMimeType byName(const QFileInfo& info) const {
        return m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase m_mime;
};

}  // namespace

void translateFileTypes(QFileDialog* dialog) {
    // Static, because the dialogs keep only a pointer to the provider.
    static FileTypes types;
    dialog->setIconProvider(&types);
}

// Reads sections headed [name] with key=value lines; lines starting with a semicolon and entries
// before the first section are skipped. Only the first equals sign splits, so a=b=c gives key a
// and value b=c. The old languages are replaced only after reading, so a file that cannot be
// opened leaves them in place.
bool Localizer::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    std::vector<Language> languages;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
        } else if (const int eq = int(line.indexOf('=')); eq > 0 && !languages.empty()) {
            languages.back().texts.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
        }
    }
    m_languages = std::move(languages);
    m_index = m_languages.empty() ? -1 : 0;
    return true;
}

void Localizer::setLanguageIndex(int index) {
    if (m_languages.empty()) {
        m_index = -1;
        return;
    }
    m_index = std::clamp(index, 0, int(m_languages.size()) - 1);
}

// The caller's fallback is returned when the localizer is inactive, no language is loaded or the
// key is absent. For a duplicate key the first entry wins.
QString Localizer::translate(const QString& key, const QString& fallback) const {
    if (!m_active || m_index < 0) return fallback;
    for (const auto& [k, v] : m_languages[std::size_t(m_index)].texts)
        if (k == key) return v;
    return fallback;
}

Localizer& gridLocalizer() {
    static Localizer localizer;
    return localizer;
}

}  // namespace ui
