/*
 * Holds the active translation table, keyed by Chinese source text, and signals locale switches.
 * setLocale merges every matching JSON table into a fresh hash and swaps it in; lookup reads that
 * hash, and bind reruns callbacks on each switch.
 */
#include "app/I18n.h"

#include "app/Log.h"
#include "app/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

I18n &I18n::instance()
{
    static I18n i18n;
    return i18n;
}

I18n::I18n()
{
    setLocale(systemLocale());
}

QString I18n::systemLocale()
{
    return QLocale::system().language() == QLocale::Chinese ? QStringLiteral("zh_CN") : QStringLiteral("en_US");
}

void I18n::setLocale(const QString &locale)
{
    // Example: "fr_FR" loads the en_US tables.
    const QString wanted = locale == QLatin1String("zh_CN") ? locale : QStringLiteral("en_US");
    // lib/i18n/<locale>.json plus one table per feature: lib/i18n/<feature>.<locale>.json
    QHash<QString, QString> table;
    const QDir dir(Paths::asset("lib/i18n"));
    // Files are read in name order and insert overwrites, so a key in two tables keeps the later
    // file's value.
    const QStringList files = dir.entryList({wanted + ".json", "*." + wanted + ".json"}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            table.insert(it.key(), it.value().toString());
    }
    if (files.isEmpty())
        qCWarning(lcApp) << "no translation table for" << wanted << "in" << dir.path();
    // The table is replaced even when the locale is unchanged, but the signal fires only on a real
    // switch.
    const bool changed = wanted != m_locale;
    m_locale = wanted;
    m_table = std::move(table);
    if (changed)
        emit localeChanged(m_locale);
}

QString I18n::lookup(const QString &zh) const
{
    auto it = m_table.constFind(zh);
    // An empty translation also falls back to the key.
    return it == m_table.constEnd() || it->isEmpty() ? zh : *it;
}

void I18n::bind(QObject *ctx, std::function<void()> render)
{
    render();
    QObject::connect(&instance(), &I18n::localeChanged, ctx, [render](const QString &) { render(); });
}
