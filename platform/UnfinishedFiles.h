#pragma once
// The files this program writes under a working name before they take their
// own (a copy's "<target>.part", wherever the user put the target), known by
// a record made before the first byte is written: the record lies in the
// data folder ("unfinished/", one file per working name, naming it and the
// process that writes it) and goes once the working file is renamed into
// place or removed. A program killed meanwhile leaves the record, and the
// next start removes every working file recorded by a process that no
// longer runs (with the engine's "-journal" beside it), wherever it lies,
// then the record. A working file of a program still running on the same
// data folder is left to it.
#include <QString>

class UnfinishedFiles {
public:
    // Records path as a working file of this process for the object's life
    // (made before path is). When the record cannot be made, the write goes
    // on without it (recorded() is false).
    class Claim {
    public:
        explicit Claim(const QString& path);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        bool recorded() const { return !record_.isEmpty(); }

    private:
        QString folder_;
        QString record_;
    };

    // Removes the working files (and their "-journal") that processes which
    // no longer run recorded in this data folder, and their records. The
    // number of files removed.
    static int removeLeft();
    // The folder of the records (AppDir() + "unfinished/").
    static QString folder();
};
