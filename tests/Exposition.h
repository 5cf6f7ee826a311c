// A strict reader of the Prometheus text format, for the tests that read a metrics file back.
#pragma once

#include <QByteArray>
#include <QStringDecoder>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace dorix::test {

// A strict reader of the Prometheus text format 0.0.4, as node_exporter's textfile collector
// takes it: every family has one HELP and one TYPE before its samples, and its samples together;
// names and label names by the format's rules; label values with only \\, \" and \n escapes and
// UTF-8 throughout; a value Go's ParseFloat reads; no timestamp (the collector refuses them); no
// series twice.
struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};
struct Family {
  std::string help, type;
  std::vector<Sample> samples;
};
struct Exposition {
  // Family names as their first header lines bring them in; the map beside it sorts by name and so
  // loses the file's order.
  std::vector<std::string> order;
  std::map<std::string, Family> families;
};

// Metric and family names may hold colons, label names may not, hence `colon`. A digit passes
// except in first place: a1 is a name, 1a is not. The casts matter because a negative char passed
// to isalpha or isdigit is undefined behaviour.
inline bool IsName(const std::string& s, bool colon) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool ok = std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (colon && c == ':') ||
                    (i > 0 && std::isdigit(static_cast<unsigned char>(c)));
    if (!ok) return false;
  }
  return true;
}

// Gives the parsed file or, at the first broken rule, a message as the other alternative, so a
// caller must check which one it holds.
inline std::variant<Exposition, std::string> ReadExposition(const std::string& text) {
  Exposition out;
  if (text.empty() || text.back() != '\n') return std::string("the file does not end with a line end");
  // Only the decoder's error state is wanted, not its text. The line end required above means a
  // sequence cut short at the end is followed by a byte that shows it up.
  QStringDecoder utf8(QStringConverter::Utf8);
  (void)utf8(QByteArray::fromStdString(text));
  if (utf8.hasError()) return std::string("not UTF-8");
  std::set<std::string> closed, series;
  std::string current;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string where = "line " + std::to_string(++number) + ": ";
    if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
      // Both prefixes are 7 characters long. In "# HELP up Is it up" the next space is at 9, so
      // the name is "up" and the rest "Is it up".
      const std::size_t space = line.find(' ', 7);
      if (space == std::string::npos) return where + "no text";
      const std::string name = line.substr(7, space - 7), rest = line.substr(space + 1);
      if (!IsName(name, true)) return where + "bad name";
      if (closed.count(name)) return where + "family seen before";
      // A header naming another family closes the current one for good; the second header of the
      // same family leaves it open.
      if (current != name && !current.empty()) closed.insert(current);
      current = name;
      Family& f = out.families[name];
      if (f.help.empty() && f.type.empty()) out.order.push_back(name);
      if (!f.samples.empty()) return where + "HELP or TYPE after samples";
      if (line[2] == 'H') {
        if (!f.help.empty()) return where + "second HELP";
        for (std::size_t i = 0; i < rest.size(); ++i)
          if (rest[i] == '\\' && (i + 1 == rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != 'n')))
            return where + "bad escape in HELP";
        // Kept as written, with its escapes undecoded, unlike label values.
        f.help = rest;
      } else {
        if (!f.type.empty()) return where + "second TYPE";
        static const std::set<std::string> kTypes{"counter", "gauge", "histogram", "summary", "untyped"};
        if (!kTypes.count(rest)) return where + "unknown type";
        f.type = rest;
      }
      continue;
    }
    if (line.empty() || line[0] == '#') return where + "a line this writer never writes";
    std::size_t i = 0;
    while (i < line.size() && line[i] != '{' && line[i] != ' ') ++i;
    Sample s;
    s.name = line.substr(0, i);
    if (!IsName(s.name, true)) return where + "bad metric name";
    if (i < line.size() && line[i] == '{') {
      ++i;
      while (i < line.size() && line[i] != '}') {
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) return where + "label without value";
        const std::string label = line.substr(i, eq - i);
        if (!IsName(label, false) || label.rfind("__", 0) == 0) return where + "bad label name";
        i = eq + 1;
        if (i >= line.size() || line[i] != '"') return where + "label value not quoted";
        std::string value;
        // Decodes up to the closing quote, so a comma, = or } inside the quotes belongs to the
        // value. Running off the line instead leaves i at its end, which the check below catches.
        for (++i; i < line.size() && line[i] != '"'; ++i) {
          if (line[i] == '\\') {
            if (++i >= line.size()) return where + "cut escape";
            if (line[i] == 'n') {
              value += '\n';
            } else if (line[i] == '\\' || line[i] == '"') {
              value += line[i];
            } else {
              return where + "bad escape in label value";
            }
          } else {
            value += line[i];
          }
        }
        if (i >= line.size()) return where + "unterminated label value";
        ++i;
        if (!s.labels.emplace(label, value).second) return where + "label twice";
        if (i < line.size() && line[i] == ',') ++i;
      }
      if (i >= line.size()) return where + "no }";
      ++i;
    }
    if (i >= line.size() || line[i] != ' ') return where + "no value";
    const std::string value = line.substr(i + 1);
    if (value.find(' ') != std::string::npos) return where + "a timestamp, or more after the value";
    try {
      std::size_t used = 0;
      // `used` shows how far the number went: 1.5x stops after 3 of 4 characters and is refused.
      // An empty value or one out of range, such as 1e999, throws instead.
      s.value = std::stod(value, &used);
      if (used != value.size()) return where + "bad value";
    } catch (const std::exception&) {
      if (value != "NaN" && value != "+Inf" && value != "-Inf") return where + "bad value";
    }
    // The name is compared first, so a sample before any header returns without operator[] adding
    // a family with an empty name.
    if (s.name != current || out.families[current].type.empty()) return where + "sample outside its family";
    // The map holds labels sorted, so x{a="1",b="2"} and x{b="2",a="1"} give one key. The NUL
    // separators keep ab="c" apart from a="bc".
    std::string key = s.name;
    for (const auto& [k, v] : s.labels) key += '\0' + k + '\0' + v;
    if (!series.insert(key).second) return where + "series twice";
    out.families[current].samples.push_back(s);
  }
  // A missing HELP shows only here, since samples need just the TYPE. A family with both headers
  // and no samples passes.
  for (const auto& [name, f] : out.families)
    if (f.help.empty() || f.type.empty()) return name + " lacks HELP or TYPE";
  return out;
}

}  // namespace dorix::test
