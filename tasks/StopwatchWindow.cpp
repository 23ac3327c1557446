#include "tasks/StopwatchWindow.h"
#include "core/Help.h"
#include "tasks/Tasks.h"

#include "core/AccountState.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "schedule/Schedule.h"
#include "core/WebAddresses.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QPointer<StopwatchWindow> g_stopwatch;

qint64 stopwatchMs(const QDateTime& from, const QDateTime& to) { return qAbs(from.msecsTo(to)); }

QString twoDigitTimePart(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

StopwatchWindow* StopwatchWindow::shared() { return g_stopwatch; }

StopwatchWindow* StopwatchWindow::showShared()
{
    if (!g_stopwatch) g_stopwatch = new StopwatchWindow;
    g_stopwatch->show();
    g_stopwatch->raise();
    g_stopwatch->activateWindow();
    return g_stopwatch;
}

QString StopwatchWindow::hms(qint64 ms)
{
    const qint64 s = ms / 1000;
    return twoDigitTimePart((s / 3600) % 60) + QLatin1Char(':') + twoDigitTimePart((s / 60) % 60) + QLatin1Char(':') + twoDigitTimePart(s % 60);
}

QString StopwatchWindow::hmsh(qint64 ms) { return hms(ms) + QLatin1Char('.') + twoDigitTimePart((ms % 1000) / 10); }

StopwatchWindow::StopwatchWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmtime"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("墨舟--计时器"));
    const QString icon = AppDir() + QStringLiteral("res/image/计时器.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(this);
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(new QLabel(QStringLiteral("主    题："), this));
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    subjectRow->addWidget(Edit4, 1);
    layout->addLayout(subjectRow);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignCenter);
    QFont big = Edit1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 8);
    Edit1->setFont(big);
    Edit1->setAutoFillBackground(true);
    layout->addWidget(Edit1);
    setDisplayColours(QColor(), Qt::red);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("开始"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("结束"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("重置"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* b : {Button1, Button2, Button3}) buttons->addWidget(b);
    layout->addLayout(buttons);

    auto* times = new QFormLayout;
    auto field = [this, times](const char* name, const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        times->addRow(QString::fromUtf8(label), e);
        return e;
    };
    Edit2 = field("Edit2", "开始时间：");
    Edit2->setText(QStringLiteral("00:00:00"));
    Edit3 = field("Edit3", "结束时间：");
    Edit5 = field("Edit5", "暂停时间：");
    layout->addLayout(times);

    auto* small = new QHBoxLayout;
    auto tool = [this, small](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        small->addWidget(b);
        return b;
    };
    SpeedButton1 = tool("SpeedButton1", "存为日程");
    SpeedButton2 = tool("SpeedButton2", "删除");
    btn1 = tool("btn1", "帮助");
    small->addStretch(1);
    layout->addLayout(small);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &StopwatchWindow::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &StopwatchWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &StopwatchWindow::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &StopwatchWindow::Button3Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &StopwatchWindow::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &StopwatchWindow::SpeedButton2Click);
    // Its web page when one is set, else our own.
    connect(btn1, &QToolButton::clicked, this,
            [this] { Help::ShowAddressOrTopic(WebAddresses::stopwatchHelp(), QStringLiteral("计时器使用帮助"), this); });
    resize(320, 240);
}

void StopwatchWindow::setDisplayColours(const QColor& background, const QColor& text)
{
    QPalette pal = Edit1->palette();
    pal.setColor(QPalette::Base, background.isValid() ? background : palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, text);
    Edit1->setPalette(pal);
}

void StopwatchWindow::Button1Click()
{
    const QDateTime now = Clock::now();
    if (Button1->text() == QStringLiteral("暂停")) {
        PauseStart = now;
        Button1->setText(QStringLiteral("开始"));
        setDisplayColours(Qt::blue, Qt::white);
        return;
    }
    setDisplayColours(Qt::green, Qt::yellow);
    if (PausedTotal != 0) {
        PausedBefore = PausedTotal; // a resume
    } else {
        StartMoment = now;
        PausedBefore = 0;
        Timer1->start();
        Edit2->setText(StartMoment.toString(QStringLiteral("HH:mm:ss")));
        Edit3->clear();
        Edit5->clear();
    }
    Button1->setText(QStringLiteral("暂停"));
    PauseStart = QDateTime();
}

void StopwatchWindow::Timer1Timer()
{
    const QDateTime now = Clock::now();
    if (Button1->text() != QStringLiteral("开始")) {
        Edit1->setText(hmsh(stopwatchMs(StartMoment, now) - PausedTotal));
    } else if (PauseStart.isValid()) {
        PausedTotal = stopwatchMs(PauseStart, now) + PausedBefore;
        Edit5->setText(hms(PausedTotal));
    }
}

void StopwatchWindow::Button2Click()
{
    setDisplayColours(QColor(), Qt::red);
    Edit3->setText(Clock::now().toString(QStringLiteral("HH:mm:ss")));
    PausedTotal = 0;
    PauseStart = QDateTime();
    Timer1->stop();
}

void StopwatchWindow::Button3Click()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit5}) e->clear();
    PausedTotal = 0;
    PauseStart = QDateTime();
    StartMoment = QDateTime();
    Timer1->stop();
    Button1->setText(QStringLiteral("开始"));
}

void StopwatchWindow::SpeedButton2Click()
{
    Button3Click();
    Edit4->clear();
}

void StopwatchWindow::SpeedButton1Click()
{
    if (!Account().AccountOpen) return;
    ScheduleEditorPresets presets;
    presets.subject = Edit4->text();
    const QDate today = Clock::today();
    // Each time as the time format reads it; the first unreadable one stops
    // the presetting (the editor keeps its own value for the rest).
    const QTime start = QTime::fromString(Edit2->text().trimmed(), QStringLiteral("HH:mm:ss"));
    if (start.isValid()) {
        presets.start = QDateTime(today, start);
        const QTime end = QTime::fromString(Edit3->text().trimmed(), QStringLiteral("HH:mm:ss"));
        if (end.isValid()) presets.end = QDateTime(today, end);
    }
    NewScheduleItemWith(presets);
}

void Tasks::ShowStopwatch() { StopwatchWindow::showShared(); }
