// The watch for monitoring: the Prometheus text format (exposition format 0.0.4), written after
// each search for node_exporter's textfile collector (docs/watch.md).
#pragma once

#include <QByteArray>
#include <QString>

#include "watch/Watch.h"

namespace dorix {

// dorix_device_up per device (1 listed, 0 gone; its MAC, label and address as labels),
// dorix_devices_seen, dorix_searches_total and dorix_last_search_timestamp_seconds, each with
// its HELP and TYPE lines. No sample carries a timestamp: the collector refuses those.
QByteArray MetricsText(const Watch& watch);

// A label's value as the format writes it between its double quotes: UTF-8 with each lone
// surrogate and each control character but the line feed as U+FFFD, and the backslash, the
// double quote and the line feed escaped.
QByteArray MetricsLabelValue(const QString& text);

// MetricsText written whole to a temporary file beside `path` and renamed into place, so that
// the collector never reads half a file (it reads only names ending in .prom, and the temporary
// one's does not). Throws dorix::Exception: "The metrics could not be saved to <path>: <why>".
void WriteMetrics(const QString& path, const Watch& watch);

}  // namespace dorix
