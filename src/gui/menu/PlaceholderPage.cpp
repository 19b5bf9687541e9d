/*
 * Stores the page key and derives the widget's object name from it.
 */
#include "menu/PlaceholderPage.h"

PlaceholderPage::PlaceholderPage(const QString &pageKey, QWidget *parent) : QWidget(parent), m_key(pageKey)
{
    setObjectName(QStringLiteral("placeholderPage_") + pageKey);
}
