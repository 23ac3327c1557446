#pragma once
// The preset periods of the review pages (tasks and schedule): the choice
// box's texts and the dates each one stands for.
#include <QDate>
#include <QPair>
#include <QStringList>
#include <optional>

namespace ReviewPeriod {
// "", "今天", "明天", "昨天", "本周", "下周", "上周", "本月", "下个月", "上个月", "今年", "去年", "明年"
const QStringList& presetNames();
// The dates of a preset (1..12) taken from today; nothing for 0 or an
// unknown choice. A week runs from Sunday to Saturday.
std::optional<QPair<QDate, QDate>> presetPeriod(int choice, const QDate& today);
} // namespace ReviewPeriod
