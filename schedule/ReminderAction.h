#pragma once
// What a reminder does when it fires. A reminder's path comes from the
// account's data, so it is never trusted to run anything:
// - a sound file (SoundPlayer::isSoundFile) is played;
// - any other file runs only when the user chose it as a reminder program in
//   提醒设置 on this machine (the allow-list in config.ini, [AlarmProgram]),
//   and only after the user confirms;
// - anything else does nothing.
#include <QString>
#include <functional>

class QWidget;

class ReminderAction {
public:
    // AppDir() + "res/sound/".
    static QString soundFolder();
    static bool isSoundFile(const QString& path);
    // The file a reminder path names: the path itself when such a file
    // exists, else the file of the same name in soundFolder(); empty when
    // neither exists.
    static QString resolvePath(const QString& path);

    // The allow-list of reminder programs the user chose on this machine.
    static bool isAllowedProgram(const QString& path);
    static void allowProgram(const QString& path);

    // Asks "是否运行提醒程序…？" and runs the program when the user agrees.
    // False when the file is missing, not allowed, declined or fails to start.
    static bool runProgram(QWidget* parent, const QString& path);
    // Runs an allowed program without asking (the user just chose it). False
    // when not allowed or it fails to start.
    static bool runAllowedProgram(const QString& path);

    // What starts a program: an executable file is started on its own, any
    // other file is handed to the desktop. Tests install a recorder.
    using Runner = std::function<bool(const QString& path)>;
    static void setRunner(Runner runner);
};
