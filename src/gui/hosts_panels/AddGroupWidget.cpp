/*
 * Builds the new-group form: a title, a name field, one clickable ColorDot per colour from
 * GroupPanelLogic::colors() and an add button. choose keeps m_color and the ringed dot in step,
 * and submit hands the name and m_color to the logic's addGroup. A successful add emits added and
 * closes the enclosing overlay after CloseDelayMs; a refused one leaves the form open.
 */
#include "hosts_panels/AddGroupWidget.h"

#include "app/I18n.h"
#include "hosts_panels/ColorDot.h"
#include "hosts_panels/GroupPanelLogic.h"
#include "hosts_panels/PanelChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AddGroupWidget::AddGroupWidget(GroupPanelLogic *logic, QWidget *parent)
    : QWidget(parent), m_logic(logic ? logic : GroupPanelLogic::shared()),
      m_color(GroupPanelLogic::colors().first())
{
    setObjectName(QStringLiteral("addGroupWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(18);
    QLabel *title = PanelChrome::title(QString(), this);
    column->addWidget(title);
    m_name = PanelChrome::field(this);
    column->addWidget(m_name);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const QList<quint32> colors = GroupPanelLogic::colors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *dot = new ColorDot(colors[i], 32, this);
        // Each lambda captures its dot's index, so a click selects by position in m_dots.
        connect(dot, &ColorDot::clicked, this, [this, i] { choose(i); });
        m_dots.append(dot);
        row->addWidget(dot);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    m_add = PanelChrome::button(this);
    column->addWidget(m_add);
    // Selecting the first dot shows a ring from the start that matches the m_color set in the
    // initializer.
    choose(0);

    connect(m_add, &QPushButton::clicked, this, &AddGroupWidget::submit);
    connect(m_name, &QLineEdit::returnPressed, this, &AddGroupWidget::submit);
    I18n::bind(this, [this, title] {
        title->setText(I18n::t(QStringLiteral("新增分组")));
        m_name->setPlaceholderText(I18n::t(QStringLiteral("分组名称")));
        m_add->setText(I18n::t(QStringLiteral("新增")));
    });
}

void AddGroupWidget::choose(int index)
{
    // An out-of-range index changes nothing, so the previous colour and ring stay.
    if (index < 0 || index >= m_dots.size())
        return;
    m_color = m_dots[index]->color();
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setChosen(i == index);
}

void AddGroupWidget::submit()
{
    if (!m_logic->addGroup(m_name->text(), m_color))
        return;
    emit added();
    // The timer has this as its context, so it does not fire if the form is destroyed first.
    QTimer::singleShot(CloseDelayMs, this, [this] { PanelChrome::close(this); });
}

void AddGroupWidget::paintEvent(QPaintEvent *)
{
    PanelChrome::paintBackground(this);
}
