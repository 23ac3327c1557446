#pragma once
// The dream board's records and rules: the goals flagged for the board
// (imgchk), the picture of one of them, its countdown line, where a picture
// is drawn in the picture box, and marking a goal done or not done from the
// board.
#include "gtd/TodayRow.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>

class Database;

// What the board shows of one goal.
struct DreamGoal {
    qint64 id = 0;
    QString tagname;
    QByteArray tagimg;   // the stored picture (empty: none)
    QString imgtype;     // its file type as stored, e.g. "jpg"
    QDateTime enddate;   // invalid: no end date
};

class DreamBoard {
public:
    explicit DreamBoard(Database& db);

    // The flagged goals as list rows: Id = target.id, Title = tagname,
    // Progress = tagjd, in id order. A failing read ends the list where it
    // failed.
    QVector<TodayRow> loadGoals() const;
    // The goal's name, picture and end date; none when the goal is gone.
    std::optional<DreamGoal> loadGoal(qint64 id) const;

    // 已完成: 100, 已完成, finished and changed now. 未完成: 50, 进行中, no
    // finishing time, changed now. One transaction; false when it failed,
    // and then nothing changed.
    bool setDone(qint64 id, bool done);

    // Where a picture of size picture is drawn inside a box of size box:
    // scaled to fit, centred, integer arithmetic truncating. An empty
    // picture size gives the empty rectangle.
    static QRect fitRect(const QSize& picture, const QSize& box);
    // The countdown line: "2024年05月22日到期，距今还有3天", "…到期，已过期3天",
    // or "未设置截止日期" without an end date.
    static QString countdownText(const QDateTime& enddate, const QDate& today);
    // Height of the board's picture section (caption bar, 4:3 picture and
    // name line) for a column of the given width.
    static int pictureSectionHeight(int width);
    // True when a stored imgtype may serve as a file extension: 1 to 8
    // ASCII letters or digits.
    static bool isPlainExtension(const QString& imgtype);

private:
    Database& db_;
};
