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
    void AddChosenContact(const QString& keyid, const QString& caption, int image);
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

    QComboBox* modeBox() const { return ComboBox1; }
    QTreeView* groupTree() const { return DyTreeView1; }
    QTreeWidget* categoryTree() const { return TreeView2; }
    QTreeWidget* starTree() const { return TreeView3; }
    QTreeWidget* labelList() const { return ListView6; }
    QListWidget* candidateList() const { return ListView1; }
    QListWidget* chosenList() const { return ListView2; }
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
    QComboBox* ComboBox1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QTreeView* DyTreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QTreeWidget* TreeView3 = nullptr;
    QTreeWidget* ListView6 = nullptr;
    QLineEdit* findEdittext = nullptr;
    QToolButton* searchButton_ = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QMenu* findPopupMenu = nullptr;
    QListWidget* ListView1 = nullptr;
    QListWidget* ListView2 = nullptr;
};
