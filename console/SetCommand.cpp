// dorix set: its options, its help, the reading of its line, and what it does.
#include "commissioning/LinkCheck.h"
#include "console/CommandLine.h"
#include "console/Output.h"
#include "console/PlanTime.h"
#include "console/Plans.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "devices/NetworkRules.h"
#include "devices/Settings.h"
#include "protocol/Wire.h"

namespace dorix::console {
namespace {

struct SetOptions {
  QCommandLineOption address{QStringLiteral("address"), QStringLiteral("the device's new address"),
                             QStringLiteral("A")};
  QCommandLineOption mask{QStringLiteral("mask"), QStringLiteral("its subnet mask, contiguous (255.255.255.0)"),
                          QStringLiteral("M")};
  QCommandLineOption gateway{QStringLiteral("gateway"), QStringLiteral("its gateway; 0.0.0.0 keeps the device's own"),
                             QStringLiteral("G")};
  QCommandLineOption softwareIp{
      QStringLiteral("software-ip"),
      QStringLiteral("the server it reports to (at most %1 characters)").arg(wire::alter::kSoftwareIpWidth),
      QStringLiteral("S")};
  QCommandLineOption softwarePort{QStringLiteral("software-port"), QStringLiteral("the server's port, 0 to 65535"),
                                  QStringLiteral("P")};
  QCommandLineOption terminalId{QStringLiteral("terminal-id"), QStringLiteral("its terminal number, 0 to 65535"),
                                QStringLiteral("T")};
  QCommandLineOption restartWait = RestartWaitOption(QStringLiteral("the restart before checking"));
  QCommandLineOption yes{QStringLiteral("yes"),
                         QStringLiteral("send even when the MAC answered from several addresses (the change would "
                                        "reach them all), or when another host on the link answers for the new "
                                        "address")};
};

const SetOptions& Options() {
  static const SetOptions options;
  return options;
}

Command Read(const GivenLine& line) {
  const SetOptions& o = Options();
  SetCommand c;
  const auto mac = MacAddress::Read(line.Operand().toStdString());
  if (!mac) {
    return line.Error(QStringLiteral("'%1' is not a MAC address such as 00:0e:0c:0a:ff:01").arg(Shown(line.Operand())));
  }
  c.mac = *mac;
  PlannedSettings& s = c.settings;
  // Each setting by its one reader, as the window, the plans and the site file read it.
  const std::pair<const QCommandLineOption*, Setting> given[] = {
      {&o.address, Setting::Address},           {&o.mask, Setting::Mask},
      {&o.gateway, Setting::Gateway},           {&o.softwareIp, Setting::SoftwareIp},
      {&o.softwarePort, Setting::SoftwarePort}, {&o.terminalId, Setting::TerminalId}};
  for (const auto& [option, setting] : given) {
    const auto text = line.Value(*option);
    if (!text) continue;
    // An empty value is no setting: leaving the option out keeps the device's own.
    if (text->isEmpty()) return line.Error(QStringLiteral("%1 needs a value").arg(OptionName(*option)));
    const Reading<PlannedSettings> read = ReadSetting(setting, *text);
    if (!read) return line.Error(QStringLiteral("%1 '%2' %3").arg(OptionName(*option), Shown(*text), read.error));
    const PlannedSettings& v = *read.value;
    if (v.address) s.address = v.address;
    if (v.mask) s.mask = v.mask;
    if (v.gateway) s.gateway = v.gateway;
    if (v.softwareIp) s.softwareIp = v.softwareIp;
    if (v.softwarePort) s.softwarePort = v.softwarePort;
    if (v.terminalId) s.terminalId = v.terminalId;
  }
  if (s.gateway && s.gateway->IsUnspecified()) s.gateway.reset();  // keeps the device's own, as in Alter
  if (s.Empty()) {
    QStringList settings;
    for (const QCommandLineOption* option :
         {&o.address, &o.mask, &o.gateway, &o.softwareIp, &o.softwarePort, &o.terminalId}) {
      settings << OptionName(*option);
    }
    return line.Error(QStringLiteral("nothing to change: give %1 or %2")
                          .arg(settings.mid(0, settings.size() - 1).join(QStringLiteral(", ")), settings.back()));
  }
  const auto wait = ReadRestartWait(line, o.restartWait);
  if (const UsageError* error = std::get_if<UsageError>(&wait)) return *error;
  c.restartWaitSeconds = std::get<int>(wait);
  c.yes = line.IsSet(o.yes);
  return c;
}

}  // namespace

const CommandLine& SetCommandLine() {
  const SetOptions& o = Options();
  static const CommandLine line{
      QStringLiteral("set"),
      QStringLiteral("MAC"),
      QStringLiteral("the MAC of the device to change"),
      QStringLiteral("change one device's settings, and check that it took them"),
      QStringLiteral(
          "Searches, then changes the settings of the device with this MAC (\"00 0E 0C 0A FF 01\", "
          "\"00:0e:0c:0a:ff:01\" or \"000E0C0AFF01\"), waits for it to restart and searches again to "
          "check. A setting not given keeps the device's own, and so does a gateway of 0.0.0.0. The change "
          "is refused, with why, where Alter would refuse it or the table would mark it: an address "
          "another device or host holds (a new address is first asked of the links: a host that answers for it "
          "holds it), settings that do not hold together. Prints the verdict: Confirmed, Not "
          "applied, Different: ..., Answered twice: ..., Clash: ..., No answer, or Already as planned when the device "
          "already has every setting given (then nothing is sent).\n\n") +
          PlanTimeText() + QStringLiteral("\n\n") + InterruptText(false),
      {{o.address}, {o.mask}, {o.gateway}, {o.softwareIp}, {o.softwarePort}, {o.terminalId}, {o.restartWait}, {o.yes}},
      QStringLiteral(
          "Exit status: 0 when confirmed or already as planned, 1 when not (or refused, or stopped, or when two "
          "devices answer as the MAC, even if both took the change), 2 on a "
          "usage error, when this computer has no IPv4 address to search from, when the change cannot be "
          "recorded in the journal (then nothing is sent), or when the output cannot be written."),
      Read,
  };
  return line;
}

int SetCommandRun(const SetCommand& c, ConsoleServices& services, ConsoleIo& io) {
  Session session(services, io);
  const Device* device = FindDevice(session.Search(SearchQuery::Broadcast()), c.mac);
  if (!device) {
    Write(io.out, QStringLiteral("%1: No device with this MAC answered the search: nothing was sent.\n")
                      .arg(QString::fromLatin1(c.mac.Text())));
    return kDoesNotHold;
  }
  AddressPlan plan = PlanFromSite({{*device, c.settings}}, session.Holders(), c.restartWaitSeconds);
  if (!plan.rows.empty() && plan.rows.front().alreadyAsPlanned) {
    Write(io.out, QStringLiteral("%1: Already as planned: nothing was sent.\n").arg(QString::fromLatin1(c.mac.Text())));
    return kHolds;
  }
  // The new address is asked of the links: another host that answers for it refuses the change,
  // unless the script says --yes.
  if (plan.CanApply()) {
    AddressPlan checked = plan;
    CheckPlanAddresses(session.Engine().probe, checked, session.Devices());
    if (!checked.CanApply() && !c.yes) {
      Write(io.out, TerminalLines(QStringLiteral("%1: %2 Nothing was sent: give --yes to send it all the same.\n")
                                      .arg(QString::fromLatin1(c.mac.Text()), checked.rows.front().notPlanned)));
      return kDoesNotHold;
    }
    if (checked.CanApply()) plan = checked;  // with its note when the address could not be checked
  }
  if (!plan.CanApply()) {
    const QString why =
        plan.rows.empty() || plan.rows.front().notPlanned.isEmpty() ? plan.refusal : plan.rows.front().notPlanned;
    Write(io.out,
          TerminalLines(QStringLiteral("%1: %2 Nothing was sent.\n").arg(QString::fromLatin1(c.mac.Text()), why)));
    return kDoesNotHold;
  }
  if (Doubted(plan, c.yes, io)) return kDoesNotHold;
  const PlanResult result = session.Apply(plan, SentBy::ConsoleSet);
  // Not recorded, so not sent: standard error has said why.
  if (!result.notRecorded.isEmpty()) return kCannotRun;
  Write(io.out, PlanText(plan, {}, &result));
  return AllConfirmed(result, plan.rows.size()) ? kHolds : kDoesNotHold;
}

}  // namespace dorix::console
