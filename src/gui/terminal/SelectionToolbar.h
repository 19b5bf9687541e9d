#pragma once

#include <QWidget>

class QToolButton;

// The small bar that opens at the end of a selection: copy, copy and paste,
// hand to the AI assistant, select all. A dark grey rounded bar with four
// 50 x 40 icon buttons; the buttons are named "copy", "copyPaste", "ai" and
// "selectAll".
class SelectionToolbar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionToolbar(QWidget *parent = nullptr);

    QToolButton *button(const QString &name) const;

    static constexpr int ButtonWidth = 50;
    static constexpr int ButtonHeight = 40;
    static constexpr int IconSize = 22;
    static constexpr int Radius = 10;

signals:
    void copyClicked();
    void copyPasteClicked();
    void aiClicked();
    void selectAllClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *addButton(const QString &name, int kind, const QString &tip);
};
