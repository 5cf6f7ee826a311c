// The watch's events as they are written as they happen: a line of text for people, and one
// JSON object a line for programs (JSON Lines, docs/watch.md).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "watch/Watch.h"

namespace dorix {

// "appeared", "gone", "back", "moved", "changed": the event's name in the JSON.
QString EventKey(WatchEvent::Kind kind);

// "2026-12-01T14:03:05+01:00": ISO 8601 to the second, with the offset from UTC it was taken
// with (the local one for the local time).
QString OffsetTimeText(const QDateTime& time);

// With a site: "not in the site" for a device that appeared or is back and is none of the
// site's, "missing from the site" for one of the site's devices gone; else empty.
QString SiteText(const WatchEvent& event);

// One line, without its line end, for people:
// "2026-12-01T14:03:05+01:00 Moved: 00 0E 0C 01 00 05 "Gate 1" from 10.77.1.21 to 10.77.1.30".
// With a site, SiteText follows. The label and the device's texts are as they came, as in the table; a console shows
// the line through its TerminalText, which also keeps a line break in a label from splitting it.
QString EventText(const WatchEvent& event);

// {"time", "event", "mac", "label", "address"}, with "previous" and "current" (the settings
// that differ, before and now) for moved, changed, and back with other settings, "lastSeen"
// for gone, and "inSite" when the watch was given a site.
QJsonObject EventJson(const WatchEvent& event);

// The event's line of JSON Lines: one compact object, strict (a lone surrogate is U+FFFD) and
// harmless on a terminal (TerminalSafeJson), ending with "\n".
QByteArray EventJsonLine(const WatchEvent& event);

}  // namespace dorix
