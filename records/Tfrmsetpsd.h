#pragma once
// The safe's question dialog: asks the question before the safe opens
// (verification: the enable box hidden, ExpectedAnswer the stored form of
// the answer) or sets and switches it off (setting: the box shown). The
// answer is typed into a masked field; 显示答案 shows it.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SafeStore;

class Tfrmsetpsd : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetpsd(QWidget* parent = nullptr);
    ~Tfrmsetpsd() override;

    // The stored form of the expected answer (a digest, or the enciphered
    // text of an older account); empty: 确定 checks nothing.
    QString ExpectedAnswer;
    // Checks a typed answer against ExpectedAnswer (set by the safe).
    std::function<bool(const QString& typed, const QString& stored)> verify;

    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;  // 启用密码箱登陆问答（请牢记答案）
    QLabel* Label1;        // 问题：
    QLabel* Label2;        // 答案：
    QLineEdit* Edit1;      // question
    QLineEdit* Edit2;      // answer
    QPushButton* showAnswer;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // The two uses, on the open account: true when the safe may open / the
    // question was stored.
    static bool askQuestion(QWidget* parent, SafeStore& store);
    static bool setQuestion(QWidget* parent, SafeStore& store);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    void enableClicked();
    static QString groupCaption();
};
