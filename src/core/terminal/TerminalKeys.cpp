// Keyboard and mouse input of TerminalEmulator: Qt keys to the bytes a
// terminal sends, through libvterm's keyboard layer.
#include "terminal/TerminalEmulator.h"

#include <vterm.h>

namespace {

VTermModifier toVTermMods(Qt::KeyboardModifiers mods)
{
    int m = VTERM_MOD_NONE;
    if (mods & Qt::ShiftModifier)
        m |= VTERM_MOD_SHIFT;
    if (mods & Qt::AltModifier)
        m |= VTERM_MOD_ALT;
    if (mods & Qt::ControlModifier)
        m |= VTERM_MOD_CTRL;
    return VTermModifier(m);
}

VTermKey toVTermKey(int key, Qt::KeyboardModifiers mods)
{
    const bool keypad = mods & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Return: return VTERM_KEY_ENTER;
    case Qt::Key_Enter: return keypad ? VTERM_KEY_KP_ENTER : VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

// The control byte for Ctrl plus a key, as terminals have always sent it
// (Ctrl-A is 0x01, Ctrl-[ is ESC, Ctrl-Space is NUL); -1 when there is none.
int controlByte(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2: return 0x00;
    case Qt::Key_BracketLeft:
    case Qt::Key_3: return 0x1b;
    case Qt::Key_Backslash:
    case Qt::Key_4: return 0x1c;
    case Qt::Key_BracketRight:
    case Qt::Key_5: return 0x1d;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6: return 0x1e;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
    case Qt::Key_7: return 0x1f;
    case Qt::Key_Question:
    case Qt::Key_8: return 0x7f;
    default: return -1;
    }
}

} // namespace

bool TerminalEmulator::sendKey(int qtKey, Qt::KeyboardModifiers mods, const QString &text)
{
    VTermModifier vmods = toVTermMods(mods);
    if (qtKey == Qt::Key_Backtab)
        vmods = VTermModifier(vmods | VTERM_MOD_SHIFT);

    if (const VTermKey key = toVTermKey(qtKey, mods); key != VTERM_KEY_NONE) {
        vterm_keyboard_key(m_vt, key, vmods);
        flushOutput();
        return true;
    }

    if (mods & Qt::ControlModifier) {
        if (const int b = controlByte(qtKey); b >= 0) {
            QByteArray bytes;
            if (mods & Qt::AltModifier)
                bytes.append('\x1b');
            bytes.append(char(b));
            sendBytes(bytes);
            return true;
        }
    }

    // Printable text: the event's text, or the key itself when a modifier
    // left the text empty.
    QString chars = text;
    if (chars.isEmpty() || chars.at(0).unicode() < 0x20 || chars.at(0).unicode() == 0x7f) {
        if (qtKey >= 0x20 && qtKey < 0x7f) {
            const QChar c = QChar(char16_t(qtKey));
            chars = (mods & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
        } else if (!chars.isEmpty()) {
            sendBytes(chars.toUtf8()); // a control character the key map does not know
            return true;
        } else {
            return false;
        }
    }
    for (const char32_t cp : chars.toUcs4())
        vterm_keyboard_unichar(m_vt, cp, vmods);
    flushOutput();
    return true;
}

void TerminalEmulator::mouseMove(int row, int col, Qt::KeyboardModifiers mods)
{
    // libvterm reports presses whether or not the program asked for them.
    if (m_mouseMode == MouseMode::None)
        return;
    vterm_mouse_move(m_vt, row, col, toVTermMods(mods));
    flushOutput();
}

void TerminalEmulator::mouseButton(int button, bool pressed, Qt::KeyboardModifiers mods)
{
    if (m_mouseMode == MouseMode::None)
        return;
    vterm_mouse_button(m_vt, button, pressed, toVTermMods(mods));
    flushOutput();
}

void TerminalEmulator::focusIn()
{
    vterm_state_focus_in(m_state);
    flushOutput();
}

void TerminalEmulator::focusOut()
{
    vterm_state_focus_out(m_state);
    flushOutput();
}
