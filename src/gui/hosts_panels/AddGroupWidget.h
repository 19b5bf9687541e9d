#pragma once

#include <QList>
#include <QWidget>

class ColorDot;
class GroupPanelLogic;
class QLineEdit;
class QPushButton;

// The new-group form: a name, one of five colours and the "新增" button.
// After a successful add it closes its overlay 2 seconds later.
class AddGroupWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int CloseDelayMs = 2000;

    explicit AddGroupWidget(GroupPanelLogic *logic = nullptr, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QList<ColorDot *> dots() const { return m_dots; }
    QPushButton *addButton() const { return m_add; }
    quint32 chosenColor() const { return m_color; }
    void choose(int index);

signals:
    void added();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();

    GroupPanelLogic *m_logic;
    QLineEdit *m_name;
    QList<ColorDot *> m_dots;
    QPushButton *m_add;
    quint32 m_color;
};
