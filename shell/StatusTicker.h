#pragma once
// The ticker of the main window's status line: every 10 seconds the label
// shows the next title of our articles on time management and GTD; a click
// opens the article on show. The last entry is the feedback line, which the
// label shows before the first step.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class QLabel;

struct TickerEntry {
    QString title;
    QString address;
};

class StatusTicker : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;

    // Takes over the label (caption, hint, hand cursor, clicks). The timer
    // does not run until setRunning(true).
    explicit StatusTicker(QLabel* label, QObject* parent = nullptr);

    // The 27 entries: 26 articles, then the feedback line.
    static QVector<TickerEntry> entries();
    // The feedback line, shown at start.
    static QString feedbackLine();

    // [SYS] ShowStatusInfo at start, the settings dialog, and off when the
    // main window closes.
    void setRunning(bool on);
    bool isRunning() const { return tickTimer.isActive(); }

    // One step (the timer calls it): entry `index`, or entry 0 again after
    // the last one.
    void tick();
    // A click on the label: opens the address in the label's hint.
    void lb1Click();

    int index() const { return index_; }
    QLabel* label() const { return label_; }
    QTimer tickTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEntry(const TickerEntry& entry);

    QLabel* label_;
    QVector<TickerEntry> entries_;
    int index_ = 0;
};
