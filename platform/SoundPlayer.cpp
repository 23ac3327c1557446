/*
 * Recognises sound files by extension, checks that this machine can play them, and drives one
 * QMediaPlayer. play() refuses unsuitable paths, stops the previous sound, and then goes either to
 * an installed hook or to the media framework. The player is made on first need in ensurePlayer(),
 * after the machine check has passed. That check is worked out once and kept for the rest of the
 * run. play(), stop() and the player's signal handlers share playing_, which decides whether
 * finished() is sent.
 */
#include "platform/SoundPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <dlfcn.h>

namespace {
SoundPlayer::Hook& hook()
{
    static SoundPlayer::Hook h;
    return h;
}

Q_LOGGING_CATEGORY(lcSound, "quillmarch.sound")

// The GStreamer elements the media framework builds its player from, looked
// up through the library it loads itself (nothing is linked at build time).
// Without them the player's creation crashes inside the framework.
QString gstreamerProblem()
{
    void* lib = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return QStringLiteral("the GStreamer library is missing");
    using InitCheck = int (*)(int*, char***, void**);
    using FactoryFind = void* (*)(const char*);
    using Unref = void (*)(void*);
    // The signatures are written out by hand above because no GStreamer header is included; they
    // must match the library's C functions.
    auto initCheck = reinterpret_cast<InitCheck>(dlsym(lib, "gst_init_check"));
    auto find = reinterpret_cast<FactoryFind>(dlsym(lib, "gst_element_factory_find"));
    auto unref = reinterpret_cast<Unref>(dlsym(lib, "gst_object_unref"));
    if (!initCheck || !find || !unref) return QStringLiteral("the GStreamer library is unusable");
    if (!initCheck(nullptr, nullptr, nullptr)) return QStringLiteral("GStreamer does not start");
    auto has = [&](const char* name) {
        // A found factory comes with a reference that has to be given back.
        void* f = find(name);
        if (f) unref(f);
        return f != nullptr;
    };
    QStringList missing;
    for (const char* element : {"uridecodebin", "decodebin", "audioconvert", "audioresample", "volume",
                                "videoconvert", "videoscale", "input-selector", "queue", "fakesink"})
        if (!has(element)) missing << QLatin1String(element);
    // One of the three sinks is enough; only when all are absent is a sink reported missing.
    if (!has("autoaudiosink") && !has("pulsesink") && !has("alsasink")) missing << QStringLiteral("an audio sink");
    // The library stays loaded: the media framework uses it from here on.
    if (!missing.isEmpty())
        return QStringLiteral("GStreamer lacks ") + missing.join(QStringLiteral(", ")) +
               QStringLiteral(" (the base and good plugins are not installed)");
    return {};
}

QString findPlaybackProblem()
{
    QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND").trimmed().toLower();
    if (backend.isEmpty()) {
        // The framework prefers GStreamer where its library is there.
        void* lib = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        // RTLD_NOLOAD finds the library only if it is already in the process, so this second call
        // does the actual loading.
        if (!lib) lib = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        backend = lib ? QStringLiteral("gstreamer") : QStringLiteral("ffmpeg");
    }
    if (backend == QLatin1String("gstreamer")) return gstreamerProblem();
    if (backend == QLatin1String("ffmpeg")) {
        // This one fails hard when it finds no audio device.
        if (QMediaDevices::audioOutputs().isEmpty()) return QStringLiteral("no audio output device");
        return {};
    }
    return QStringLiteral("unknown media backend ") + backend;
}

const QString& playbackProblemOnce()
{
    // The static initialiser runs on the first call only, so the warning is logged once, and
    // plugins installed later are noticed after a restart.
    static const QString problem = [] {
        const QString p = findPlaybackProblem();
        if (!p.isEmpty()) qCWarning(lcSound).noquote() << "sounds stay silent:" << p;
        return p;
    }();
    return problem;
}
} // namespace

bool SoundPlayer::playbackAvailable() { return playbackProblemOnce().isEmpty(); }

QString SoundPlayer::playbackProblem() { return playbackProblemOnce(); }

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
    // Both kinds of slash are cut at, so a dot in a folder name does not count: "C:\a.b\chime"
    // leaves "chime", which has no extension. Without a slash sep is -1 and the whole name stays.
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
        // Testing playing_ keeps an end reported after stop() from sending finished().
        if (status == QMediaPlayer::EndOfMedia && playing_) {
            playing_ = false;
            Q_EMIT finished();
        }
    });
    // An error ends the playing state without finished(), so a listener waiting for that signal
    // hears nothing.
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) {
        playing_ = false;
    });
}

bool SoundPlayer::play(const QString& path)
{
    const QString file = path.trimmed();
    // The refusal comes before stop(), so a bad path leaves the current sound playing.
    if (file.isEmpty() || !isSoundFile(file) || !QFileInfo(file).isFile()) return false;
    // This must run before playing_ is set: with a hook, going from a.wav to b.wav sends an empty
    // text first and then the full path of b.wav.
    stop();
    current_ = QFileInfo(file).absoluteFilePath();
    playing_ = true;
    // The hook is asked before the machine check, so it works without any audio device.
    if (hook()) {
        hook()(current_);
        return true;
    }
    if (!playbackAvailable()) {
        // No sound here: a beep at most, and the reminder still shows.
        playing_ = false;
        QApplication::beep();
        return false;
    }
    ensurePlayer();
    player_->setSource(QUrl::fromLocalFile(current_));
    player_->play();
    return true;
}

void SoundPlayer::stop()
{
    const bool was = playing_;
    // Cleared before the player is stopped, so the status handler does not take the stop for a
    // natural end.
    playing_ = false;
    if (hook()) {
        if (was) hook()(QString());
        return;
    }
    if (player_) player_->stop();
}
