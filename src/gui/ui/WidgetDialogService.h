#pragma once

#include "app/DialogService.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QWidget;

// DialogService with Qt widgets. Every dialog is opened window-modal over the
// application's window with open() and awaited: no nested event loop.
class WidgetDialogService : public DialogService {
    Q_OBJECT
public:
    explicit WidgetDialogService(QObject *parent = nullptr);

    // The window dialogs are shown over; defaults to the active window.
    void setWindow(QWidget *window) { m_window = window; }
    QWidget *window() const;

    // "Images (*.jpg *.png)"-style filter for a list of extensions without dots.
    static QString nameFilter(const QStringList &extensions);

    QCoro::Task<bool> confirm(QString title, QString text, QString okText, QString cancelText) override;
    QCoro::Task<void> alert(QString title, QString text) override;
    QCoro::Task<std::optional<QString>> askText(QString title, QString message, QString hint, bool hidden,
                                                QString initial = {}) override;
    QCoro::Task<std::optional<Credentials>> askCredentials(QString title, QString message, QString username) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) override;
    QCoro::Task<QStringList> openFiles(QString title, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) override;
    QCoro::Task<std::optional<quint32>> pickColor(QString title, quint32 initial) override;
    QCoro::Task<int> exec(QObject *dialog, QString kind) override;

signals:
    // A dialog was just opened (tests answer it through this).
    void opened(QDialog *dialog, const QString &kind);

private:
    // Opens the dialog window-modal and waits for it to finish; the result code.
    QCoro::Task<int> run(QDialog *dialog, QString kind);

    QPointer<QWidget> m_window;
};
