#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// Translation lookup keyed by the Chinese text, with tables read from
// "lib/i18n/<locale>.json" and "lib/i18n/<feature>.<locale>.json" (merged).
// A key missing from the table shows as it is, so zh_CN needs no entries.
class I18n : public QObject {
    Q_OBJECT
public:
    static I18n &instance();

    static QString t(const QString &zh) { return instance().lookup(zh); }
    QString lookup(const QString &zh) const;

    // "zh_CN" or "en_US"; anything else falls back to en_US.
    void setLocale(const QString &locale);
    QString locale() const { return m_locale; }
    // zh_CN when the system language is Chinese, else en_US.
    static QString systemLocale();

    // Runs render now and again after every locale switch while ctx lives.
    static void bind(QObject *ctx, std::function<void()> render);

signals:
    void localeChanged(const QString &locale);

private:
    I18n();
    QString m_locale;
    QHash<QString, QString> m_table;
};
