#pragma once

#include "app/Observable.h"
#include "records/SSHAccount.h"

#include <QObject>
#include <QString>

// The observable state of the hosts page: the connection form's inputs, the
// login method, the form's expansion and editing flags, the filtered host
// list and the last ping time per address.
class HostsState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum AuthMethod { PasswordAuth = 0, PublicKeyAuth = 1, KeyboardAuth = 2 };

    // The selector's texts, shown as they are.
    static inline const QString kPassword = QStringLiteral("Password");
    static inline const QString kPublicKey = QStringLiteral("Public Key");
    static inline const QString kKeyboard = QStringLiteral("Keyboard interactive");

    Rx<QString> addressInput;
    Rx<QString> portInput{QStringLiteral("22")};
    Rx<QString> usernameInput;
    Rx<QString> passwordInput;
    Rx<QString> nameInput;
    Rx<QString> remarkInput;
    Rx<QString> authMethodInput;
    Rx<QString> groupNameInput;
    Rx<QString> searchInput;

    Rx<int> authMethod{PasswordAuth};
    Rx<QString> selectedKeyUuid;
    Rx<bool> formExpanded{false};
    Rx<bool> editing{false};
    Rx<int> editIndex{-1};

    // Result of the last search or group filter; empty means no filter.
    RxList<SSHAccountPtr> filteredHosts;
    // Address -> last round trip in milliseconds; -1 while unmeasured or unreachable.
    RxMap pings;
    Rx<QString> syncButtonText{QStringLiteral("云同步")};

    // The ping entry of an address, -1 when there is none.
    int pingOf(const QString &address) const { return pings.value(address).toInt(-1); }
};
