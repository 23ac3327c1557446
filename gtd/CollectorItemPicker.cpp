/*
 * Lists the in-basket entries in a modal dialog and returns the key of the one picked. The
 * constructor fills the model once and selects a starting row; the open button and activation in
 * the list both accept only when chosenKey finds a row. pick covers the dialog's whole life:
 * create, run, read the key, delete.
 */
#include "gtd/CollectorItemPicker.h"

#include "core/DataModule.h"
#include "gtd/InBasketEntryModel.h"
#include "gtd/InBasketStore.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CollectorItemPicker::CollectorItemPicker(QWidget* parent, int maxBytes, int first) : QDialog(parent)
{
    setObjectName(QStringLiteral("CollectorItemPicker"));
    setWindowTitle(QStringLiteral("全部信息"));
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    model_ = new InBasketEntryModel(this);
    // With the database closed the model stays empty, so no row is selected and the open button is
    // disabled.
    if (Db().isOpen()) model_->setEntries(InBasketStore(Db()).listEntries(maxBytes));
    list = new QListView(this);
    list->setObjectName(QStringLiteral("itemList"));
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setModel(model_);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    openButton = new QPushButton(QStringLiteral("打开"), this);
    openButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(openButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    const int rows = model_->rowCount();
    if (rows > 0) {
        // first is clamped to the rows there are: with 5 rows and first 20, row 4 is selected.
        const QModelIndex start = model_->index(qBound(0, first, rows - 1), 0);
        list->setCurrentIndex(start);
        list->scrollTo(start, QAbstractItemView::PositionAtTop);
    }
    openButton->setEnabled(rows > 0);
    connect(openButton, &QPushButton::clicked, this, [this] {
        if (chosenKey()) accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListView::activated, this, [this] {
        if (chosenKey()) accept();
    });
}

std::optional<qint64> CollectorItemPicker::chosenKey() const
{
    const QModelIndex at = list->currentIndex();
    if (!at.isValid()) return std::nullopt;
    return model_->keyAt(at.row());
}

std::optional<qint64> CollectorItemPicker::pick(QWidget* parent, int maxBytes, int first)
{
    // exec runs its own event loop, in which the parent may be destroyed and take this dialog
    // along; the QPointer then reads null.
    QPointer<CollectorItemPicker> dialog = new CollectorItemPicker(parent, maxBytes, first);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    const std::optional<qint64> key = dialog->chosenKey();
    delete dialog.data();
    if (!ok) return std::nullopt;
    return key;
}
