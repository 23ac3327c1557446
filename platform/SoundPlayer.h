#pragma once
// Plays sound files through Qt Multimedia. Only files whose extension names
// an audio format are played; any other path is refused, so a player never
// opens or runs anything else. Playing a new file stops the one before.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAudioOutput;
class QMediaPlayer;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // The extensions (lower case, without the dot) that count as sound files.
    static const QStringList& soundExtensions();
    // True when the path's extension, compared lower-cased, is a sound extension.
    static bool isSoundFile(const QString& path);

    // Starts playing the file. False (and nothing played) when it is no
    // existing file or no sound file. Where playback cannot work on this
    // machine (playback(): no media plugins, no audio output) the player is
    // never created: a beep at most, logged once, and play() is false.
    bool play(const QString& path);

    // Whether the media framework can play here: its playback elements and
    // an audio output are present. Checked once per run, before any player
    // is created (creating one without them takes the program down).
    static bool playbackAvailable();
    // Why playback is not available (empty when it is).
    static QString playbackProblem();
    // Stops a playing sound; harmless when nothing plays.
    void stop();
    bool isPlaying() const { return playing_; }
    QString currentFile() const { return current_; }

    // Tests install a hook that receives the file instead of the audio device
    // (an empty text for stop()); nullptr removes it.
    using Hook = std::function<void(const QString& path)>;
    static void setHook(Hook hook);

Q_SIGNALS:
    // The sound played to its end (not sent for stop()).
    void finished();

private:
    void ensurePlayer();

    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QString current_;
    bool playing_ = false;
};
