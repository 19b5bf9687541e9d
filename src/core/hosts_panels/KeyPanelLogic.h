#pragma once

#include "hosts_panels/KeyFile.h"
#include "records/SecureItem.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class HostStorage;

// What the key panels do with the store: import a key file, add the key
// under a name, and delete a key. Refusals are failure notices and leave the
// store unchanged. The key text and passphrase never reach the log.
class KeyPanelLogic : public QObject {
    Q_OBJECT
public:
    // Uses the Registry's HostStorage when store is null.
    explicit KeyPanelLogic(HostStorage *store = nullptr, QObject *parent = nullptr);

    HostStorage *store() const { return m_store; }

    // Asks for one file of any type and reads it; true when a file was taken.
    // A file that cannot be read leaves the imported file as it was.
    QCoro::Task<bool> importFile();
    // Takes a file read elsewhere.
    void setImported(KeyFile file);
    const std::optional<KeyFile> &imported() const { return m_file; }

    // Stores the imported key under the trimmed name with the trimmed
    // passphrase. Refused: empty name, a name in use, no imported key text.
    bool addKey(const QString &name, const QString &passphrase);

    // Asks, then marks and removes the key. Hosts using it keep their reference.
    QCoro::Task<bool> remove(SecureItemPtr key);

signals:
    void importedChanged();

private:
    HostStorage *m_store;
    std::optional<KeyFile> m_file;
};
