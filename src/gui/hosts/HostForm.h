#pragma once

#include <QWidget>

class HostsLogic;
class QComboBox;
class QLineEdit;
class QPushButton;

// The connection form of the hosts page, which also edits a saved host. Its
// fourteen controls, in order, wrap onto new lines; which of them show
// follows the form's state (collapsed, expanded for a new host, editing).
class HostForm : public QWidget {
    Q_OBJECT
public:
    explicit HostForm(HostsLogic *logic, QWidget *parent = nullptr);

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *usernameField() const { return m_username; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *keyButton() const { return m_keyButton; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *methodSelector() const { return m_method; }
    QComboBox *groupSelector() const { return m_group; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *remarkField() const { return m_remark; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *connectSaveButton() const { return m_connectSave; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *quitButton() const { return m_quit; }
    // All fourteen, in form order.
    QList<QWidget *> controls() const;

signals:
    void keyListRequested();
    void syncRequested();

private:
    void updateVisibility();
    void updateKeyButton();
    void updateGroups();
    void updateStyle();
    void retranslate();

    HostsLogic *m_logic;
    QLineEdit *m_address;
    QLineEdit *m_username;
    QLineEdit *m_password;
    QPushButton *m_keyButton;
    QLineEdit *m_name;
    QComboBox *m_method;
    QComboBox *m_group;
    QLineEdit *m_port;
    QLineEdit *m_remark;
    QPushButton *m_connect;
    QPushButton *m_connectSave;
    QPushButton *m_sync;
    QPushButton *m_save;
    QPushButton *m_quit;
};
