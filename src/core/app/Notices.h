#pragma once

#include <QObject>
#include <QString>

// The success and failure notices. Controllers post here; the window's notice
// bar shows them one after another, each for 2 seconds.
class Notices : public QObject {
    Q_OBJECT
public:
    enum Kind { Success, Fail };
    Q_ENUM(Kind)

    static Notices &instance();
    static constexpr int MaxMessageLength = 50;

    // The message as shown: its first 50 UTF-16 code units.
    static QString cut(const QString &message);

signals:
    void posted(Notices::Kind kind, const QString &title, const QString &message);

private:
    Notices() = default;
};

void showToastSuccess(const QString &title, const QString &message);
void showToastFail(const QString &title, const QString &message);
