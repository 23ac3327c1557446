#pragma once
// The left pane of the contacts page: the page 查看 with the group tree or
// one of six category views above seven buttons (分组, 标签, 单位, 职务, 星级,
// 位置, 联系记录), and the page 搜索 that searches one field or a set of
// fields for a text. Choosing an entry asks the page to fill its list.
#include "contacts/ContactCategoryStore.h"

#include <QString>
#include <QVariantList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class ContactCategoryPane : public QWidget {
    Q_OBJECT
public:
    enum View { Groups, Labels, Companies, Positions, Stars, Places, Records };
    // The four pages of the area above the buttons.
    enum Page { GroupPage, CategoryPage, StarPage, LabelPage };

    // groupTree becomes the first page.
    ContactCategoryPane(QWidget* groupTree, QWidget* parent = nullptr);

    // A button's view: built anew from the account and shown.
    void showView(View view);
    // The label list again, while it is on display.
    void refreshLabels();
    // The page 搜索's 搜索.
    void runSearch();

    QTabWidget* pages() const { return modeTabs_; }
    QStackedWidget* views() const { return categoryStack_; }
    QTreeWidget* categoryTree() const { return categoryTree_; }
    QTreeWidget* starTree() const { return starTree_; }
    QTreeWidget* labelList() const { return labelList_; }
    QAbstractButton* viewButton(View view) const;
    QLineEdit* searchBox() const { return searchEdit_; }
    QButtonGroup* searchChoices() const { return choices_; }
    QComboBox* fieldBox() const { return fieldBox_; }
    QPushButton* searchButton() const { return searchButton_; }

Q_SIGNALS:
    // Fill the contact list from this select of userinfo.
    void listRequested(const QString& sql, const QVariantList& params);
    // The search across all fields (搜索's 所有).
    void allFieldsSearchRequested(const QString& text);

private:
    void buildViewPage(QWidget* groupTree);
    void buildSearchPage();
    void fillCategoryTree(const QString& root, const QVector<ContactCategoryEntry>& entries);
    void categoryChosen(QTreeWidgetItem* item, bool byClick);
    void starChosen(QTreeWidgetItem* item);
    void labelChosen(QTreeWidgetItem* item);

    QTabWidget* modeTabs_ = nullptr;
    QStackedWidget* categoryStack_ = nullptr;
    QTreeWidget* categoryTree_ = nullptr;
    QTreeWidget* starTree_ = nullptr;
    QTreeWidget* labelList_ = nullptr;
    QAbstractButton* buttons_[7] = {};
    QLineEdit* searchEdit_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    QComboBox* fieldBox_ = nullptr;
    QPushButton* searchButton_ = nullptr;
};
