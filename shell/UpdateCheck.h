#pragma once
// The quiet update check: a few seconds after the main window is minimised
// or hidden to the tray (and after an account was opened from the account
// dialog) the newest build number is fetched from our update host; when it
// is higher than ours the user is asked whether to start the update program.
// Every failure of the check is silent; without an update host (the
// default) nothing is checked at all.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // The program's own build, handed to the update program.
    static constexpr int BuildNumber = 540;
    static constexpr int kDelayMs = 3000;
    static constexpr int kTransferTimeoutMs = 15000;

    // messageParent carries the question (may be nullptr).
    explicit UpdateCheck(QWidget* messageParent = nullptr, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Starts (or restarts) the one-shot timer; the check runs 3 seconds later.
    void startDelayedCheck();
    // Fetches the version file now; returns at once, the answer comes later.
    // A check already under way is not started twice.
    void checkForUpdate();
    bool isChecking() const { return reply_ != nullptr; }

    // The version file: the update host + "soft.txt".
    static QString versionFileUrl();
    // The announced build of a version file's body; 0 when it is no number.
    static int parseBuild(const QByteArray& body);
    // The update program: "update" in the program folder. Never one in the
    // data folder: the updater replaces the files of its own folder.
    static QString updaterPath();
    // The folder of the installed program: the executable's folder, unless a
    // test named another one (an empty text goes back to the default).
    static QString programFolder();
    static void setProgramFolder(const QString& folder);
    // Whether the update program is there (自动升级 is offered only then).
    static bool updaterInstalled();
    // Help › 自动升级: starts the update program with our build number,
    // without a check; false (and no message) when it is missing.
    static bool startUpdater();

    QTimer onlineTimer;

Q_SIGNALS:
    // The check ended: the announced build (0 on any failure) and whether the
    // user was asked.
    void checkFinished(int announcedBuild, bool asked);

private:
    void onFinished();

    QPointer<QWidget> messageParent_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
};

// Starts a program with its arguments (split at blanks) without waiting for
// it; false when the file does not exist or could not be started.
bool ShellOpenIfExists(const QString& fileName, const QString& parameters);
