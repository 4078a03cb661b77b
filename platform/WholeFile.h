#pragma once

#include "platform/StorageFault.h"

#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <utility>

namespace qz {

// Why a file was not saved: which file, and the cause the staff can act on.
// Empty (not failed) when it was saved.
struct FileSaveFailure {
    QString fileName;
    StorageFault fault = StorageFault::None;
    QString where; // the file or folder the cause names
    // Files that go together with it (WholeFile::saveTogether): none of
    // them was replaced either.
    QStringList together;

    bool failed() const { return !fileName.isEmpty(); }
    // The cause in Chinese: the disk is full, the file is too large for the
    // folder, the folder cannot be written, or a plain 写入时出错 for
    // anything else.
    QString cause() const;
    // 文件“…”未能保存：<cause>, or 文件“…”和“…”未能保存：<cause> for
    // files that go together.
    QString message() const;
};

// 文件“…”未能保存：<why> (文件“…”和“…”未能保存：<why> for files that go
// together): every writer's words for a file it did not save.
QString fileNotSavedText(const QStringList &fileNames, const QString &why);

// Writes a file whole or not at all. The data goes to a temporary file beside
// the target; every write's count is checked, the data is flushed and synced
// and the device's error looked at before the temporary file replaces the
// target. Until then, and whenever anything failed, the earlier file stays as
// it was. (QSaveFile::commit() alone is not trusted: it reports success after
// a failed write or flush and then puts a cut-off file in place.)
class WholeFile {
public:
    explicit WholeFile(const QString &fileName);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    bool open();
    // Writers that stream (QTextStream, QDataStream, XML) write here; the
    // commit checks what they left.
    QIODevice *device() { return &m_checked; }
    // False when not every byte was taken.
    bool write(const QByteArray &bytes);
    // Puts the file in place when everything was written; false otherwise,
    // and the earlier file stays.
    bool commit();
    // Drops what was written; the earlier file stays.
    void cancel();

    QString fileName() const { return m_fileName; }
    const FileSaveFailure &failure() const { return m_failure; }

    // Writes `bytes` as the file `fileName`; the failure is empty when saved.
    static FileSaveFailure save(const QString &fileName, const QByteArray &bytes);
    // The same for callers that report a text: false when not saved, and
    // `error` (when given) then holds the failure's message.
    static bool save(const QString &fileName, const QByteArray &bytes, QString *error);
    // Moves `finished`, a file written beside `fileName` by other code (a
    // library that does not report its own writes), into place when
    // `complete` holds for it; otherwise `finished` goes and the earlier file
    // stays. `written` is the error number that code met (0 for none).
    // The finished file takes the mode of the file it replaces, and goes
    // where that file is (see replacedFile).
    static FileSaveFailure place(const QString &finished, const QString &fileName, bool complete, int written = 0);
    // Writes files that belong together (a text file and the side file whose
    // sizes it names): every one is replaced or none is. Each is written
    // whole beside its place first; then they are put in place in the
    // given order, the earlier ones kept aside until the last is in place
    // and put back when one cannot be.
    static FileSaveFailure saveTogether(const QList<std::pair<QString, QByteArray>> &files);

    // The file that a write of `fileName` replaces: the file a symbolic
    // link leads to (the link stays a link), else `fileName` itself.
    static QString replacedFile(const QString &fileName);
    // A new hidden name, ending in `suffix`, for a temporary file beside the
    // file that a write of `fileName` replaces (a rename never crosses disks).
    static QString partBeside(const QString &fileName, const QString &suffix = QString());

private:
    // Passes every write on to the file and notes one that was not taken
    // whole, which a stream writing through it would not look at.
    class CheckedWrites : public QIODevice {
    public:
        explicit CheckedWrites(WholeFile &owner) : m_owner(owner) {}

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 size) override;

    private:
        WholeFile &m_owner;
    };

    void fail(int error);

    QString m_fileName;
    QSaveFile m_file;
    CheckedWrites m_checked{*this};
    FileSaveFailure m_failure;
    bool m_done = false;
};

} // namespace qz
