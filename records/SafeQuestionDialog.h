#pragma once
// The safe's question dialog: asks the question before the safe opens
// (verification: the enable box hidden, ExpectedAnswer the stored form of
// the answer) or sets and switches it off (setting: the box shown). The
// answer is typed into a masked field; 显示答案 shows it.
//
// The answer is the key of the safe's entries: the setting dialog says that
// a forgotten answer cannot be recovered, and that without a question the
// entries keep only the program's own cipher. Each wrong answer makes the
// next try wait longer (1 s, 2 s, 4 s, ... at most 30 s, on the program's
// clock), for as long as the program runs or until an answer is right.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SafeStore;
class SealKey;

class SafeQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SafeQuestionDialog(QWidget* parent = nullptr);
    ~SafeQuestionDialog() override;

    // The stored form of the expected answer (a digest, or the enciphered
    // text of an older account); empty: 确定 checks nothing.
    QString expectedAnswer;
    // Setting: whether a question guards the safe now.
    bool questionInForce = false;
    // Checks a typed answer against ExpectedAnswer (set by the safe).
    std::function<bool(const QString& typed, const QString& stored)> verify;

    QGroupBox* questionGroup;
    QCheckBox* enableCheck;  // 启用密码箱登陆问答（请牢记答案）
    QLabel* questionLabel;   // 问题：
    QLabel* answerLabel;     // 答案：
    QLineEdit* questionEdit; // question
    QLineEdit* answerEdit;   // answer
    QPushButton* showAnswer;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* answerNote;    // setting: a forgotten answer cannot be recovered
    QLabel* plainNote;     // setting, no question now or box unticked: only the program's own cipher
    QLabel* accountNote;   // setting, no account password: 密码保护 encrypts the file
    QLabel* waitNote;      // verification: how long until the next try

    // The two uses, on the open account. askQuestion: true when the safe
    // may open; key gets the key of the answer (null when no question is
    // set). setQuestion: true when a question was stored or removed, with
    // the entries sealed anew (from: the key they are sealed with now);
    // newKey gets the key of the new answer (null without a question).
    static bool askQuestion(QWidget* parent, SafeStore& store, std::shared_ptr<SealKey>* key = nullptr);
    static bool setQuestion(QWidget* parent, SafeStore& store, std::shared_ptr<SealKey>* newKey = nullptr);

    // The wait before the next try after n wrong answers in a row (0: none).
    static int waitSeconds(int wrongAnswers);
    // Wrong answers in a row since the program started or an answer was right.
    static int wrongAnswers();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    void enableClicked();
    void fitHeight();
    void startWait();
    void endWait();
    static QString groupCaption();

    bool waiting_ = false;
};
