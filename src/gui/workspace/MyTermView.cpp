/*
 * Builds one tab's view around a MyTerm session: a column with the terminal display over the
 * toolbar, and, for sessions that may have one, a drag handle and a SidePanel on the right. Copy
 * and paste signals from the toolbar go straight to the display, while reconnect and focus mode
 * are handled here. Every change signal of the session schedules highlighting through the view
 * state's debouncer. Quick commands clicked in the side panel open a CommandSender overlay whose
 * text goes to this terminal or, through the logic, to all of them.
 */
#include "workspace/MyTermView.h"

#include "app/Log.h"
#include "commands/CommandSender.h"
#include "session/LocalPty.h"
#include "session/MyTerm.h"
#include "store/HostStorage.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"
#include "ui/OverlayEntry.h"
#include "ui/OverlayService.h"
#include "workspace/CommandList.h"
#include "workspace/DirectoryTracker.h"
#include "workspace/DragHandle.h"
#include "workspace/Highlighter.h"
#include "workspace/ItermLogic.h"
#include "workspace/SidePanel.h"
#include "workspace/TermToolbar.h"
#include "workspace/WorkspaceColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

MyTermView::MyTermView(MyTerm *term, QString tabName, ItermLogic *logic, HostStorage *store, QWidget *parent)
    : QWidget(parent), m_term(term), m_tabName(std::move(tabName)), m_logic(logic), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(4);
    m_display = new TerminalDisplay(term->terminal(), this);
    // onKey only watches for Enter and always returns false.
    m_display->setKeyHook([this](QKeyEvent *e) { return onKey(e); });
    column->addWidget(m_display, 1);
    m_toolbar = new TermToolbar(this);
    column->addWidget(m_toolbar);
    row->addLayout(column, 1);

    m_handle = new DragHandle(this);
    m_handle->setColor(WorkspaceColors::translucentBackground());
    row->addWidget(m_handle);
    // dx is subtracted from the stored width, so with the handle left of the panel a dx of 20
    // takes 315 to 295, before clamping.
    connect(m_handle, &DragHandle::dragged, this,
            [this](double dx) { setSidePanelWidth(m_state.sidePanelWidth() - dx); });
    m_handle->setVisible(hasSidePanel());

    // The tracker is given the logic's shared session information together with this tab's name.
    m_tracker = new DirectoryTracker(term, m_tabName, &logic->state().sessionInfo, this);

    connect(m_toolbar, &TermToolbar::copyClicked, m_display, &TerminalDisplay::copySelection);
    connect(m_toolbar, &TermToolbar::pasteClicked, m_display, &TerminalDisplay::pasteClipboard);
    connect(m_toolbar, &TermToolbar::reconnectClicked, this, &MyTermView::reconnect);
    connect(m_toolbar, &TermToolbar::focusClicked, this, &MyTermView::toggleFocusMode);

    // Each change goes through the debouncer, so a burst of output leads to one highlighting pass
    // instead of one per change.
    connect(term, &MyTerm::changed, this, [this] { m_state.highlightDebouncer.run([this] { highLight(); }); });

    if (hasSidePanel())
        buildSidePanel();
}

MyTermView::~MyTermView() = default;

bool MyTermView::hasSidePanel() const
{
    // Local sessions, sessions without an account, and accounts with port 0 get no panel.
    return m_term && !m_term->isLocal() && m_term->account() && m_term->account()->port != 0;
}

void MyTermView::buildSidePanel()
{
    m_panel = new SidePanel(m_logic, m_tabName, m_store, this);
    m_panel->setFixedWidth(int(m_state.sidePanelWidth()));
    // Appended to the outer row after the handle, so the panel is always the rightmost item, also
    // when it is rebuilt after focus mode.
    static_cast<QHBoxLayout *>(layout())->addWidget(m_panel);
    connect(m_panel->commandList(), &CommandList::commandClicked, this,
            [this](const CommandPtr &c) { openCommandSender(c); });
}

void MyTermView::setSidePanelWidth(double width)
{
    // Clamped to 100..500, so a request of 600 is stored as 500 and one of 40 as 100.
    m_state.sidePanelWidth.set(qBound(MyTermViewState::MinPanelWidth, width, MyTermViewState::MaxPanelWidth));
    if (m_panel)
        m_panel->setFixedWidth(int(m_state.sidePanelWidth()));
}

void MyTermView::toggleFocusMode()
{
    // The flag flips even for sessions without a panel; only the creation and removal of the panel
    // depend on hasSidePanel.
    m_state.focusMode.set(!m_state.focusMode());
    if (!hasSidePanel())
        return;
    if (m_state.focusMode()) {
        // Removed, not hidden: its pages end and start again afterwards.
        delete m_panel;
        m_panel = nullptr;
        m_handle->hide();
    } else {
        // The new panel takes the stored width, so a width dragged before focus mode is kept.
        buildSidePanel();
        m_handle->show();
    }
}

void MyTermView::reconnect()
{
    if (!m_term)
        return;
    if (!m_term->isLocal()) {
        // Remote sessions are re-initialised on every click, whatever their state.
        m_term->initTerm();
    } else if (!m_term->pty() || !m_term->pty()->isRunning()) {
        // A local shell that ended starts again; a running one is left alone.
        m_term->initLocalTerm();
    }
}

void MyTermView::highLight()
{
    if (!m_term)
        return;
    // Without a store an empty rule list is still applied.
    const QList<HighlightItemPtr> rules = m_store ? m_store->lightList.items() : QList<HighlightItemPtr>{};
    Highlighter::apply(*m_term->terminal(), rules);
    m_display->update();
}

void MyTermView::changeTextColorExp(const QString &pattern, QRgb foreground, QRgb)
{
    if (!m_term)
        return;
    // The pattern is trimmed before compiling; an empty or invalid pattern changes nothing.
    const QRegularExpression re(pattern.trimmed());
    if (pattern.trimmed().isEmpty() || !re.isValid())
        return;
    // The alpha byte is forced to opaque, so 0x336699 becomes 0xFF336699.
    m_term->terminal()->highlightMatches(re, foreground | 0xFF000000u);
    m_display->update();
}

void MyTermView::processCommand(const QString &line)
{
    m_tracker->processCommand(line);
}

QCoro::Task<void> MyTermView::updateCurrentDirectory(QString arg)
{
    return m_tracker->updateCurrentDirectory(std::move(arg));
}

bool MyTermView::onKey(QKeyEvent *event)
{
    // Only remote sessions are tracked, and only on a key press of Return or Enter, not on
    // release.
    if (event->type() == QEvent::KeyPress && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && m_term && !m_term->isLocal())
        processCommand(DirectoryTracker::currentLine(*m_term->terminal()));
    return false;
}

void MyTermView::pasteText(const QString &text)
{
    if (m_term)
        ItermLogic::pasteInto(m_term->terminal(), text);
}

CommandSender *MyTermView::openCommandSender(const CommandPtr &command)
{
    if (!command)
        return nullptr;
    auto *sender = new CommandSender(command->statement);
    sender->setBackgroundColor(WorkspaceColors::background());
    // The entry is held by a QPointer so the close handler can tell whether the overlay is already
    // gone.
    QPointer<OverlayEntry> entry = OverlayService::instance().showOverlay(window(), sender, false, 450, 320);
    connect(sender, &CommandSender::sendRequested, this, [this](const QString &text, bool toAll) {
        if (toAll)
            m_logic->sendCommandToAll(text);
        else
            pasteText(text + QStringLiteral("\r\n"));
    });
    connect(sender, &CommandSender::closeRequested, this, [entry] {
        if (entry)
            OverlayService::instance().removeOverlay(entry);
    });
    return sender;
}

void MyTermView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The colour is taken again on each show, so a theme change made while the tab was hidden
    // shows up.
    m_handle->setColor(WorkspaceColors::translucentBackground());
}
