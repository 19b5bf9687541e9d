#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The strip below the terminal: the status summary slot on the left, then
// the copy, paste, reconnect and focus mode buttons.
class TermToolbar : public QWidget {
    Q_OBJECT
public:
    explicit TermToolbar(QWidget *parent = nullptr);

    // Holder of the server status summary (filled by the status panel).
    QWidget *statusSlot() const { return m_statusSlot; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *pasteButton() const { return m_paste; }
    QToolButton *reconnectButton() const { return m_reconnect; }
    QToolButton *focusButton() const { return m_focus; }

signals:
    void copyClicked();
    void pasteClicked();
    void reconnectClicked();
    void focusClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *addButton(int kind, const QString &tip);
    void retranslate();

    QHBoxLayout *m_layout;
    QWidget *m_statusSlot;
    QToolButton *m_copy;
    QToolButton *m_paste;
    QToolButton *m_reconnect;
    QToolButton *m_focus;
};
