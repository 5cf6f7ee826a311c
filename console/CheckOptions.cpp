// dorix check: its options, its help and the reading of its line.
#include "console/CommandLine.h"

namespace dorix::console {
namespace {

// Flags without values; their texts are what the command's help prints beside the names.
struct CheckOptions {
  QCommandLineOption json{QStringLiteral("json"), QStringLiteral("one object per device instead of the table")};
  QCommandLineOption update{QStringLiteral("update"),
                            QStringLiteral("record in the site file when and where each of its devices was seen now")};
};

// The same objects serve the declaration below and the questions Read asks the parser, so a
// renamed option stays in step in both.
const CheckOptions& Options() {
  static const CheckOptions options;
  return options;
}

// There is no error of its own to return: the flags hold no values to check, and the path is
// passed on as typed.
Command Read(const GivenLine& line) {
  const CheckOptions& o = Options();
  CheckCommand c;
  c.sitePath = line.Operand();
  c.json = line.IsSet(o.json);
  c.update = line.IsSet(o.update);
  return c;
}

}  // namespace

const CommandLine& CheckCommandLine() {
  const CheckOptions& o = Options();
  // Built once and kept until the program ends, since CommandLines() stores a pointer to it. One
  // option per group means neither excludes the other.
  static const CommandLine line{
      QStringLiteral("check"),
      QStringLiteral("SITE.json"),
      QStringLiteral("the site file"),
      QStringLiteral("compare the devices found with a site file"),
      QStringLiteral("Searches and compares what answered with the site file: each device of the site is As planned, "
                     "Differs (which settings), or Missing (when and where it was last seen); a device found that is "
                     "not in the site is said so; a device found at another address than it was last seen at has "
                     "moved."),
      {{o.json}, {o.update}},
      QStringLiteral("Exit status: 0 when the site is as planned (every device found, none differs, none found "
                     "outside it), 1 when not, 2 on a usage error, a site file that cannot be read, or output that "
                     "cannot be written."),
      Read,
  };
  return line;
}

}  // namespace dorix::console
