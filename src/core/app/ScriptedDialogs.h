#pragma once

#include "app/DialogService.h"

#include <QList>
#include <QVariant>

// Dialog service for tests: each request takes the next queued answer
// (cancel when the queue is empty) and is recorded.
// Answer types: confirm bool; askText/openFile/pickDirectory/saveFile QString
// (an invalid QVariant cancels); askCredentials QStringList {user, password};
// openFiles QStringList; pickColor uint; exec int.
class ScriptedDialogs : public DialogService {
    Q_OBJECT
public:
    struct Request {
        QString kind; // "confirm", "alert", "askText", "openFile", ... or exec's kind
        QString title;
        QString text; // text, message or suggested name
        QString hint; // field hint; askCredentials: the prefilled user name
        QStringList extensions;
        bool hidden = false;
    };

    void answer(const QVariant &value) { m_answers.append(value); }
    const QList<Request> &requests() const { return m_requests; }
    void clear() { m_answers.clear(); m_requests.clear(); }

    QCoro::Task<bool> confirm(QString title, QString text, QString okText, QString cancelText) override;
    QCoro::Task<void> alert(QString title, QString text) override;
    QCoro::Task<std::optional<QString>> askText(QString title, QString message, QString hint, bool hidden,
                                                QString initial) override;
    QCoro::Task<std::optional<Credentials>> askCredentials(QString title, QString message, QString username) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) override;
    QCoro::Task<QStringList> openFiles(QString title, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) override;
    QCoro::Task<std::optional<quint32>> pickColor(QString title, quint32 initial) override;
    QCoro::Task<int> exec(QObject *dialog, QString kind) override;

signals:
    void asked(const QString &kind);

private:
    QVariant next(const Request &request);
    std::optional<QString> nextText(const Request &request);
    QList<QVariant> m_answers;
    QList<Request> m_requests;
};
