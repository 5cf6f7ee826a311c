// Any bytes as a journal file: read line by line without reading past a line, the same history
// whether the file comes whole or in two pieces, no line taken that is not JSON, every entry
// taken written back the same, and its history row and CSV made.
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "journal/History.h"
#include "journal/JournalLines.h"

namespace {

using namespace dorix;

History ReadWhole(QByteArrayView text) {
  HistoryReader reader;
  reader.Read(text, QStringLiteral("journal.jsonl"));
  return reader.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const History h = ReadWhole(text);

  // In two pieces, cut where the first byte says.
  if (size > 0) {
    const qsizetype cut = static_cast<qsizetype>(data[0] * size / 256);
    HistoryReader pieces;
    pieces.ReadPiece(text.first(cut), QStringLiteral("journal.jsonl"), false);
    pieces.ReadPiece(text.sliced(cut), QStringLiteral("journal.jsonl"), true);
    const History p = pieces.Finish();
    if (p.entries != h.entries || p.notes != h.notes) std::abort();
  }

  // A line the reader takes is JSON to any reader, and each line gives an entry, a completion
  // or a note at most.
  qsizetype lines = 0;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(start, end - start);
    ++lines;
    if (ReadJournalLine(line).Read()) {
      QJsonParseError error;
      const QJsonDocument json = QJsonDocument::fromJson(line.toByteArray(), &error);
      if (error.error != QJsonParseError::NoError || !json.isObject()) std::abort();
    }
    start = end + 1;
  }
  if (static_cast<qsizetype>(h.entries.size() + h.notes.size()) > lines) std::abort();

  // What was taken is written back the same: the writer and the reader agree on every value.
  QByteArray again = HeaderLine();
  for (auto e = h.entries.rbegin(); e != h.entries.rend(); ++e) {
    again += ChangeLine(*e);
    if (e->answer) again += AnswerLine(e->id, *e->answer);
    if (e->verdict) again += VerdictLine(e->id, *e->verdict);
  }
  const History back = ReadWhole(again);
  if (back.entries != h.entries || !back.notes.empty()) std::abort();

  for (std::size_t i = 0; i < h.entries.size(); ++i) {
    if (HistoryCells(h.entries[i]).size() != history::kCount) std::abort();
    HistoryFilter byId;
    byId.text = h.entries[i].id;
    const auto rows = FilterHistory(h.entries, byId);
    if (std::find(rows.begin(), rows.end(), i) == rows.end()) std::abort();
  }
  std::vector<std::size_t> all(h.entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (!HistoryCsv(h.entries, all).startsWith("\xEF\xBB\xBF")) std::abort();
  return 0;
}
