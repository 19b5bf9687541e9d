/*
 * A form whose fourteen controls are placed by a FlowLayout and tied to observable fields of the
 * HostsLogic state. Changes in those observables drive which controls show, the group list, the
 * key button's text and the styling. User actions either call HostsLogic (addTerm, saveEdit,
 * quitEditModel) or emit keyListRequested and syncRequested for the owner. The constructor wires
 * everything first and then runs updateGroups, updateStyle and updateVisibility once, so the form
 * starts in step with the current state.
 */
#include "hosts/HostForm.h"

#include "app/I18n.h"
#include "app/Paths.h"
#include "hosts/FlowLayout.h"
#include "hosts/HostsLogic.h"
#include "hosts/RxBinding.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kFieldWidth = 200;
constexpr int kControlHeight = 35;

QLineEdit *field(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(kFieldWidth, kControlHeight);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 90));
    edit->setPalette(pal);
    return edit;
}

// The hover colour is kept as a dynamic property, which updateStyle reads to build each button's
// own hover rule.
QPushButton *button(int width, const char *hover, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(width, kControlHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("hoverColor", QString::fromLatin1(hover));
    return b;
}

} // namespace

HostForm::HostForm(HostsLogic *logic, QWidget *parent) : QWidget(parent), m_logic(logic)
{
    HostsState &st = logic->state();
    // 10 px between controls in a row, 14 px between rows.
    auto *flow = new FlowLayout(this, 10, 14);

    m_address = field(this);
    m_username = field(this);
    m_password = field(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_keyButton = new QPushButton(this);
    m_keyButton->setFixedSize(kFieldWidth, kControlHeight);
    m_keyButton->setCursor(Qt::PointingHandCursor);
    // The object name lets the form stylesheet give this button the same look as the fields.
    m_keyButton->setObjectName(QStringLiteral("keyButton"));
    m_name = field(this);
    m_method = new QComboBox(this);
    m_method->setFixedSize(kFieldWidth, kControlHeight);
    // activated stores the item's index in authMethod, and updateVisibility compares that index
    // with HostsState::PasswordAuth and PublicKeyAuth. The item order here and those values must
    // therefore agree.
    m_method->addItems({HostsState::kPassword, HostsState::kPublicKey, HostsState::kKeyboard});
    m_group = new QComboBox(this);
    m_group->setFixedSize(kFieldWidth, kControlHeight);
    m_port = field(this);
    m_remark = field(this);
    m_connect = button(70, "#4CAF50", this);
    m_connectSave = button(120, "#4CAF50", this);
    m_sync = button(70, "#2196F3", this);
    m_save = button(80, "#4CAF50", this);
    m_quit = button(110, "#F44336", this);
    // Controls go into the layout in controls() order, which is the order they flow in.
    for (QWidget *w : controls())
        flow->addWidget(w);

    // Each text field is tied to its observable in the state through bindLineEdit.
    bindLineEdit(m_address, st.addressInput);
    bindLineEdit(m_username, st.usernameInput);
    bindLineEdit(m_password, st.passwordInput);
    bindLineEdit(m_name, st.nameInput);
    bindLineEdit(m_port, st.portInput);
    bindLineEdit(m_remark, st.remarkInput);

    // Typing in the address field opens or closes the form, except while editing.
    connect(&st.addressInput, &Observable::changed, this, [&st] {
        if (!st.editing())
            st.formExpanded.set(!st.addressInput().isEmpty());
    });
    // Return in the address field does the same as the connect-and-save button.
    connect(m_address, &QLineEdit::returnPressed, this, [this] { m_logic->addTerm(true); });

    // activated fires only on a user's choice, so the setCurrentIndex in showMethod does not feed
    // back into the state.
    connect(m_method, &QComboBox::activated, this, [this, &st](int i) {
        st.authMethod.set(i);
        st.authMethodInput.set(m_method->itemText(i));
    });
    // findText gives -1 when the state's text matches no item, which leaves the combo box without
    // a selection.
    auto showMethod = [this, &st] { m_method->setCurrentIndex(m_method->findText(st.authMethodInput())); };
    connect(&st.authMethodInput, &Observable::changed, m_method, showMethod);
    showMethod();

    // Same pattern as the method selector; the initial selection is made by updateGroups.
    connect(m_group, &QComboBox::activated, this, [this, &st](int i) { st.groupNameInput.set(m_group->itemText(i)); });
    connect(&st.groupNameInput, &Observable::changed, m_group,
            [this, &st] { m_group->setCurrentIndex(m_group->findText(st.groupNameInput())); });

    connect(m_keyButton, &QPushButton::clicked, this, &HostForm::keyListRequested);
    connect(m_connect, &QPushButton::clicked, this, [this] { m_logic->addTerm(false); });
    connect(m_connectSave, &QPushButton::clicked, this, [this] { m_logic->addTerm(true); });
    connect(m_sync, &QPushButton::clicked, this, &HostForm::syncRequested);
    connect(m_save, &QPushButton::clicked, this, [this] { m_logic->saveEdit(); });
    connect(m_quit, &QPushButton::clicked, this, [this] { m_logic->quitEditModel(); });
    connect(&st.syncButtonText, &Observable::changed, this, [this, &st] { m_sync->setText(I18n::t(st.syncButtonText())); });

    // Any of these four observables can change which controls are shown.
    for (Observable *o : std::initializer_list<Observable *>{&st.formExpanded, &st.editing, &st.authMethod, &st.addressInput})
        connect(o, &Observable::changed, this, &HostForm::updateVisibility);
    HostStorage *store = logic->store();
    // The group selector's items and its visibility both depend on the stored group list.
    connect(&store->groupList, &Observable::changed, this, [this] {
        updateGroups();
        updateVisibility();
    });
    // The key button's text depends on both the stored keys and the selected key, so either change
    // refreshes it.
    connect(&store->secureList, &Observable::changed, this, &HostForm::updateKeyButton);
    connect(&st.selectedKeyUuid, &Observable::changed, this, &HostForm::updateKeyButton);
    connect(&Appearance::instance().sidebarColor, &Observable::changed, this, &HostForm::updateStyle);

    I18n::bind(this, [this] { retranslate(); });
    updateGroups();
    updateStyle();
    updateVisibility();
}

QList<QWidget *> HostForm::controls() const
{
    return {m_address, m_username, m_password, m_keyButton, m_name, m_method, m_group,
            m_port, m_remark, m_connect, m_connectSave, m_sync, m_save, m_quit};
}

void HostForm::retranslate()
{
    m_address->setPlaceholderText(I18n::t(QStringLiteral("输入IP，快速创建连接")));
    m_username->setPlaceholderText(I18n::t(QStringLiteral("用户名")));
    m_password->setPlaceholderText(I18n::t(QStringLiteral("密码")));
    m_name->setPlaceholderText(I18n::t(QStringLiteral("名称(可选)")));
    m_method->setPlaceholderText(I18n::t(QStringLiteral("认证方式")));
    m_group->setPlaceholderText(I18n::t(QStringLiteral("所属分组")));
    m_port->setPlaceholderText(I18n::t(QStringLiteral("端口")));
    m_remark->setPlaceholderText(I18n::t(QStringLiteral("主机备注(可选)")));
    m_connect->setText(I18n::t(QStringLiteral("连接")));
    m_connectSave->setText(I18n::t(QStringLiteral("连接并保存")));
    m_sync->setText(I18n::t(m_logic->state().syncButtonText()));
    m_save->setText(I18n::t(QStringLiteral("保存")));
    m_quit->setText(I18n::t(QStringLiteral("退出编辑")));
    // Refreshed here because its fallback text is translated.
    updateKeyButton();
}

void HostForm::updateKeyButton()
{
    const QString uuid = m_logic->state().selectedKeyUuid();
    // An empty UUID skips the lookup. A UUID with no stored key also falls back to the translated
    // prompt.
    const SecureItemPtr key = uuid.isEmpty() ? nullptr : m_logic->store()->getSecureOneByUID(uuid);
    m_keyButton->setText(key ? key->name : I18n::t(QStringLiteral("选择密钥")));
}

void HostForm::updateGroups()
{
    // clear does not emit activated, so rebuilding the items leaves groupNameInput untouched. The
    // selection is then restored from it.
    m_group->clear();
    for (const GroupPtr &g : m_logic->store()->allGroups())
        m_group->addItem(g->name);
    m_group->setCurrentIndex(m_group->findText(m_logic->state().groupNameInput()));
}

void HostForm::updateVisibility()
{
    const HostsState &st = m_logic->state();
    const bool expanded = st.formExpanded();
    const bool editing = st.editing();
    // Read before any change, so an appearing user-name field can be told apart from one already
    // shown.
    const bool userWasHidden = m_username->isHidden();

    m_username->setVisible(expanded);
    // The password field shows only for password authentication on an expanded form. The key
    // button shows whenever public-key authentication is chosen and the address is not empty,
    // expanded or not.
    m_password->setVisible(expanded && st.authMethod() == HostsState::PasswordAuth);
    m_keyButton->setVisible(st.authMethod() == HostsState::PublicKeyAuth && !st.addressInput().isEmpty());
    m_name->setVisible(expanded);
    m_method->setVisible(expanded);
    m_group->setVisible(expanded && !m_logic->store()->groupList.isEmpty());
    m_port->setVisible(expanded);
    m_remark->setVisible(expanded);
    // Editing swaps the three connect and sync buttons for save and quit-editing.
    m_connect->setVisible(!editing);
    m_connectSave->setVisible(!editing);
    m_sync->setVisible(!editing);
    m_save->setVisible(editing);
    m_quit->setVisible(editing);

    // The user name takes the focus when it appears, unless the user is
    // typing the address (the next key would land in the wrong field).
    if (userWasHidden && expanded && !m_address->hasFocus())
        m_username->setFocus();
    // The number of shown controls changes the flow layout's height, so the parent must lay this
    // form out again.
    updateGeometry();
}

void HostForm::updateStyle()
{
    // The sidebar colour becomes an ARGB hex background for the fields, combo boxes and key
    // button. The arrow image path comes from Paths::asset.
    const QColor side = QColor::fromRgba(Appearance::instance().sidebarColor());
    const QString bg = side.name(QColor::HexArgb);
    QString css = QStringLiteral(
        "QLineEdit, QComboBox, QPushButton#keyButton { background: %1; color: white; border: 1px solid rgba(255,255,255,12%);"
        " border-radius: 6px; padding: 0 8px; }"
        "QComboBox::drop-down { border: none; width: 22px; }"
        "QComboBox::down-arrow { image: url(%2); width: 10px; height: 6px; }"
        "QComboBox QAbstractItemView { background: %1; color: white; selection-background-color: rgba(255,255,255,20%); }"
        "QPushButton { background: rgba(255,255,255,10%); color: white; border: none; border-radius: 6px; }")
                      .arg(bg, Paths::asset(QStringLiteral("static/img/hosts_arrow_down.svg")));
    const QList<QPushButton *> buttons{m_connect, m_connectSave, m_sync, m_save, m_quit};
    for (QPushButton *b : buttons) {
        // Each button's own sheet holds only its hover background; the rest of its look comes from
        // the form's sheet.
        b->setStyleSheet(QStringLiteral("QPushButton:hover { background: %1; }").arg(b->property("hoverColor").toString()));
    }
    setStyleSheet(css);
}
