#pragma once

#include "records/SecureItem.h"

#include <QWidget>

class QToolButton;

// One row of the key list: the key's name, "Type: " and its type, and the
// select and delete buttons.
class SecureItemRow : public QWidget {
    Q_OBJECT
public:
    explicit SecureItemRow(SecureItemPtr key, QWidget *parent = nullptr);

    SecureItemPtr key() const { return m_key; }
    QToolButton *selectButton() const { return m_select; }
    QToolButton *deleteButton() const { return m_delete; }

signals:
    void selectRequested(SecureItemPtr key);
    void deleteRequested(SecureItemPtr key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SecureItemPtr m_key;
    QToolButton *m_select;
    QToolButton *m_delete;
};
