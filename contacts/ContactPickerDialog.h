#pragma once
// The contact picker "选择": contacts are browsed on the left (by group,
// label, company, position, stars, place or the age of their last record),
// listed in the middle, found by the quick search, and moved to the chosen
// list on the right. The caller seeds the chosen list, shows the dialog and
// on OK reads it back.
#include "contacts/ContactPickerStore.h"

#include <QDialog>
#include <QVector>

class ContactTreeModel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

class ContactPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactPickerDialog(QWidget* parent = nullptr);
    ~ContactPickerDialog() override;

    // Seeds the chosen list (an empty key or caption adds nothing).
    void addChosenContact(const QString& keyid, const QString& caption, int image);
    // The chosen list in its order.
    QVector<PickerContact> chosen() const;

    enum Mode { ByGroup, ByLabel, ByCompany, ByPosition, ByStars, ByPlace, ByRecords };
    void chooseMode(int mode);

    // Commands.
    void addSelected();          // 添加 ->, double click on a candidate
    void addAll();               // 添加全部
    void removeSelected();       // <- 删除, double click on a chosen item
    void removeAll();            // 删除全部
    void listAllContacts();      // 全部人脉
    void runSearch();            // the search of the stored scope
    void runSearchScope(ContactSearchScope scope);

    QComboBox* modeBox() const { return modeBox_; }
    QTreeView* groupTree() const { return groupTree_; }
    QTreeWidget* categoryTree() const { return categoryTree_; }
    QTreeWidget* starTree() const { return starTree_; }
    QTreeWidget* labelList() const { return labelList_; }
    QListWidget* candidateList() const { return contactList_; }
    QListWidget* chosenList() const { return chosenList_; }
    QLineEdit* findBox() const { return findEdittext; }
    QMenu* findMenu() const { return findPopupMenu; }
    ContactSearchScope searchScope() const { return scope_; }

    static QString placeholderText() { return QStringLiteral("支持拼音首字母搜索"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void showCandidates(QVector<PickerContact> contacts, bool sorted);
    void fillFrom(const QString& sql, const QVariantList& params);
    void addContact(const PickerContact& c);
    bool isChosen(qint64 keyid) const;
    void groupNodeChosen(const QModelIndex& index);
    void groupNodeActivated(const QModelIndex& index);
    void categoryChosen(QTreeWidgetItem* item);
    void fillCategoryTree(QTreeWidget* tree, const PickerCategory& root);

    ContactSearchScope scope_ = ContactSearchScope::Name;
    ContactTreeModel* groupModel_ = nullptr;
    QComboBox* modeBox_ = nullptr;
    QStackedWidget* categoryStack_ = nullptr;
    QTreeView* groupTree_ = nullptr;
    QTreeWidget* categoryTree_ = nullptr;
    QTreeWidget* starTree_ = nullptr;
    QTreeWidget* labelList_ = nullptr;
    QLineEdit* findEdittext = nullptr;
    QToolButton* searchButton_ = nullptr;
    QToolButton* findButton_ = nullptr;
    QMenu* findPopupMenu = nullptr;
    QListWidget* contactList_ = nullptr;
    QListWidget* chosenList_ = nullptr;
};
