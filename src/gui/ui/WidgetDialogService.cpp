/*
 * Implements DialogService with Qt widget dialogs. Each coroutine builds its dialog, hands it to
 * run() and awaits it without a nested event loop. run() sets the modality, opens the dialog,
 * emits opened() with a kind tag and awaits finished; the caller then reads the widgets' values. A
 * DialogGuard deletes each dialog later when the coroutine ends. Every reader checks guard.dialog
 * first, so a dialog destroyed while awaited gives the cancel result instead of a read from a dead
 * widget. window() supplies the parent for every dialog.
 */
#include "ui/WidgetDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A small form: a message and one or two fields, OK and Cancel.
struct TextForm {
    QDialog *dialog;
    QLineEdit *first;
    // Null when the form was made with one field.
    QLineEdit *second;
};

// The label is added only for a non-empty message. Every widget is a child of the dialog, so all
// are destroyed with it.
TextForm makeForm(QWidget *parent, const QString &title, const QString &message, bool twoFields)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    if (!message.isEmpty()) {
        auto *label = new QLabel(message, dialog);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *first = new QLineEdit(dialog);
    layout->addWidget(first);
    QLineEdit *second = nullptr;
    if (twoFields) {
        second = new QLineEdit(dialog);
        layout->addWidget(second);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Accept and reject set the result code that finished carries to run().
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return {dialog, first, second};
}

// Deletes the dialog when the awaiting coroutine leaves its scope.
struct DialogGuard {
    // QPointer, so a dialog already destroyed with its parent is not deleted again.
    QPointer<QDialog> dialog;
    ~DialogGuard()
    {
        if (dialog)
            dialog->deleteLater();
    }
};

} // namespace

WidgetDialogService::WidgetDialogService(QObject *parent) : DialogService(parent) {}

QWidget *WidgetDialogService::window() const
{
    // m_window is a QPointer, so a destroyed window falls back to the active window. That can be
    // null, which leaves the dialogs top-level.
    if (m_window)
        return m_window;
    return QApplication::activeWindow();
}

QString WidgetDialogService::nameFilter(const QStringList &extensions)
{
    // An empty list matches every file. Otherwise, for example, {"png", "jpg"} gives "(*.png
    // *.jpg)".
    if (extensions.isEmpty())
        return QStringLiteral("* (*)");
    QStringList patterns;
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext;
    return QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

QCoro::Task<int> WidgetDialogService::run(QDialog *dialog, QString kind)
{
    QPointer<QDialog> guard(dialog);
    // A dialog with a parent blocks only that window; one without a parent blocks the whole
    // application.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, unlike exec(); the wait happens in the co_await below.
    dialog->open();
    // Emitted after open() so listeners receive a dialog that is already showing.
    emit opened(dialog, kind);
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // If the dialog was destroyed while awaited, the result counts as Rejected.
    co_return guard ? result : int(QDialog::Rejected);
}

QCoro::Task<bool> WidgetDialogService::confirm(QString title, QString text, QString okText, QString cancelText)
{
    // NoButton, so the two buttons below are the only ones, each with its own role. Enter picks ok
    // and Escape picks cancel.
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, window());
    DialogGuard guard{box};
    QPushButton *cancel = box->addButton(cancelText, QMessageBox::RejectRole);
    cancel->setFlat(true);
    QPushButton *ok = box->addButton(okText, QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(cancel);
    co_await run(box, QStringLiteral("confirm"));
    // True only when ok was the button clicked; Escape, cancel or a destroyed box give false.
    co_return guard.dialog && box->clickedButton() == ok;
}

QCoro::Task<void> WidgetDialogService::alert(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, window());
    DialogGuard guard{box};
    co_await run(box, QStringLiteral("alert"));
}

QCoro::Task<std::optional<QString>> WidgetDialogService::askText(QString title, QString message, QString hint,
                                                                 bool hidden, QString initial)
{
    // With hidden set, the field echoes as a password.
    TextForm form = makeForm(window(), title, message, false);
    DialogGuard guard{form.dialog};
    form.first->setPlaceholderText(hint);
    form.first->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    form.first->setText(initial);
    const int result = co_await run(form.dialog, QStringLiteral("askText"));
    // Cancel or a destroyed dialog give nullopt. An accepted empty field still returns an empty
    // string.
    if (!guard.dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return form.first->text();
}

QCoro::Task<std::optional<DialogService::Credentials>> WidgetDialogService::askCredentials(QString title,
                                                                                           QString message,
                                                                                           QString username)
{
    TextForm form = makeForm(window(), title, message, true);
    DialogGuard guard{form.dialog};
    form.first->setText(username);
    form.second->setEchoMode(QLineEdit::Password);
    // When the user name is already filled in, focus goes to the password field.
    if (!username.isEmpty())
        form.second->setFocus();
    const int result = co_await run(form.dialog, QStringLiteral("askCredentials"));
    if (!guard.dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return Credentials{form.first->text(), form.second->text()};
}

namespace {
// Forces the Qt widget file dialog instead of the platform one, for every file picker here.
QFileDialog *fileDialog(QWidget *parent, const QString &title)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog;
}
} // namespace

QCoro::Task<std::optional<QString>> WidgetDialogService::openFile(QString title, QStringList extensions)
{
    QFileDialog *dialog = fileDialog(window(), title);
    DialogGuard guard{dialog};
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(extensions));
    const int result = co_await run(dialog, QStringLiteral("openFile"));
    // An accepted dialog with no selection still returns nullopt.
    if (!guard.dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<QStringList> WidgetDialogService::openFiles(QString title, QStringList extensions)
{
    QFileDialog *dialog = fileDialog(window(), title);
    DialogGuard guard{dialog};
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(nameFilter(extensions));
    const int result = co_await run(dialog, QStringLiteral("openFiles"));
    if (!guard.dialog || result != QDialog::Accepted)
        co_return QStringList{};
    co_return dialog->selectedFiles();
}

QCoro::Task<std::optional<QString>> WidgetDialogService::pickDirectory(QString title)
{
    QFileDialog *dialog = fileDialog(window(), title);
    DialogGuard guard{dialog};
    dialog->setFileMode(QFileDialog::Directory);
    // Only folders are listed, and the selection is the chosen directory.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const int result = co_await run(dialog, QStringLiteral("pickDirectory"));
    if (!guard.dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<std::optional<QString>> WidgetDialogService::saveFile(QString title, QString suggestedName)
{
    QFileDialog *dialog = fileDialog(window(), title);
    DialogGuard guard{dialog};
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Pre-fills the file name field with the suggestion.
    dialog->selectFile(suggestedName);
    const int result = co_await run(dialog, QStringLiteral("saveFile"));
    if (!guard.dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<std::optional<quint32>> WidgetDialogService::pickColor(QString title, quint32 initial)
{
    // initial is a packed RGBA value. The alpha channel is shown so it survives the round trip,
    // and rgba() returns the same packing.
    auto *dialog = new QColorDialog(QColor::fromRgba(initial), window());
    DialogGuard guard{dialog};
    dialog->setWindowTitle(title);
    dialog->setOption(QColorDialog::ShowAlphaChannel, true);
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    const int result = co_await run(dialog, QStringLiteral("pickColor"));
    if (!guard.dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedColor().rgba();
}

QCoro::Task<int> WidgetDialogService::exec(QObject *object, QString kind)
{
    // Anything that is not a QDialog is rejected at once and never shown.
    auto *dialog = qobject_cast<QDialog *>(object);
    if (!dialog)
        co_return int(QDialog::Rejected);
    // A parentless dialog is attached to the window so run() makes it window-modal. Qt::Dialog is
    // passed because setParent resets the flags, and without it the dialog would become a child
    // widget inside the window.
    if (!dialog->parentWidget() && window())
        dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
    co_return co_await run(dialog, kind);
}
