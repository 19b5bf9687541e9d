/*
 * A fixed-size, rounded panel that turns a statement with special parameters into a command to
 * send. It holds one input per parameter found in the statement, a CommandEditor showing the
 * statement, and two send buttons. Every keystroke in any input runs refill, which rebuilds the
 * editor text from the original statement and all current input values. Manual edits in the editor
 * are therefore replaced on the next parameter change. A send emits sendRequested with the editor
 * text, then closeRequested. The visible texts come from retranslate, registered with I18n::bind.
 */
#include "CommandSender.h"

#include "CommandEditor.h"
#include "app/I18n.h"
#include "commands/SpecialParams.h"
#include "commands/WordTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 450;
constexpr int kFieldHeight = 35;

// The parameter's name serves as the placeholder, on a translucent dark field with grey hint text.
QLineEdit *makeInput(const QString &hint, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setPlaceholderText(hint);
    input->setFixedHeight(kFieldHeight);
    QFont f = input->font();
    f.setPointSize(14);
    input->setFont(f);
    input->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(0,0,0,97); color: white; border: none;"
        " border-radius: 8px; padding: 0 10px; }"));
    QPalette p = input->palette();
    p.setColor(QPalette::PlaceholderText, QColor(0x91, 0x91, 0x91));
    input->setPalette(p);
    return input;
}

// The same colour is used for the normal and the hover state; hover adds only a faint white
// border, and pressed darkens the button.
QPushButton *makeButton(const QString &colour, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedHeight(kFieldHeight);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPointSize(13);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 0 6px; }"
        "QPushButton:hover { background: %1; border: 1px solid rgba(255,255,255,90); }"
        "QPushButton:pressed { background: rgba(0,0,0,120); }").arg(colour));
    return b;
}
} // namespace

CommandSender::CommandSender(const QString &statement, QWidget *parent)
    : QWidget(parent),
      m_statement(statement),
      m_params(extractSpecialParams(statement)),
      m_background(0x2B, 0x2B, 0x2B)
{
    setFixedSize(kWidth, kHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);

    m_title = new QLabel(this);
    QFont tf = m_title->font();
    tf.setPointSize(16);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
    layout->addWidget(m_title);

    // Created without a parent; the scroll area takes it over through setWidget. Its object name
    // is what the scroll area's stylesheet selects to make it transparent.
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("paramFields"));
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(8);
    // Inputs are appended in m_params order, and refill relies on that order to pair each value
    // with its parameter.
    for (const SpecialParam &p : std::as_const(m_params)) {
        QLineEdit *input = makeInput(p.paramName, fields);
        connect(input, &QLineEdit::textChanged, this, &CommandSender::refill);
        fieldsLayout->addWidget(input);
        m_inputs.append(input);
    }
    // The trailing stretch keeps the inputs packed at the top of the scroll area.
    fieldsLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#paramFields { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    fields->setAutoFillBackground(false);
    // With no parameters the scroll area is hidden, and the stretch added after the editor takes
    // the spare height in its place.
    scroll->setVisible(!m_inputs.isEmpty());
    layout->addWidget(scroll, 1);

    m_editor = new CommandEditor(this);
    m_editor->setWordTable(WordTable::commandTable());
    m_editor->setPlainText(m_statement);
    // The editor grows with its content from 5 to 10 text lines.
    m_editor->setVisibleLineRange(5, 10);
    layout->addWidget(m_editor);
    if (m_inputs.isEmpty())
        layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_sendCurrent = makeButton(QStringLiteral("#2F6FDE"), this);
    m_sendAll = makeButton(QStringLiteral("#3A8A3F"), this);
    buttons->addWidget(m_sendCurrent);
    buttons->addWidget(m_sendAll);
    layout->addLayout(buttons);

    connect(m_sendCurrent, &QPushButton::clicked, this, [this] { send(false); });
    connect(m_sendAll, &QPushButton::clicked, this, [this] { send(true); });
    I18n::bind(this, [this] { retranslate(); });
}

QString CommandSender::command() const
{
    return m_editor->toPlainText();
}

void CommandSender::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void CommandSender::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, m_background);
}

// Values are collected in input order and the whole editor text is replaced. setPlainText also
// fires the editor's textChanged, which refits its height.
void CommandSender::refill()
{
    QStringList values;
    values.reserve(m_inputs.size());
    for (const QLineEdit *input : std::as_const(m_inputs))
        values.append(input->text());
    m_editor->setPlainText(fillSpecialParams(m_statement, m_params, values));
}

// The text is emitted before closeRequested, so the owner has the command before it removes the
// window.
void CommandSender::send(bool toAll)
{
    emit sendRequested(command(), toAll);
    emit closeRequested();
}

void CommandSender::retranslate()
{
    m_title->setText(I18n::t(QStringLiteral("命令发送窗口")));
    m_sendCurrent->setText(I18n::t(QStringLiteral("发送到当前窗口")));
    m_sendAll->setText(I18n::t(QStringLiteral("发送到所有窗口")));
}
