#pragma once
// An account made from the real template in the test home, opened on a data
// module of its own. Password prompts are answered from a queue.
#include "core/AccountService.h"

#include <QStringList>
#include <memory>

class DataModule;

class TestAccountUi : public AccountUi {
public:
    QStringList passwords;     // answers to the next password prompts
    int passwordPrompts = 0;
    QStringList promptCaptions;
    bool askPassword(const QString& groupCaption, QString& entry) override;
};

class TestAccount {
public:
    // Creates the data module (when none exists) and an account named name.
    explicit TestAccount(const QString& name = QStringLiteral("test"), bool open = true);
    ~TestAccount();
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    QString path() const { return path_; }
    bool open();
    DataModule* data() const { return data_; }
    TestAccountUi ui;

private:
    QString path_;
    DataModule* data_ = nullptr;
    bool ownsData_ = false;
};
