#include "support/TestHome.h"

#include "support/FakeKeyring.h"
#include "support/GuiReadCheck.h"

#include "platform/AppDir.h"
#include "platform/PinnedLocalZone.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& root()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
int g_generation = 0;
QString g_home;
} // namespace

void TestHome::prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every statement the window runs is looked at before any connection opens.
    GuiReadCheck::start();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The zone as the program's start leaves it.
    PinnedLocalZone::pin();
    // No test reaches the user's own keyring: by default there is none.
    static FakeKeyring noKeyring;
    noKeyring.available = false;
    root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qmtest-XXXXXX"));
    reset();
}

QString TestHome::path() { return g_home; }

QString TestHome::reset()
{
    if (!root()) root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qmtest-XXXXXX"));
    g_home = root()->path() + QStringLiteral("/home%1/").arg(++g_generation);
    QDir().mkpath(g_home);
    QDir().mkpath(g_home + QStringLiteral("xdg-config"));
    QDir().mkpath(g_home + QStringLiteral("xdg-data"));
    qputenv("QUILLMARCH_HOME", g_home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home + QStringLiteral("xdg-config")).toUtf8());
    qputenv("XDG_DATA_HOME", (g_home + QStringLiteral("xdg-data")).toUtf8());
    ResetAppDir();
    return g_home;
}
