// Writing a file the user asked for, all or nothing.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorix {

// Writes bytes to path through a temporary file beside it, renamed into place only when all is
// written: a failure leaves no partial file and an older file as it was. A file that was there
// keeps its owner, group and mode where this program may give them (on Linux; a link is
// followed to the file it names). Throws dorix::Exception saying what went wrong: "<what> could
// not be saved to <path>: <why>".
void SaveFileAtomically(const QString& path, const QByteArray& bytes,
                        const QString& what = QStringLiteral("The table"));

// Removes what a save of path that was cut short (a crash, a power cut) left beside it: the
// temporary files of SaveFileAtomically for that name, "<name>.dorix-save-XXXXXX", that are
// regular files of this user; nothing else. Call it only while no other save of path can be
// under way (holding the file's lock). Gives how many it removed. (On Windows Qt names the
// temporary file and nothing is removed.)
int RemoveSaveLeftovers(const QString& path);

}  // namespace dorix
