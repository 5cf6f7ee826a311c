// The journal's files as the system keeps them: appended to, each addition on the disk before
// the call returns, and a lock that the programs recording in one folder take turns with. The
// system's code is in JournalFile_posix.cpp and JournalFile_win.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace dorix {

// The lock of a journal's folder, held while one program adds to its files: the window and a
// script's `dorix` may record at the same time. Released when the program ends, however it
// ends. Throws dorix::Exception with the system's reason when the lock file cannot be opened,
// and when another program holds the lock for longer than `waitMs`.
class JournalLock {
 public:
  JournalLock(const QString& path, int waitMs);
  ~JournalLock();
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

 private:
  std::intptr_t handle_;
};

// A file open for reading and for adding at its end. Throws dorix::Exception with the system's
// reason ("No space left on device", "Read-only file system").
class AppendFile {
 public:
  explicit AppendFile(const QString& path);  // made when missing
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  qint64 Size() const { return size_; }
  // Up to `n` bytes from `offset`; fewer at the file's end.
  QByteArray Read(qint64 offset, qint64 n) const;
  // Writes the bytes at the end and returns once the disk holds them. When anything of it
  // fails, the file is cut back to its size before, so that no part of the bytes stays.
  void Append(const QByteArray& bytes);

 private:
  std::intptr_t handle_;
  qint64 size_ = 0;
};

// After a file was made or renamed in the folder: its name lasts through a power cut too.
void SyncFolder(const QString& folder);

}  // namespace dorix
