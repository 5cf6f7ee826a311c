/*
 * Opens the user's journal as the engine's recorder, stamped with the version built in as
 * DORIX_VERSION.
 */
#include "journal/ChangeRecorder.h"

namespace dorix {

QString ProgramVersion() { return QStringLiteral(DORIX_VERSION); }

std::unique_ptr<ChangeRecorder> SystemJournal() {
  return std::make_unique<JournalRecorder>(Journal(JournalFolder(), ThisComputer(ProgramVersion())));
}

}  // namespace dorix
