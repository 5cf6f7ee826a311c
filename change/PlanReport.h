// A plan's outcome row by row, as the plan dialog shows it and its report saves it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"

namespace dorix {

// The Result of a row: its verdict once the plan has run, else why it is not planned; empty for
// a planned row before the run.
QString RowResult(const AddressPlan& plan, const PlanResult& result, std::size_t row);

// The report "Export report..." saves: a heading line ("MAC Address", "Model Name", "Old IP
// Address", "New IP Address", "Subnet mask", "Gateway", "Terminal ID", "Result", "Time"), then one
// line per row, each with the time the run ended.
inline constexpr int kReportResultColumn = 7;  // "Result"
std::vector<QStringList> PlanReportLines(const AddressPlan& plan, const PlanResult& result, const QString& finishedAt);

// Now, as the report writes it: ISO 8601 with the offset from UTC ("2026-12-15T14:03:00+01:00").
QString TimeWithZone();

}  // namespace dorix
