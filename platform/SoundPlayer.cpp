#include "platform/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {
SoundPlayer::Hook& hook()
{
    static SoundPlayer::Hook h;
    return h;
}
} // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer()
{
    if (player_) player_->stop();
}

void SoundPlayer::setHook(Hook h) { hook() = std::move(h); }

const QStringList& SoundPlayer::soundExtensions()
{
    // The three kinds older reminders use, and the common audio formats.
    static const QStringList list = {QStringLiteral("wav"), QStringLiteral("mid"),  QStringLiteral("midi"),
                                     QStringLiteral("avi"), QStringLiteral("mp3"),  QStringLiteral("ogg"),
                                     QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("flac"),
                                     QStringLiteral("m4a"), QStringLiteral("aac"),  QStringLiteral("wma")};
    return list;
}

bool SoundPlayer::isSoundFile(const QString& path)
{
    QString name = path.trimmed();
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    return soundExtensions().contains(name.mid(dot + 1).toLower());
}

void SoundPlayer::ensurePlayer()
{
    if (player_) return;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && playing_) {
            playing_ = false;
            Q_EMIT finished();
        }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) {
        playing_ = false;
    });
}

bool SoundPlayer::play(const QString& path)
{
    const QString file = path.trimmed();
    if (file.isEmpty() || !isSoundFile(file) || !QFileInfo(file).isFile()) return false;
    stop();
    current_ = QFileInfo(file).absoluteFilePath();
    playing_ = true;
    if (hook()) {
        hook()(current_);
        return true;
    }
    ensurePlayer();
    player_->setSource(QUrl::fromLocalFile(current_));
    player_->play();
    return true;
}

void SoundPlayer::stop()
{
    const bool was = playing_;
    playing_ = false;
    if (hook()) {
        if (was) hook()(QString());
        return;
    }
    if (player_) player_->stop();
}
