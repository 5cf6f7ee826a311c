/*
 * Renders the state of a watch as Prometheus text and saves it to a file. MetricsText builds the
 * whole text in memory, family by family, reading only from the watch, and WriteMetrics hands the
 * result to SaveFileAtomically. Labels are the only free text in it, so they alone pass through
 * MetricsLabelValue.
 */
#include "watch/Metrics.h"

#include "platform/SaveFile.h"
#include "watch/SafeText.h"

namespace dorix {
namespace {

// Must come once per family, ahead of its samples. The help text is written unescaped, so it may
// hold no backslash or line feed.
void Family(QByteArray& out, const char* name, const char* type, const char* help) {
  out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

// The MAC and the address are ASCII without a character to escape; only the label needs it.
void DeviceUp(QByteArray& out, MacAddress mac, const QString& label, Ipv4Address address, bool up) {
  out += "dorix_device_up{mac=\"";
  out += mac.Text();
  out += "\",label=\"";
  if (!label.isEmpty()) out += MetricsLabelValue(label);
  out += "\",address=\"";
  out += address.Text();
  out += up ? "\"} 1\n" : "\"} 0\n";
}

}  // namespace

QByteArray MetricsLabelValue(const QString& text) {
  QString shown = WellFormedText(text);
  // The format escapes no other control character, and a carriage return would end the line
  // for a reader that takes it for a line end.
  for (QChar& c : shown) {
    if (c != u'\n' && c.category() == QChar::Other_Control) c = QChar(QChar::ReplacementCharacter);
  }
  const QByteArray utf8 = shown.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

QByteArray MetricsText(const Watch& watch) {
  QByteArray out;
  Family(out, "dorix_device_up", "gauge",
         "Whether a device is listed (1: it answered one of the last searches) or gone (0: missed by the last "
         "searches in a row).");
  // Only an estimate to save reallocations; a long label still fits, as the array grows.
  out.reserve(static_cast<qsizetype>(watch.Listed().size() + watch.Gone().size()) * 96 + 1024);
  for (const WatchedDevice& w : watch.Listed())
    DeviceUp(out, w.device.Mac(), watch.Label(w.device.Mac()), w.device.Address(), true);
  for (const GoneDevice& g : watch.Gone())
    DeviceUp(out, g.record.mac, watch.Label(g.record.mac), g.record.address, false);
  Family(out, "dorix_devices_seen", "gauge", "Devices that answered the last search.");
  out += "dorix_devices_seen " + QByteArray::number(static_cast<qulonglong>(watch.SeenLast())) + '\n';
  Family(out, "dorix_searches_total", "counter", "Searches made since the watch started.");
  out += "dorix_searches_total " + QByteArray::number(static_cast<qulonglong>(watch.Searches())) + '\n';
  // Before a first search has ended the family is left out, since a zero would read as 1970.
  if (watch.LastSearch().isValid()) {
    Family(out, "dorix_last_search_timestamp_seconds", "gauge",
           "When the last search ended, in seconds since 1970-01-01 UTC.");
    // Fixed notation keeps the milliseconds and avoids an exponent: 1796130185123 ms gives
    // 1796130185.123.
    out += "dorix_last_search_timestamp_seconds " +
           QByteArray::number(static_cast<double>(watch.LastSearch().toMSecsSinceEpoch()) / 1000.0, 'f', 3) + '\n';
  }
  return out;
}

void WriteMetrics(const QString& path, const Watch& watch) {
  SaveFileAtomically(path, MetricsText(watch), QStringLiteral("The metrics"));
}

}  // namespace dorix
