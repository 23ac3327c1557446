/*
 * Runs the list of calendar types, where buttons and context menu call the same methods. The
 * selection drives them: selectedId names the type to edit, delete or move, and 0 makes these do
 * nothing. Delete and move write through CalendarTypeStore and change the model only when that
 * succeeds. The whole list is read again when the dialog is shown and after each save attempt in
 * the style editor.
 */
#include "schedule/CalendarTypesDialog.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "platform/MsgBox.h"
#include "schedule/CalendarTypeDelegate.h"
#include "schedule/CalendarTypeModel.h"
#include "schedule/CalendarTypeStore.h"
#include "schedule/CalendarStyleDialog.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

CalendarTypesDialog::CalendarTypesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmrltype"));
    setWindowTitle(QStringLiteral("日历类型"));
    if (parent) setWindowModality(Qt::WindowModal);

    model = new CalendarTypeModel(this);
    typeList = new QListView(this);
    typeList->setObjectName(QStringLiteral("Stylelist"));
    typeList->setModel(model);
    typeList->setItemDelegate(new CalendarTypeDelegate(CalendarTypeDelegate::dialogRows(), typeList));
    typeList->setUniformItemSizes(true);
    typeList->setSelectionMode(QAbstractItemView::SingleSelection);
    typeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    typeList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(typeList, &QListView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) editType();
    });

    auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // In a QDialog push buttons are auto-default, so without this Enter in the list would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    newButton = button(QStringLiteral("新建"), QStringLiteral("newButton"));
    editButton = button(QStringLiteral("修改"), QStringLiteral("editButton"));
    deleteButton = button(QStringLiteral("删除"), QStringLiteral("deleteButton"));
    upButton = button(QStringLiteral("上移"), QStringLiteral("upButton"));
    downButton = button(QStringLiteral("下移"), QStringLiteral("downButton"));
    quitButton = button(QStringLiteral("退出"), QStringLiteral("quitButton"));
    connect(newButton, &QPushButton::clicked, this, &CalendarTypesDialog::newType);
    connect(editButton, &QPushButton::clicked, this, &CalendarTypesDialog::editType);
    connect(deleteButton, &QPushButton::clicked, this, &CalendarTypesDialog::deleteType);
    connect(upButton, &QPushButton::clicked, this, &CalendarTypesDialog::moveUp);
    connect(downButton, &QPushButton::clicked, this, &CalendarTypesDialog::moveDown);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);

    popupMenu = new QMenu(this);
    popupMenu->addAction(QStringLiteral("新建"), this, &CalendarTypesDialog::newType);
    popupMenu->addAction(QStringLiteral("修改"), this, &CalendarTypesDialog::editType);
    popupMenu->addAction(QStringLiteral("删除..."), this, &CalendarTypesDialog::deleteType);
    // The position arrives in the viewport's coordinates, so the viewport has to map it, not the
    // list widget.
    connect(typeList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu->popup(typeList->viewport()->mapToGlobal(pos)); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {newButton, editButton, deleteButton, upButton, downButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(quitButton);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(typeList, 1);
    layout->addLayout(buttons);
    resize(340, 300);
}

// Loading here instead of in the constructor gives a dialog that is shown again the current rows.
void CalendarTypesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reloadCalendarTypes();
}

int CalendarTypesDialog::selectedId() const
{
    const QModelIndex i = typeList->currentIndex();
    // A view can have a current row that is not selected; that counts as no selection.
    if (!i.isValid() || !typeList->selectionModel()->isSelected(i)) return 0;
    return i.data(CalendarTypeModel::IdRole).toInt();
}

void CalendarTypesDialog::selectRow(int row)
{
    // A row outside the list leaves the selection alone, so the -1 of rowOf can be passed in
    // directly.
    if (row < 0 || row >= model->rowCount()) return;
    typeList->setCurrentIndex(model->index(row));
}

void CalendarTypesDialog::reloadCalendarTypes()
{
    // Taken before setTypes, whose model reset clears the view's selection. The id is kept, not
    // the row, because the type may come back in another place.
    const int held = selectedId();
    if (!Db().isOpen()) {
        model->setTypes({});
        return;
    }
    // Renumbering makes each stored place equal to row + 1, which move relies on.
    model->setTypes(CalendarTypeStore(Db()).load(true));
    if (held > 0) selectRow(model->rowOf(held));
}

void CalendarTypesDialog::runStyleEditor(int id)
{
    CalendarStyleDialog editor(this);
    if (id > 0) editor.setStyleId(QString::number(id));
    else editor.setNewType();
    int saved = 0;
    // The list is refreshed while the editor is still open. Capturing saved by reference works
    // because editor is a local too and its connection ends with it.
    connect(&editor, &CalendarStyleDialog::saveAttempted, this, [&saved, this] {
        ++saved;
        reloadCalendarTypes();
    });
    const int before = model->rowCount();
    editor.exec();
    // A new type is selected once it is listed.
    if (id == 0 && saved && model->rowCount() > before) selectRow(model->rowCount() - 1);
}

void CalendarTypesDialog::newType() { runStyleEditor(0); }

void CalendarTypesDialog::editType()
{
    const int id = selectedId();
    if (id > 0) runStyleEditor(id);
}

void CalendarTypesDialog::deleteType()
{
    const int id = selectedId();
    if (id <= 0) return;
    const int row = model->rowOf(id);
    // Checked here to tell the user why; the store tests the flag again in the table.
    if (row >= 0 && model->type(row).builtIn) {
        MsgBox::info(this, QStringLiteral("系统默认不能删除！"));
        return;
    }
    if (!MsgBox::ask(this, QStringLiteral("确认删除此日历类型吗？"))) return;
    if (!CalendarTypeStore(Db()).remove(id)) return;
    AccountService::loadCalendarStyles();
    model->removeRowOf(id);
}

// by is -1 for up and 1 for down; a step past either end does nothing. Moving row 2 up gives p = 2
// and q = 1, so the type is stored at place 2 and its neighbour at place 3.
void CalendarTypesDialog::move(int by)
{
    const int id = selectedId();
    if (id <= 0) return;
    const int p = model->rowOf(id);
    const int q = p + by;
    if (p < 0 || q < 0 || q >= model->rowCount()) return;
    const int otherId = model->type(q).id;
    // Places count from 1: the moved type takes q + 1, the other p + 1.
    if (!CalendarTypeStore(Db()).setPlaces(id, q + 1, otherId, p + 1)) return;
    model->swapRows(p, q);
    // swapRows exchanges contents only, so the selection has to follow the type; a repeated click
    // then moves the same one on.
    selectRow(q);
}

void CalendarTypesDialog::moveUp() { move(-1); }
void CalendarTypesDialog::moveDown() { move(1); }
