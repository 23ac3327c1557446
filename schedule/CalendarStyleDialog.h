#pragma once
// "定义日历样式": creates a calendar type or changes one: its name, its
// colour and its icon. Opened modally by the calendar types dialog, which
// sets the type to edit (setStyleId) or a new one (setNewType) first and
// reloads its list on saved().
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class DialogWork;

class CalendarStyleDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarStyleDialog(QWidget* parent = nullptr);

    // The type to edit (its id as text); empty for a new type.
    void setStyleId(const QString& id) { styleId_ = id; }
    QString styleId() const { return styleId_; }
    // A new type: the name "新日历", no picture.
    void setNewType();

    QString iconPath() const { return iconPath_; }
    QColor color() const;
    void setColor(const QColor& color);

    void pickColor();    // a click on the colour box
    void pickPicture();  // a click on the picture
    // 确定: checks and stores the type; closes on success (true).
    bool save();

    QLineEdit* nameEdit;       // 名称
    QLineEdit* colorEdit;      // 颜色 (its background is the colour)
    QLabel* iconLabel;         // the icon, 32 × 32
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消

    // The colour and picture dialogs; tests put their own in place.
    static std::function<bool(QWidget* parent, QColor& color)>& colorChooser();
    static std::function<QString(QWidget* parent, const QString& folder)>& pictureChooser();

Q_SIGNALS:
    // A save ran (whether or not it stuck): the types dialog reloads.
    void saveAttempted();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPicture(const QString& path);

    DialogWork* work_;
    QString styleId_;
    QString iconPath_;
    bool iconChanged_ = false;
    QColor color_ = Qt::white;
};
