#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Every modal dialog and file chooser of the application goes through this
// service. The widget implementation lives in the GUI library; tests register
// ScriptedDialogs, which answers from a queue and records what was asked.
class DialogService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DialogService() override = default;

    // The application's instance (looked up in the Registry).
    static DialogService *get();

    // OK/cancel question; true when the OK button was chosen.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString okText, QString cancelText) = 0;
    // A message with one button.
    virtual QCoro::Task<void> alert(QString title, QString text) = 0;
    // Text input with a message and a field hint; hidden for passwords. Nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> askText(QString title, QString message, QString hint,
                                                        bool hidden, QString initial = {}) = 0;
    // User name (shown in clear, prefilled) and password (hidden, empty). Nothing when cancelled.
    struct Credentials {
        QString username;
        QString password;
    };
    virtual QCoro::Task<std::optional<Credentials>> askCredentials(QString title, QString message,
                                                                   QString username) = 0;
    // File choosers. extensions: without dots ("jpg"); empty means any file.
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) = 0;
    virtual QCoro::Task<QStringList> openFiles(QString title, QStringList extensions) = 0;
    virtual QCoro::Task<std::optional<QString>> pickDirectory(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) = 0;
    // Colour picker; ARGB. Nothing when cancelled.
    virtual QCoro::Task<std::optional<quint32>> pickColor(QString title, quint32 initial) = 0;
    // A custom modal window given as an opaque object (a QDialog in the GUI);
    // answers its result code (QDialog::Accepted/Rejected).
    virtual QCoro::Task<int> exec(QObject *dialog, QString kind) = 0;
};
