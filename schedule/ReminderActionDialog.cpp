/*
 * Lets the user pick one path, a sound file or a program, try it out and hand it back to the
 * caller. Browsing fills one of two read-only fields, and the checked radio button decides which
 * field chosenPath() returns. Both trial buttons end in perform(), which goes by the kind of file
 * and not by the button pressed. pickedProgram_ remembers a program chosen by browsing, and this
 * dialog passes a path to allowProgram() only when it equals that one, after a confirmed trial run
 * or in accept().
 */
#include "schedule/ReminderActionDialog.h"

#include "core/FileRoutines.h"
#include "platform/MsgBox.h"
#include "schedule/ReminderAction.h"
#include "schedule/Schedule.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// One override for the whole process, created at first use and empty until setFileChooser() fills
// it.
ReminderActionDialog::FileChooser& chooser()
{
    static ReminderActionDialog::FileChooser c;
    return c;
}

// Both pickers start in the sound folder, the program picker too. Cancelling the Qt dialog returns
// an empty string, which the callers drop through isFile().
QString choose(QWidget* parent, const QString& caption, const QString& filter)
{
    const QString folder = ReminderAction::soundFolder();
    ForceFolderOf(folder);
    if (chooser()) return chooser()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
} // namespace

// An empty function brings the Qt file dialog back, because choose() tests the override before
// calling it.
void ReminderActionDialog::setFileChooser(FileChooser c) { chooser() = std::move(c); }

ReminderActionDialog::ReminderActionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFormfile"));
    setWindowTitle(QStringLiteral("提醒设置"));
    setWindowModality(Qt::WindowModal);

    soundRadio = new QRadioButton(QStringLiteral("播放声音"), this);
    programRadio = new QRadioButton(QStringLiteral("运行程序"), this);
    // Neither is chosen when the dialog opens.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(soundRadio);
    group->addButton(programRadio);

    soundEdit = new QLineEdit(this);
    soundEdit->setObjectName(QStringLiteral("Edit1"));
    // Read-only, so the text comes from the preset or from browsing, and both check isFile()
    // first.
    soundEdit->setReadOnly(true);
    programEdit = new QLineEdit(this);
    programEdit->setObjectName(QStringLiteral("Edit2"));
    programEdit->setReadOnly(true);
    soundEdit->setMinimumWidth(260);

    auto* browseSound = new QPushButton(QStringLiteral("浏览"), this);
    browseSound->setObjectName(QStringLiteral("BrowseSound"));
    auto* listen = new QPushButton(QStringLiteral("试听"), this);
    auto* browseProgram = new QPushButton(QStringLiteral("浏览"), this);
    browseProgram->setObjectName(QStringLiteral("BrowseProgram"));
    auto* run = new QPushButton(QStringLiteral("运行"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(soundRadio, 0, 0, 1, 3);
    grid->addWidget(soundEdit, 1, 0);
    grid->addWidget(browseSound, 1, 1);
    grid->addWidget(listen, 1, 2);
    grid->addWidget(programRadio, 2, 0, 1, 3);
    grid->addWidget(programEdit, 3, 0);
    grid->addWidget(browseProgram, 3, 1);
    grid->addWidget(run, 3, 2);

    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &ReminderActionDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ReminderActionDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(box);

    connect(browseSound, &QPushButton::clicked, this, &ReminderActionDialog::browseSound);
    connect(browseProgram, &QPushButton::clicked, this, &ReminderActionDialog::browseProgram);
    connect(listen, &QPushButton::clicked, this, &ReminderActionDialog::listen);
    connect(run, &QPushButton::clicked, this, &ReminderActionDialog::run);
}

// Cancelling does not pass through accept(), so this is what ends a trial sound on that way out.
ReminderActionDialog::~ReminderActionDialog() { player_.stop(); }

// Leaves pickedProgram_ alone: a program that was merely preset is not put on the allowed list by
// pressing 确定.
void ReminderActionDialog::presetReminderAction(const QString& path)
{
    const QString p = path.trimmed();
    if (!isFile(p)) return;
    if (ReminderAction::isSoundFile(p)) {
        soundEdit->setText(p);
        soundRadio->setChecked(true);
    } else {
        programEdit->setText(p);
        programRadio->setChecked(true);
    }
}

// With neither button checked the program field counts, so the result is empty if that field is
// empty.
QString ReminderActionDialog::chosenPath() const
{
    return soundRadio->isChecked() ? soundEdit->text().trimmed() : programEdit->text().trimmed();
}

void ReminderActionDialog::browseSound()
{
    QStringList patterns;
    // Extensions wav and mp3 would give the filter "声音文件 (*.wav *.mp3)".
    for (const QString& ext : SoundPlayer::soundExtensions()) patterns << QStringLiteral("*.") + ext;
    const QString file = choose(this, QStringLiteral("播放声音"),
                                QStringLiteral("声音文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (isFile(file)) soundEdit->setText(file);
}

void ReminderActionDialog::browseProgram()
{
    const QString file = choose(this, QStringLiteral("运行程序"), QStringLiteral("所有文件 (*)"));
    // Cancelling keeps both the field and the earlier pick.
    if (!isFile(file)) return;
    programEdit->setText(file);
    pickedProgram_ = file;
}

void ReminderActionDialog::listen() { perform(soundEdit->text().trimmed()); }

void ReminderActionDialog::run() { perform(programEdit->text().trimmed()); }

// Tests run from harmless to strict: a sound is played even from the program field, an allowed
// program goes to runProgram(), and the rest must equal pickedProgram_. An empty path or a
// vanished file does nothing.
void ReminderActionDialog::perform(const QString& path)
{
    if (!isFile(path)) return;
    if (ReminderAction::isSoundFile(path)) {
        player_.play(path);
        return;
    }
    if (ReminderAction::isAllowedProgram(path)) {
        ReminderAction::runProgram(this, path);
        return;
    }
    // A program picked here just now: the user's own choice, still asked.
    if (path != pickedProgram_) return;
    if (!MsgBox::ask(this, QStringLiteral("是否运行提醒程序“%1”？").arg(path))) return;
    // The permission is given at once and is not taken back if the dialog is then cancelled.
    ReminderAction::allowProgram(path);
    ReminderAction::runAllowedProgram(path);
}

void ReminderActionDialog::accept()
{
    player_.stop();
    const QString program = programEdit->text().trimmed();
    // Allows the program only when chosenPath() will return it. The empty test is needed because
    // pickedProgram_ starts empty and would equal an empty field.
    if (!soundRadio->isChecked() && !program.isEmpty() && program == pickedProgram_)
        ReminderAction::allowProgram(program);
    QDialog::accept();
}
