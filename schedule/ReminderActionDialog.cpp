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
ReminderActionDialog::FileChooser& chooser()
{
    static ReminderActionDialog::FileChooser c;
    return c;
}

QString choose(QWidget* parent, const QString& caption, const QString& filter)
{
    const QString folder = ReminderAction::SoundFolder();
    ForceFolderOf(folder);
    if (chooser()) return chooser()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
} // namespace

void ReminderActionDialog::setFileChooser(FileChooser c) { chooser() = std::move(c); }

ReminderActionDialog::ReminderActionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFormfile"));
    setWindowTitle(QStringLiteral("提醒设置"));
    setWindowModality(Qt::WindowModal);

    RadioButton1 = new QRadioButton(QStringLiteral("播放声音"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("运行程序"), this);
    // Neither is chosen when the dialog opens.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(RadioButton1);
    group->addButton(RadioButton2);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit1->setMinimumWidth(260);

    auto* browseSound = new QPushButton(QStringLiteral("浏览"), this);
    browseSound->setObjectName(QStringLiteral("BrowseSound"));
    auto* listen = new QPushButton(QStringLiteral("试听"), this);
    auto* browseProgram = new QPushButton(QStringLiteral("浏览"), this);
    browseProgram->setObjectName(QStringLiteral("BrowseProgram"));
    auto* run = new QPushButton(QStringLiteral("运行"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(RadioButton1, 0, 0, 1, 3);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(browseSound, 1, 1);
    grid->addWidget(listen, 1, 2);
    grid->addWidget(RadioButton2, 2, 0, 1, 3);
    grid->addWidget(Edit2, 3, 0);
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

    connect(browseSound, &QPushButton::clicked, this, &ReminderActionDialog::BrowseSound);
    connect(browseProgram, &QPushButton::clicked, this, &ReminderActionDialog::BrowseProgram);
    connect(listen, &QPushButton::clicked, this, &ReminderActionDialog::Listen);
    connect(run, &QPushButton::clicked, this, &ReminderActionDialog::Run);
}

ReminderActionDialog::~ReminderActionDialog() { player_.stop(); }

void ReminderActionDialog::PresetReminderAction(const QString& path)
{
    const QString p = path.trimmed();
    if (!isFile(p)) return;
    if (ReminderAction::IsSoundFile(p)) {
        Edit1->setText(p);
        RadioButton1->setChecked(true);
    } else {
        Edit2->setText(p);
        RadioButton2->setChecked(true);
    }
}

QString ReminderActionDialog::ChosenPath() const
{
    return RadioButton1->isChecked() ? Edit1->text().trimmed() : Edit2->text().trimmed();
}

void ReminderActionDialog::BrowseSound()
{
    QStringList patterns;
    for (const QString& ext : SoundPlayer::soundExtensions()) patterns << QStringLiteral("*.") + ext;
    const QString file = choose(this, QStringLiteral("播放声音"),
                                QStringLiteral("声音文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (isFile(file)) Edit1->setText(file);
}

void ReminderActionDialog::BrowseProgram()
{
    const QString file = choose(this, QStringLiteral("运行程序"), QStringLiteral("所有文件 (*)"));
    if (!isFile(file)) return;
    Edit2->setText(file);
    pickedProgram_ = file;
}

void ReminderActionDialog::Listen() { perform(Edit1->text().trimmed()); }

void ReminderActionDialog::Run() { perform(Edit2->text().trimmed()); }

void ReminderActionDialog::perform(const QString& path)
{
    if (!isFile(path)) return;
    if (ReminderAction::IsSoundFile(path)) {
        player_.play(path);
        return;
    }
    if (ReminderAction::IsAllowedProgram(path)) {
        ReminderAction::RunProgram(this, path);
        return;
    }
    // A program picked here just now: the user's own choice, still asked.
    if (path != pickedProgram_) return;
    if (!MsgBox::ask(this, QStringLiteral("是否运行提醒程序“%1”？").arg(path))) return;
    ReminderAction::AllowProgram(path);
    ReminderAction::RunAllowedProgram(path);
}

void ReminderActionDialog::accept()
{
    player_.stop();
    const QString program = Edit2->text().trimmed();
    if (!RadioButton1->isChecked() && !program.isEmpty() && program == pickedProgram_)
        ReminderAction::AllowProgram(program);
    QDialog::accept();
}
