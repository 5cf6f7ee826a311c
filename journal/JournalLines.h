// The journal's lines: one JSON object a line, written here and read back here by a reader that
// refuses what this program does not write, naming the field (docs/journal-format.md).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "journal/JournalEntry.h"

namespace dorix {

inline constexpr const char* kJournalFormat = "DORIX Search journal";
inline constexpr int kJournalVersion = 1;
// No line this program writes comes near this; a longer one is skipped unread.
inline constexpr qsizetype kMaxJournalLineBytes = 256 * 1024;

// Entry ids: the journal's sequence number scattered over 32 bits by a permutation keyed with
// the journal's own random key, written as 8 hex digits. Distinct numbers give distinct ids, so
// ids never repeat within a journal; the ids of two journals (two computers, a journal started
// again) look unrelated.
QString EntryId(std::uint32_t journalKey, std::uint32_t sequence);
std::uint32_t EntrySequence(std::uint32_t journalKey, std::uint32_t id);
// "3f2a9c1e": exactly 8 lower-case hex digits; nothing for any other text.
std::optional<std::uint32_t> ReadEntryId(QStringView text);
QString IdText(std::uint32_t id);

// The first line of each file: {"kind":"journal","format":"DORIX Search journal","version":1}.
QByteArray HeaderLine();
// The change as recorded, before it is sent: {"kind":"change",...}. Ends with a newline.
QByteArray ChangeLine(const JournalEntry& entry);
// An answer or a verdict, written later, naming the entry it completes.
QByteArray AnswerLine(const QString& id, const JournalAnswer& answer);
QByteArray VerdictLine(const QString& id, const JournalVerdict& verdict);

// One line read. Cut: a line that ends before its JSON does (the program ended while writing
// it). Otherwise `why` names the field refused ("sent: \"address\" is not an IPv4 address").
struct LineRead {
  struct Header {
    int version = 0;
  };
  struct Answer {
    QString id;
    JournalAnswer answer;
  };
  struct Verdict {
    QString id;
    JournalVerdict verdict;
  };
  std::variant<std::monostate, Header, JournalEntry, Answer, Verdict> line;
  bool cut = false;
  QString why;

  bool Read() const { return line.index() != 0; }
};
// The line without its newline. The texts that are the same as those of `like` (the entry
// before it) share that entry's: a history of many entries from one computer and site keeps
// one copy of each.
LineRead ReadJournalLine(QByteArrayView line, const JournalEntry* like = nullptr);

// A line skipped: "journal.jsonl line 1042: cut short, skipped".
struct JournalNote {
  QString file;
  qint64 line = 0;
  QString why;

  QString Text() const;
  bool operator==(const JournalNote&) const = default;
};

// What the journal holds: its entries, newest first, each with its answer and verdict folded
// in, and a note for every line skipped.
struct History {
  std::vector<JournalEntry> entries;
  std::vector<JournalNote> notes;
};

// One file's lines read strictly, in the order they are in the file, before they are folded
// into the history. A last line without its newline is cut short. Files are read apart (on
// threads of their own, say) and folded in their order.
class JournalFileReader {
 public:
  struct Line {
    enum class Kind { Note, Entry, Answer, Verdict };
    qint64 number = 0;
    Kind kind = Kind::Note;
    QString text;           // a note's why; the id an answer or a verdict names
    std::size_t entry = 0;  // an entry's place in `entries`
    JournalAnswer answer;
    JournalVerdict verdict;
  };
  struct Lines {
    std::vector<JournalEntry> entries;
    std::vector<Line> lines;
  };

  // The lines of `text` up to its last newline are read, the rest waits for the next piece;
  // `last` marks the file's end.
  void ReadPiece(QByteArrayView text, bool last);
  Lines Take();
  // A file that could not be read: one note for all of it, on its line 0.
  static Lines Unread(const QString& why);

 private:
  void Read(QByteArrayView line, bool complete);
  void Note(const QString& why);

  Lines read_;
  qint64 number_ = 0;
  bool skipRest_ = false;
  QByteArray pending_;
  bool pendingTooLong_ = false;
};

// Folds the lines of the journal's files, from the oldest file to the newest, into the
// history: an answer or a verdict completes the entry it names (the latest one counts), however
// many files lie between them.
class HistoryReader {
 public:
  // One file's whole text, named in the notes by `file`.
  void Read(QByteArrayView text, const QString& file);
  // The same in pieces, as a file is read; `last` marks the file's end.
  void ReadPiece(QByteArrayView text, const QString& file, bool last);
  // A file read apart, folded in its turn.
  void Fold(const QString& file, JournalFileReader::Lines lines);
  History Finish();

 private:
  std::vector<std::pair<QString, JournalFileReader::Lines>> files_;
  JournalFileReader current_;
  QString file_;
};

}  // namespace dorix
