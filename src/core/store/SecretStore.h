#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The OS credential store (Secret Service / keychain through QtKeychain) with an
// in-memory fallback. When the credential store cannot be reached, values live
// in memory for this run only, unavailable() is emitted once, and nothing is
// ever written anywhere in clear.
class SecretStore : public QObject {
    Q_OBJECT
public:
    enum class Status { Found, NotFound, Failed };
    struct Result {
        Status status = Status::NotFound;
        QString value;
    };

    explicit SecretStore(QString service = QStringLiteral("Velkor"), QObject *parent = nullptr);

    QString service() const { return m_service; }
    bool available() const { return m_available; }

    // Found with the value, NotFound when the entry does not exist, Failed when
    // the credential store could not answer (the entry may exist).
    QCoro::Task<Result> read(QString account);
    QCoro::Task<bool> write(QString account, QString value);
    QCoro::Task<bool> remove(QString account);

    // Waits for every operation started so far.
    QCoro::Task<void> settle();

signals:
    void unavailable();
    void idle();

private:
    void markUnavailable(int error, const QString &account);
    void begin() { ++m_running; }
    void end();

    QString m_service;
    bool m_available = true;
    int m_running = 0;
    QHash<QString, QString> m_memory;      // fallback values for this run
};
