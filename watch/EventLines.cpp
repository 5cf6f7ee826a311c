/*
 * Turns one watch event into a line of text for people or a JSON object for programs. Both forms
 * take the time from OffsetTimeText and the addresses from AddressText, but they tell differences
 * in their own way: the text through SettingsDifferences, the JSON field by field from the event's
 * own list. The event's optional parts, previous and inSite, decide which pieces are added.
 * Nothing is kept between calls.
 */
#include "watch/EventLines.h"

#include <QJsonDocument>
#include <QStringList>

#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "watch/SafeText.h"

namespace dorix {
namespace {

QString Mac(MacAddress mac) { return QString::fromLatin1(mac.Text()); }

}  // namespace

QString EventKey(WatchEvent::Kind kind) {
  switch (kind) {
    case WatchEvent::Kind::Appeared: return QStringLiteral("appeared");
    case WatchEvent::Kind::Gone: return QStringLiteral("gone");
    case WatchEvent::Kind::Back: return QStringLiteral("back");
    case WatchEvent::Kind::Moved: return QStringLiteral("moved");
    case WatchEvent::Kind::Changed: return QStringLiteral("changed");
  }
  return {};
}

QString SiteText(const WatchEvent& e) {
  // An unset inSite means there is no site to compare with, which is not the same as false. A
  // device that is gone and was not the site's gives no text, nor does a moved or changed one.
  if (!e.inSite) return {};
  const bool arrived = e.kind == WatchEvent::Kind::Appeared || e.kind == WatchEvent::Kind::Back;
  if (arrived && !*e.inSite) return QStringLiteral("not in the site");
  if (e.kind == WatchEvent::Kind::Gone && *e.inSite) return QStringLiteral("missing from the site");
  return {};
}

QString OffsetTimeText(const QDateTime& time) {
  // A local time is written without its offset by Qt: say it.
  return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QString EventText(const WatchEvent& e) {
  QString who = Mac(e.mac);
  if (!e.label.isEmpty()) who += QStringLiteral(" \"%1\"").arg(e.label);
  const QString at = AddressText(e.Address());
  const QString model = DeviceText(e.record.modelName);
  const bool moved = e.previous && e.previous->address != e.Address();
  QString text;
  // The arg calls with several texts fill all places in one pass, so a label that holds "%2" stays
  // as it is; chained calls would replace it.
  switch (e.kind) {
    case WatchEvent::Kind::Appeared: text = QStringLiteral("Appeared: %1 at %2 (%3)").arg(who, at, model); break;
    case WatchEvent::Kind::Gone:
      text = QStringLiteral("Gone: %1, last seen %2 at %3 (%4)").arg(who, OffsetTimeText(e.lastSeen), at, model);
      break;
    case WatchEvent::Kind::Back:
      text = QStringLiteral("Back: %1 at %2 (%3)").arg(who, at, model);
      if (moved) text += QStringLiteral(", moved from %1").arg(AddressText(e.previous->address));
      break;
    case WatchEvent::Kind::Moved:
      // A Moved event must carry previous: its old address is read here without a test.
      text = QStringLiteral("Moved: %1 from %2 to %3").arg(who, AddressText(e.previous->address), at);
      break;
    case WatchEvent::Kind::Changed: text = QStringLiteral("Changed: %1 at %2").arg(who, at); break;
  }
  if (e.previous) {
    if (const QStringList settings = SettingsDifferences(*e.previous, e.record); !settings.isEmpty())
      text += (e.kind == WatchEvent::Kind::Changed ? QStringLiteral(": ") : QStringLiteral(", ")) +
              settings.join(QStringLiteral(", "));
  }
  if (const QString site = SiteText(e); !site.isEmpty()) text += QStringLiteral(", ") + site;
  return OffsetTimeText(e.time) + u' ' + text;
}

QJsonObject EventJson(const WatchEvent& e) {
  // QJsonObject keeps its keys sorted, so the order of insertion does not show in the output. An
  // event without a label gets null, not an empty string.
  QJsonObject o{{QStringLiteral("time"), OffsetTimeText(e.time)},
                {QStringLiteral("event"), EventKey(e.kind)},
                {QStringLiteral("mac"), Mac(e.mac)},
                {QStringLiteral("label"), e.label.isEmpty() ? QJsonValue() : QJsonValue(WellFormedText(e.label))},
                {QStringLiteral("address"), AddressText(e.Address())}};
  if (e.previous) {
    QJsonObject previous, current;
    // Each differing setting goes into both objects under the same key, so a reader can compare
    // them key by key.
    for (const Setting setting : e.differences) {
      const DeviceField::Id s = FieldOf(setting);
      previous.insert(QLatin1String(FieldOf(s).key), FieldJson(*e.previous, s));
      current.insert(QLatin1String(FieldOf(s).key), FieldJson(e.record, s));
    }
    o.insert(QStringLiteral("previous"), previous);
    o.insert(QStringLiteral("current"), current);
  }
  if (e.kind == WatchEvent::Kind::Gone && e.lastSeen.isValid())
    o.insert(QStringLiteral("lastSeen"), OffsetTimeText(e.lastSeen));
  // False is written too; the key is absent only when inSite is unset.
  if (e.inSite) o.insert(QStringLiteral("inSite"), *e.inSite);
  return o;
}

QByteArray EventJsonLine(const WatchEvent& e) {
  // Compact JSON has no line breaks of its own and escapes those in a label, so the added one is
  // the only one. TerminalSafeJson must work on the finished bytes: escapes put in earlier would
  // have their backslashes escaped again.
  return TerminalSafeJson(QJsonDocument(EventJson(e)).toJson(QJsonDocument::Compact)) + '\n';
}

}  // namespace dorix
