/*
 * Lets the user choose between a one-time reminder and a repeating one, each with a check box that
 * enables its own fields, and pick the sound that goes with it. The chosen sound lives in two
 * places, the full path in soundPath and the bare file name in the read-only box, and setSound
 * changes both together. The constructor sets starting values before connecting signals, then
 * brings the enabled state in line once. Confirming passes through accept, which can keep the
 * dialog open.
 */
#include "records/MemoReminderDialog.h"

#include "platform/AppDir.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/SoundPlayer.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
QString openMemoSoundFile(QWidget* parent, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

// One picker shared by all instances of the dialog, made on first use. It is returned by reference
// so that setFilePicker can replace it.
MemoReminderDialog::FilePicker& memoSoundPicker()
{
    static MemoReminderDialog::FilePicker picker = openMemoSoundFile;
    return picker;
}
} // namespace

void MemoReminderDialog::setFilePicker(FilePicker picker)
{
    // An empty function restores the real file dialog; storing it as it is would make the next
    // browse throw std::bad_function_call.
    memoSoundPicker() = picker ? std::move(picker) : FilePicker(openMemoSoundFile);
}

MemoReminderDialog::MemoReminderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsettime"));
    setWindowTitle(QStringLiteral("设置提醒时间"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // With a parent, only that window and its ancestors are blocked while the dialog is open.
    if (parent) setWindowModality(Qt::WindowModal);

    onceCheck = new QCheckBox(QStringLiteral("单次提醒时间"), this);
    onceCheck->setObjectName(QStringLiteral("CheckBox1"));
    // Set before toggled is connected, so switchChanged does not run here; updateEnabled at the
    // end of the constructor applies the state.
    onceCheck->setChecked(true);
    onceDateEdit = new QDateEdit(this);
    onceDateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    onceDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    onceTimeEdit = new QTimeEdit(this);
    onceTimeEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    onceTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    intervalCheck = new QCheckBox(QStringLiteral("日间重复提醒"), this);
    intervalCheck->setObjectName(QStringLiteral("CheckBox2"));
    windowStartEdit = new QTimeEdit(QTime(8, 0), this);
    windowStartEdit->setObjectName(QStringLiteral("DateTimePicker3"));
    windowStartEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    intervalEdit = new QSpinBox(this);
    intervalEdit->setObjectName(QStringLiteral("SpinEdit1"));
    intervalEdit->setRange(0, 1000000); // below 0 an interval never fires
    intervalEdit->setValue(60);
    windowEndEdit = new QTimeEdit(QTime(18, 0), this);
    windowEndEdit->setObjectName(QStringLiteral("DateTimePicker4"));
    windowEndEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    soundFileEdit = new QLineEdit(this);
    soundFileEdit->setObjectName(QStringLiteral("Edit1"));
    // Typing is barred because the box holds only a name: edited text would not reach soundPath,
    // which listen uses.
    soundFileEdit->setReadOnly(true);
    soundFileEdit->setText(QStringLiteral("DefaultAlarm.wav"));
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setToolTip(QStringLiteral("预览"));
    // Push buttons in a dialog are auto-default unless told otherwise. Turning this off here, on
    // listen and on cancel leaves 确定 as the one that Enter triggers.
    browseButton->setAutoDefault(false);
    listenButton = new QPushButton(QStringLiteral("试听"), this);
    listenButton->setObjectName(QStringLiteral("listenButton"));
    listenButton->setToolTip(QStringLiteral("试听"));
    listenButton->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);

    auto* g = new QGridLayout;
    // The increment sits on the last item of each grid line, so a widget added to a line must come
    // before that item or take over the increment.
    int row = 0;
    auto* onceRow = new QHBoxLayout;
    onceRow->addWidget(onceDateEdit);
    onceRow->addWidget(onceTimeEdit);
    g->addWidget(onceCheck, row, 0);
    g->addLayout(onceRow, row++, 1, 1, 2);
    g->addWidget(intervalCheck, row++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("开始提醒时间"), this), row, 0);
    g->addWidget(windowStartEdit, row, 1);
    g->addWidget(new QLabel(QStringLiteral("（每日第一次提醒时间）"), this), row++, 2);
    g->addWidget(new QLabel(QStringLiteral("重复间隔时长"), this), row, 0);
    g->addWidget(intervalEdit, row, 1);
    g->addWidget(new QLabel(QStringLiteral("分钟"), this), row++, 2);
    g->addWidget(new QLabel(QStringLiteral("重复截止日期"), this), row, 0);
    g->addWidget(windowEndEdit, row, 1);
    g->addWidget(new QLabel(QStringLiteral("（此时间后不再提醒）"), this), row++, 2);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(soundFileEdit, 1);
    soundRow->addWidget(browseButton);
    soundRow->addWidget(listenButton);
    g->addWidget(new QLabel(QStringLiteral("提醒运行"), this), row, 0);
    g->addLayout(soundRow, row++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttons);

    // Built from the name already in the box, so path and name agree from the start. No separator
    // is inserted after AppDir().
    soundPath = AppDir() + QStringLiteral("res/sound/") + soundFileEdit->text();
    connect(onceCheck, &QCheckBox::toggled, this, [this] { switchChanged(onceCheck); });
    connect(intervalCheck, &QCheckBox::toggled, this, [this] { switchChanged(intervalCheck); });
    connect(browseButton, &QPushButton::clicked, this, &MemoReminderDialog::browse);
    connect(listenButton, &QPushButton::clicked, this, &MemoReminderDialog::listen);
    // accept is virtual, so this connection still reaches the override below with its interval
    // check.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateEnabled();
}

MemoReminderDialog::~MemoReminderDialog() = default;

// Ticking one box clears the other, so both are never on together. Unticking leaves the other
// alone, so both can be off, which means no reminder of either kind is chosen.
void MemoReminderDialog::switchChanged(QCheckBox* which)
{
    if (which->isChecked()) {
        QCheckBox* other = which == onceCheck ? intervalCheck : onceCheck;
        // Keeps the other box's toggled signal from calling back into this function. The block
        // ends with the braces, before updateEnabled reads the final state of both boxes.
        const QSignalBlocker block(other);
        other->setChecked(false);
    }
    updateEnabled();
}

// Disabled fields keep their values, so a caller has to look at the check boxes to know which
// values count.
void MemoReminderDialog::updateEnabled()
{
    const bool once = onceCheck->isChecked();
    const bool interval = intervalCheck->isChecked();
    onceDateEdit->setEnabled(once);
    onceTimeEdit->setEnabled(once);
    windowStartEdit->setEnabled(interval);
    windowEndEdit->setEnabled(interval);
    intervalEdit->setEnabled(interval);
}

// Takes the path without checking that the file exists; "C:/a/b.wav" shows as "b.wav", and an
// empty path empties the box.
void MemoReminderDialog::setSound(const QString& path)
{
    soundPath = path;
    soundFileEdit->setText(QFileInfo(path).fileName());
}

void MemoReminderDialog::browse()
{
    const QString filter = QStringLiteral(
        "所有文件 (*);;声音 (*.avi);;声音、音乐 (*.mp3 *.rm *.wma *.mid *.wav *.m3u *.rmvb *.avi *.mpg *.mpeg *.wmv "
        "*.asf);;应用程序 (*)");
    const QString path = memoSoundPicker()(this, AppDir() + QStringLiteral("res/sound/"), filter);
    // A cancelled picker, or a path that is not an existing file, leaves the previous sound in
    // place.
    if (!path.isEmpty() && QFileInfo(path).isFile()) setSound(path);
}

void MemoReminderDialog::accept()
{
    // The spin box itself allows 0, so the test is made here, and only while the interval box is
    // ticked: a 0 left in the disabled field does not hold up a one-time reminder.
    if (intervalCheck->isChecked() && intervalEdit->value() <= 0) {
        MsgBox::warn(this, QStringLiteral("重复间隔时长必须大于0分钟！"));
        intervalEdit->setFocus();
        intervalEdit->selectAll();
        return;
    }
    QDialog::accept();
}

void MemoReminderDialog::listen()
{
    // A missing file, or a folder, ends the trial silently.
    if (!QFileInfo(soundPath).isFile()) return;
    if (SoundPlayer::isSoundFile(soundPath)) {
        // The player is made at the first trial and reused for later ones.
        if (!player_) player_ = new SoundPlayer(this);
        player_->play(soundPath);
        return;
    }
    // Not a sound: the file the user picked here is opened (a program starts).
    ShellOpen(soundPath);
}
