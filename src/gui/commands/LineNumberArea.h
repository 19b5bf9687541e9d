#pragma once

#include <QWidget>

class CommandEditor;

// The gutter left of a command editor; the editor does the painting.
class LineNumberArea : public QWidget {
    Q_OBJECT
public:
    explicit LineNumberArea(CommandEditor *editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommandEditor *m_editor;
};
