#pragma once

#include "records/Command.h"

#include <QList>
#include <QWidget>

class HostStorage;

// The saved quick commands as rows: the name (14 pt) and below it the
// statement in at most two lines, cut with an ellipsis (12 pt, a lighter
// foreground). The row under the pointer gets a rounded darker background.
// Follows the store's command list and the theme.
class CommandList : public QWidget {
    Q_OBJECT
public:
    explicit CommandList(HostStorage *store, QWidget *parent = nullptr);

    int hoverIndex() const { return m_hover; }
    int rowCount() const { return int(m_rows.size()); }
    QRect rowRect(int index) const;
    // The statement lines as shown in a row of the given text width.
    QStringList statementLines(const QString &statement, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void commandClicked(const CommandPtr &command);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        CommandPtr command;
        QRect rect;
        QStringList lines;
    };
    void reload();
    void layoutRows();
    int rowAt(QPoint pos) const;
    QFont nameFont() const;
    QFont statementFont() const;

    HostStorage *m_store;
    QList<Row> m_rows;
    int m_hover = -1;
};
