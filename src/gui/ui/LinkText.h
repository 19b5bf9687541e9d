#pragma once

#include <QLabel>

// A centred, bold, blue text that opens its address with the desktop's URL
// opener when clicked.
class LinkText : public QLabel {
    Q_OBJECT
public:
    LinkText(const QString &text, const QString &address, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    // Opens the address; false (with the error logged and emitted) when the
    // system cannot open it.
    bool launch();

signals:
    void launchFailed(const QString &error);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_address;
};
