/*
 * Builds the add-key form: a name field, a read-only file field beside an import button, a
 * password-masked passphrase field and an add button. The import button goes straight to the
 * KeyPanelLogic's importFile, and the file field mirrors the logic's imported file each time
 * importedChanged fires. submit passes the name and passphrase to addKey; on success it emits
 * added and closes the enclosing overlay after CloseDelayMs.
 */
#include "hosts_panels/AddSecureWidget.h"

#include "app/I18n.h"
#include "hosts_panels/KeyPanelLogic.h"
#include "hosts_panels/PanelChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AddSecureWidget::AddSecureWidget(KeyPanelLogic *logic, QWidget *parent)
    : QWidget(parent), m_logic(logic ? logic : new KeyPanelLogic(nullptr, this))
{
    setObjectName(QStringLiteral("addSecureWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(16);
    QLabel *title = PanelChrome::title(QString(), this);
    column->addWidget(title);
    m_name = PanelChrome::field(this);
    column->addWidget(m_name);

    auto *fileRow = new QHBoxLayout;
    m_file = PanelChrome::field(this);
    m_file->setReadOnly(true);
    m_import = PanelChrome::button(this);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_import);
    column->addLayout(fileRow);

    m_passphrase = PanelChrome::field(this);
    m_passphrase->setEchoMode(QLineEdit::Password);
    column->addWidget(m_passphrase);
    column->addStretch(1);
    m_add = PanelChrome::button(this);
    column->addWidget(m_add);

    connect(m_import, &QPushButton::clicked, m_logic, &KeyPanelLogic::importFile);
    connect(m_logic, &KeyPanelLogic::importedChanged, this, [this] {
        // Empty while the logic holds no imported file.
        m_file->setText(m_logic->imported() ? m_logic->imported()->fileName : QString());
    });
    connect(m_add, &QPushButton::clicked, this, &AddSecureWidget::submit);
    I18n::bind(this, [this, title] {
        title->setText(I18n::t(QStringLiteral("新增证书")));
        m_name->setPlaceholderText(I18n::t(QStringLiteral("证书备注")));
        m_file->setPlaceholderText(I18n::t(QStringLiteral("证书文件")));
        m_import->setText(I18n::t(QStringLiteral("导入")));
        m_passphrase->setPlaceholderText(I18n::t(QStringLiteral("证书密码(可选)")));
        m_add->setText(I18n::t(QStringLiteral("新增")));
    });
}

void AddSecureWidget::submit()
{
    // No file is passed, so addKey works from what importFile left in the logic; a refused add
    // keeps the form open.
    if (!m_logic->addKey(m_name->text(), m_passphrase->text()))
        return;
    emit added();
    QTimer::singleShot(CloseDelayMs, this, [this] { PanelChrome::close(this); });
}

void AddSecureWidget::paintEvent(QPaintEvent *)
{
    PanelChrome::paintBackground(this);
}
