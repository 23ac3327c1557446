/*
 * Rotates a list of texts through a label it is given, with a timer for the steps and an event
 * filter for the clicks. showEntry is the one place that changes the label's text and hint; it
 * leaves the entry's address in the hint, where the click handler picks it up. An entry with an
 * empty address is shown but opens nothing.
 */
#include "shell/StatusTicker.h"

#include "platform/Shell.h"
#include "core/WebAddresses.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Our articles, in the order the ticker shows them; the address of each is
// its number in the articles folder of our web site.
const char* const kArticleTitles[] = {
    "每天开始前，先用五分钟写下今天最重要的三件事",
    "把脑子里的事全部写下来：收集是一切整理的起点",
    "两分钟原则：能马上做完的事，就不要放进清单",
    "什么是下一步行动？把模糊的项目变成可以动手的事",
    "每周回顾：让你的清单始终值得信任",
    "工作篮清零：怎样每天处理完收到的每一件事",
    "重要和紧急：用四个象限安排你的一天",
    "番茄工作法入门：二十五分钟专注，五分钟休息",
    "项目清单怎么写：每个项目至少有一个下一步",
    "情境清单：在电脑前、在路上、在办公室各做什么",
    "等待清单：交给别人的事也要跟踪到底",
    "将来也许清单：给好主意一个安放的地方",
    "日程表只放必须在那天做的事",
    "拖延不是懒：把大任务切成小步骤",
    "怎样设定一个能实现的年度目标",
    "从目标到任务：一层一层往下分解",
    "减少打断：集中时间处理邮件和消息",
    "会议之后的五分钟：记下决定和下一步",
    "让提醒替你记住，而不是靠脑子记",
    "整理资料的三个抽屉：参考、待办和归档",
    "学会说不：保护你最重要的时间",
    "精力管理：把难事放在精力最好的时候",
    "用计时器了解时间都花到哪里去了",
    "晚上十分钟：回顾今天，准备明天",
    "人脉也需要整理：记下每次联系的要点",
    "习惯的力量：坚持二十一天的小改变",
};

constexpr const char* kFeedbackLine = "墨舟，好，请告诉您的朋友；不好，请告诉我们，谢谢！";

const QString kLead = QStringLiteral("    ");

} // namespace

QVector<TickerEntry> StatusTicker::entries()
{
    QVector<TickerEntry> list;
    // Without an address of our articles (the default) the titles are shown
    // as tips that lead nowhere; likewise the feedback line.
    const QString folder = WebAddresses::articles();
    int number = 0;
    for (const char* title : kArticleTitles) {
        // Numbers start at 1 and are padded to two digits, so the third title leads to 03.html.
        // Nothing is put between folder and number: the folder must end with its own separator.
        ++number;
        list.append({QString::fromUtf8(title),
                     folder.isEmpty() ? QString() : folder + QStringLiteral("%1.html").arg(number, 2, 10, QLatin1Char('0'))});
    }
    list.append({feedbackLine(), WebAddresses::feedback()});
    return list;
}

QString StatusTicker::feedbackLine() { return QString::fromUtf8(kFeedbackLine); }

StatusTicker::StatusTicker(QLabel* label, QObject* parent) : QObject(parent), label_(label), entries_(entries())
{
    label_->setAutoFillBackground(false);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->installEventFilter(this);
    // index_ stays 0 here, so the first tick goes on to the first article.
    showEntry(entries_.last());

    tickTimer.setInterval(kIntervalMs);
    connect(&tickTimer, &QTimer::timeout, this, &StatusTicker::tick);
}

void StatusTicker::setRunning(bool on)
{
    if (on) {
        // Starting an active timer would begin its interval anew, so a repeated call would delay
        // the next step.
        if (!tickTimer.isActive()) tickTimer.start();
    } else {
        tickTimer.stop();
    }
}

// index_ is the entry due next and may equal the list's size: once entry 26 is shown it is 27, so
// the next tick wraps to entry 0 and leaves 1.
void StatusTicker::tick()
{
    if (index_ >= entries_.size()) {
        showEntry(entries_.first());
        index_ = 1;
    } else {
        showEntry(entries_.at(index_));
        ++index_;
    }
}

void StatusTicker::lb1Click()
{
    const QString address = label_->toolTip();
    if (!address.isEmpty()) ShellOpen(address);
}

void StatusTicker::showEntry(const TickerEntry& entry)
{
    label_->setText(kLead + entry.title);
    label_->setToolTip(entry.address);
    label_->setCursor(entry.address.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// A click counts on release, with the left button and the pointer still inside the label, and is
// then consumed; other events go on to the label.
bool StatusTicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && label_->rect().contains(me->position().toPoint())) {
            lb1Click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
