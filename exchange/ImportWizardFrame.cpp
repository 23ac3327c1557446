/*
 * Builds the window of a step-by-step import: a stack of numbered pages above one row of buttons,
 * plus the checks of the chosen file and the display of the outcome. The constructor makes the
 * stack and page 1; the other pages are added after it in the order they are shown, and
 * addButtons() comes last because it shows page 1, which needs the buttons. The page count given
 * at the start has to match the pages added: the last step is recognised by that number and not by
 * the stack's size.
 */
#include "exchange/ImportWizardFrame.h"
#include "core/TypedFields.h"

#include "core/CsvReader.h"
#include "exchange/ColumnMapPage.h"
#include "platform/MsgBox.h"
#include "platform/ResultList.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

ImportWizardDialog::ImportWizardDialog(QWidget* parent, const QString& objectName, const QString& title, int steps,
                                       const std::function<QString(QWidget* parent)>& chooseFile)
    : QDialog(parent), steps_(steps)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    resize(560, 420);
    layout_ = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout_->addWidget(pages_, 1);

    QVBoxLayout* body = addPage(QStringLiteral("第 1 步：选择要导入的文件名"));
    auto* fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    // The file to read, used at once.
    TypedFields::markUsedAtOnce(fileEdit);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browse);
    body->addLayout(fileRow);
    body->addStretch(1);
    // The lambda keeps the address of the caller's function object, not a copy, so that object has
    // to outlive the dialog.
    connect(browse, &QPushButton::clicked, this, [this, chooser = &chooseFile] {
        const QString name = (*chooser)(this);
        // An empty name means nothing was chosen: the line keeps its text and the page stays.
        if (name.isEmpty()) return;
        fileEdit->setText(name);
        next();
    });
}

int ImportWizardDialog::step() const { return pages_->currentIndex() + 1; }

void ImportWizardDialog::back()
{
    if (step() > 1 && !finished_) showStep(step() - 1);
}

QString ImportWizardDialog::chosenFile()
{
    const QString name = fileEdit->text().trimmed();
    // Blanks alone count as no name, and a folder fails isFile(), so both end in the same error.
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        MsgBox::error(this, QStringLiteral("选择文件不存在！"));
        return {};
    }
    return name;
}

std::optional<QStringList> ImportWizardDialog::chosenCsvHeading()
{
    const QString name = chosenFile();
    // chosenFile() has already shown its error, so no second message follows.
    if (name.isEmpty()) return std::nullopt;
    // Only the heading is read here (the first lines decoded): the rows are
    // read by the import.
    const std::optional<QStringList> heading = CsvReader::readHeading(name);
    if (!heading) MsgBox::error(this, QStringLiteral("文件无法读取！"));
    return heading;
}

QVBoxLayout* ImportWizardDialog::addPage(const QString& title)
{
    auto* page = new QWidget(pages_);
    auto* v = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("本向导完成需要 %1 步").arg(steps_), page));
    head->addStretch(1);
    // The page joins the stack only at the end of this method, hence the + 1: with one page there,
    // the new one reads 2.
    head->addWidget(new QLabel(QStringLiteral("当前第 %1 步").arg(pages_->count() + 1), page));
    v->addLayout(head);
    auto* caption = new QLabel(title, page);
    caption->setObjectName(QStringLiteral("pageTitle"));
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    v->addWidget(caption);
    pages_->addWidget(page);
    return v;
}

ColumnMapPage* ImportWizardDialog::addMappingPage(const QString& title, const QString& targetHeading, QVBoxLayout** body)
{
    QVBoxLayout* page = addPage(title);
    page->addWidget(new QLabel(QStringLiteral("映射输入字段："), this));
    auto* columns = new ColumnMapPage(targetHeading, this);
    page->addWidget(columns, 1);
    if (body) *body = page;
    return columns;
}

QLabel* ImportWizardDialog::addResultPage(const QString& title, const QString& doneText)
{
    QVBoxLayout* body = addPage(title);
    resultTitleText_ = title;
    // The page just added is the last in the stack; its caption is found by the object name
    // addPage() gave it, so that showResult() can reword it.
    resultTitle_ = pages_->widget(pages_->count() - 1)->findChild<QLabel*>(QStringLiteral("pageTitle"));
    doneLabel = new QLabel(doneText, this);
    doneLabel->setObjectName(QStringLiteral("doneLabel"));
    body->addWidget(doneLabel);
    // However many rows were left out, the list scrolls inside the page.
    result_ = new ResultList(this);
    resultLabel = result_->summaryLabel();
    resultList = result_->listView();
    body->addWidget(result_, 1);
    body->addStretch(0);
    return resultLabel;
}

// Needs addResultPage() first, which creates doneLabel and result_. When done is true, cancelled
// is ignored.
void ImportWizardDialog::showResult(const QString& summary, const QStringList& lines, bool done, bool cancelled)
{
    if (resultTitle_)
        resultTitle_->setText(done        ? resultTitleText_
                              : cancelled ? QStringLiteral("第 %1 步：导入已取消").arg(steps_)
                                          : QStringLiteral("第 %1 步：导入失败").arg(steps_));
    doneLabel->setVisible(done);
    result_->setResult(summary, lines);
    // The whole window, its buttons included, stays on the screen.
    ResultList::keepOnScreen(this);
}

void ImportWizardDialog::followProgress(QProgressBar* bar, int done, int total)
{
    // At least 1, since a range of 0 to 0 would turn the bar into a busy indicator.
    const int top = qMax(1, total);
    if (bar->maximum() != top) bar->setRange(0, top);
    // With a total of 5000 the bar moves every 50 rows; with 40, the hundredth rounds to 0 and
    // qMax makes it every row. Reaching the total moves it regardless, so the last stretch is not
    // lost.
    if (done >= total || done - bar->value() >= qMax(1, total / 100)) bar->setValue(qMin(done, top));
}

void ImportWizardDialog::addButtons()
{
    auto* row = new QHBoxLayout;
    backButton = new QPushButton(QStringLiteral("<  上一步 (&P)"), this);
    nextButton = new QPushButton(QStringLiteral("下一步 (&N)  >"), this);
    cancelButton = new QPushButton(QStringLiteral("取消 (&C)"), this);
    row->addStretch(1);
    row->addWidget(backButton);
    row->addWidget(nextButton);
    row->addWidget(cancelButton);
    layout_->addLayout(row);
    connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(nextButton, &QPushButton::clicked, this, [this] { next(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    showStep(1);
}

// s counts from 1, the stack from 0. With 4 steps, the back button shows on 2 and 3; on 4 the
// cancel button stays visible but disabled.
void ImportWizardDialog::showStep(int s)
{
    pages_->setCurrentIndex(s - 1);
    backButton->setVisible(s > 1 && s < steps_);
    nextButton->setText(s == steps_ ? QStringLiteral("完成") : QStringLiteral("下一步 (&N)  >"));
    cancelButton->setEnabled(s != steps_);
}
