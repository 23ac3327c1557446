#pragma once
// The dream board "梦 想 板": the pictures of the goals flagged for the board,
// one at a time, with the goal's name and countdown, above the list of those
// goals. The today page holds it in its right column and reloads it on each
// showing; the page's shared pop-up menu acts on goalList().
#include "gtd/DreamBoard.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class DreamGoalModel;
class QAbstractItemView;
class QAction;
class QLabel;
class QMenu;
class QTemporaryDir;
class QToolButton;
class QTreeView;

class DreamBoardPanel : public QWidget {
    Q_OBJECT
public:
    explicit DreamBoardPanel(QWidget* parent = nullptr);
    ~DreamBoardPanel() override;

    // Reloads the flagged goals and starts on one of them chosen at random.
    void loadDreamBoard();
    // The one-column "主题" goal list (objectName "dreamGoalList").
    QAbstractItemView* goalList() const;
    // The selected goal's row, or nullptr.
    const TodayRow* currentGoal() const;
    // 打开: the goal editor of the selected goal.
    void openCurrentGoal();
    // 已完成 (true) / 未完成 (false) on the selected goal. 已完成 acts on a goal
    // below 100, 未完成 on one at 100; otherwise nothing is done. False when
    // the statements failed; nothing changed then.
    bool setCurrentGoalDone(bool done);
    // 复制链接地址: " {目标}" + name + " " + the goal's internal link + " ".
    void copyCurrentGoalLink();

    // 上张图 / 下张图: the previous (next) goal of the list, wrapping round.
    void showPreviousGoal();
    void showNextGoal();
    // 另存为... of the picture box: the selected goal's picture into a file
    // the user picks.
    void savePictureAs();
    // Draws the shown goal's picture into the picture box, fitted and
    // centred (nothing without a picture).
    void showGoalPicture();

    // The random choice of the goal a load starts on: given the number of
    // goals (2 or more) it returns a row. Tests fix it; nullptr restores the
    // even random choice.
    using RandomPick = std::function<int(int count)>;
    static void setRandomPick(RandomPick pick);

    // What the board shows (for the page and its tests).
    QLabel* pictureBox() const { return pictureBox_; }
    QLabel* nameLine() const { return nameLine_; }
    QLabel* countdownLine() const { return countdownLine_; }
    QToolButton* previousButton() const { return previousButton_; }
    QToolButton* nextButton() const { return nextButton_; }
    QMenu* pictureMenu() const { return pictureMenu_; }
    QWidget* pictureSection() const { return pictureSection_; }
    // The file the shown picture was written to (empty when none).
    QString picturePath() const { return picturePath_; }
    // The rectangle of the box the picture was drawn in (empty when none).
    QRect pictureRect() const { return pictureRect_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPictureSection();
    void buildPictureMenu();
    void selectRow(int row);
    int selectedRow() const;
    void showGoal(int row);
    void clearShown();
    QString pictureFolder();
    void reloadKeepingGoal();
    void dropRows();

    DreamGoalModel* model_ = nullptr;
    QTreeView* list_ = nullptr;
    QWidget* pictureSection_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QLabel* pictureBox_ = nullptr;
    QLabel* nameLine_ = nullptr;
    QLabel* countdownLine_ = nullptr;
    QMenu* pictureMenu_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* helpAction_ = nullptr;

    std::unique_ptr<QTemporaryDir> pictureDir_;
    QImage picture_;
    QString picturePath_;
    QRect pictureRect_;
    bool reloadPending_ = false;
};
