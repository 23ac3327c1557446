#pragma once
// The frame the import wizards share ("导入 CSV 文件", "导入 Access 文件" and
// the account book's CSV import): pages that say "本向导完成需要 N 步" and
// "当前第 i 步" above their title, the first page choosing the file (a line
// and 浏览), and the buttons "<  上一步 (&P)", "下一步 (&N)  >" and
// "取消 (&C)" below them.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ColumnMapPage;
class QLabel;
class QListView;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ResultList;
class QVBoxLayout;

class ImportWizardDialog : public QDialog {
    Q_OBJECT
public:
    int step() const; // 1..steps
    virtual void next() = 0; // 下一步 (完成 on the last page)
    // 上一步: the page before, until the rows are written (finished_).
    virtual void back();

    QLineEdit* fileEdit = nullptr;
    // The last page: doneText (hidden after a failed or cancelled import),
    // the summary and the rows left out, in a list that scrolls (the
    // program's one result list, platform/ResultList.h).
    QLabel* doneLabel = nullptr;
    QLabel* resultLabel = nullptr;
    QListView* resultList = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    // A window-modal wizard of `steps` pages with its first page, "第 1 步：
    // 选择要导入的文件名": 浏览 asks chooseFile (read when clicked, so a
    // replaced chooser counts) and goes on with next() once a file is chosen.
    ImportWizardDialog(QWidget* parent, const QString& objectName, const QString& title, int steps,
                       const std::function<QString(QWidget* parent)>& chooseFile);
    // The first step's check: the chosen file's name (trimmed), when it
    // names a file; else the error "选择文件不存在！" is said and the page
    // stays (empty).
    QString chosenFile();
    // The first step of a CSV file: the chosen file's heading (its first
    // lines read, core/CsvReader.h), or none after the error that said why
    // (the file is missing or cannot be read).
    std::optional<QStringList> chosenCsvHeading();
    // Adds the next page under title; returns the layout for its content.
    QVBoxLayout* addPage(const QString& title);
    // Adds the next page as the column mapping page ("映射输入字段："); body,
    // when given, receives its layout.
    ColumnMapPage* addMappingPage(const QString& title, const QString& targetHeading, QVBoxLayout** body = nullptr);
    // Adds the last page: doneText, a selectable label for the summary
    // (returned, also resultLabel) and the list of the rows left out.
    QLabel* addResultPage(const QString& title, const QString& doneText);
    // Fills the last page: done says doneText under the page's title (a
    // failed or cancelled import says only its summary, under "第 N 步：
    // 导入失败" or "第 N 步：导入已取消"); the window keeps within the screen.
    void showResult(const QString& summary, const QStringList& lines, bool done, bool cancelled = false);
    // After the pages: the three buttons (上一步 → back(), 下一步 → next(),
    // 取消 closes) and page 1.
    void addButtons();
    // Moves a page's bar with the import (by hundredths: each move repaints).
    static void followProgress(QProgressBar* bar, int done, int total);
    // Shows page s: 上一步 on the middle pages only (where it acts), 完成 and
    // no 取消 on the last.
    void showStep(int s);

    QStackedWidget* pages_ = nullptr;
    bool finished_ = false;

private:
    QVBoxLayout* layout_ = nullptr;
    QLabel* resultTitle_ = nullptr;
    ResultList* result_ = nullptr;
    QString resultTitleText_;
    int steps_ = 0;
};
