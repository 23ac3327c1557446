/*
 * Edits one calendar type, held as an id text, a colour and an icon path, with the name kept in
 * its edit box. A positive id makes showEvent load the stored type; otherwise the fields stand as
 * they are and save() passes id 0. The pick methods, reached through the event filter, change only
 * the dialog's own state. save() then checks the name, settles which picture file to use and hands
 * everything to CalendarTypeStore. The id has to be set before the dialog is shown, as loading
 * happens there.
 */
#include "schedule/CalendarStyleDialog.h"

#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "core/DialogWork.h"
#include "platform/MsgBox.h"
#include "schedule/CalendarTypeStore.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Copies source over target (the same file is left as it is).
bool copyStylePicture(const QString& source, const QString& target)
{
    const QFileInfo s(source), t(target);
    // canonicalFilePath() is empty for a missing file, so without the exists() test two missing
    // files would compare equal and count as copied.
    if (t.exists() && s.canonicalFilePath() == t.canonicalFilePath()) return true;
    return CopyPrivateFile(source, target);
}

bool readStylePicture(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    // readAll() gives whatever it got before a failure, so the error state is what tells an empty
    // file from a broken read.
    return f.error() == QFile::NoError;
}

} // namespace

std::function<bool(QWidget*, QColor&)>& CalendarStyleDialog::colorChooser()
{
    // One static shared by every dialog and handed out by reference, so assigning to the result
    // installs the chooser. While it is empty, pickColor() uses the Qt dialog.
    static std::function<bool(QWidget*, QColor&)> f;
    return f;
}

std::function<QString(QWidget*, const QString&)>& CalendarStyleDialog::pictureChooser()
{
    static std::function<QString(QWidget*, const QString&)> f;
    return f;
}

CalendarStyleDialog::CalendarStyleDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetsytle"));
    setWindowTitle(QStringLiteral("定义日历样式"));
    if (parent) setWindowModality(Qt::WindowModal);

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Edit1"));
    colorEdit = new QLineEdit(this);
    colorEdit->setObjectName(QStringLiteral("Edit2"));
    colorEdit->setReadOnly(true);
    colorEdit->setCursor(Qt::PointingHandCursor);
    // A line edit and a label have no clicked signal, so eventFilter() turns mouse releases on
    // them into picks.
    colorEdit->installEventFilter(this);
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("Image1"));
    iconLabel->setFixedSize(32, 32);
    iconLabel->setFrameShape(QFrame::StyledPanel);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setToolTip(QStringLiteral("最佳图片大小"));
    iconLabel->setCursor(Qt::PointingHandCursor);
    iconLabel->installEventFilter(this);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    connect(okButton, &QPushButton::clicked, this, &CalendarStyleDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A name typed takes part in every way out: stored as 确定 stores it
    // where it can be, else asked about or kept for the next start.
    work_
        = new DialogWork(this, QStringLiteral("calendarstyle"), QStringLiteral("日历样式"), [this] { return save(); });
    // Mirrors the two name checks of save(), without its messages: an empty or taken name cannot
    // be stored. The id is read the same way, so "12" gives 12 and an empty text gives 0.
    work_->setSavable([this] {
        const QString name = nameEdit->text().trimmed();
        bool ok = false;
        const int id = styleId_.trimmed().toInt(&ok);
        return !name.isEmpty()
            && CalendarTypeStore(Db()).checkName(name, ok && id > 0 ? id : 0) != CalendarTypeStore::NameCheck::Taken;
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), nameEdit);
    form->addRow(QStringLiteral("颜色："), colorEdit);
    form->addRow(QStringLiteral("图标："), iconLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Needs colorEdit to exist already, since the colour is shown through its style sheet.
    setColor(Qt::white);
    // Comes after the layout is filled, because sizeHint() counts the rows and buttons in it.
    setFixedSize(sizeHint().expandedTo(QSize(280, 150)));
}

QColor CalendarStyleDialog::color() const { return color_; }

void CalendarStyleDialog::setColor(const QColor& color)
{
    // An invalid colour becomes white, so color_ can be stored and named without a further check.
    color_ = color.isValid() ? color : QColor(Qt::white);
    colorEdit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(color_.name()));
}

// Clearing the id keeps showEvent from loading a stored type over these values and makes save()
// pass id 0. The colour is left as it was.
void CalendarStyleDialog::setNewType()
{
    styleId_.clear();
    nameEdit->setText(QStringLiteral("新日历"));
    iconPath_.clear();
    iconLabel->clear();
}

void CalendarStyleDialog::showPicture(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        iconLabel->clear();
        return;
    }
    // Keeps the proportions and also enlarges small pictures: 64 × 32 becomes 32 × 16, and 16 × 16
    // becomes 32 × 32.
    iconLabel->setPixmap(QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CalendarStyleDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The picture loaded below is the type's own, not a new choice, so save() uses that file where
    // it lies instead of copying it.
    iconChanged_ = false;
    bool ok = false;
    const int id = styleId_.trimmed().toInt(&ok);
    if (ok && id > 0) {
        // If the store no longer finds the id, the fields keep what they held.
        if (const std::optional<CalendarTypeRow> t = CalendarTypeStore(Db()).find(id)) {
            nameEdit->setText(t->name);
            setColor(t->color);
            iconPath_ = CalendarTypeStore::ownIconPath(t->iconFile);
            if (!iconPath_.isEmpty() && QFileInfo(iconPath_).isFile())
                showPicture(iconPath_);
            else
                iconLabel->clear();
        }
    }
    // The type as loaded is where typing starts from.
    work_->markClean();
}

bool CalendarStyleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == colorEdit) pickColor();
        else if (watched == iconLabel) pickPicture();
    }
    // The event still goes on to the base class, so a pick does not swallow the release.
    return QDialog::eventFilter(watched, event);
}

void CalendarStyleDialog::pickColor()
{
    // The chooser works on a copy, so cancelling leaves color_ untouched.
    QColor c = color_;
    if (colorChooser()) {
        if (!colorChooser()(this, c)) return;
    } else {
        c = QColorDialog::getColor(color_, this, QStringLiteral("颜色"));
        if (!c.isValid()) return;
    }
    setColor(c);
}

void CalendarStyleDialog::pickPicture()
{
    const QString folder = CalendarTypeStore::styleFolder();
    QString path;
    if (pictureChooser()) {
        path = pictureChooser()(this, folder);
    } else {
        path = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), folder,
                                            QStringLiteral("图片 (*.ico *.png *.bmp *.jpg *.jpeg *.gif)"));
    }
    // A cancelled choice gives an empty path and keeps the present picture. The chosen file is not
    // copied until save().
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    iconPath_ = path;
    showPicture(path);
    iconChanged_ = true;
}

bool CalendarStyleDialog::save()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty()) {
        MsgBox::warn(this, QStringLiteral("请输入日历名称！"));
        nameEdit->setFocus();
        return false;
    }
    bool ok = false;
    const int id = styleId_.trimmed().toInt(&ok);
    // 0 stands for a new type, both in the name check and in the stored style. A positive id is
    // passed to the check along with the name.
    const int editedId = ok && id > 0 ? id : 0;
    CalendarTypeStore store(Db());
    if (store.checkName(name, editedId) == CalendarTypeStore::NameCheck::Taken) {
        const QString text = editedId == 0
                                 ? QStringLiteral("新建日历名称 “") + name + QStringLiteral("” 已经存在,请重新输入！")
                                 : QStringLiteral("新建日历名称“") + name + QStringLiteral("已经存在,请重新输入！");
        MsgBox::warn(this, text);
        nameEdit->setFocus();
        return false;
    }

    bool saved = false;
    CalendarTypeStore::Style style;
    style.id = editedId;
    style.name = name;
    style.color = color_;
    QString icon = iconPath_;
    bool pictureOk = true;
    // A newly chosen picture is first copied into the style folder under a name from the store,
    // keeping the suffix of the chosen file. If the copy fails, the store is not touched and the
    // save counts as failed.
    if (iconChanged_) {
        const QString fileName = store.iconNameFor(name, QFileInfo(iconPath_).suffix(), editedId);
        const QString target = CalendarTypeStore::styleFolder() + fileName;
        pictureOk = copyStylePicture(iconPath_, target);
        icon = target;
    }
    if (pictureOk) {
        // With no usable picture the default icon is used, written out from the resources first if
        // the style folder lacks it.
        if (icon.isEmpty() || !QFileInfo(icon).isFile()) {
            icon = CalendarTypeStore::styleFolder() + CalendarTypeStore::defaultIconName();
            if (!QFileInfo(icon).isFile())
                SaveResourceToFile(QStringLiteral(":/style/") + CalendarTypeStore::defaultIconName(), icon);
        }
        style.iconFile = QFileInfo(icon).fileName();
        // Only a result above 0 counts as saved; an icon that cannot be read prevents the store
        // call.
        if (readStylePicture(icon, style.iconBytes)) saved = store.save(style) > 0;
    }
    // Sent before the dialog closes. A refused name returns earlier and does not get here.
    Q_EMIT saveAttempted();
    if (!saved) {
        MsgBox::warn(this, QStringLiteral("保存失败！"));
        return false;
    }
    accept();
    return true;
}
