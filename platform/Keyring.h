#pragma once
// Secrets kept in the user's desktop keyring (the Secret Service or KWallet).
// The program reaches it through Keyring::current(); the real layer uses
// QtKeychain, tests install a fake. Nothing is ever kept in a file of ours:
// without a keyring service every call fails.
#include <QString>

class Keyring {
public:
    virtual ~Keyring() = default;

    // The secret stored under key; false when there is none or no keyring answers.
    virtual bool read(const QString& key, QString& secret) = 0;
    // Stores secret under key, replacing what was there; false on failure.
    virtual bool write(const QString& key, const QString& secret) = 0;
    // Removes the entry; true when it is gone (or was never there).
    virtual bool remove(const QString& key) = 0;

    // The layer in use: the one installed by setCurrent, else the desktop one.
    static Keyring& current();
    // Installs a layer (not owned; nullptr goes back to the desktop keyring).
    static void setCurrent(Keyring* keyring);
};

// The desktop keyring through QtKeychain, under the service "quillmarch".
// Each call waits for the keyring's answer (at most a few seconds) without
// taking user input meanwhile. The insecure fallback of QtKeychain (a plain
// settings file) stays off.
class DesktopKeyring : public Keyring {
public:
    bool read(const QString& key, QString& secret) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;
};
