/*
 * Runs an update as a chain of callbacks on the event loop, with one network request at a time for
 * the list and the files. A check enables the upgrade button; an upgrade then prepares staging,
 * fetches the list, tests the targets, downloads and verifies entry after entry, has the main
 * program closed, and installs. The steps share running_, index_, entries_ and verified_, plus the
 * state of the current download, which startEntry sets anew. Once running_ is set, a failure goes
 * through finishRun, which resets that state and emits updateFinished; closing the window goes
 * through abortRun instead.
 */
#include "update/UpdateWindow.h"

#include "core/WebAddresses.h"
#include "platform/AppDir.h"
#include "platform/InstallJournal.h"
#include "platform/SystemErrorText.h"
#include "platform/MsgBox.h"
#include "update/UpdateLinkLabel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <QCryptographicHash>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace {

// Matches the disabled upgrade button at the start: a check has to come first. The text is read
// with fromUtf8, so the source must stay UTF-8.
const char* const kFirstLine = "请先按“检查新版本”……";

// The picture of the left panel: a boat on ink-blue water.
QPixmap sidePicture()
{
    // A pixmap needs the QApplication to exist, so this has to be called at run time and not from
    // a static initializer.
    QPixmap pix(150, 330);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pix.height());
    sky.setColorAt(0, QColor(28, 52, 94));
    sky.setColorAt(0.65, QColor(58, 104, 160));
    sky.setColorAt(1, QColor(20, 36, 66));
    p.fillRect(pix.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Four ripples that shrink around the same centre: the first runs from x 18 to 132, the last
    // from 36 to 114, both centred on 75, half the picture's width.
    for (int i = 0; i < 4; ++i) p.drawRect(18 + i * 6, 236 + i * 12, 114 - i * 12, 2);
    QPainterPath hull;
    hull.moveTo(30, 210);
    hull.lineTo(120, 210);
    hull.lineTo(104, 228);
    hull.lineTo(44, 228);
    hull.closeSubpath();
    p.setBrush(QColor(236, 226, 200));
    p.drawPath(hull);
    QPainterPath sail;
    sail.moveTo(76, 120);
    sail.lineTo(76, 204);
    sail.lineTo(116, 204);
    sail.closeSubpath();
    p.setBrush(QColor(250, 250, 245));
    p.drawPath(sail);
    p.setPen(QColor(250, 250, 245));
    QFont f = p.font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 40, pix.width(), 44), Qt::AlignCenter, QStringLiteral("墨舟"));
    return pix;
}

} // namespace

// Members are initialised in the order of their declaration, so paths_ has to stay declared before
// staging_, which takes its folder from it. File names are appended directly to programFolder(),
// which is why the default one ends in a slash.
UpdateWindow::UpdateWindow(int installedBuild, const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      installedBuild_(installedBuild),
      paths_(programFolder.isEmpty() ? defaultProgramFolder() : programFolder),
      staging_(paths_.programFolder()),
      network_(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("墨舟升级"));
    // main() keeps the window on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* picture = new QLabel(this);
    picture->setPixmap(sidePicture());

    auto* white = new QWidget(this);
    white->setAutoFillBackground(true);
    QPalette wp = white->palette();
    wp.setColor(QPalette::Window, Qt::white);
    white->setPalette(wp);
    welcomeLabel = new QLabel(QStringLiteral("欢迎使用 墨舟 升级向导"), white);
    QFont bold = welcomeLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    welcomeLabel->setFont(bold);
    introLabel = new QLabel(QStringLiteral("升级程序会更新你的软件 -- Quillmarch "), white);
    manualDownloadLink = new UpdateLinkLabel(QStringLiteral("手动下载最新安装版……  "), WebAddresses::manualDownload(), white);
    releaseNotesLink = new UpdateLinkLabel(QStringLiteral("查看最新版升级说明……  "), WebAddresses::releaseNotes(), white);
    // A link without an address is not offered.
    manualDownloadLink->setVisible(!manualDownloadLink->address().isEmpty());
    releaseNotesLink->setVisible(!releaseNotesLink->address().isEmpty());
    progressBar = new QProgressBar(white);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    messageLog = new QPlainTextEdit(white);
    messageLog->setReadOnly(true);
    messageLog->setPlainText(QString::fromUtf8(kFirstLine));
    auto* whiteLayout = new QVBoxLayout(white);
    whiteLayout->addWidget(welcomeLabel);
    whiteLayout->addWidget(introLabel);
    auto* links = new QHBoxLayout;
    links->addWidget(manualDownloadLink);
    links->addWidget(releaseNotesLink);
    links->addStretch();
    whiteLayout->addLayout(links);
    whiteLayout->addWidget(progressBar);
    whiteLayout->addWidget(messageLog, 1);

    upgradeButton = new QPushButton(QStringLiteral("立即升级"), this);
    closeButton = new QPushButton(QStringLiteral("取消"), this);
    checkButton = new QPushButton(QStringLiteral("检查新版本"), this);
    // Enabled by onVersionReply when a newer build is announced, and again by finishRun after a
    // failed run so that the user can retry.
    upgradeButton->setEnabled(false);
    connect(upgradeButton, &QPushButton::clicked, this, &UpdateWindow::upgradeButtonClicked);
    connect(closeButton, &QPushButton::clicked, this, &UpdateWindow::closeButtonClicked);
    connect(checkButton, &QPushButton::clicked, this, &UpdateWindow::checkButtonClicked);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(upgradeButton);
    bottom->addWidget(closeButton);
    bottom->addWidget(checkButton);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(picture);
    top->addWidget(white, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addLayout(top, 1);
    auto* bottomMargins = new QHBoxLayout;
    bottomMargins->setContentsMargins(8, 0, 8, 0);
    bottomMargins->addLayout(bottom);
    outer->addLayout(bottomMargins);
    setFixedSize(560, 380);

    connect(&closer_, &MainProgramCloser::finished, this, &UpdateWindow::onMainProgramClosed);

    // An install an earlier run could not end is finished (forward or back)
    // before anything else.
    QString note;
    // This has to come after messageLog is built, because the note goes into the log.
    InstallJournal::finishInterrupted(paths_.programFolder(), &note);
    if (!note.isEmpty()) log(note);
}

UpdateWindow::~UpdateWindow() { abortRun(); }

QString UpdateWindow::defaultProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

QStringList UpdateWindow::logLines() const { return messageLog->toPlainText().split(QLatin1Char('\n')); }

void UpdateWindow::log(const QString& line) { messageLog->appendPlainText(line); }

// The timeout is read at each request, so a change to transferTimeoutMs counts from the next one
// on. With the manual policy a redirect ends as a plain 3xx answer, which answeredWell turns down
// because it is not 200.
QNetworkReply* UpdateWindow::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    // A redirect could lead away from the update root: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quillmarch-Update/%1").arg(installedBuild_));
    return network_->get(request);
}

namespace {
// Why a download could not be stored, for the log.
QString diskText(const QString& deskFile, const QString& stagedPath, int err)
{
    // The arg() call with several strings fills the places in one pass, so a "%1" inside a file
    // name or path is not taken for a place to fill.
    return QStringLiteral("无法保存“%1”到“%2”：%3。")
        .arg(deskFile, QDir::toNativeSeparators(QFileInfo(stagedPath).absolutePath()), SystemErrorText(err));
}

QString mismatchText(const QString& deskFile, qint64 announced, qint64 got)
{
    return QStringLiteral("“%1”与升级列表不符：大小应为 %2 字节，下载所得为 %3 字节。").arg(deskFile).arg(announced).arg(got);
}

// Two tests are needed: a reply can end without a network error and still not be the file, for
// example a 302 that was not followed. A reply without an HTTP status gives 0 and is refused too.
// User name and password are cut from the address before it is logged.
bool answeredWell(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "update:" << reply->url().toString(QUrl::RemoveUserInfo) << reply->errorString();
        return false;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) qWarning().noquote() << "update:" << reply->url().toString(QUrl::RemoveUserInfo) << "HTTP" << status;
    return status == 200;
}
} // namespace

// ------------------------------------------------------------ version check

void UpdateWindow::checkButtonClicked() { checkVersionThread(); }

// A non-null versionReply_ means a check is under way, and a second click is ignored. The file
// name is appended to the setting as it stands, so a setting without a closing slash would run
// into "soft.txt". An address without a scheme still parses as a valid relative QUrl, hence the
// separate test for it.
void UpdateWindow::checkVersionThread()
{
    if (versionReply_) return;
    const QString host = WebAddresses::updateHost().trimmed();
    const QUrl url(host + QStringLiteral("soft.txt"));
    if (host.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        // Not the network's fault: the address is missing or no address.
        const QString where = QDir::toNativeSeparators(ConfigIniPath());
        const QString text =
            host.isEmpty()
                ? QStringLiteral("未设置升级地址。\n\n请在“%1”的 [WEB] 节中设置 Update，填写版本文件 soft.txt 所在的网址。").arg(where)
                : QStringLiteral("升级地址“%1”不是有效的网址。\n\n请在“%2”的 [WEB] 节中改正 Update。").arg(host, where);
        MsgBox::showTitled(this, QStringLiteral("提示"), text, QMessageBox::Warning, QMessageBox::Ok);
        Q_EMIT versionChecked(-1);
        return;
    }
    versionReply_ = get(url);
    connect(versionReply_, &QNetworkReply::finished, this, &UpdateWindow::onVersionReply);
}

// The member is cleared before anything is reported, so that a new check can start. The reply
// itself stays readable here, because deleteLater() waits for the event loop.
void UpdateWindow::onVersionReply()
{
    QNetworkReply* reply = versionReply_;
    if (!reply) return;
    reply->deleteLater();
    versionReply_ = nullptr;
    if (!answeredWell(reply)) {
        MsgBox::showTitled(this, QStringLiteral("提示"), QStringLiteral("网络无法连接！"), QMessageBox::Critical,
                           QMessageBox::Ok);
        Q_EMIT versionChecked(-1);
        return;
    }
    const int latest = LatestBuildFromText(reply->readAll());
    messageLog->clear();
    // With build 120 installed, an announced 121 offers the upgrade, while 120 or less reports
    // that nothing newer exists.
    if (installedBuild_ < latest) {
        // A check begun before the upgrade was started can answer in the middle of the run; the
        // button must then stay disabled.
        if (!running_) upgradeButton->setEnabled(true);
        log(QStringLiteral("发现更新版本"));
        log(QStringLiteral("现在更新，请点击\"立即升级\"……"));
    } else {
        log(QStringLiteral("没有发现更新版本"));
        log(QStringLiteral("当前版本为最新版本"));
    }
    Q_EMIT versionChecked(latest);
}

// ------------------------------------------------------------ the update

void UpdateWindow::upgradeButtonClicked()
{
    if (running_) return;
    if (!MsgBox::ask(this, QStringLiteral("升级前请先关闭墨舟，\r\n确定升级吗？"))) return;
    const QFileInfo folder(QDir::cleanPath(programFolder()));
    QString note;
    bool busy = false;
    // The order matters: staging is prepared only in a folder that exists and takes new files. If
    // an earlier test fails, busy is still false and the message speaks of the folder, not of
    // another updater.
    if (!folder.isDir() || !folderTakesFiles(folder.absoluteFilePath()) || !staging_.prepare(&note, &busy)) {
        if (!note.isEmpty()) log(note);
        MsgBox::error(this, busy ? QStringLiteral("另一个升级程序正在运行") : QStringLiteral("程序目录不可写，无法升级！"));
        return;
    }
    // What an earlier run left was finished first.
    if (!note.isEmpty()) log(note);
    // From here on the buttons are locked, so each way out has to reach finishRun, or the window
    // could not start another run.
    running_ = true;
    upgradeButton->setEnabled(false);
    checkButton->setEnabled(false);
    entries_.clear();
    verified_.clear();
    root_ = UpdatePaths::rootFromSetting(WebAddresses::updateRoot());
    const QUrl listUrl = UpdatePaths::fileUrl(root_, QStringLiteral("UpdateList.xml"));
    if (!listUrl.isValid()) {
        qWarning().noquote() << "update: no accepted update root (https, or http on this machine)";
        log(QStringLiteral("没有发现可下载文件......"));
        // index_ is still -1 at this point, so finishRun leaves the close button's text as it is.
        staging_.clear();
        finishRun(false);
        return;
    }
    reply_ = get(listUrl);
    connect(reply_, &QNetworkReply::finished, this, &UpdateWindow::onListReply);
}

void UpdateWindow::onListReply()
{
    QNetworkReply* reply = reply_;
    if (!reply) return;
    reply->deleteLater();
    reply_ = nullptr;
    bool readable = false;
    // readable stays false when the request itself failed. A list that could be read but names no
    // files ends the run as well, just without the warning.
    if (answeredWell(reply)) entries_ = ParseUpdateList(reply->readAll(), &readable);
    if (entries_.isEmpty()) {
        if (!readable) qWarning().noquote() << "update: the update list cannot be read";
        log(QStringLiteral("没有发现可下载文件......"));
        staging_.clear();
        finishRun(false);
        return;
    }
    // Nothing is fetched for an update that could not be put in place.
    if (!checkTargets(true)) {
        failRun();
        return;
    }
    downloadFilesThread();
}

// Called twice in a run: before the first download with downloadsToCome true, and before the main
// program is asked to quit with false, when the staged files already occupy their space. It stops
// at the first target that fails.
bool UpdateWindow::checkTargets(bool downloadsToCome)
{
    // Adds without overflow: a sum past LLONG_MAX stays at LLONG_MAX, and a negative size adds
    // nothing, since startEntry refuses such an entry later.
    const auto add = [](qint64 sum, qint64 more) { return more > LLONG_MAX - sum ? LLONG_MAX : sum + qMax<qint64>(more, 0); };
    // The journal: a few hundred bytes an entry.
    qint64 needed = add(4096, qint64(entries_.size()) * 512);
    for (int i = 0; i < entries_.size(); ++i) {
        const UpdateEntry& entry = entries_.at(i);
        const QString target = paths_.targetFor(entry.deskFile);
        // A refused path fails when its entry comes.
        if (target.isEmpty()) continue;
        QString why = targetProblem(target, entry.deskFile);
        // A new file never goes through a link: the install and its
        // recovery stay inside the program folder.
        const QString link = InstallJournal::linkOnTheWay(programFolder(), target.mid(programFolder().size()));
        if (why.isEmpty() && !link.isEmpty())
            why = QStringLiteral("“%1”要经过链接“%2”，升级不经过链接放入文件。").arg(entry.deskFile, QDir::toNativeSeparators(link));
        if (!why.isEmpty()) {
            log(QStringLiteral("更新") + entry.deskFile + QStringLiteral(" 失败......"));
            log(why);
            qWarning().noquote() << "update: entry" << i + 1 << "cannot be put in place";
            return false;
        }
        // A list may announce sizes that add up past what a number holds.
        if (downloadsToCome) needed = add(needed, entry.size);
        // The replaced file is kept until the install has ended: a second
        // name costs nothing, but a copy (where a link is impossible) does.
        const QFileInfo installed(target);
        if (installed.isFile()) needed = add(needed, installed.size());
    }
    // The downloads and the replaced files wait beside the installation.
    const QStorageInfo disk(programFolder());
    // When the disk cannot be queried, free is -1 and the space test is left out; a full disk then
    // shows up as a failed write.
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    constexpr qint64 kSpare = 1 << 20;
    needed = add(needed, kSpare);
    if (free >= 0 && free < needed) {
        const QLocale cn(QLocale::Chinese, QLocale::China);
        log(QStringLiteral("磁盘空间不足：升级需要 %1，程序文件夹“%2”所在的磁盘只剩 %3。")
                .arg(cn.formattedDataSize(needed), QDir::toNativeSeparators(QDir::cleanPath(programFolder())),
                     cn.formattedDataSize(free)));
        qWarning() << "update: not enough free space:" << needed << "needed," << free << "free";
        return false;
    }
    return true;
}

QString UpdateWindow::targetProblem(const QString& target, const QString& deskFile)
{
    const QFileInfo installed(target);
    if (installed.isDir() && !installed.isSymLink())
        return QStringLiteral("“%1”是一个文件夹，不能用文件替换它。").arg(deskFile);
    // The nearest folder that exists must take new files (and must be a folder).
    QString folder = installed.absolutePath();
    // Climbs until something exists: for a/b/c/file with only a present, it goes from c to b to a.
    // A link that points nowhere stops the climb too, so that it is reported as no folder instead
    // of being passed over. At the root the parent equals the folder, which ends the loop.
    while (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) break;
        folder = up;
    }
    const QFileInfo f(folder);
    if (!f.isDir()) return QStringLiteral("无法建立文件夹放入“%1”：“%2”不是文件夹。").arg(deskFile, QDir::toNativeSeparators(folder));
    if (!folderTakesFiles(folder))
        return QStringLiteral("文件夹“%1”不可写，无法放入“%2”。").arg(QDir::toNativeSeparators(folder), deskFile);
    return {};
}

bool UpdateWindow::folderTakesFiles(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Putting a new name into a folder takes both write and search permission.
    if (::access(path.constData(), W_OK | X_OK) != 0) return false;
    // The administrator may write anywhere; a folder nobody may write to is
    // still meant to stay as it is.
    return ::geteuid() != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

void UpdateWindow::downloadFilesThread()
{
    verified_.clear();
    startEntry(0);
}

// A total of 5,368,709,120 bytes is shifted by 2 and gives a maximum of 1,342,177,280, which fits
// an int. done is shifted by the same amount, so the proportion holds.
void UpdateWindow::setProgress(qint64 done, qint64 total)
{
    // The bar counts in int: very large files in coarser steps.
    int shift = 0;
    while ((total >> shift) > INT_MAX) ++shift;
    progressBar->setMaximum(int(total >> shift));
    progressBar->setValue(int(qMin(done, total) >> shift));
}

// Handles one entry and returns; onFileFinished calls it again with the next index. Running past
// the last entry is the sign that the whole list is verified. index_ is set first, because the
// callbacks and finishRun rely on it.
void UpdateWindow::startEntry(int index)
{
    index_ = index;
    if (index >= entries_.size()) {
        closeMainProgram();
        return;
    }
    const UpdateEntry& entry = entries_.at(index);
    log(QStringLiteral("正在更新") + entry.deskFile + QStringLiteral("......"));
    upgradeButton->setEnabled(false);
    const QString target = paths_.targetFor(entry.deskFile);
    const QUrl url = UpdatePaths::fileUrl(root_, entry.fileName);
    // Compares with the entries verified so far, so it is the second appearance that fails. Case
    // is ignored: "Data/a.txt" and "data/A.txt" count as the same target.
    bool twice = false;
    for (const StagedInstall::Item& done : std::as_const(verified_))
        twice = twice || done.target.compare(target, Qt::CaseInsensitive) == 0;
    // One refused entry ends the whole run. The reasons below are tried in turn and the first that
    // applies is logged, so an entry with several faults shows one of them.
    if (target.isEmpty() || !url.isValid() || entry.size < 0 || entry.sha256.isEmpty() || twice) {
        qWarning().noquote() << "update: entry" << index + 1 << "of the update list is refused";
        // The log names why, so the list can be mended.
        QString why = paths_.refusal(entry.deskFile);
        if (why.isEmpty() && !url.isValid())
            why = QStringLiteral("“%1”的下载地址“%2”不在升级地址之下，不能下载。").arg(entry.deskFile, entry.fileName);
        if (why.isEmpty() && entry.size < 0) why = QStringLiteral("“%1”的大小无效，不能下载。").arg(entry.deskFile);
        if (why.isEmpty() && entry.sha256.isEmpty())
            why = QStringLiteral("“%1”没有校验值，下载后无法确认文件完整，不能放入。").arg(entry.deskFile);
        if (why.isEmpty() && twice) why = QStringLiteral("“%1”在更新列表中出现了不止一次。").arg(entry.deskFile);
        failEntry(index, why);
        return;
    }
    // The staged file is chosen by the entry's index, not by a name from the list.
    stagedPath_ = staging_.stagedFile(index);
    // O_TRUNC drops whatever an earlier attempt left under this name, and O_CLOEXEC keeps the
    // descriptor out of processes started later.
    stagedFd_ = ::open(QFile::encodeName(stagedPath_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stagedFd_ < 0) {
        // Saved at once, because the logging calls below may change errno.
        const int why = errno;
        qWarning().noquote() << "update: cannot write" << stagedPath_ << std::strerror(why);
        failEntry(index, diskText(entry.deskFile, stagedPath_, why));
        return;
    }
    // onFileData and downloadProblem judge the entry by these three, so values left from the
    // previous file would condemn this one.
    received_ = 0;
    tooLong_ = false;
    diskErrno_ = 0;
    setProgress(0, entry.size);
    reply_ = get(url);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateWindow::onFileData);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
        // total is -1 when the server names no length; the bar then keeps the range taken from the
        // list and is capped at its end.
        if (total > 0) setProgress(done, total);
        else progressBar->setValue(int(qMin<qint64>(done, progressBar->maximum())));
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateWindow::onFileFinished);
}

// Runs on readyRead and once more from onFileFinished. After a failure it does nothing, so nothing
// is written behind a gap.
void UpdateWindow::onFileData()
{
    if (!reply_ || tooLong_ || diskErrno_ || reply_->error() != QNetworkReply::NoError) return;
    // Only a 200 answer is the file; any other is judged when it ends.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
    const QByteArray bytes = reply_->readAll();
    received_ += bytes.size();
    // More than the list announced: no need to read on.
    if (received_ > entries_.at(index_).size) {
        tooLong_ = true;
        // abort() can emit finished before it returns, which runs onFileFinished and may end the
        // run and clear entries_. Nothing may touch the download's state after it, hence the
        // return straight away, here and after a failed write.
        reply_->abort();
        return;
    }
    qint64 done = 0;
    // write() may take less than it was given: of 16,384 bytes it might store 10,000, and the next
    // round offers the other 6,384. A call broken off by a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(stagedFd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is recorded as a full disk.
            diskErrno_ = n < 0 ? errno : ENOSPC;
            reply_->abort();
            return;
        }
        done += n;
    }
}

// The first error is the one kept, so a failed close does not hide the write that went wrong
// before it. Calling this without an open file does nothing.
void UpdateWindow::closeStaged()
{
    if (stagedFd_ < 0) return;
    // On the disk before it counts: the flush and the close report what a
    // write left for later.
    if (!diskErrno_ && !tooLong_ && ::fsync(stagedFd_) != 0) diskErrno_ = errno;
    if (::close(stagedFd_) != 0 && !diskErrno_) diskErrno_ = errno;
    // Reset even when close() failed: the number may soon belong to another file, which a second
    // close would hit.
    stagedFd_ = -1;
}

// Needs index_ on the finished entry and the file already closed by closeStaged, whose errors it
// reports. The disk and length failures come first because they made us abort the reply, whose own
// error would then merely say that it was cancelled.
QString UpdateWindow::downloadProblem(QNetworkReply* reply)
{
    const UpdateEntry& entry = entries_.at(index_);
    if (diskErrno_) return diskText(entry.deskFile, stagedPath_, diskErrno_);
    if (tooLong_) return mismatchText(entry.deskFile, entry.size, received_);
    if (!answeredWell(reply)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return QStringLiteral("无法下载“%1”：%2。")
            .arg(entry.deskFile, reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                          : QStringLiteral("服务器答复 %1").arg(status));
    }
    // What counts is the file as stored, read back from the disk.
    QFile stored(stagedPath_);
    if (!stored.open(QIODevice::ReadOnly)) return diskText(entry.deskFile, stagedPath_, EIO);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&stored) || stored.error() != QFileDevice::NoError) return diskText(entry.deskFile, stagedPath_, EIO);
    if (stored.size() != entry.size) return mismatchText(entry.deskFile, entry.size, stored.size());
    // toHex() gives lower-case digits, so the list's value has to be in lower case here for the
    // two to match.
    if (hash.result().toHex() != entry.sha256)
        return QStringLiteral("“%1”与升级列表不符：SHA-256 校验值不同。").arg(entry.deskFile);
    return {};
}

void UpdateWindow::onFileFinished()
{
    QNetworkReply* reply = reply_;
    if (!reply) return;
    // Fetches what arrived since the last readyRead. It has to come before reply_ is cleared and
    // the file is closed, or the tail would be missing.
    onFileData();
    reply->deleteLater();
    reply_ = nullptr;
    closeStaged();
    const UpdateEntry& entry = entries_.at(index_);
    const QString why = downloadProblem(reply);
    if (!why.isEmpty()) {
        qWarning().noquote() << "update: entry" << index_ + 1 << "does not count:" << why;
        failEntry(index_, why);
        return;
    }
    log(QStringLiteral("更新") + entry.deskFile + QStringLiteral(" 完成......"));
    // Recorded before the next startEntry replaces stagedPath_. entry points into entries_, which
    // that call may clear if the run ends there, so it must not be used afterwards.
    verified_.append({stagedPath_, paths_.targetFor(entry.deskFile), entry.size, entry.sha256});
    startEntry(index_ + 1);
}

void UpdateWindow::failEntry(int index, const QString& why)
{
    // The name has to be read before failRun, which empties entries_.
    log(QStringLiteral("更新") + entries_.at(index).deskFile + QStringLiteral(" 失败......"));
    if (!why.isEmpty()) log(why);
    failRun();
}

void UpdateWindow::failRun()
{
    log(QStringLiteral("更新失败......"));
    staging_.clear();
    finishRun(false);
}

// Every file is here and verified: now the running program is asked to end.
void UpdateWindow::closeMainProgram()
{
    // The targets and the free space are checked again, just before the
    // program is asked: a failure leaves it running.
    if (!checkTargets(false)) {
        failRun();
        return;
    }
    closer_.start();
}

void UpdateWindow::onMainProgramClosed(bool closed)
{
    // An answer that comes after the run was aborted must not install anything.
    if (!running_) return;
    if (!closed) {
        // The program stays, and so does every file: the log says why.
        if (!closer_.whyStillOpen().isEmpty()) log(closer_.whyStillOpen());
        failRun();
        return;
    }
    QString why;
    // This step is reached only with the whole list verified and the program reported closed.
    // Staging is cleared after either result, so why has to carry the reason on to the log.
    const bool installed = staging_.install(verified_, &why);
    staging_.clear();
    if (!installed) log(QStringLiteral("新文件未能放入程序文件夹，原有文件保持不变：") + why);
    log(installed ? QStringLiteral("升级完成......") : QStringLiteral("更新失败......"));
    // The program runs again: the new one, or the old one after a rollback.
    if (!runProgram(programFolder() + QStringLiteral("quillmarch")))
        qWarning().noquote() << "update: cannot start" << programFolder() + QStringLiteral("quillmarch");
    finishRun(installed);
}

void UpdateWindow::finishRun(bool installed)
{
    // Read before index_ is reset: 0 or more means that at least one entry was begun, even if it
    // was refused, and the close button then reads 完成 instead of 取消.
    const bool downloaded = index_ >= 0;
    running_ = false;
    index_ = -1;
    entries_.clear();
    verified_.clear();
    checkButton->setEnabled(true);
    if (!installed) upgradeButton->setEnabled(true);
    if (downloaded) closeButton->setText(QStringLiteral("完成"));
    // Emitted last, when the state is already reset, so a receiver may start another run from its
    // slot.
    Q_EMIT updateFinished(installed);
}

// The path is passed as a program, not as a command line, so spaces in it do no harm. startedPid_
// changes only after a successful start; a failed one leaves the earlier value.
bool UpdateWindow::runProgram(const QString& path)
{
    const QFileInfo program(path);
    if (!program.isFile()) return false;
    qint64 pid = 0;
    if (!QProcess::startDetached(program.absoluteFilePath(), {}, QString(), &pid)) return false;
    startedPid_ = pid;
    return true;
}

// ------------------------------------------------------------ closing

void UpdateWindow::closeButtonClicked() { close(); }

// Serves both closing and destruction; a second call finds no replies and no open file. A run
// ended here emits no updateFinished.
void UpdateWindow::abortRun()
{
    closer_.cancel();
    for (QNetworkReply* r : {versionReply_.data(), reply_.data()}) {
        if (!r) continue;
        // Disconnected before abort(), whose finished signal would otherwise run the handlers and
        // log a failure for a run that is being dropped.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    versionReply_ = nullptr;
    reply_ = nullptr;
    if (stagedFd_ >= 0) {
        ::close(stagedFd_);
        stagedFd_ = -1;
    }
    // Cleared only for a run of this window, and after the descriptor is closed. Without one, the
    // staging folder may be in use by another updater.
    if (running_) staging_.clear();
    running_ = false;
}

void UpdateWindow::formCloseQuery()
{
    abortRun();
    // The result is ignored, since the file is often simply not there.
    QFile::remove(programFolder() + QStringLiteral("Quillmarch.upd"));
}

// Closing is accepted without a question, even during a download; the run is then dropped and its
// staged files are cleared.
void UpdateWindow::closeEvent(QCloseEvent* event)
{
    formCloseQuery();
    event->accept();
}

} // namespace updater
