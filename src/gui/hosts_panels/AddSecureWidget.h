#pragma once

#include <QWidget>

class KeyPanelLogic;
class QLineEdit;
class QPushButton;

// The add-key panel: a name, the imported file (read-only, filled by
// "导入"), an optional passphrase (hidden) and "新增". After a successful
// add it closes its overlay 2 seconds later.
class AddSecureWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int CloseDelayMs = 2000;

    explicit AddSecureWidget(KeyPanelLogic *logic = nullptr, QWidget *parent = nullptr);

    KeyPanelLogic *logic() const { return m_logic; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *fileField() const { return m_file; }
    QLineEdit *passphraseField() const { return m_passphrase; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *addButton() const { return m_add; }

signals:
    void added();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();

    KeyPanelLogic *m_logic;
    QLineEdit *m_name;
    QLineEdit *m_file;
    QLineEdit *m_passphrase;
    QPushButton *m_import;
    QPushButton *m_add;
};
