#pragma once

#include <QWidget>

// The page shown for a page key whose page is not part of this build yet.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &pageKey, QWidget *parent = nullptr);

    QString pageKey() const { return m_key; }

private:
    QString m_key;
};
