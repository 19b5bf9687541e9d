/*
 * Lays out one TermsTitle per tab name of the logic's state, wrapping them onto lines within the
 * width less the right reserve, and reports the resulting height through heightForWidth. The
 * titles are recreated whenever the tab list changes, while a change of the current tab only
 * updates their selected flags. Clicking a title asks the logic to select that tab; clicking its
 * close mark asks the logic to close it.
 */
#include "workspace/TabStrip.h"

#include "settings/Appearance.h"
#include "workspace/ItermLogic.h"
#include "workspace/TermsTitle.h"

TabStrip::TabStrip(ItermLogic *logic, QWidget *parent) : QWidget(parent), m_logic(logic)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(&logic->state().tabNames, &Observable::changed, this, &TabStrip::rebuild);
    connect(&logic->state().currentTab, &Observable::changed, this, &TabStrip::select);
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, [this] {
        for (TermsTitle *t : std::as_const(m_titles))
            t->update();
    });
    rebuild();
}

TermsTitle *TabStrip::title(const QString &name) const
{
    for (TermsTitle *t : m_titles)
        if (t->name() == name)
            return t;
    return nullptr;
}

void TabStrip::rebuild()
{
    // Every title is destroyed and recreated, so pointers taken from titles() do not survive a
    // change of the tab list.
    qDeleteAll(m_titles);
    m_titles.clear();
    const QString current = m_logic->state().currentTab();
    for (const QString &name : m_logic->state().tabNames) {
        auto *t = new TermsTitle(name, name == current, this);
        connect(t, &TermsTitle::selectRequested, m_logic, &ItermLogic::addTermsTitle);
        // Queued: the title goes away while closing.
        connect(t, &TermsTitle::closeRequested, m_logic, &ItermLogic::closeTerm, Qt::QueuedConnection);
        t->show();
        m_titles << t;
    }
    arrange(width(), true);
    updateGeometry();
}

void TabStrip::select()
{
    const QString current = m_logic->state().currentTab();
    for (TermsTitle *t : std::as_const(m_titles))
        t->setSelected(t->name() == current);
}

int TabStrip::arrange(int width, bool move) const
{
    if (m_titles.isEmpty())
        return 0;
    // At least 1 px, so a strip narrower than the reserve still places one title per line.
    const int right = std::max(1, width - RightReserve);
    int x = 0, y = 0, lineHeight = 0;
    for (TermsTitle *t : m_titles) {
        const QSize s = t->sizeHint();
        // A title at the start of a line never wraps, even when it is wider than the line. With
        // width 500 the limit is 400: titles 150 wide sit at x 0 and 152, and the third (304 + 150
        // > 400) starts a new line at y 35 for titles 30 high.
        if (x > 0 && x + s.width() > right) {
            x = 0;
            y += lineHeight + LineGap;
            lineHeight = 0;
        }
        if (move)
            t->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + TitleGap;
        lineHeight = std::max(lineHeight, s.height());
    }
    // The last line's top plus its tallest title: 35 + 30 = 65 for the two lines above.
    return y + lineHeight;
}

int TabStrip::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize TabStrip::sizeHint() const
{
    // With no width yet, the height is measured at 400 px.
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void TabStrip::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
    // A geometry update is requested only when the wrapped height differs from the current height,
    // not on every resize.
    if (height() != heightForWidth(width()))
        updateGeometry();
}
