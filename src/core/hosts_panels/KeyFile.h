#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// A key file read for import: its name, the key type taken from the name and
// its whole text.
struct KeyFile {
    QString fileName;
    QString type;
    QString text;

    // The part of the file name after its last "." (the whole name when it has none).
    static QString typeFromFileName(const QString &fileName);

    // Reads the whole file as UTF-8 text, off the GUI thread. Nothing when it
    // cannot be read or is not valid UTF-8; the reason goes to *error.
    static QCoro::Task<std::optional<KeyFile>> read(QString path, QString *error = nullptr);
};
