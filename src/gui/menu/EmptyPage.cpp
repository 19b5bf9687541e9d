/*
 * Stores the page key and derives the widget's object name from it.
 */
#include "menu/EmptyPage.h"

EmptyPage::EmptyPage(const QString &pageKey, QWidget *parent) : QWidget(parent), m_key(pageKey)
{
    setObjectName(QStringLiteral("emptyPage_") + pageKey);
}
