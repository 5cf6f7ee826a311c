// Any command line of dorix (the arguments separated by NUL bytes): a command whose values are
// within their ranges, its help, or a usage error that names the program and where its help is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/Arguments.h"
#include "console/CommandLine.h"

namespace {

using namespace dorix::console;

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList arguments;
  if (!bytes.isEmpty()) {
    for (const QByteArray& a : bytes.split('\0')) arguments << QString::fromUtf8(a);
  }
  const Command command = ParseArguments(arguments);
  if (const auto* error = std::get_if<UsageError>(&command)) {
    if (!error->text.startsWith(QLatin1String("dorix")) && !error->text.startsWith(QLatin1String("Usage: dorix")))
      std::abort();
    // A message quotes at most a part of what it was given.
    if (error->text.size() > 4000) std::abort();
  } else if (const auto* help = std::get_if<HelpText>(&command)) {
    if (!help->text.endsWith(u'\n')) std::abort();
  } else if (const auto* search = std::get_if<SearchCommand>(&command)) {
    if (!InRange(search->waitMs, kMinWaitMs, kMaxWaitMs)) std::abort();
    if ((search->mode == SearchMode::Broadcast) == search->host.has_value()) std::abort();
    if (search->sweep != (search->mode == SearchMode::Sweep)) std::abort();
  } else if (const auto* set = std::get_if<SetCommand>(&command)) {
    if (!InRange(set->restartWaitSeconds, 0, dorix::kMaxRestartWaitSeconds)) std::abort();
    if (set->settings.softwareIp && set->settings.softwareIp->size() > 64) std::abort();
  } else if (const auto* apply = std::get_if<ApplyCommand>(&command)) {
    if (apply->planPath.isEmpty() || !InRange(apply->restartWaitSeconds, 0, dorix::kMaxRestartWaitSeconds))
      std::abort();
  } else if (const auto* check = std::get_if<CheckCommand>(&command)) {
    if (check->sitePath.isEmpty()) std::abort();
  } else if (const auto* watch = std::get_if<WatchCommand>(&command)) {
    if (!InRange(watch->intervalSeconds, kMinWatchIntervalSeconds, kMaxWatchIntervalSeconds) ||
        !InRange(watch->misses, 1, kMaxWatchMisses) || watch->count < 0)
      std::abort();
    if ((watch->mode == SearchMode::Broadcast) == watch->host.has_value()) std::abort();
  }
  return 0;
}
