// Reading a file the user named, and telling whether two names are one file. Only a regular file
// is read: a named pipe, a socket or a device named as a site or a plan is refused at once, as
// reading one could wait for ever or never end.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorix {

struct FileRead {
  enum class Trouble {
    None,
    Missing,     // no file of that name
    NotRegular,  // a FIFO, a socket, a device or a folder
    Unreadable,  // it could not be opened or read
    TooLarge,    // larger than the most asked for (bytes holds nothing)
  };
  Trouble trouble = Trouble::None;
  QByteArray bytes;
  // For every trouble but TooLarge, one sentence naming the path: "There is no file <path>.",
  // "<path> is a named pipe (FIFO), not a regular file: only a file is read.", "<path> cannot be
  // read: <why>."
  QString why;

  explicit operator bool() const { return trouble == Trouble::None; }
};

// The bytes of the regular file at path, at most maxBytes of them (a file that grows while it is
// read is cut there and refused as too large). What the path names is checked on the open file
// itself, and the open never waits for a writer or a device.
FileRead ReadRegularFile(const QString& path, qint64 maxBytes);

// Whether the two paths name one existing file, whatever names it: a second path, a symbolic or
// hard link. False when either is not there.
bool SameFile(const QString& a, const QString& b);

}  // namespace dorix
