#pragma once
// The real main window with the contacts page shown, as the contacts page
// tests start it, and a click on a node of its group tree.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/SharedServices.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

class ContactsPageProgram {
protected:
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    ContactsPage* page() const { return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact)); }

    // The services, the contact editor, the main window and the account;
    // the window is not shown yet.
    void makeProgram(const QString& accountName, const QSize& size = QSize(1000, 760))
    {
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(accountName);
        main_->resize(size);
    }
    // The window shown and the navigation bar's 人脉 clicked.
    bool showPage()
    {
        main_->show();
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        return QTest::qWaitForWindowExposed(main_.get()) && page();
    }
    bool startProgram(const QString& accountName, const QSize& size = QSize(1000, 760))
    {
        makeProgram(accountName, size);
        return showPage();
    }
    void clickTree(qint64 keyid)
    {
        page()->loadGroupTree();
        page()->tree()->expandAll();
        const QModelIndex i = page()->treeModel()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
};
