#pragma once
// Answers the program's message boxes during a test and records them.
//   MsgBoxAnswerer boxes;                 // every box answered by its default
//   boxes.queue(QMessageBox::No);         // the next box gets No
//   ... boxes.texts() / boxes.last()
#include "platform/MsgBox.h"

#include <QList>
#include <QStringList>

class MsgBoxAnswerer {
public:
    MsgBoxAnswerer();
    ~MsgBoxAnswerer();
    MsgBoxAnswerer(const MsgBoxAnswerer&) = delete;
    MsgBoxAnswerer& operator=(const MsgBoxAnswerer&) = delete;

    // Answers for the next boxes, in order. When none is queued a box gets
    // fallback() (Yes for questions, Ok otherwise, unless set).
    void queue(QMessageBox::StandardButton answer);
    void setFallback(QMessageBox::StandardButton answer) { fallback_ = answer; }

    const QList<MsgBoxRequest>& requests() const { return requests_; }
    QStringList texts() const;
    QString last() const { return requests_.isEmpty() ? QString() : requests_.last().text; }
    int count() const { return int(requests_.size()); }
    void clear() { requests_.clear(); }

private:
    QList<QMessageBox::StandardButton> queued_;
    QList<MsgBoxRequest> requests_;
    QMessageBox::StandardButton fallback_ = QMessageBox::NoButton;
};
