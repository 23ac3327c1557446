#pragma once
// A keyring held in memory. Installed for its lifetime; the one it replaced
// comes back afterwards. available = false answers like a desktop without a
// keyring service.
#include "platform/Keyring.h"

#include <QMap>

class FakeKeyring : public Keyring {
public:
    FakeKeyring() : previous_(&Keyring::current()) { Keyring::setCurrent(this); }
    ~FakeKeyring() override { Keyring::setCurrent(previous_); }
    FakeKeyring(const FakeKeyring&) = delete;
    FakeKeyring& operator=(const FakeKeyring&) = delete;

    bool read(const QString& key, QString& secret) override
    {
        if (!available || !entries.contains(key)) return false;
        secret = entries.value(key);
        return true;
    }
    bool write(const QString& key, const QString& secret) override
    {
        if (!available) return false;
        entries.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override
    {
        if (!available) return false;
        entries.remove(key);
        return true;
    }

    QMap<QString, QString> entries;
    bool available = true;

private:
    Keyring* previous_;
};
