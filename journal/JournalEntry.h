// One change the program sent, as the journal keeps it: who sent it from where and when, to
// which device, what the device had before and what it was sent, how it was sent, and what
// came of it. The journal's lines hold these values (docs/journal-format.md).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "devices/Settings.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"

namespace dorix {

// How a change was sent: by the window's Alter, its "Assign addresses", the Site view's Apply
// plan, `dorix set`, `dorix apply`, or as the undo of an earlier entry.
enum class SentBy { Alter, Assign, SitePlan, ConsoleSet, ConsoleApply, Undo };
inline constexpr SentBy kEverySentBy[] = {SentBy::Alter,      SentBy::Assign,       SentBy::SitePlan,
                                          SentBy::ConsoleSet, SentBy::ConsoleApply, SentBy::Undo};
// "Alter", "Assign addresses", "Apply plan", "dorix set", "dorix apply", "Undo".
QString SentByText(SentBy by);

// Who records: the same for every entry one program records.
struct Recorder {
  QString computer;  // the computer's host name
  QString user;      // the user's login name
  QString version;   // the program's version, "1.5.0"

  bool operator==(const Recorder&) const = default;
};
// This computer's name and the user running the program, with the program's version.
Recorder ThisComputer(const QString& version);

// What the program is about to send, as its caller knows it.
struct Change {
  SentBy by = SentBy::Alter;
  AlterSettings sent;  // the device's MAC and the settings it is sent
  // The short form carries address and mask only: the device keeps the rest.
  AlterForm form = AlterForm::Full;
  // What the device last answered before the change; nothing when it is not known.
  std::optional<DeviceRecord> before;
  QString label;     // the device's label in the open site; empty when none
  QString siteName;  // the site open when it was sent; both empty when none
  QString siteFile;
  // The id of the first entry of the run this change is part of (the devices of one plan
  // run); empty for the first one, whose own id it then is.
  QString run;
  QString undoes;  // Undo only: the id of the entry this change undoes

  bool operator==(const Change&) const = default;
};

// The device's answer to the change itself. Alter hears one; a plan run's answers name no MAC,
// so only its checks decide.
struct JournalAnswer {
  enum class Kind { Accepted, Refused, NoAnswer };
  Kind kind = Kind::NoAnswer;
  QDateTime time;

  // "Accepted", "Refused", "No answer".
  QString Text() const;
  bool operator==(const JournalAnswer&) const = default;
};
inline constexpr JournalAnswer::Kind kEveryAnswer[] = {JournalAnswer::Kind::Accepted, JournalAnswer::Kind::Refused,
                                                       JournalAnswer::Kind::NoAnswer};

// What a check found: the device heard again after its restart, by its latest answer; the
// kinds of the plan run's verdicts.
struct JournalVerdict {
  enum class Kind {
    Confirmed,      // it answered with every setting it was sent
    NotApplied,     // it answered from its old address: the change did not take
    Different,      // it answered with other settings than it was sent
    AnsweredTwice,  // its MAC answered one check with two different records
    Clash,          // its new address is also another's
    NoAnswer,       // it did not answer the check
    NotVerified,    // stopped before any check
    NotSent,        // stopped, or the send failed, before the change went out
    // Alter's, which has no check of its own: a later search (Refresh, the watch, a plan's
    // check) heard the device with every setting it was sent, or not.
    AsSent,
    NotAsSent,
  };
  Kind kind = Kind::NotVerified;
  // What the check found beside the kind: "address still 10.98.1.60", "gateway 10.0.0.1
  // (planned 10.0.0.254)", "10.77.1.24 is also held by 00 0E 0C 0A FF 07".
  QStringList details;
  QDateTime time;

  // "Confirmed", "Not applied: address still 10.98.1.60", "Different: ...", "Answered twice",
  // "Clash: ...", "No answer", "Not verified", "Not sent", "As sent", "Not as sent: address still
  // 10.98.1.60": the kind, then the details.
  QString Text() const;
  bool operator==(const JournalVerdict&) const = default;
};
inline constexpr JournalVerdict::Kind kEveryVerdict[] = {
    JournalVerdict::Kind::Confirmed,     JournalVerdict::Kind::NotApplied, JournalVerdict::Kind::Different,
    JournalVerdict::Kind::AnsweredTwice, JournalVerdict::Kind::Clash,      JournalVerdict::Kind::NoAnswer,
    JournalVerdict::Kind::NotVerified,   JournalVerdict::Kind::NotSent,    JournalVerdict::Kind::AsSent,
    JournalVerdict::Kind::NotAsSent};

// An entry of the journal: the change as recorded before it was sent, with the device's answer
// and the check's verdict recorded later, when there are any.
struct JournalEntry {
  QString id;       // 8 hex digits, unique in the journal (docs/journal-format.md)
  QString journal;  // 8 hex digits naming the journal that recorded it
  QDateTime time;   // when it was recorded, with its offset from UTC
  Recorder recorder;
  Change change;  // its run is never empty here: the first entry's id, or its own
  std::optional<JournalAnswer> answer;
  std::optional<JournalVerdict> verdict;

  MacAddress Mac() const { return change.sent.mac; }
  // Recorded, and checked since: an entry without a verdict was recorded and then the program
  // ended or stopped before the check; its change may or may not have left.
  bool Completed() const { return verdict.has_value(); }
  bool operator==(const JournalEntry&) const = default;
};

// The settings to send to give the device back what it had before the change: its MAC and the
// six settings it answered before. Nothing when they were not known.
std::optional<AlterSettings> SettingsBefore(const JournalEntry& entry);

// The settings the change sent: all six, or the short form's address and mask.
PlannedSettings SettingsSent(const JournalEntry& entry);
// Where a device's answer differs from what the entry sent it, one text per setting: "address
// still 10.98.1.60" when it kept what it had before, "gateway 10.0.0.1 (sent 10.0.0.254)"
// otherwise. Empty: the device is as sent. A later search judges an Alter by it, and an undo
// finds by it a device changed since.
QStringList DifferencesFromSent(const JournalEntry& entry, const DeviceRecord& answer);

}  // namespace dorix
