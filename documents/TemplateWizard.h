#pragma once
// The template wizard "选择模板": one tab per group of the template store
// and "未分组" last, the templates of the active tab with their thumbnails;
// it opens the article editor started from the chosen template
// (使用选中模板) or blank (不使用模板) and closes.
#include "documents/TemplateStore.h"

#include <QDialog>
#include <QPointer>

class QListView;
class QPushButton;
class QStandardItemModel;
class QTabBar;
class TemplateThumbDelegate;

class TemplateWizard : public QDialog {
    Q_OBJECT
public:
    explicit TemplateWizard(QWidget* parent = nullptr);

    // Shows the wizard modally for a reference (docMode 0) or a diary entry
    // (1); the editor it opened, or nullptr.
    static QWidget* run(QWidget* parent, int docMode);

    void loadGroupTabs();
    void loadTemplateList();
    void chooseItem(const QModelIndex& index);
    void useTemplate(); // 使用选中模板
    void noTemplate();  // 不使用模板

    QString templateFile;
    int docMode = 0;
    QPointer<QWidget> opened;

    QTabBar* groupTabs = nullptr;
    QListView* templateList = nullptr;
    QStandardItemModel* items = nullptr;
    QPushButton* useTemplateButton = nullptr; // 使用选中模板
    QPushButton* noTemplateButton = nullptr;  // 不使用模板
    QPushButton* cancelButton = nullptr;      // 取消

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void openEditor(const QString& startFile);
    QString activeGroup() const;

    TemplateStore store_;
    TemplateThumbDelegate* delegate_ = nullptr;
};
