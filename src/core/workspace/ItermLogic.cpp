/*
 * Controls the terminal workspace. It creates and destroys MyTerm sessions and keeps the
 * observable ItermState in step. Opening a tab picks a unique name and registers the session in
 * termViews. The name then goes to the front of tabNames, becomes currentTab, and a focus request
 * is emitted. Closing a tab stops and closes the session, removes it from tabNames and termViews,
 * selects a neighbour and deletes the session later.
 */
#include "workspace/ItermLogic.h"

#include "app/Log.h"
#include "session/MyTerm.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/TabNames.h"

#include <QTimer>

ItermLogic::ItermLogic(QObject *parent) : QObject(parent) {}

ItermLogic::~ItermLogic()
{
    // Sessions are children of this object; end them before they go.
    for (MyTerm *term : m_state.termViews.value()) {
        if (term)
            term->close();
    }
}

QString ItermLogic::uniqueTabName(const QString &wanted) const
{
    // The placeholder "normal" is a key of termViews, so no real tab can take that name.
    const auto &views = m_state.termViews.value();
    return TabNames::unique(wanted, [&views](const QString &n) { return views.contains(n); });
}

MyTerm *ItermLogic::session(const QString &name) const
{
    // Unknown names and the placeholder both give nullptr.
    return m_state.termViews.value().value(name, nullptr);
}

MyTerm *ItermLogic::openTab(SSHAccountPtr account, const QString &wantedName, bool isLocal)
{
    const QString name = uniqueTabName(wantedName);
    auto *term = new MyTerm(std::move(account), name, isLocal, this);
    term->setSessionInfo(&m_state.sessionInfo);
    qCInfo(lcWorkspace) << "open tab" << name << (isLocal ? "local" : "ssh");
    // The map is copied, changed and set as a whole, so observers of termViews are notified of the
    // new value.
    auto views = m_state.termViews.value();
    views.insert(name, term);
    m_state.termViews.set(std::move(views));
    addTermsTitle(name);
    emit showTerminalRequested();
    return term;
}

MyTerm *ItermLogic::openTab(SSHAccountPtr account, bool isLocal)
{
    const QString wanted = wantedName(account, isLocal);
    return openTab(std::move(account), wanted, isLocal);
}

QString ItermLogic::wantedName(const SSHAccountPtr &account, bool isLocal)
{
    if (isLocal || !account)
        return QStringLiteral("Bash");
    if (account->name && !account->name->isEmpty())
        return *account->name;
    return account->host;
}

void ItermLogic::addTermsTitle(const QString &name)
{
    // Calling it for a name already in the strip only reselects it and requests focus.
    if (!m_state.tabNames.items().contains(name))
        m_state.tabNames.insert(0, name);
    m_state.currentTab.set(name);
    emit focusRequested(name);
}

void ItermLogic::closeTerm(const QString &name)
{
    // Unknown names return early, before any session is touched.
    const qsizetype p = m_state.tabNames.indexOf(name);
    if (p < 0)
        return;
    MyTerm *term = session(name);
    if (term) {
        term->stopStatusTimer();
        // Also when no poll ran: a side-panel feature may have made the
        // entry, and a later tab of the same name must not inherit it.
        term->closeTermInfo();
        // Nothing else uses the connection or the shell once the tab is gone.
        term->close();
    }
    qCInfo(lcWorkspace) << "close tab" << name;

    m_state.tabNames.removeAt(p);
    auto views = m_state.termViews.value();
    views.remove(name);
    m_state.termViews.set(std::move(views));

    // Example: with tabs A, B, C, closing B (position 1) selects A; closing A (position 0) selects
    // B, now at position 0.
    if (m_state.tabNames.isEmpty())
        m_state.currentTab.set(ItermState::kNormal);
    else
        m_state.currentTab.set(m_state.tabNames.at(p > 0 ? p - 1 : 0));

    // Deletion waits for the event loop, after the state updates above have been delivered.
    if (term)
        term->deleteLater();
}

void ItermLogic::sendCommandToAll(const QString &text)
{
    // Works on a copy of the names, in strip order.
    const QList<QString> names = m_state.tabNames.items();
    for (const QString &name : names) {
        if (MyTerm *term = session(name))
            pasteInto(term->terminal(), text + QStringLiteral("\r\n"));
    }
}

void ItermLogic::pasteInto(TerminalEmulator *terminal, const QString &text)
{
    if (terminal && !text.isEmpty())
        terminal->paste(text);
}
