#pragma once
// Opening, creating, switching and deleting accounts, and the values loaded
// for the whole program when an account opens. Windows take part through
// AccountUi; the rules themselves need none.
#include "core/AccountRebuild.h"

#include <QString>
#include <QStringList>
#include <functional>

class Database;
class QWidget;

// What opening an account asks of the windows.
class AccountUi {
public:
    virtual ~AccountUi() = default;
    virtual QWidget* messageParent() { return nullptr; }
    // Asks for the account password; false when the user cancels.
    virtual bool askPassword(const QString& groupCaption, QString& entry);
    virtual void setStartCaption() {}
    virtual void showMainWindow() {}
    virtual void closeMainWindow() {}
    // The connection is open on the new file: menus and commands become available.
    virtual void accountConnected() {}
    // Before another account is shown the open collector goes.
    virtual void freeCollector() {}
    // Not silent, after connecting: the collector of [SYS] showTopfrm.
    virtual void showStartupCollector() {}
    // The account is open and loaded (daily checks run here).
    virtual void accountOpened() {}
    // Before another account may replace the open one: the module views go.
    virtual void freeModuleViews() {}
    // After an account was opened from the account dialog.
    virtual void openStartView() {}
    virtual void startUpdateCheck() {}
    // Runs work once the account's window is on screen and open to the user
    // (after a silent opening; never, where there is no such window).
    virtual void whenShownOpen(std::function<void()> work) { (void)work; }
};

class AccountService {
public:
    // AppDir() + "data/".
    static QString accountFolder();
    // Names (without ".lmz") of the account files directly in accountFolder().
    static QStringList listAccountFiles();
    static QString pathForName(const QString& name);
    // True when both paths name one file.
    static bool samePath(const QString& a, const QString& b);

    // Opens path as the account. Silent: no prompt and no window (auto-start).
    // A file that does not open with DbPassword() is keyed with its
    // password: knownPassword is tried first, then the user is asked (the
    // silent opening takes the password kept in the keyring instead).
    static bool openAccount(const QString& path, bool silent, AccountUi& ui, const QString& knownPassword = QString());
    // The opening at program start: as openAccount, but the file's quick
    // check (a read of the whole file) runs in a worker thread beside the
    // first paint instead of before it. A file that fails it is closed
    // again with the format message. ui's messageParent() (the main window)
    // carries the answer; ui must live as long as it (without one the check
    // runs before, as openAccount's).
    static bool openAccountAtStart(const QString& path, AccountUi& ui);
    // Connects the data module to path, sets the account folders and upgrades.
    // An already open connection to path may be handed over in opened.
    static bool connectAndUpgrade(const QString& path, AccountUi& ui, Database* opened = nullptr);
    static void setAccountFolders(const QString& path);
    // After the account file at path was deleted: its photo and attachment
    // folders ("的照片", "的附件") go when they are empty; a folder that
    // still holds files stays.
    static void removeEmptyAccountFolders(const QString& path);

    // Reloads CalendarStyles and their icons.
    static bool loadCalendarStyles();
    // The lower-case column names of userinfo except mypic, joined by ",".
    static QString getUserinfoColumns();
    static void forgetUserinfoColumns();

    // Writes a fresh copy of the template to path. An existing file is moved
    // into the backup folder first, never destroyed. False and a reason
    // when that or the copy fails.
    static bool createAccountFile(const QString& path, QString* error = nullptr);

    // Whether the input is the password stored in usermsg.password (a digest,
    // or an older enciphered text; blank means no password).
    static bool checkStoredPassword(const QString& input, const QString& stored);
    // Stores a new account password (as a digest) and keys the file with it,
    // or removes it (" ") and keys the file with DbPassword() again
    // (AccountKey::change). A password kept in the keyring follows.
    // progress, when given, is told how the file is written anew (false stops
    // it before the new file is in place; nothing is changed then). why, when
    // given, receives the reason of a failure.
    static bool setAccountPassword(const QString& password, const AccountRebuild::Progress& progress = {},
                                   QString* why = nullptr);
    static bool removeAccountPassword(const AccountRebuild::Progress& progress = {}, QString* why = nullptr);
    // Writes value (a digest, or " " for none) into usermsg.password of the
    // open account, nothing else; inside a transaction when one is open.
    static bool storeAccountPasswordValue(const QString& value);
    // The same into the account file open in db.
    static bool storeAccountPasswordValueIn(Database& db, const QString& value);
    // Same for the password safe (usermsg.field2).
    static bool setSafePassword(const QString& password);

private:
    // openAccount; with checkBesideFirstPaint (and a window of ui to carry
    // the answer) the quick check runs in the background after the opening.
    static bool openChecked(const QString& path, bool silent, AccountUi& ui, const QString& knownPassword,
                            bool checkBesideFirstPaint);
};
