/*
 * Applies the settings screen's appearance changes to the shared Appearance and writes each one to
 * HostStorage at once. Each colour setter changes one single value; _saveTheme() then rebuilds the
 * whole theme from all 24 singles, makes it the theme in force and stores its JSON. The background
 * picture methods write the bg path and the opacity into the configuration map and set the window
 * colour; AppearanceRestore reads these same keys at start-up.
 */
#include "settings/SettingLogic.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "settings/Appearance.h"
#include "settings/ThemePreset.h"
#include "store/HostStorage.h"

#include <QPointer>

namespace {
const QString kBg = QStringLiteral("bg");
const QString kOpacity = QStringLiteral("terminalBackgroundOpacity");
}

const QStringList &SettingLogic::pictureExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif")};
    return extensions;
}

SettingLogic::SettingLogic(HostStorage *store, QObject *parent)
    : QObject(parent), m_store(store ? store : Registry::instance().find<HostStorage>()), m_look(Appearance::instance())
{
    Q_ASSERT(m_store);
}

void SettingLogic::applyPreset(int n)
{
    // n is the preset's operation number, not its place in the list: byOperation(1) finds the
    // third entry of ThemePreset::all(). An unknown number changes nothing.
    const ThemePreset *preset = ThemePreset::byOperation(n);
    if (!preset)
        return;
    m_look.backgroundColor.set(preset->background);
    m_look.foregroundColor.set(preset->foreground);
    // Only a preset with a selection colour (operation 5) changes the selection; the others keep
    // the current one.
    if (preset->selection)
        m_look.selectionColor.set(*preset->selection);
    _saveTheme();
}

void SettingLogic::setTerminalBackgroundColor(quint32 argb)
{
    m_look.backgroundColor.set(argb);
    _saveTheme();
}

void SettingLogic::setTerminalForegroundColor(quint32 argb)
{
    m_look.foregroundColor.set(argb);
    _saveTheme();
}

void SettingLogic::setTerminalCursorColor(quint32 argb)
{
    m_look.cursorColor.set(argb);
    _saveTheme();
}

void SettingLogic::setTerminalSelectionCursorColor(quint32 argb)
{
    m_look.selectionCursorColor.set(argb);
    _saveTheme();
}

void SettingLogic::setTerminalSelectionColor(quint32 argb)
{
    m_look.selectionColor.set(argb);
    _saveTheme();
}

void SettingLogic::_saveTheme()
{
    const TerminalTheme theme = m_look.themeFromSingles();
    // The theme is rebuilt from all the singles, so any single changed earlier without a save is
    // stored here too.
    m_look.terminalTheme.set(theme);
    m_store->storeTheme(theme.toJson());
}

QCoro::Task<void> SettingLogic::chooseBackgroundImage()
{
    QPointer<SettingLogic> self(this);
    DialogService *dialogs = DialogService::get();
    if (!dialogs)
        co_return;
    const auto path = co_await dialogs->openFile(I18n::t(QStringLiteral("选择一张背景图片")), pictureExtensions());
    // The object may be destroyed while the dialog is open, and self catches that; an absent or
    // empty path, as from a cancelled chooser, changes nothing.
    if (!self || !path || path->isEmpty())
        co_return;
    qCInfo(lcSettings) << "background picture chosen";
    m_store->configs.insert(kBg, *path);
    m_store->storeConfig();
    m_look.sidebarColor.set(0x00000000);
    // A fully transparent window colour and terminal opacity 0 let the picture show through; the
    // opacity is stored as the integer 0, which restoreOpacity reads as 0.0.
    m_look.terminalBackgroundOpacity.set(0.0);
    m_store->configs.insert(kOpacity, 0);
    m_store->storeConfig();
}

void SettingLogic::removeBackgroundImage()
{
    // An empty bg string counts as no picture for AppearanceRestore, so the transparent window
    // colour is not set again after a restart.
    m_store->configs.insert(kBg, QString());
    m_store->storeConfig();
    m_look.sidebarColor.set(Appearance::DefaultSidebarColor);
    m_look.terminalBackgroundOpacity.set(1.0);
    m_store->configs.insert(kOpacity, 1);
    m_store->storeConfig();
}
