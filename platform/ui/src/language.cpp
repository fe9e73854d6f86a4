#include "ui/language.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

namespace ui {

void TranslationTable::add(const QString& key, const QString& portuguese, const QString& spanish,
                           const QString& english, Apply apply) {
    m_items.push_back({key, {portuguese, spanish, english}, std::move(apply)});
}

void TranslationTable::apply(int language) const {
    if (language < 1 || language > 3) return;
    for (const Item& item : m_items)
        if (item.apply) item.apply(item.texts[std::size_t(language - 1)]);
}

QString TranslationTable::text(const QString& key, int language) const {
    for (const Item& item : m_items)
        if (item.key == key && language >= 1 && language <= 3) return item.texts[std::size_t(language - 1)];
    return QString();
}

QStringList TranslationTable::keys() const {
    QStringList out;
    for (const Item& item : m_items) out << item.key;
    return out;
}

LanguageDispatcher::LanguageDispatcher() = default;
LanguageDispatcher::~LanguageDispatcher() = default;

void LanguageDispatcher::setActiveLanguage(int language) {
    m_active = language;
    for (TranslationTable* table : m_tables) table->apply(language);
}

void LanguageDispatcher::attach(TranslationTable* table) {
    if (!m_tables.contains(table)) m_tables.append(table);
    table->apply(m_active);
}

void LanguageDispatcher::detach(TranslationTable* table) { m_tables.removeAll(table); }

PlatformTexts::PlatformTexts() {
    m_table.add("QtLocale", "pt_BR", "es", "en", [this](const QString& locale) { install(locale); });
}

PlatformTexts::~PlatformTexts() { install(QString()); }

void PlatformTexts::install(const QString& locale) {
    if (locale == m_locale) return;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_locale = locale;
    if (locale.isEmpty()) {
        if (m_hostLocale) QLocale::setDefault(*m_hostLocale);
        m_hostLocale.reset();
        return;
    }
    if (!m_hostLocale) m_hostLocale = std::make_unique<QLocale>();
    QLocale::setDefault(QLocale(locale));
    if (locale == "en") return;
    auto translator = std::make_unique<QTranslator>();
    // "qt" is the catalogue of all of Qt's modules (qtbase and the rest).
    if (!translator->load(QLocale(locale), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    if (!QCoreApplication::installTranslator(translator.get())) return;
    m_translator = std::move(translator);
}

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
