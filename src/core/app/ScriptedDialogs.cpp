/*
 * Answers dialog requests in tests from a queue filled by answer(). Each method builds a Request
 * and passes it to next, which records it, emits asked and pops the next answer; the method then
 * converts that QVariant to its result type, treating an invalid value as cancel.
 */
#include "app/ScriptedDialogs.h"

QVariant ScriptedDialogs::next(const Request &request)
{
    // Recorded before answering, so requests() also lists questions that had no queued answer.
    m_requests.append(request);
    emit asked(request.kind);
    // An empty queue yields an invalid QVariant, which callers read as cancel, false, an empty
    // list or 0.
    return m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
}

std::optional<QString> ScriptedDialogs::nextText(const Request &request)
{
    const QVariant v = next(request);
    // A null QVariant cancels too, unlike in pickColor.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

QCoro::Task<bool> ScriptedDialogs::confirm(QString title, QString text, QString, QString)
{
    co_return next({"confirm", title, text, {}, {}, false}).toBool();
}

QCoro::Task<void> ScriptedDialogs::alert(QString title, QString text)
{
    next({"alert", title, text, {}, {}, false});
    co_return;
}

QCoro::Task<std::optional<QString>> ScriptedDialogs::askText(QString title, QString message, QString hint,
                                                             bool hidden, QString)
{
    co_return nextText({"askText", title, message, hint, {}, hidden});
}

QCoro::Task<std::optional<DialogService::Credentials>> ScriptedDialogs::askCredentials(QString title, QString message,
                                                                                       QString username)
{
    const QVariant v = next({"askCredentials", title, message, username, {}, false});
    const QStringList pair = v.toStringList();
    // Anything but a two-item list cancels; the prefilled name is recorded in the hint field.
    if (!v.isValid() || pair.size() != 2)
        co_return std::nullopt;
    co_return Credentials{pair.at(0), pair.at(1)};
}

QCoro::Task<std::optional<QString>> ScriptedDialogs::openFile(QString title, QStringList extensions)
{
    co_return nextText({"openFile", title, {}, {}, extensions, false});
}

QCoro::Task<QStringList> ScriptedDialogs::openFiles(QString title, QStringList extensions)
{
    co_return next({"openFiles", title, {}, {}, extensions, false}).toStringList();
}

QCoro::Task<std::optional<QString>> ScriptedDialogs::pickDirectory(QString title)
{
    co_return nextText({"pickDirectory", title, {}, {}, {}, false});
}

QCoro::Task<std::optional<QString>> ScriptedDialogs::saveFile(QString title, QString suggestedName)
{
    co_return nextText({"saveFile", title, suggestedName, {}, {}, false});
}

QCoro::Task<std::optional<quint32>> ScriptedDialogs::pickColor(QString title, quint32)
{
    const QVariant v = next({"pickColor", title, {}, {}, {}, false});
    // Only an invalid value cancels; any other value goes through toUInt.
    if (!v.isValid())
        co_return std::nullopt;
    co_return v.toUInt();
}

QCoro::Task<int> ScriptedDialogs::exec(QObject *, QString kind)
{
    // An empty queue gives 0, which equals QDialog::Rejected.
    co_return next({kind, {}, {}, {}, {}, false}).toInt();
}
