/*
 * Turns QtKeychain's asynchronous jobs into calls that return a plain bool. Each DesktopKeyring
 * method makes a job, sets its key and hands it to runKeyringJob, which owns it from then on,
 * waits in a local event loop and returns the job's error, or no value on a timeout. That loop
 * still delivers timers and other events, so other code of the program can run before a call
 * returns.
 */
#include "platform/Keyring.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "quillmarch.keyring")

Keyring* g_currentKeyring = nullptr;

constexpr const char* kKeyringService = "quillmarch";
constexpr int kKeyringTimeoutMs = 5000;

// Runs a job to its end, lets fetch read its result and frees it. No value
// when the keyring did not answer in time (the job then frees itself when
// the answer comes). Error texts are logged, never a secret.
template <typename Job, typename Fetch>
std::optional<QKeychain::Error> runKeyringJob(Job* job, const char* what, Fetch fetch)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kKeyringTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The answer may come during start() already; a quit() before exec() is lost, so entering the
    // loop then would wait out the whole 5000 ms.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        qCWarning(lcKeyring) << what << "got no answer from the keyring";
        // The handler refers to done and loop, which end with this call, so a late answer must not
        // reach it.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        return std::nullopt;
    }
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qCWarning(lcKeyring) << what << "failed:" << job->errorString();
    // Skipped for EntryNotFound too, so read() then leaves the caller's secret unchanged.
    if (error == QKeychain::NoError) fetch(job);
    delete job;
    return error;
}

} // namespace

Keyring& Keyring::current()
{
    static DesktopKeyring desktop;
    return g_currentKeyring ? *g_currentKeyring : desktop;
}

void Keyring::setCurrent(Keyring* keyring) { g_currentKeyring = keyring; }

bool DesktopKeyring::read(const QString& key, QString& secret)
{
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kKeyringService));
    job->setKey(key);
    const auto error =
        runKeyringJob(job, "reading a secret", [&secret](QKeychain::ReadPasswordJob* j) { secret = j->textData(); });
    return error == QKeychain::NoError;
}

bool DesktopKeyring::write(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeyringService));
    job->setKey(key);
    job->setTextData(secret);
    return runKeyringJob(job, "storing a secret", [](QKeychain::WritePasswordJob*) {}) == QKeychain::NoError;
}

bool DesktopKeyring::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kKeyringService));
    job->setKey(key);
    const auto error = runKeyringJob(job, "removing a secret", [](QKeychain::DeletePasswordJob*) {});
    // A timeout gives no value, which equals neither error, so it counts as a failure.
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
