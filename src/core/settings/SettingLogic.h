#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

class Appearance;
class HostStorage;

// Controller of the settings screen. Holds the appearance operations: the
// seven colour presets, the five custom colours and the background picture.
// Each change is written to the store at once.
class SettingLogic : public QObject {
    Q_OBJECT
public:
    // The picture types the background chooser offers.
    static const QStringList &pictureExtensions();

    // Uses the Registry's HostStorage when store is null.
    explicit SettingLogic(HostStorage *store = nullptr, QObject *parent = nullptr);

    void saveTheme0() { applyPreset(0); }
    void saveTheme1() { applyPreset(1); }
    void saveTheme2() { applyPreset(2); }
    void saveTheme3() { applyPreset(3); }
    void saveTheme4() { applyPreset(4); }
    void saveTheme5() { applyPreset(5); }
    void saveTheme6() { applyPreset(6); }
    // saveTheme<n>: background and foreground (and for 5 the selection) of
    // the preset; the other colours keep their values.
    void applyPreset(int n);

    void setTerminalBackgroundColor(quint32 argb);
    void setTerminalForegroundColor(quint32 argb);
    void setTerminalCursorColor(quint32 argb);
    void setTerminalSelectionCursorColor(quint32 argb);
    void setTerminalSelectionColor(quint32 argb);

    // A new theme from the 24 single values becomes the theme in force and is stored.
    void _saveTheme();

    // Asks for a picture (jpg, jpeg, png, gif) and makes it the window
    // background; a cancelled chooser changes nothing.
    QCoro::Task<void> chooseBackgroundImage();
    // Drops the picture and restores the window colour and full opacity.
    void removeBackgroundImage();

    HostStorage &store() const { return *m_store; }

private:
    HostStorage *m_store;
    Appearance &m_look;
};
