#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class KeyPanelLogic;
class QPushButton;
class QVBoxLayout;
class SecureItemRow;

// The key list: "导入" opens the add-key panel over it, then one row per
// stored key in store order, following the store's key list. Selecting a key
// hands its uuid to onSelect and closes the list; deleting closes the list
// and asks first.
class SecureListPage : public QWidget {
    Q_OBJECT
public:
    using SelectFn = std::function<void(const QString &uuid)>;
    static constexpr int AddHeight = 400;
    static constexpr int AddWidth = 350;

    explicit SecureListPage(SelectFn onSelect, KeyPanelLogic *logic = nullptr, QWidget *parent = nullptr);

    QPushButton *importButton() const { return m_import; }
    QList<SecureItemRow *> rows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    SelectFn m_select;
    KeyPanelLogic *m_logic;
    QPushButton *m_import;
    QVBoxLayout *m_rows;
};
