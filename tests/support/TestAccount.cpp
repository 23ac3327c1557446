/*
 * Makes an account file in the test home and opens it through AccountService, which gets `ui` to
 * answer its password prompts. The constructor opens at once by default; to queue passwords first,
 * pass false, fill `ui.passwords`, then call open().
 */
#include "support/TestAccount.h"

#include "core/AccountState.h"
#include "core/DataModule.h"

bool TestAccountUi::askPassword(const QString& groupCaption, QString& entry)
{
    ++passwordPrompts;
    promptCaptions << groupCaption;
    if (passwords.isEmpty()) return false;
    entry = passwords.takeFirst();
    return true;
}

TestAccount::TestAccount(const QString& name, bool openNow)
{
    data_ = DataModule::instance();
    if (!data_) {
        data_ = new DataModule;
        ownsData_ = true;
    }
    path_ = AccountService::pathForName(name);
    AccountService::createAccountFile(path_);
    if (openNow) open();
}

bool TestAccount::open() { return AccountService::openAccount(path_, false, ui); }

TestAccount::~TestAccount()
{
    // An instance that found a data module already there leaves it and the account state alone.
    if (ownsData_) {
        delete data_;
        Account() = AccountState();
    }
}
