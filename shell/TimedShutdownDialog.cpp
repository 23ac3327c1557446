/*
 * Shuts down, restarts or logs off the computer at a chosen time of day. The window is also the
 * owner of the timer: 启动 arms it and hides the window, 中止 stops it, and hiding or closing the
 * window leaves it running. Each tick compares the clock with the time field and, on a match, goes
 * through the optional countdown, the beforePowerAction callback, the power request and, once that
 * is accepted, the afterPowerAccepted callback. acting_ keeps ticks out while one such run is
 * under way, and refusedAt_ remembers the last refusal.
 */
#include "shell/TimedShutdownDialog.h"

#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "shell/ShutdownCountdownBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Stays null until showShared first runs, so a caller of shared() must expect null.
QPointer<TimedShutdownDialog> g_sharedDateWindow;

const QString kTimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

TimedShutdownDialog::TimedShutdownDialog(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmsetdate"));
    setWindowTitle(QStringLiteral("定时关机"));
    // CustomizeWindowHint drops the default decorations, so only the listed ones are requested: no
    // minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    const QString icon = AppDir() + QStringLiteral("res/image/定时关机.ico");
    // Without the file the window keeps the application's icon.
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* timeLabel = new QLabel(QStringLiteral("定时时间："), this);
    timeEdit = new QTimeEdit(this);
    timeEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    timeEdit->setDisplayFormat(kTimeFormat);
    timeEdit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    timeEdit->setTime(Clock::time());
    timeLabel->setBuddy(timeEdit);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(timeEdit, 1);

    // Radio buttons exclude each other within one parent, so the two group boxes keep the choice
    // of action independent of the choice of mode.
    auto* actionBox = new QGroupBox(this);
    shutdownRadio = new QRadioButton(QStringLiteral("关机"), actionBox);
    restartRadio = new QRadioButton(QStringLiteral("重起"), actionBox);
    logOffRadio = new QRadioButton(QStringLiteral("注销"), actionBox);
    shutdownRadio->setChecked(true);
    auto* actionRow = new QHBoxLayout(actionBox);
    actionRow->addWidget(shutdownRadio);
    actionRow->addWidget(restartRadio);
    actionRow->addWidget(logOffRadio);

    auto* modeBox = new QGroupBox(this);
    noPromptRadio = new QRadioButton(QStringLiteral("无需提示，直接执行"), modeBox);
    promptFirstRadio = new QRadioButton(QStringLiteral("提示1分钟后，自动执行"), modeBox);
    noPromptRadio->setChecked(true);
    auto* modeColumn = new QVBoxLayout(modeBox);
    modeColumn->addWidget(noPromptRadio);
    modeColumn->addWidget(promptFirstRadio);

    startButton = new QPushButton(QStringLiteral("启动"), this);
    startButton->setObjectName(QStringLiteral("Button2"));
    abortButton = new QPushButton(QStringLiteral("中止"), this);
    abortButton->setObjectName(QStringLiteral("Button1"));
    connect(startButton, &QPushButton::clicked, this, &TimedShutdownDialog::startButtonClicked);
    connect(abortButton, &QPushButton::clicked, this, &TimedShutdownDialog::abortButtonClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(abortButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(timeRow);
    layout->addWidget(actionBox);
    layout->addWidget(modeBox);
    layout->addLayout(buttons);

    // Esc hides the window; the timer keeps its state.
    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    esc->setShortcutContext(Qt::WindowShortcut);
    connect(esc, &QAction::triggered, this, &QWidget::hide);
    addAction(esc);

    // Half a second is shorter than the full second for which a match lasts, so the chosen second
    // is not stepped over while the event loop turns freely.
    closeTimer.setInterval(500);
    connect(&closeTimer, &QTimer::timeout, this, &TimedShutdownDialog::timercloseTimer);
}

TimedShutdownDialog::~TimedShutdownDialog() = default;

TimedShutdownDialog* TimedShutdownDialog::shared() { return g_sharedDateWindow; }

TimedShutdownDialog* TimedShutdownDialog::showShared()
{
    if (!g_sharedDateWindow) g_sharedDateWindow = new TimedShutdownDialog;
    g_sharedDateWindow->show();
    g_sharedDateWindow->raise();
    g_sharedDateWindow->activateWindow();
    return g_sharedDateWindow;
}

void TimedShutdownDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show centres the window; later ones leave it where the user moved it.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TimedShutdownDialog::startButtonClicked()
{
    // Nothing is copied here: the time is read from its field at each tick and the radio buttons
    // when the time matches, so changes made after arming still count.
    closeTimer.start();
    hide();
}

void TimedShutdownDialog::abortButtonClicked()
{
    closeTimer.stop();
    hide();
}

Power::Action TimedShutdownDialog::selectedAction() const
{
    // Shutdown is the answer whenever neither of the other two buttons is checked.
    if (restartRadio->isChecked()) return Power::Action::Restart;
    if (logOffRadio->isChecked()) return Power::Action::LogOff;
    return Power::Action::Shutdown;
}

QString TimedShutdownDialog::confirmText(Power::Action action)
{
    switch (action) {
    case Power::Action::Restart: return QStringLiteral("确定重起计算机吗？");
    case Power::Action::LogOff: return QStringLiteral("确定注销计算机吗？");
    case Power::Action::Shutdown: break;
    }
    return QStringLiteral("确定关闭计算机吗？");
}

QString TimedShutdownDialog::refusedText(Power::Action action)
{
    switch (action) {
    case Power::Action::Restart: return QStringLiteral("系统拒绝了重起请求，计算机没有重起，墨舟继续运行。");
    case Power::Action::LogOff: return QStringLiteral("系统拒绝了注销请求，没有注销，墨舟继续运行。");
    case Power::Action::Shutdown: break;
    }
    return QStringLiteral("系统拒绝了关机请求，计算机没有关闭，墨舟继续运行。");
}

// Runs one check and, when the time has come, the whole action. A refusal is remembered with its
// date and second: after one at 22:30:00 the remaining tick of that second is dropped, while
// 22:30:00 on the next day has another date and passes.
void TimedShutdownDialog::timercloseTimer()
{
    // A question of the program's own close may run an event loop while the
    // timer is still armed: ticks arriving meanwhile wait for it.
    if (acting_ || !closeTimer.isActive()) return;
    // The format cuts both sides to whole seconds, so 22:30:00.480 matches 22:30:00. Only equality
    // counts: a time already past today waits for tomorrow.
    const QString now = Clock::time().toString(kTimeFormat);
    if (timeEdit->time().toString(kTimeFormat) != now) return;
    // A refusal is said once: the other tick of that second asks nothing.
    if (refusedAt_ == Clock::now().toString(QStringLiteral("yyyy-MM-dd ")) + now) return;

    // Every return below has to clear acting_, or all later ticks would be ignored.
    acting_ = true;
    const Power::Action action = selectedAction();
    // The direct mode skips this block with the timer still armed; there acting_ and refusedAt_
    // hold back the other tick of the same second.
    if (promptFirstRadio->isChecked()) {
        // The timer stays off from here: a cancelled countdown needs 启动 again.
        closeTimer.stop();
        auto* box = new ShutdownCountdownBox(confirmText(action), this);
        box->setWindowModality(Qt::WindowModal);
        const int result = box->exec();
        delete box;
        if (result != QDialog::Accepted) {
            acting_ = false;
            return;
        }
    }
    // Pending work is saved first; the account stays open until the system
    // has taken the request.
    if (beforePowerAction && !beforePowerAction()) {
        // A beforePowerAction that returns false calls the action off. The timer stops too, or the
        // next tick of the same second would ask again.
        closeTimer.stop();
        acting_ = false;
        return;
    }
    Power::Answer answer = Power::current().perform(action);
    if (answer == Power::Answer::NoSessionManager) {
        // Only the forced way is left, and only with the user's explicit Yes.
        const bool force = MsgBox::show(nullptr,
                                        QStringLiteral("没有找到桌面会话管理器，无法正常注销。\n"
                                                       "强制注销会直接结束所有程序，其它程序中未保存的内容将会丢失。\n"
                                                       "是否强制注销？"),
                                        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No) == QMessageBox::Yes;
        if (!force) {
            // Declining the forced way also disarms the timer, so the question does not return
            // within the same second or on the next day.
            closeTimer.stop();
            acting_ = false;
            return;
        }
        // The forced attempt's answer goes through the same checks below as an ordinary one, so it
        // can be refused as well.
        answer = Power::current().forceLogOff();
    }
    if (answer == Power::Answer::Accepted) {
        // The session is ending: now the program closes.
        closeTimer.stop();
        acting_ = false;
        // Called last, with timer and flag already settled: no member is used after it, as the
        // callback may end the program.
        if (afterPowerAccepted) afterPowerAccepted();
        return;
    }
    // Refused: the program keeps working. The timer stays as it was, so the
    // same time on the next day tries again.
    refusedAt_ = Clock::now().toString(QStringLiteral("yyyy-MM-dd ")) + now;
    // acting_ is still set while this message is open, so a tick arriving meanwhile cannot start a
    // second request.
    MsgBox::warn(nullptr, refusedText(action));
    acting_ = false;
}
