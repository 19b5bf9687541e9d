#pragma once

#include <QWidget>

// One tab title of the workspace strip: a rounded box with the tab name and
// a grey close mark. The selected title is drawn reversed (foreground fill,
// background-coloured text); others use the background darkened to 80 %
// lightness with foreground text.
class TermsTitle : public QWidget {
    Q_OBJECT
public:
    TermsTitle(const QString &name, bool selected, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The close mark's area, in widget coordinates.
    QRect closeRect() const;
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;

signals:
    void selectRequested(const QString &name);
    void closeRequested(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont textFont() const;

    QString m_name;
    bool m_selected;
};
