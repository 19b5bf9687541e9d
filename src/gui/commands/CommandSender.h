#pragma once

#include "commands/SpecialParam.h"

#include <QList>
#include <QWidget>

class CommandEditor;
class QLabel;
class QLineEdit;
class QPushButton;

// The command sender window: one input per parameter of the statement, the
// filled-in command in an editor, and the two send buttons. It only emits;
// the owner delivers the text to its terminals and removes the window.
class CommandSender : public QWidget {
    Q_OBJECT
public:
    explicit CommandSender(const QString &statement, QWidget *parent = nullptr);

    const QString &statement() const { return m_statement; }
    const QList<SpecialParam> &params() const { return m_params; }
    const QList<QLineEdit *> &paramInputs() const { return m_inputs; }
    CommandEditor *editor() const { return m_editor; }
    QPushButton *sendCurrentButton() const { return m_sendCurrent; }
    QPushButton *sendAllButton() const { return m_sendAll; }

    // The editor's text as it stands (manual edits included).
    QString command() const;

    // Fill of the window (the terminal theme's background).
    void setBackgroundColor(const QColor &color);

signals:
    // command is the editor text without a line ending; toAll is true for
    // every open terminal, false for the terminal the window belongs to.
    void sendRequested(const QString &command, bool toAll);
    // Emitted after a send: the window's work is done.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refill();
    void send(bool toAll);
    void retranslate();

    QString m_statement;
    QList<SpecialParam> m_params;
    QList<QLineEdit *> m_inputs;
    QColor m_background;
    QLabel *m_title;
    CommandEditor *m_editor;
    QPushButton *m_sendCurrent;
    QPushButton *m_sendAll;
};
