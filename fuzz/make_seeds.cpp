// Writes the seed corpus: real records as the emulated devices send them, a pair, the answers
// to an address change, and the requests themselves; journal files as the journal writes them,
// one cut short by a crash, and lines with hostile texts and fields no journal has; site files
// (the documentation's examples, one as the program writes it, the refusals of the tests); plans
// as spreadsheets save them; and command lines of dorix, every option of each command and the
// usage errors of the tests.
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/CommandLine.h"
#include "journal/JournalLines.h"
#include "protocol/Datagram.h"
#include "protocol/Messages.h"
#include "site/SiteCsv.h"
#include "site/SiteFile.h"
#include "tools/devsim/Emulator.h"

namespace {

// The file is truncated first, so a second run replaces the seeds of the first. The folder must
// already exist: nothing here creates it, and the stream's state is not looked at, so a missing
// folder gives neither a file nor a message. Binary mode keeps each byte as given on every
// platform.
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The store's input form: two length bytes (in units of 4) before each datagram.
std::vector<std::uint8_t> Framed(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  // Two datagrams of 5 and 8 bytes become 2 + 8 + 2 + 8 = 20 bytes: the 5 are filled up with three
  // zeros, the 8 need none.
  std::vector<std::uint8_t> out;
  for (const auto& d : datagrams) {
    // Rounds up to whole units: 5 bytes give (5 + 3) / 4 = 2 units, 512 bytes give 128. A length
    // that is no multiple of 4 cannot be expressed, so a reader of this form gets the padding as
    // part of the datagram.
    const std::size_t units = (d.size() + 3) / 4;
    // High byte first: 128 units are written as 0x00 0x80. Two bytes hold up to 65535 units, far
    // more than a UDP datagram can need.
    out.push_back(static_cast<std::uint8_t>(units >> 8));
    out.push_back(static_cast<std::uint8_t>(units));
    out.insert(out.end(), d.begin(), d.end());
    // The datagram is already in the buffer here, so only the difference between its padded and
    // its real length is added.
    out.resize(out.size() + units * 4 - d.size(), 0);
  }
  return out;
}

// The overload for texts built with Qt. The size is passed along, so NUL bytes inside, as in the
// joined command lines, do not end the file early.
void Write(const std::string& path, const QByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Journal files: each way a change is sent with its answer and verdict, hostile texts, a line
// cut short, and lines that are JSON but no journal's.
void WriteJournalSeeds(const std::string& dir) {
  using namespace dorix;
  // A fixed time with a fixed offset of 3600 seconds (+01:00), so the seeds do not depend on the
  // clock or the time zone of the computer that makes them.
  const QDateTime t(QDate(2026, 12, 1), QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 3600);
  QByteArray all = HeaderLine();
  std::uint32_t n = 0;
  // One change for each way of sending. The counter n is raised before it is first used, so it
  // runs from 1 and decides what else varies: the form, the settings sent, the answer, the
  // verdict, and whether a record from before is there.
  for (const SentBy by : kEverySentBy) {
    JournalEntry e;
    e.journal = IdText(0x7d1e22a0);
    e.id = EntryId(0x7d1e22a0, ++n);
    e.time = t.addSecs(60 * n);
    e.recorder = {"LAPTOP-7", "anna", "1.5.0"};
    e.change.by = by;
    // Each change is a run of its own, named by its own id.
    e.change.run = e.id;
    if (by == SentBy::Undo) e.change.undoes = EntryId(0x7d1e22a0, 1);
    // Odd entries use the full form, even ones the short form.
    e.change.form = n % 2 ? AlterForm::Full : AlterForm::Short;
    e.change.sent = {MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, static_cast<std::uint8_t>(n)),
                     {10, 77, 1, static_cast<std::uint8_t>(n)},
                     {255, 255, 255, 0},
                     {10, 77, 1, 1},
                     5051,
                     "10.77.1.5",
                     static_cast<std::uint16_t>(n)};
    // Every third entry (n = 3, 6, ...) has no record from before the change, so the journal holds
    // both cases.
    if (n % 3) {
      DeviceRecord r;
      r.modelName = "DORIX-100";
      r.address = {192, 168, 0, 66};
      r.mask = {255, 255, 255, 0};
      r.mac = e.change.sent.mac;
      r.webPort = 80;
      e.change.before = r;
    }
    e.change.label = QStringLiteral("Door %1").arg(n);
    e.change.siteName = QStringLiteral("Plant 3, hall B");
    e.change.siteFile = QStringLiteral("/home/anna/plant3.json");
    all += ChangeLine(e);
    // The answer comes one second after the change and goes round the first three kinds: n = 1, 2,
    // 3 take elements 1, 2, 0.
    all += AnswerLine(e.id, {kEveryAnswer[n % 3], t.addSecs(60 * n + 1)});
    // Indexed by n itself, which starts at 1 and ends at the number of ways of sending:
    // kEveryVerdict must have at least one element more than kEverySentBy. Its element 0 is not
    // used here.
    all += VerdictLine(e.id, {kEveryVerdict[n], {QStringLiteral("address still 10.98.1.60")}, t.addSecs(60 * n + 9)});
  }
  Write(dir + "/journal", all);
  // Forty bytes are less than the last verdict line, so the file ends inside that line, with no
  // newline.
  Write(dir + "/cut-short", all.left(all.size() - 40));
  // No byte is lost: a newline is put in at half the length, which leaves two broken pieces where
  // one line was, with whole lines before and after them.
  Write(dir + "/cut-in-the-middle", all.left(all.size() / 2) + '\n' + all.mid(all.size() / 2));

  JournalEntry hostile;
  hostile.journal = IdText(0x0badc0de);
  hostile.id = EntryId(0x0badc0de, 1);
  hostile.change.run = hostile.id;
  hostile.time = t;
  // Texts that a spreadsheet would take for a formula and a terminal for a colour code.
  hostile.recorder = {"=cmd|' /C calc'!A0", "\x1B[31m", "1.5.0"};
  // Copied without escaping, this label would end its own JSON string, start a new line and bring
  // in a second "kind". It also holds U+2028, which some readers take for a line end, and a
  // character that needs two UTF-16 units in a QString.
  hostile.change.label =
      QString::fromUtf8("=HYPERLINK(\"http://x\")\n\"},\"kind\":\"verdict\" \xE2\x80\xA8 \xF0\x9F\x9A\xAA");
  hostile.change.sent.mac = MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01);
  DeviceRecord r;
  // The length is given because the text ends in a NUL, which the constructor from a plain C
  // string would drop: 4 bytes of escape sequence, 4 of "=1+1", then 0x7F, 0x81 and the NUL make
  // 11.
  r.modelName = std::string("\x1B[2J=1+1\x7F\x81\0", 11);
  r.softwareIp = "@SUM(1)\t\r\n";
  hostile.change.before = r;
  Write(dir + "/hostile", HeaderLine() + ChangeLine(hostile) +
                              VerdictLine(hostile.id, {JournalVerdict::Kind::Different, {"\"\\\x01"}, t}));
  // Each line parses as JSON but misses in another way: not an object, an unknown kind, a header
  // with another version, a change with little but an id and deep nesting, null, and an answer
  // whose id no change here has.
  Write(dir + "/not-a-journal",
        QByteArray("[1,2,3]\n{\"kind\":\"erase\"}\n{\"kind\":\"journal\",\"format\":\"DORIX Search journal\","
                   "\"version\":2}\n{\"kind\":\"change\",\"id\":\"0badc0de\",\"x\":[[[[[[]]]]]]}\nnull\n"
                   "{\"kind\":\"answer\",\"id\":\"00000000\",\"time\":\"2026-12-01T14:03:07.123+01:00\","
                   "\"answer\":\"accepted\"}\n"));
}

// The JSON examples of a documentation page, each a seed.
int WriteDocumentedJson(const std::string& dir, const QString& page, const std::string& prefix) {
  // A page that cannot be opened gives 0, the same as a page without examples; the caller cannot
  // tell the two apart.
  QFile file(page);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // The lazy group stops at the first closing fence, so two examples on a page stay two matches,
  // and the option lets the dot cross line ends. The opening fence must be followed directly by a
  // newline.
  static const QRegularExpression block(QStringLiteral("```json\\n(.*?)```"),
                                        QRegularExpression::DotMatchesEverythingOption);
  int n = 0;
  for (const auto& m : block.globalMatch(QString::fromUtf8(file.readAll()))) {
    Write(dir + "/" + prefix + std::to_string(++n), m.captured(1).toUtf8());
  }
  return n;
}

// Site files: the documentation's examples, a site as this program writes it, and the kinds of
// file the reader refuses.
void WriteSiteSeeds(const std::string& dir, const std::string& docs) {
  using namespace dorix;
  // Finding no example is only reported; the other seeds are still written and the exit code does
  // not change.
  if (WriteDocumentedJson(dir, QString::fromStdString(docs + "/site-format.md"), "documented-") == 0) {
    std::fprintf(stderr, "make_seeds: no JSON example in %s/site-format.md\n", docs.c_str());
  }
  WriteDocumentedJson(dir, QString::fromStdString(docs + "/cli.md"), "check-json-");
  Site site;
  site.name = QString::fromUtf8("Werk 3, Halle S\u00fcd");
  // The first device has every planned setting and a last sighting, the second only a MAC and a
  // port, so the written file shows both extremes.
  SiteDevice a{MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01),
               QString::fromUtf8("Tor 1 \u2014 Einfahrt"),
               "left",
               {},
               std::nullopt};
  a.planned.address = Ipv4Address(10, 77, 1, 20);
  a.planned.mask = Ipv4Address(255, 255, 255, 0);
  a.planned.gateway = Ipv4Address(10, 77, 1, 1);
  a.planned.softwareIp = "10.77.1.5";
  a.planned.softwarePort = 5051;
  a.planned.terminalId = 101;
  DeviceRecord seen;
  seen.mac = a.mac;
  seen.address = Ipv4Address(10, 77, 1, 20);
  // The byte 0xE9 alone is not valid UTF-8, so this text cannot go into JSON as it stands.
  seen.softwareIp = "caf\xE9";
  seen.modelName = "DORIX-100";
  a.lastSeen = LastSeen{QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate), seen, "eth0 (10.77.1.1/24)"};
  SiteDevice b{MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x02), {}, {}, {}, std::nullopt};
  b.planned.softwarePort = 6000;
  site.devices = {a, b};
  Write(dir + "/written", WriteSite(site));
  // Leaves the devices array open; each text below fills it, and the loop closes it with "]}".
  const QByteArray head = R"({"format":"DORIX Search site","version":1,"name":"x","devices":[)";
  // In order: a MAC too short, none at all, one MAC in two spellings, three bad planned values at
  // once, a sighting without a time, one whose time has no offset, and a repeated key beside a NUL
  // and a lone surrogate. The files are numbered by position, so a new text belongs at the end if
  // the names are to stay.
  const char* refused[] = {
      R"({"mac":"00 0E 0C"})",
      R"({"label":"x"})",
      R"({"mac":"00 0E 0C 0A FF 01"},{"mac":"00:0e:0c:0a:ff:01"})",
      R"({"mac":"00 0E 0C 0A FF 01","planned":{"address":"10.0.0.256","mask":"255.0.255.0","softwarePort":70000}})",
      R"({"mac":"00 0E 0C 0A FF 01","lastSeen":{"address":"10.0.0.1"}})",
      R"({"mac":"00 0E 0C 0A FF 01","lastSeen":{"time":"2026-12-01T14:03:00","address":"10.0.0.1"}})",
      R"({"mac":"00 0E 0C 0A FF 01","label":"a\u0000b","label":"c","note":"\ud800"})",
  };
  int n = 0;
  for (const char* devices : refused) Write(dir + "/refused-" + std::to_string(++n), head + devices + "]}");
  Write(dir + "/newer", QByteArray(R"({"format":"DORIX Search site","version":2,"devices":[]})"));
  Write(dir + "/cut-short", WriteSite(site).left(200));
}

// Plans as spreadsheets save them, in each locale's way, and with bad lines.
void WritePlanSeeds(const std::string& dir) {
  // The plans also vary the line ends, the column order and the spelling of the MAC: colons here,
  // then hyphens, no separators, and spaces.
  Write(dir + "/comma", QByteArray("MAC Address,Label,IP Address\r\n00:0E:0C:0A:00:01,Gate,10.77.1.20\r\n"));
  Write(dir + "/semicolon",
        QByteArray("\xEF\xBB\xBFLabel;MAC Address;IP Address\nT\xC3\xBCr 1;00-0E-0C-0A-00-01;10.77.1.20\n"));
  Write(dir + "/tab", QByteArray("MAC Address\tIP Address\n000E0C0A0001\t10.77.1.20\n"));
  // One quoted label holds the separator, doubled quotes and a newline, so a single row spans two
  // lines of the file. Its value is Gate, "north" and, on the next line, side.
  Write(dir + "/quoted", QByteArray("MAC Address,Label,IP Address\n00 0E 0C 0A 00 01,\"Gate, \"\"north\"\"\nside\","
                                    "10.77.1.20\n"));
  Write(dir + "/every-column",
        QByteArray("MAC Address,Label,IP Address,Subnet mask,Gateway,Software IP,Software Port,Terminal ID\n"
                   "00 0E 0C 0A 00 01,'=Gate,10.77.1.20,255.255.255.0,10.77.1.1,10.77.1.5,5051,101\n"
                   "00 0E 0C 0A 00 02,,,,0.0.0.0,,,\n"));
  // The first row is good and the others are measured against it: no MAC, an octet of 300, port
  // 70000 above 65535, the first row's MAC spelled with colons, and the first row's address on
  // another device.
  Write(dir + "/bad-lines",
        QByteArray("MAC Address,IP Address,Software Port\n00 0E 0C 0A 00 01,10.77.1.20,5051\nnot a mac,10.77.1.21,\n"
                   "00 0E 0C 0A 00 03,10.77.1.300,\n00 0E 0C 0A 00 04,,70000\n00:0e:0c:0a:00:01,10.77.1.24,\n"
                   "00 0E 0C 0A 00 05,10.77.1.20,\n"));
  // A single byte 0xFC for the letter that the semicolon plan writes as two bytes, 0xC3 0xBC.
  Write(dir + "/not-utf8", QByteArray("MAC Address,Label\n00 0E 0C 0A 00 01,T\xFCr\n"));
  using namespace dorix;
  Site site;
  // The label starts like a formula and contains a tab, so the export has something to protect
  // when its output is used as a plan.
  SiteDevice d{
      MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0x00, 0x07), QStringLiteral("=1+1\tx"), QStringLiteral("n"), {}, std::nullopt};
  d.planned.address = Ipv4Address(10, 77, 1, 27);
  site.devices = {d};
  Write(dir + "/as-built", AsBuiltCsv(site, {}));
}

// Command lines, their arguments separated by NUL bytes: each command with every option, and the
// usage errors of the tests.
void WriteArgumentSeeds(const std::string& dir) {
  using namespace dorix::console;
  // The counterpart of the split in the arguments fuzzer: "help" and "search" become 11 bytes with
  // one NUL between them. There is none at the end, as it would be read as one more, empty
  // argument.
  const auto join = [](const QStringList& arguments) { return arguments.join(QChar(0)).toUtf8(); };
  // Picks a value by the option's name. Whatever is not listed gets 5, which suits numbers; a new
  // option that takes another sort of value needs a line here for its seed to get past the reading
  // of that value.
  const auto sample = [](const QString& name) -> QString {
    if (name == QLatin1String("host") || name == QLatin1String("address")) return QStringLiteral("10.77.1.20");
    if (name == QLatin1String("sweep")) return QStringLiteral("10.77.1.0");
    if (name == QLatin1String("mask")) return QStringLiteral("255.255.255.0");
    if (name == QLatin1String("gateway")) return QStringLiteral("10.77.1.1");
    if (name == QLatin1String("software-ip")) return QStringLiteral("10.77.1.5");
    if (name.endsWith(QLatin1String("site"))) return QStringLiteral("site.json");
    if (name == QLatin1String("report") || name == QLatin1String("metrics")) return QStringLiteral("out.csv");
    return QStringLiteral("5");
  };
  for (const CommandLine* c : CommandLines()) {
    QStringList all{c->name};
    if (c->operand == QLatin1String("MAC"))
      all << QStringLiteral("00:0e:0c:0a:ff:01");
    else if (!c->operand.isEmpty())
      all << QStringLiteral("plan.csv");
    // Only the first option of each group is taken, so the others of a group do not appear in this
    // seed.
    for (const auto& group : c->options) {
      const QCommandLineOption& option = group.front();
      all << OptionName(option);
      // An option has a value name only if it takes a value; flags are added alone. The value goes
      // in as a separate argument, while the fixed lines below also have the "--wait=1500" form.
      if (!option.valueName().isEmpty()) all << sample(option.names().back());
    }
    Write(dir + "/" + c->name.toStdString(), join(all));
    Write(dir + "/" + c->name.toStdString() + "-help", join({c->name, QStringLiteral("--help")}));
  }
  // Written as line-1 to line-9 by position; inserting a line earlier in the list renames those
  // after it.
  const std::vector<QStringList> lines{
      {QStringLiteral("--version")},
      {QStringLiteral("--version"), QStringLiteral("extra")},
      {QStringLiteral("help"), QStringLiteral("search")},
      {QStringLiteral("search"), QStringLiteral("--wait=1500"), QStringLiteral("--json"), QStringLiteral("--json")},
      {QStringLiteral("search"), QStringLiteral("--host"), QStringLiteral("255.255.255.255")},
      {QStringLiteral("search"), QStringLiteral("-hx")},
      {QStringLiteral("set"), QStringLiteral("000E0C0100FF"), QStringLiteral("--mask"), QStringLiteral("255.0.255.0")},
      {QStringLiteral("check"), QStringLiteral("--update"), QStringLiteral("--"), QStringLiteral("--site.json")},
      {QStringLiteral("watch"), QStringLiteral("--sweep=224.0.0.0"), QStringLiteral("--count"), QStringLiteral("ten")},
  };
  int n = 0;
  for (const QStringList& line : lines) Write(dir + "/line-" + std::to_string(++n), join(line));
}

}  // namespace

// Site files: version 1 as earlier programs wrote it, version 2 with its devices' changes.
// The two versions of the site file, the second with a change the journal recorded.
void WriteSiteVersionSeeds(const std::string& dir) {
  using namespace dorix;
  // Spelled out by hand and not made with WriteSite, so it keeps this form when the writer
  // changes.
  Write(dir + "/version-1", QByteArray(R"({"format":"DORIX Search site","version":1,"name":"Plant 3","devices":[)"
                                       R"({"mac":"00 0E 0C 0A FF 01","label":"Gate 1","planned":{"address":)"
                                       R"("10.77.1.20"}}]})"));
  Site site;
  site.name = QStringLiteral("Plant 3, hall B");
  // The result of Read is dereferenced unchecked, so the text must be a valid MAC.
  site.devices.push_back(SiteDevice{*MacAddress::Read("00 0E 0C 0A FF 01"), QStringLiteral("Gate 1"), {}, {}, {}});
  JournalEntry e;
  e.id = QStringLiteral("eb021069");
  e.journal = QStringLiteral("7d1e22a0");
  e.time = QDateTime::fromString(QStringLiteral("2026-12-01T14:03:07.412+01:00"), Qt::ISODateWithMs);
  e.recorder = {QStringLiteral("LAPTOP-7"), QStringLiteral("anna"), QStringLiteral("1.5.0")};
  // Taken from the device, so that the change and the device it belongs to carry the same MAC.
  e.change.sent.mac = site.devices[0].mac;
  e.change.sent.address = {10, 77, 1, 20};
  e.change.sent.mask = {255, 255, 255, 0};
  e.change.label = QStringLiteral("Gate 1");
  e.change.run = e.id;
  e.answer = JournalAnswer{JournalAnswer::Kind::Accepted, e.time.addSecs(1)};
  e.verdict =
      JournalVerdict{JournalVerdict::Kind::NotAsSent, {QStringLiteral("address still 10.98.1.60")}, e.time.addSecs(9)};
  site.changes.push_back(e);
  Write(dir + "/version-2", WriteSite(site));
}

// The groups of seeds do not depend on one another, so their order is free. A wrong number of
// arguments gives the usage text and exit code 2 before anything is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: make_seeds CORPUS DOCS: writes the seeds into the folders classify, store, journal, site, "
                 "plan and arguments of CORPUS, which must be there; DOCS is the documentation's folder\n");
    return 2;
  }
  const std::string corpus = argv[1], classify = corpus + "/classify", store = corpus + "/store";
  using namespace dorix;
  // Three devices are needed at least, because records[0] to records[2] are used below without a
  // check of the size.
  devsim::Emulator devices(devsim::GenerateDevices(3, Ipv4Address(192, 168, 0, 20)));
  const auto search = SearchRequest();
  const auto records = devices.Handle({search.begin(), search.end()});
  devsim::Emulator paired(devsim::GenerateDevices(2, Ipv4Address(10, 0, 0, 5)));
  // Must be set before the search is handled, as it decides how the answers are sent.
  paired.SetPaired(true);
  const auto pair = paired.Handle({search.begin(), search.end()});
  // Named first, so that begin and end below belong to the same object.
  const auto acceptedReply = AlterReply(true), refusedReply = AlterReply(false);
  const std::vector<std::uint8_t> accepted(acceptedReply.begin(), acceptedReply.end());
  const std::vector<std::uint8_t> refused(refusedReply.begin(), refusedReply.end());
  AlterSettings s;
  s.address = {10, 0, 0, 9};
  s.mask = {255, 255, 255, 0};
  s.softwareIp = "10.0.0.1";
  const auto alter = AlterRequest(s, AlterForm::Full);

  // These seeds are bare datagrams, since the classify fuzzer takes its whole input as one; the
  // store's seeds are framed because each holds several.
  Write(classify + "/record", records[0].bytes);
  Write(classify + "/pair", pair[0].bytes);
  Write(classify + "/accepted", accepted);
  Write(classify + "/refused", refused);
  Write(classify + "/search", {search.begin(), search.end()});
  Write(classify + "/alter", alter);
  Write(store + "/three-devices", Framed({records[0].bytes, records[1].bytes, records[2].bytes}));
  Write(store + "/pair-and-answer", Framed({pair[0].bytes, accepted, records[1].bytes}));
  // The same record twice in a row and once more after a refusal, so a repeat is met both directly
  // and with an answer in between.
  Write(store + "/repeated", Framed({records[0].bytes, records[0].bytes, refused, records[0].bytes}));
  WriteJournalSeeds(corpus + "/journal");
  WriteSiteSeeds(corpus + "/site", argv[2]);
  // Shares the folder with the seeds of the line before, so the file names of the two functions
  // must differ.
  WriteSiteVersionSeeds(corpus + "/site");
  WritePlanSeeds(corpus + "/plan");
  WriteArgumentSeeds(corpus + "/arguments");
  return 0;
}
