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
    static QString SoundFolder();
    static bool IsSoundFile(const QString& path);
    // The file a reminder path names: the path itself when such a file
    // exists, else the file of the same name in SoundFolder(); empty when
    // neither exists.
    static QString ResolvePath(const QString& path);

    // The allow-list of reminder programs the user chose on this machine.
    static bool IsAllowedProgram(const QString& path);
    static void AllowProgram(const QString& path);

    // Asks "是否运行提醒程序…？" and runs the program when the user agrees.
    // False when the file is missing, not allowed, declined or fails to start.
    static bool RunProgram(QWidget* parent, const QString& path);
    // Runs an allowed program without asking (the user just chose it). False
    // when not allowed or it fails to start.
    static bool RunAllowedProgram(const QString& path);

    // What starts a program: an executable file is started on its own, any
    // other file is handed to the desktop. Tests install a recorder.
    using Runner = std::function<bool(const QString& path)>;
    static void SetRunner(Runner runner);
};
