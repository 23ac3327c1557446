#pragma once
// Helpers of the schedule tests: statements on the test account and the
// dialogs a command runs modally.
#include "core/DataModule.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ScheduleTestKit {

inline QVariant scalar(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params) || q.eof()) return QVariant();
    return q.value(0);
}

inline int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }

inline bool run(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

inline qint64 insert(const QString& sql, const QVariantList& params = {})
{
    return run(sql, params) ? Db().lastInsertId() : -1;
}

// Runs act on the first visible top-level window of className that is not
// `except`, as soon as it shows (a dialog run modally by the command that
// follows). Gives up after timeoutMs.
inline void whenShown(const char* className, std::function<void(QWidget*)> act, int timeoutMs = 5000,
                      QWidget* except = nullptr)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QPointer<QWidget> skip(except);
    QObject::connect(timer, &QTimer::timeout, [=] {
        *waited += 20;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == skip.data() || !w->isVisible() || !w->inherits(className)) continue;
            timer->stop();
            timer->deleteLater();
            act(w);
            return;
        }
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

} // namespace ScheduleTestKit
