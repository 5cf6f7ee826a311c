/*
 * Turns journal records into single JSON lines and reads such lines back into one history. Writing
 * goes through LineWriter, which escapes texts so that a record stays on its line. Reading goes
 * from HistoryReader to JournalFileReader, which splits pieces into lines, and on to
 * ReadJournalLine, where JsonCursor checks the syntax and LineFields the values; a bad line
 * becomes a note and does not stop the reading. Finish then joins answers and verdicts to their
 * entries by id, so files must be handed over oldest first. Writer and reader share the key
 * functions and id helpers, so a change to one side must fit the other.
 */
#include "journal/JournalLines.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/DeviceText.h"
#include "protocol/Wire.h"

namespace dorix {
namespace {

// --- ids ------------------------------------------------------------------------------------

// A four-round Feistel network on the two 16-bit halves: a permutation of the 32-bit numbers
// whatever the round function, undone by running the rounds backwards.
std::uint16_t Round(std::uint32_t key, int round, std::uint16_t half) {
  // The multiplication binds before the XOR: the key is shifted by 0, 8, 16 or 24 bits,
  // multiplied, and only then mixed with the half. Changing a shift or constant changes the ids,
  // and those already written would no longer lead back to their sequence numbers.
  std::uint32_t x = half ^ (key >> (8 * round)) * 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<std::uint16_t>(x);
}

// Each round turns (left, right) into (right, left ^ Round(right)). One half passes through
// unchanged, and that is what lets Gather compute the same round value again.
std::uint32_t Scatter(std::uint32_t key, std::uint32_t n) {
  auto left = static_cast<std::uint16_t>(n >> 16), right = static_cast<std::uint16_t>(n);
  for (int r = 0; r < 4; ++r) {
    const std::uint16_t next = left ^ Round(key, r, right);
    left = right;
    right = next;
  }
  return std::uint32_t{left} << 16 | right;
}

// After a round of Scatter, `left` holds the old right half, so Round gives the value that was
// mixed in, and a second XOR with it restores the old left half. The rounds must run from 3 down
// to 0 with the same key.
std::uint32_t Gather(std::uint32_t key, std::uint32_t n) {
  auto left = static_cast<std::uint16_t>(n >> 16), right = static_cast<std::uint16_t>(n);
  for (int r = 3; r >= 0; --r) {
    const std::uint16_t previous = right ^ Round(key, r, left);
    right = left;
    left = previous;
  }
  return std::uint32_t{left} << 16 | right;
}

constexpr char kHex[] = "0123456789abcdef";

// The cast keeps a byte from 0x80 up in the range 128 to 255 where char is signed, so it is
// compared as a plain code and found to be no digit.
char32_t Code(char c) { return static_cast<unsigned char>(c); }
char32_t Code(QChar c) { return c.unicode(); }

// Exactly 8 lower-case hex digits, of any kind of characters.
template <class Text>
std::optional<std::uint32_t> IdOf(const Text& text) {
  // Eight digits of 4 bits fill the 32 bits exactly, so the shifts below lose nothing. "0000001f"
  // gives 31; "1f" and "0000001F" are refused, which leaves each id one spelling.
  if (text.size() != 8) return std::nullopt;
  std::uint32_t id = 0;
  for (const auto ch : text) {
    const char32_t c = Code(ch);
    std::uint32_t digit;
    if (c >= U'0' && c <= U'9') {
      digit = static_cast<std::uint32_t>(c - U'0');
    } else if (c >= U'a' && c <= U'f') {
      digit = static_cast<std::uint32_t>(c - U'a' + 10);
    } else {
      return std::nullopt;
    }
    id = id << 4 | digit;
  }
  return id;
}

// --- writing ----------------------------------------------------------------------------------

// One JSON object on one line, its keys in the order written.
class LineWriter {
 public:
  // Room for a usual change line, which takes some 600 bytes, without growing on the way.
  LineWriter() { out_.reserve(768); }

  // Puts a comma before the key unless it is the first of its object. The key is written as it
  // stands, so it must hold nothing that needs escaping.
  LineWriter& Key(const char* key) {
    out_ += first_ ? "\"" : ",\"";
    first_ = false;
    out_ += key;
    out_ += "\":";
    return *this;
  }
  LineWriter& Text(const char* key, const QString& text) {
    Key(key);
    String(text);
    return *this;
  }
  LineWriter& Number(const char* key, unsigned n) {
    Key(key);
    out_ += QByteArray::number(n);
    return *this;
  }
  // An empty text leaves its key out altogether. The reader leaves an absent field empty, so
  // nothing is lost.
  LineWriter& TextIfAny(const char* key, const QString& text) {
    if (!text.isEmpty()) Text(key, text);
    return *this;
  }
  // Opens a nested object, whose first key must not get a comma. No stack of states is needed,
  // because End knows what state to return to.
  LineWriter& Begin(const char* key) {
    Key(key);
    out_ += '{';
    first_ = true;
    return *this;
  }
  LineWriter& End() {
    out_ += '}';
    // The object just closed was itself a member of the outer one, so the next key out there needs
    // a comma, as in {"before":{"webPort":80},"sent":...
    first_ = false;
    return *this;
  }
  LineWriter& List(const char* key, const QStringList& texts) {
    Key(key);
    out_ += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
      if (i > 0) out_ += ',';
      String(texts[i]);
    }
    out_ += ']';
    return *this;
  }
  // The outer braces are added only here. The newline at the end is the line's only raw one, since
  // String escapes those within texts, and JournalFileReader relies on that to split the file.
  QByteArray Line() { return '{' + out_ + "}\n"; }

 private:
  // UTF-8, with every control character (C0, DEL, C1) and the two line separators escaped, so
  // that a hostile text never breaks the line or shows as a code in a terminal. A surrogate
  // without its partner (possible in a QString, never in Unicode text) is written as U+FFFD.
  void String(const QString& text) {
    out_ += '"';
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      char32_t c = s[i];
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
          // Joins a surrogate pair into one code: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600. The second half is then stepped over, or it would be written again as U+FFFD.
          c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
          ++i;
        } else {
          c = 0xFFFD;
        }
      }
      if (c == u'"' || c == u'\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c == u'\n') {
        out_ += "\\n";
      } else if (c == u'\t') {
        out_ += "\\t";
      } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
        out_ += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(c >> shift) & 0xF];
      } else if (c < 0x80) {
        out_ += static_cast<char>(c);
      } else if (c < 0x800) {
        // Two bytes of UTF-8: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9. The branches below
        // spread the code over three and four bytes in the same way, six bits to each byte after
        // the first.
        out_ += static_cast<char>(0xC0 | (c >> 6));
        out_ += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out_ += static_cast<char>(0xE0 | (c >> 12));
        out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out_ += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out_ += static_cast<char>(0xF0 | (c >> 18));
        out_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out_ += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    out_ += '"';
  }

  QByteArray out_;
  bool first_ = true;
};

// "2026-12-01T14:03:07.123+01:00": to the millisecond, always with its offset.
QString TimeText(const QDateTime& time) {
  // Fixes the time to the offset it has at that moment, so that the clock time and the offset
  // printed below belong together whatever kind of time came in.
  const QDateTime t = time.toOffsetFromUtc(time.offsetFromUtc());
  const QDate d = t.date();
  const QTime c = t.time();
  const int offset = t.offsetFromUtc();
  // The sign is taken off before dividing, so that hours and minutes both come out positive:
  // -19800 seconds gives 330 minutes, printed as -05:30.
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", d.year(), d.month(), d.day(), c.hour(),
                           c.minute(), c.second(), c.msec(), offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

QString AddressText(Ipv4Address a) { return QString::fromLatin1(a.Text()); }

// These keys are stored in the files, apart from the wording of SentByText. Renaming one would
// make ReadJournalLine refuse the lines that already hold it.
const char* SentByKey(SentBy by) {
  switch (by) {
    case SentBy::Alter: return "alter";
    case SentBy::Assign: return "assign";
    case SentBy::SitePlan: return "site-plan";
    case SentBy::ConsoleSet: return "console-set";
    case SentBy::ConsoleApply: return "console-apply";
    case SentBy::Undo: return "undo";
  }
  return "";
}

const char* AnswerKey(JournalAnswer::Kind kind) {
  switch (kind) {
    case JournalAnswer::Kind::Accepted: return "accepted";
    case JournalAnswer::Kind::Refused: return "refused";
    case JournalAnswer::Kind::NoAnswer: return "no-answer";
  }
  return "";
}

// A new kind needs a key here and a place in kEveryVerdict as well: reading searches that array
// through this function, so without the second its lines could be written but not read back.
const char* VerdictKey(JournalVerdict::Kind kind) {
  using K = JournalVerdict::Kind;
  switch (kind) {
    case K::Confirmed: return "confirmed";
    case K::NotApplied: return "not-applied";
    case K::Different: return "different";
    case K::AnsweredTwice: return "answered-twice";
    case K::Clash: return "clash";
    case K::NoAnswer: return "no-answer";
    case K::NotVerified: return "not-verified";
    case K::NotSent: return "not-sent";
    case K::AsSent: return "as-sent";
    case K::NotAsSent: return "not-as-sent";
  }
  return "";
}

template <class Enum, std::size_t N>
std::optional<Enum> FromKey(std::string_view key, const Enum (&all)[N], const char* (*keyOf)(Enum)) {
  // Searches by the same function the writer uses, so the two directions cannot drift apart. The
  // arrays hold ten values at most, which makes a plain walk enough.
  for (const Enum e : all) {
    if (key == keyOf(e)) return e;
  }
  return std::nullopt;
}

// --- reading ----------------------------------------------------------------------------------

// The line is not JSON: cut short when it ended where JSON could still go on.
struct NotJson {
  // When this is set, `why` stays empty and ReadJournalLine supplies "cut short".
  bool cut = false;
  QString why;
};
// Valid JSON, but not a line this program writes.
struct Refused {
  // Not always the last word: ReadJournalLine goes over the whole line again and may find that it
  // was not JSON after all.
  QString why;
};

// Bounds the recursion of Skip, so that a line made of opening brackets cannot use up the stack.
// The outermost value has depth 0; depth 64 is still read and 65 refused.
constexpr int kMaxDepth = 64;

// The bytes a JSON text holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlain = [] {
  // Filled at compile time. 0x7F counts as plain too, for JSON allows it unescaped although the
  // writer escapes it.
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// Reads JSON (RFC 8259) straight from the line's bytes, as the caller asks for each value.
// Strings are UTF-8 checked as they are read; a \u escape of a lone surrogate is refused as no
// text.
class JsonCursor {
 public:
  // Holds pointers into the line, not a copy: the bytes must outlive the cursor and the views that
  // String gives out.
  explicit JsonCursor(QByteArrayView text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  void Whitespace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // The position decides what is thrown. At the end of the line the text was cut short and `what`
  // is not used, which is why some callers pass an empty one; elsewhere the message names the
  // byte, counted from 1.
  [[noreturn]] void Fail(const char* what) const {
    if (p_ >= end_) throw NotJson{true, {}};
    throw NotJson{false, QStringLiteral("not JSON: %1 at byte %2").arg(QLatin1String(what)).arg(p_ - begin_ + 1)};
  }
  bool At(char c) {
    // Moves past white space even when the answer is false, so p_ then stands on the byte that did
    // not fit and Fail reports that one.
    Whitespace();
    return p_ < end_ && *p_ == c;
  }
  void Expect(char c, const char* what) {
    if (!At(c)) Fail(what);
    ++p_;
  }
  bool TryTake(char c) {
    if (!At(c)) return false;
    ++p_;
    return true;
  }
  void End() {
    // White space may follow the object, but nothing else may.
    Whitespace();
    if (p_ != end_) Fail("more after the object");
  }
  char Peek() {
    // Shows the next value's first byte without taking it, so callers can tell the value's kind
    // before choosing how to read it.
    Whitespace();
    if (p_ >= end_) Fail("a value expected");
    return *p_;
  }

  // Object members: Begin, then Next until it gives false.
  void BeginObject() { Expect('{', "'{' expected"); }
  // The next member's key, or false at the object's end.
  bool NextKey(std::string_view& key, bool first) {
    // The closing brace is tried first, so {} ends at once. After a comma a key is demanded, so
    // {"a":1,} fails with "a key expected".
    if (TryTake('}')) return false;
    if (!first) Expect(',', "',' or '}' expected");
    if (!At('"')) Fail("a key expected");
    // The key may be a view into buffer_, which the next escaped text overwrites. Callers must
    // match it before they read the member's value.
    key = String();
    Expect(':', "':' expected");
    return true;
  }

  // The string's text as UTF-8: a view into the line when it holds no escape, else decoded
  // into a buffer that lives until the next string. Refuses a lone surrogate escape.
  std::string_view String() {
    Expect('"', "a text expected");
    const char* start = p_;
    bool escaped = false;
    while (true) {
      // Printable ASCII, most of every line, passed over at once.
      while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      // The line ended inside the text, so Fail reports it as cut short.
      if (p_ >= end_) Fail("");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) Fail("a control character in a text");
      if (c == '\\') {
        escaped = true;
        // Passes over the backslash and the byte after it without judging them, so that an escaped
        // quote does not end the text. Whether the escape is a valid one is left to Unescape.
        ++p_;
        if (p_ >= end_) Fail("");
        ++p_;
        continue;
      }
      if (c < 0x80) {
        ++p_;
      } else {
        Utf8();
      }
    }
    // `stop` marks the closing quote and p_ moves beyond it, ready for whatever follows the text.
    const char* stop = p_++;
    if (!escaped) return {start, static_cast<std::size_t>(stop - start)};
    return Unescape(start, stop);
  }

  // A non-negative integer without sign, fraction or exponent; other numbers are refused as
  // what this program never writes, by the caller's message.
  std::optional<std::uint64_t> Integer() {
    Whitespace();
    const char* start = p_;
    // The whole JSON number grammar is walked even where the value is not wanted, because Skip
    // relies on this function to check numbers of every form.
    if (p_ < end_ && *p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    if (p_ == digits) Fail("a number expected");
    // A lone 0 is allowed, while 007 is not JSON.
    if (*digits == '0' && p_ - digits > 1) Fail("a number with a leading zero");
    // Twelve digits at most, so the sum below cannot overflow 64 bits. Valid numbers such as -1,
    // 1.0 and 1e3 are read to their end but give nothing.
    bool plain = *start != '-' && p_ - digits <= 12;
    if (p_ < end_ && *p_ == '.') {
      plain = false;
      ++p_;
      const char* f = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == f) Fail("a digit expected");
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      plain = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* e = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == e) Fail("a digit expected");
    }
    if (!plain) return std::nullopt;
    std::uint64_t n = 0;
    // A plain number has neither fraction nor exponent, so only digits lie before p_.
    for (const char* d = digits; d < p_; ++d) n = n * 10 + static_cast<std::uint64_t>(*d - '0');
    return n;
  }

  // Any value, checked and passed over.
  void Skip(int depth = 0) {
    // Tested on entry, before the value is looked at, so that the recursion stops at the limit
    // whatever mix of lists and objects led there.
    if (depth > kMaxDepth) throw Refused{QStringLiteral("nested deeper than any line this program writes")};
    switch (Peek()) {
      case '{': {
        BeginObject();
        std::string_view key;
        for (bool first = true; NextKey(key, first); first = false) Skip(depth + 1);
        return;
      }
      case '[': {
        // Peek has already passed the white space and seen the bracket, so one step is enough.
        ++p_;
        if (TryTake(']')) return;
        do {
          Skip(depth + 1);
        } while (TryTake(','));
        Expect(']', "',' or ']' expected");
        return;
      }
      case '"': String(); return;
      case 't': Word("true"); return;
      case 'f': Word("false"); return;
      case 'n': Word("null"); return;
      // Anything that starts no other value must be a number; Integer fails with "a number
      // expected" when it is not. The number itself is dropped.
      default: Integer(); return;
    }
  }

 private:
  void Word(std::string_view word) {
    for (const char c : word) {
      // Tested for each letter, so that "tru" at the line's end counts as cut short, while "trux"
      // is not JSON.
      if (p_ >= end_) Fail("");
      if (*p_ != c) Fail("not a value");
      ++p_;
    }
  }

  // One UTF-8 sequence of two to four bytes, shortest form, no surrogate, at most U+10FFFF.
  void Utf8() {
    const auto c = static_cast<unsigned char>(*p_);
    int more = 0;
    char32_t min = 0, code = 0;
    // C2 is the lowest first byte, since C0 and C1 could only spell codes below 0x80 in too many
    // bytes. `min` is the smallest code that really needs this length.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, min = 0x10000, code = c & 0x07;
    } else {
      Fail("not UTF-8");
    }
    ++p_;
    for (int i = 0; i < more; ++i) {
      if (p_ >= end_) Fail("");
      const auto b = static_cast<unsigned char>(*p_);
      if ((b & 0xC0) != 0x80) Fail("not UTF-8");
      // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
      code = code << 6 | (b & 0x3F);
      ++p_;
    }
    // Turns down E0 80 80, whose code 0 needs no three bytes, and ED A0 80, which would be the
    // surrogate D800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      // Steps back onto the sequence's last byte. If the sequence closed the line, p_ would
      // otherwise stand at the end, and Fail would call bad bytes a line cut short.
      --p_;
      Fail("not UTF-8");
    }
  }

  unsigned Hex4(const char*& s) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i, ++s) {
      if (s >= end_) throw NotJson{true, {}};
      const char c = *s;
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        throw NotJson{false, QStringLiteral("not JSON: a bad \\u escape at byte %1").arg(s - begin_ + 1)};
      }
    }
    return v;
  }

  std::string_view Unescape(const char* s, const char* stop) {
    // One buffer serves all escaped texts, so clearing it ends the life of a view returned
    // earlier. Callers parse or copy each text before they read the next.
    buffer_.clear();
    while (s < stop) {
      if (*s != '\\') {
        buffer_ += *s++;
        continue;
      }
      ++s;
      // There is always a byte here: String stepped over each backslash together with its follower
      // before it found the closing quote.
      const char e = *s++;
      switch (e) {
        case '"': buffer_ += '"'; break;
        case '\\': buffer_ += '\\'; break;
        case '/': buffer_ += '/'; break;
        case 'b': buffer_ += '\b'; break;
        case 'f': buffer_ += '\f'; break;
        case 'n': buffer_ += '\n'; break;
        case 'r': buffer_ += '\r'; break;
        case 't': buffer_ += '\t'; break;
        case 'u': {
          char32_t c = Hex4(s);
          // A low half with no high half before it. The syntax is valid JSON, so the line is
          // refused and not reported as broken.
          if (c >= 0xDC00 && c <= 0xDFFF) throw Refused{QStringLiteral("a text holds half a character")};
          if (c >= 0xD800 && c <= 0xDBFF) {
            // The other half takes six bytes, a backslash, a u and four digits, and they must lie
            // within this text.
            if (stop - s < 6 || s[0] != '\\' || s[1] != 'u') {
              throw Refused{QStringLiteral("a text holds half a character")};
            }
            s += 2;
            const char32_t low = Hex4(s);
            if (low < 0xDC00 || low > 0xDFFF) throw Refused{QStringLiteral("a text holds half a character")};
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          }
          if (c < 0x80) {
            buffer_ += static_cast<char>(c);
          } else if (c < 0x800) {
            buffer_ += static_cast<char>(0xC0 | (c >> 6));
            buffer_ += static_cast<char>(0x80 | (c & 0x3F));
          } else if (c < 0x10000) {
            buffer_ += static_cast<char>(0xE0 | (c >> 12));
            buffer_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer_ += static_cast<char>(0x80 | (c & 0x3F));
          } else {
            buffer_ += static_cast<char>(0xF0 | (c >> 18));
            buffer_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buffer_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer_ += static_cast<char>(0x80 | (c & 0x3F));
          }
          break;
        }
        // `s` is already one past the escape's letter, so the plain difference is that letter's
        // position counted from 1.
        default: throw NotJson{false, QStringLiteral("not JSON: a bad escape at byte %1").arg(s - begin_)};
      }
    }
    return buffer_;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string buffer_;
};

QString Utf8Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString Field(const char* where, const char* key) {
  // Inside an object the message starts with its name, as in before: "mask"; at the top level the
  // key stands alone.
  return where ? QStringLiteral("%1: \"%2\"").arg(QLatin1String(where), QLatin1String(key))
               : QStringLiteral("\"%1\"").arg(QLatin1String(key));
}

// The values of a line, read by what each key always holds; which keys a kind needs is decided
// once all are read, so that the keys may come in any order.
class LineFields {
 public:
  // Keeps a reference and advances the caller's cursor: each call below takes exactly one value
  // from it.
  explicit LineFields(JsonCursor& json) : json_(json) {}

  // `like`: the same field of the entry before, whose text this one shares when it is the same.
  QString Text(const char* key, qsizetype max, const QString* like) {
    if (json_.Peek() != '"') throw Refused{Field(nullptr, key) + QStringLiteral(" must be a text")};
    const std::string_view bytes = json_.String();
    // Bytes and characters are as many only in ASCII text, which makes the sizes worth comparing
    // first. A match returns the earlier QString, whose data Qt shares, so a long run of entries
    // from one computer keeps one copy of its name. The limit is not tested on this path:
    // JournalFileReader passes an entry it read itself, whose text has met it.
    if (like && like->size() == static_cast<qsizetype>(bytes.size()) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; }) &&
        *like == QLatin1StringView(bytes.data(), like->size())) {
      return *like;
    }
    const QString text = Utf8Text(bytes);
    if (text.size() > max)
      throw Refused{Field(nullptr, key) + QStringLiteral(" is longer than %1 characters").arg(max)};
    return text;
  }
  QString Text(const char* key, qsizetype max, const char* where = nullptr) {
    if (json_.Peek() != '"') throw Refused{Field(where, key) + QStringLiteral(" must be a text")};
    const QString text = Utf8Text(json_.String());
    // Counts UTF-16 units after decoding, not the bytes in the line.
    if (text.size() > max) {
      throw Refused{Field(where, key) + QStringLiteral(" is longer than %1 characters").arg(max)};
    }
    return text;
  }
  std::string_view Ascii(const char* key, const char* where = nullptr) {
    // The result is a view and holds only until the next escaped text is read, so callers parse it
    // at once.
    if (json_.Peek() != '"') throw Refused{Field(where, key) + QStringLiteral(" must be a text")};
    return json_.String();
  }
  Ipv4Address Address(const char* key, const char* where) {
    const auto a = Ipv4Address::Read(Ascii(key, where));
    if (!a) throw Refused{Field(where, key) + QStringLiteral(" is not an IPv4 address")};
    return *a;
  }
  std::uint16_t Number(const char* key, const char* where) {
    // Looks at the first byte so that a text such as "80" is refused with the field's name, where
    // Integer would call the line broken. The minus sign is let through because Integer reads it
    // and then gives nothing.
    if (const char c = json_.Peek(); c != '-' && (c < '0' || c > '9')) {
      throw Refused{Field(where, key) + QStringLiteral(" is not a number from 0 to 65535")};
    }
    const auto n = json_.Integer();
    if (!n || *n > 65535) throw Refused{Field(where, key) + QStringLiteral(" is not a number from 0 to 65535")};
    return static_cast<std::uint16_t>(*n);
  }
  std::string DeviceString(const char* key, std::size_t width, const char* where) {
    if (json_.Peek() != '"') throw Refused{Field(where, key) + QStringLiteral(" must be a text")};
    const std::string_view text = json_.String();
    // Plain ASCII is the same bytes in every set the devices' texts are in.
    if (text.size() <= width && std::all_of(text.begin(), text.end(), [](char c) { return c > 0; })) {
      return std::string(text);
    }
    const QString decoded = Utf8Text(text);
    // The width counts the device's own bytes, so the length is tested once on the decoded
    // characters and again after DeviceBytes has converted them.
    if (decoded.size() > static_cast<qsizetype>(width)) {
      throw Refused{Field(where, key) + QStringLiteral(" is longer than %1 characters").arg(width)};
    }
    const auto bytes = DeviceBytes(decoded);
    if (!bytes || bytes->size() > width) {
      throw Refused{Field(where, key) +
                    QStringLiteral(" is not a text a device can hold (at most %1 characters of its set)").arg(width)};
    }
    return *bytes;
  }
  std::uint32_t Id(const char* key) {
    if (const auto id = IdOf(Ascii(key))) return *id;
    throw Refused{Field(nullptr, key) + QStringLiteral(" is not an entry id (8 hex digits)")};
  }
  QDateTime Time(const char* key) {
    // "2026-12-01T14:03:07.123+01:00", as the writer writes it.
    const std::string_view t = Ascii(key);
    const auto digits = [&](std::size_t at, std::size_t n, int& out) {
      out = 0;
      // Has no bounds check of its own; the test of the text's length must come before any call.
      for (std::size_t i = at; i < at + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        out = out * 10 + (t[i] - '0');
      }
      return true;
    };
    int y, mo, d, h, mi, s, ms, oh, om;
    // The order matters: the length of 29 is tested first, as the later terms index into the text.
    // The nine numbers are all set only when the whole chain holds, so they are used below only if
    // `shaped` is true.
    const bool shaped = t.size() == 29 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' &&
                        t[19] == '.' && (t[23] == '+' || t[23] == '-') && t[26] == ':' && digits(0, 4, y) &&
                        digits(5, 2, mo) && digits(8, 2, d) && digits(11, 2, h) && digits(14, 2, mi) &&
                        digits(17, 2, s) && digits(20, 3, ms) && digits(24, 2, oh) && digits(27, 2, om);
    const QDate date = shaped ? QDate(y, mo, d) : QDate();
    const QTime time = shaped ? QTime(h, mi, s, ms) : QTime();
    // The date and time come first, because oh and om may be unset when the shape was wrong, and
    // an invalid date ends the test before them. An offset of 14:00 passes, 14:01 does not.
    if (!date.isValid() || !time.isValid() || oh > 14 || om > 59 || oh * 60 + om > 14 * 60) {
      throw Refused{Field(nullptr, key) +
                    QStringLiteral(" is not a date and time with its offset (2026-12-01T14:03:07.123+01:00)")};
    }
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
    const int offset = (t[23] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
  }
  template <class Enum, std::size_t N>
  Enum Choice(const char* key, const Enum (&all)[N], const char* (*keyOf)(Enum)) {
    const std::string_view text = Ascii(key);
    if (const auto e = FromKey(text, all, keyOf)) return *e;
    // The refusal lists the keys that would have been accepted, built from the same array as the
    // search.
    QStringList keys;
    for (const Enum e : all) keys << QLatin1String(keyOf(e));
    throw Refused{Field(nullptr, key) + QStringLiteral(" is none of ") + keys.join(QStringLiteral(", "))};
  }
  QStringList Details(const char* key) {
    if (json_.Peek() != '[') throw Refused{Field(nullptr, key) + QStringLiteral(" must be a list of texts")};
    json_.Expect('[', "");
    QStringList texts;
    if (json_.TryTake(']')) return texts;
    do {
      // Tested before another text is read, so 32 texts pass and a 33rd is refused.
      if (texts.size() == 32) throw Refused{Field(nullptr, key) + QStringLiteral(" holds more than 32 texts")};
      texts << Text(key, 2000);
    } while (json_.TryTake(','));
    json_.Expect(']', "',' or ']' expected");
    return texts;
  }

  // An object of fixed keys, each exactly once.
  template <std::size_t N, class F>
  void Object(const char* where, const std::array<std::string_view, N>& keys, F&& field) {
    // Finds each key's index and hands it to `field`, which must read exactly that member's value
    // from the cursor. The keys may come in any order; an unknown, repeated or absent one refuses
    // the line.
    if (json_.Peek() != '{') throw Refused{QStringLiteral("\"%1\" must be an object").arg(QLatin1String(where))};
    json_.BeginObject();
    std::array<bool, N> seen{};
    std::string_view key;
    for (bool first = true; json_.NextKey(key, first); first = false) {
      std::size_t i = 0;
      while (i < N && key != keys[i]) ++i;
      if (i == N) throw Refused{QStringLiteral("%1: %2 is not a field of it").arg(QLatin1String(where), Quoted(key))};
      if (seen[i]) throw Refused{Field(where, keys[i].data()) + QStringLiteral(" is there twice")};
      seen[i] = true;
      // Gets the index and not the key, because reading the value may overwrite the buffer the key
      // lies in.
      field(i);
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i]) throw Refused{Field(where, keys[i].data()) + QStringLiteral(" is missing")};
    }
  }

  static QString Quoted(std::string_view key) {
    // At most 40 characters of an unknown key go into the message, however long the key is.
    const QString text = Utf8Text(key);
    return u'"' + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + u'"';
  }

 private:
  JsonCursor& json_;
};

// Every key a line may have, and what each holds.
enum Key {
  kKind,
  kFormat,
  kVersion,
  kId,
  kJournal,
  kRun,
  kTime,
  kComputer,
  kUser,
  kProgramVersion,
  kSite,
  kSiteFile,
  kBy,
  kUndoes,
  kMac,
  kLabel,
  kForm,
  kBefore,
  kSent,
  kAnswer,
  kVerdict,
  kDetails,
  kKeyCount
};
// Indexed by Key, so the order must be that of the enum: ReadFields takes a name's position here
// and switches on it. A name out of place would send its value to another field.
constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "kind", "format",         "version", "id",       "journal", "run",    "time", "computer",
    "user", "programVersion", "site",    "siteFile", "by",      "undoes", "mac",  "label",
    "form", "before",         "sent",    "answer",   "verdict", "details"};

constexpr qsizetype kMaxNameLength = 256;    // computer, user
constexpr qsizetype kMaxVersionLength = 64;  // the program's version
constexpr qsizetype kMaxTextLength = 200;    // site name, label (as the site keeps them)
constexpr qsizetype kMaxPathLength = 32767;  // the longest path Windows knows

// The values index kindKeys in ReadFields, so that array must follow this order.
enum class Kind { Header, Change, Answer, Verdict };

// Which keys each kind has: required, or allowed.
struct KindKeys {
  std::array<bool, kKeyCount> required{};
  std::array<bool, kKeyCount> allowed{};
};
KindKeys KeysOf(Kind kind) {
  KindKeys k;
  const auto need = [&](std::initializer_list<Key> keys) {
    // A required key is marked as allowed in the same step, so `allowed` alone tells whether a key
    // is out of place.
    for (const Key key : keys) k.required[key] = k.allowed[key] = true;
  };
  const auto may = [&](std::initializer_list<Key> keys) {
    for (const Key key : keys) k.allowed[key] = true;
  };
  need({kKind});
  switch (kind) {
    // Each kind names only what its own line may hold: an answer with "details", for one, is
    // refused, although a verdict may have them.
    case Kind::Header: need({kFormat, kVersion}); break;
    case Kind::Change:
      need({kId, kJournal, kRun, kTime, kComputer, kUser, kProgramVersion, kBy, kMac, kForm, kSent});
      may({kSite, kSiteFile, kUndoes, kLabel, kBefore});
      break;
    case Kind::Answer: need({kId, kTime, kAnswer}); break;
    case Kind::Verdict:
      need({kId, kTime, kVerdict});
      may({kDetails});
      break;
  }
  return k;
}

const char* FormKey(AlterForm form) { return form == AlterForm::Full ? "full" : "short"; }
constexpr AlterForm kForms[] = {AlterForm::Full, AlterForm::Short};

const char* KindKey(Kind kind) {
  switch (kind) {
    case Kind::Header: return "journal";
    case Kind::Change: return "change";
    case Kind::Answer: return "answer";
    case Kind::Verdict: return "verdict";
  }
  return "";
}
constexpr Kind kKinds[] = {Kind::Header, Kind::Change, Kind::Answer, Kind::Verdict};

// Works in three steps: it collects the values as their keys come, checks the keys against the
// line's kind, and then builds the result. The kind may be the last key on the line, so nothing
// before the end of the loop may depend on it.
LineRead ReadFields(JsonCursor& json, const JournalEntry* like) {
  LineFields f(json);
  std::array<bool, kKeyCount> seen{};
  Kind kind = Kind::Header;
  QString format;
  int version = 0;
  std::uint32_t id = 0, journal = 0, run = 0, undoes = 0;
  QDateTime time;
  JournalEntry e;
  JournalAnswer::Kind answer = JournalAnswer::Kind::NoAnswer;
  JournalVerdict verdict;

  if (json.Peek() != '{') throw Refused{QStringLiteral("not an object")};
  json.BeginObject();
  std::string_view name;
  for (bool first = true; json.NextKey(name, first); first = false) {
    int key = 0;
    while (key < kKeyCount && name != kKeys[static_cast<std::size_t>(key)]) ++key;
    // An unknown name refuses the whole line and is not skipped, so a key added to the writer
    // needs its place in kKeys and KeysOf too.
    if (key == kKeyCount) {
      throw Refused{LineFields::Quoted(name) + QStringLiteral(" is not a field this program writes")};
    }
    const char* k = kKeys[static_cast<std::size_t>(key)].data();  // each ends in a NUL, as a literal does
    if (seen[static_cast<std::size_t>(key)]) throw Refused{Field(nullptr, k) + QStringLiteral(" is there twice")};
    seen[static_cast<std::size_t>(key)] = true;
    switch (key) {
      case kKind: kind = f.Choice(k, kKinds, KindKey); break;
      case kFormat: format = f.Text(k, 64); break;
      case kVersion: {
        // Tested before Integer so that a text or a minus sign is refused by the field's name. The
        // bound of 1000000 makes the value fit an int.
        if (json.Peek() < '0' || json.Peek() > '9') throw Refused{QStringLiteral("\"version\" is not a number")};
        const auto n = json.Integer();
        if (!n || *n > 1000000) throw Refused{QStringLiteral("\"version\" is not a number")};
        version = static_cast<int>(*n);
        break;
      }
      case kId: id = f.Id(k); break;
      case kJournal: journal = f.Id(k); break;
      case kRun: run = f.Id(k); break;
      case kUndoes: undoes = f.Id(k); break;
      case kTime: time = f.Time(k); break;
      // The names, version and site repeat from entry to entry, so these offer the earlier entry's
      // text for sharing.
      case kComputer: e.recorder.computer = f.Text(k, kMaxNameLength, like ? &like->recorder.computer : nullptr); break;
      case kUser: e.recorder.user = f.Text(k, kMaxNameLength, like ? &like->recorder.user : nullptr); break;
      case kProgramVersion:
        e.recorder.version = f.Text(k, kMaxVersionLength, like ? &like->recorder.version : nullptr);
        break;
      case kSite: e.change.siteName = f.Text(k, kMaxTextLength, like ? &like->change.siteName : nullptr); break;
      case kSiteFile: e.change.siteFile = f.Text(k, kMaxPathLength, like ? &like->change.siteFile : nullptr); break;
      case kLabel: e.change.label = f.Text(k, kMaxTextLength); break;
      case kBy: e.change.by = f.Choice(k, kEverySentBy, SentByKey); break;
      case kForm: e.change.form = f.Choice(k, kForms, FormKey); break;
      case kMac: {
        const auto mac = MacAddress::Read(f.Ascii(k));
        if (!mac) throw Refused{QStringLiteral("\"mac\" is not a MAC address")};
        e.change.sent.mac = *mac;
        break;
      }
      case kBefore: {
        DeviceRecord r;
        static constexpr std::array<std::string_view, 8> keys = {"model",      "address",      "mask",       "gateway",
                                                                 "softwareIp", "softwarePort", "terminalId", "webPort"};
        // The case numbers are positions in `keys`, so the two must be changed together.
        f.Object("before", keys, [&](std::size_t i) {
          switch (i) {
            case 0: r.modelName = f.DeviceString(keys[i].data(), wire::record::kModelNameWidth, "before"); break;
            case 1: r.address = f.Address(keys[i].data(), "before"); break;
            case 2: r.mask = f.Address(keys[i].data(), "before"); break;
            case 3: r.gateway = f.Address(keys[i].data(), "before"); break;
            case 4: r.softwareIp = f.DeviceString(keys[i].data(), wire::record::kSoftwareIpWidth, "before"); break;
            case 5: r.softwarePort = f.Number(keys[i].data(), "before"); break;
            case 6: r.terminalId = f.Number(keys[i].data(), "before"); break;
            case 7: r.webPort = f.Number(keys[i].data(), "before"); break;
          }
        });
        // Reached only once Object has seen all eight keys, so an earlier state is complete or
        // absent.
        e.change.before = r;
        break;
      }
      case kSent: {
        AlterSettings& s = e.change.sent;
        static constexpr std::array<std::string_view, 6> keys = {"address",    "mask",         "gateway",
                                                                 "softwareIp", "softwarePort", "terminalId"};
        f.Object("sent", keys, [&](std::size_t i) {
          switch (i) {
            case 0: s.address = f.Address(keys[i].data(), "sent"); break;
            case 1: s.mask = f.Address(keys[i].data(), "sent"); break;
            case 2: s.gateway = f.Address(keys[i].data(), "sent"); break;
            case 3: s.softwareIp = f.DeviceString(keys[i].data(), wire::alter::kSoftwareIpWidth, "sent"); break;
            case 4: s.softwarePort = f.Number(keys[i].data(), "sent"); break;
            case 5: s.terminalId = f.Number(keys[i].data(), "sent"); break;
          }
        });
        break;
      }
      case kAnswer: answer = f.Choice(k, kEveryAnswer, AnswerKey); break;
      case kVerdict: verdict.kind = f.Choice(k, kEveryVerdict, VerdictKey); break;
      case kDetails: verdict.details = f.Details(k); break;
    }
  }
  // Comes before the checks on kinds, so that text after the object is reported as such.
  json.End();

  // `kind` starts as Header, so without this test a line that names no kind would be judged as a
  // header.
  if (!seen[kKind]) throw Refused{QStringLiteral("\"kind\" is missing")};
  static const std::array<KindKeys, 4> kindKeys = {KeysOf(Kind::Header), KeysOf(Kind::Change), KeysOf(Kind::Answer),
                                                   KeysOf(Kind::Verdict)};
  const KindKeys& keys = kindKeys[static_cast<std::size_t>(kind)];
  for (std::size_t key = 0; key < kKeyCount; ++key) {
    // Two faults share the message: a key this kind needs but lacks, and one it has but may not
    // hold.
    const bool missing = keys.required[key] && !seen[key];
    if (missing || (!keys.allowed[key] && seen[key])) {
      throw Refused{Field(nullptr, kKeys[key].data()) +
                    (missing ? QStringLiteral(" is missing") : QStringLiteral(" is not a field")) +
                    QStringLiteral(" of a line of kind \"%1\"").arg(QLatin1String(KindKey(kind)))};
    }
  }

  LineRead read;
  switch (kind) {
    case Kind::Header:
      if (format != QLatin1String(kJournalFormat)) {
        throw Refused{QStringLiteral("\"format\" is not \"%1\"").arg(QLatin1String(kJournalFormat))};
      }
      // Any number up to the bound is passed on; JournalFileReader decides whether the version can
      // be read.
      read.line = LineRead::Header{version};
      break;
    case Kind::Change:
      // KeysOf can only allow "undoes" for a change; that it goes with an undo and nothing else is
      // settled here. Both sides are truth values, so the test catches the key in excess and the
      // key left out.
      if ((e.change.by == SentBy::Undo) != seen[kUndoes]) {
        throw Refused{seen[kUndoes] ? QStringLiteral("\"undoes\" is a field of an undo only")
                                    : QStringLiteral("\"undoes\" is missing from an undo")};
      }
      // The "before" object holds no MAC, so the record takes the line's. This waits until all
      // keys are read, because "mac" may come after "before".
      if (e.change.before) e.change.before->mac = e.change.sent.mac;
      e.id = IdText(id);
      // Shares the earlier entry's text when the journal is the same. The result of ReadEntryId is
      // used without a test, so that entry's journal must be a valid id, as one read here is.
      e.journal = like && *ReadEntryId(like->journal) == journal ? like->journal : IdText(journal);
      // The first entry of a run names itself, and then both fields share one text.
      e.change.run = run == id ? e.id : IdText(run);
      if (seen[kUndoes]) e.change.undoes = IdText(undoes);
      e.time = time;
      read.line = std::move(e);
      break;
    case Kind::Answer: read.line = LineRead::Answer{IdText(id), JournalAnswer{answer, time}}; break;
    case Kind::Verdict:
      verdict.time = time;
      read.line = LineRead::Verdict{IdText(id), std::move(verdict)};
      break;
  }
  return read;
}

}  // namespace

// --- ids ------------------------------------------------------------------------------------

QString EntryId(std::uint32_t journalKey, std::uint32_t sequence) { return IdText(Scatter(journalKey, sequence)); }

// Undoes EntryId only with the same journal key. Another key gives some other number and no error.
std::uint32_t EntrySequence(std::uint32_t journalKey, std::uint32_t id) { return Gather(journalKey, id); }

std::optional<std::uint32_t> ReadEntryId(QStringView text) { return IdOf(text); }

QString IdText(std::uint32_t id) {
  char text[8];
  // Fills the digits from the last to the first, and leading zeros stay: 31 becomes "0000001f".
  for (int i = 7; i >= 0; --i, id >>= 4) text[i] = kHex[id & 0xF];
  return QString::fromLatin1(text, 8);
}

// --- writing ----------------------------------------------------------------------------------

QByteArray HeaderLine() {
  // JournalFileReader accepts this line only as the first of a file.
  LineWriter w;
  w.Text("kind", QStringLiteral("journal")).Text("format", QLatin1String(kJournalFormat));
  w.Number("version", kJournalVersion);
  return w.Line();
}

QByteArray ChangeLine(const JournalEntry& e) {
  const Change& c = e.change;
  LineWriter w;
  // Keys that KeysOf requires are written even when their text is empty; the optional ones are
  // left out, and the reader takes both.
  w.Text("kind", QStringLiteral("change")).Text("id", e.id).Text("journal", e.journal).Text("run", c.run);
  w.Text("time", TimeText(e.time));
  w.Text("computer", e.recorder.computer).Text("user", e.recorder.user).Text("programVersion", e.recorder.version);
  w.TextIfAny("site", c.siteName).TextIfAny("siteFile", c.siteFile);
  w.Text("by", QLatin1String(SentByKey(c.by)));
  // Must follow the rule in ReadFields: an undo without the key, or another change with it, would
  // be refused on reading.
  if (c.by == SentBy::Undo) w.Text("undoes", c.undoes);
  w.Text("mac", QString::fromLatin1(c.sent.mac.Text())).TextIfAny("label", c.label);
  w.Text("form", QLatin1String(FormKey(c.form)));
  // An absent key means the earlier state was not known. The model and web port are kept for the
  // record, although they are not among the settings sent.
  if (c.before) {
    const DeviceRecord& r = *c.before;
    w.Begin("before").Text("model", DeviceText(r.modelName));
    w.Text("address", AddressText(r.address)).Text("mask", AddressText(r.mask)).Text("gateway", AddressText(r.gateway));
    w.Text("softwareIp", DeviceText(r.softwareIp)).Number("softwarePort", r.softwarePort);
    w.Number("terminalId", r.terminalId).Number("webPort", r.webPort).End();
  }
  // All six settings are written for the short form too. SettingsSent later drops the four that
  // form does not carry.
  const AlterSettings& s = c.sent;
  w.Begin("sent").Text("address", AddressText(s.address)).Text("mask", AddressText(s.mask));
  w.Text("gateway", AddressText(s.gateway)).Text("softwareIp", DeviceText(s.softwareIp));
  w.Number("softwarePort", s.softwarePort).Number("terminalId", s.terminalId).End();
  return w.Line();
}

QByteArray AnswerLine(const QString& id, const JournalAnswer& answer) {
  LineWriter w;
  // The change line stays as it was written. This one only names its id, and HistoryReader::Finish
  // brings the two together.
  w.Text("kind", QStringLiteral("answer")).Text("id", id).Text("time", TimeText(answer.time));
  w.Text("answer", QLatin1String(AnswerKey(answer.kind)));
  return w.Line();
}

QByteArray VerdictLine(const QString& id, const JournalVerdict& verdict) {
  LineWriter w;
  w.Text("kind", QStringLiteral("verdict")).Text("id", id).Text("time", TimeText(verdict.time));
  w.Text("verdict", QLatin1String(VerdictKey(verdict.kind)));
  if (!verdict.details.isEmpty()) w.List("details", verdict.details);
  return w.Line();
}

// --- reading ----------------------------------------------------------------------------------

LineRead ReadJournalLine(QByteArrayView line, const JournalEntry* like) {
  JsonCursor json(line);
  try {
    // Both exception types end in this function; the caller gets a LineRead in every case, holding
    // either a value or a reason.
    return ReadFields(json, like);
  } catch (const NotJson& bad) {
    LineRead read;
    read.cut = bad.cut;
    read.why = bad.cut ? QStringLiteral("cut short") : bad.why;
    return read;
  } catch (const Refused& refused) {
    // Valid JSON that is no line of this program's, or a line cut short after a field that
    // cannot be taken: the whole line decides which.
    LineRead read;
    read.why = refused.why;
    // Starts again from the first byte, as the first cursor stopped at the refused field.
    // {"kind":"foo","id is refused for its kind at first, but this pass finds the end missing and
    // reports "cut short". If this pass is itself refused for its depth, the first reason stands.
    JsonCursor whole(line);
    try {
      whole.Skip();
      whole.End();
    } catch (const NotJson& bad) {
      read.cut = bad.cut;
      read.why = bad.cut ? QStringLiteral("cut short") : bad.why;
    } catch (const Refused&) {
    }
    return read;
  }
}

QString JournalNote::Text() const {
  if (line == 0) return QStringLiteral("%1: %2, skipped").arg(file, why);
  return QStringLiteral("%1 line %2: %3, skipped").arg(file).arg(line).arg(why);
}

// Lines may be split anywhere between pieces: "ab\ncd" followed by "e\n" gives the lines "ab" and
// "cde". The tail of a piece waits in pending_, and `last` tells that nothing more will complete
// it.
void JournalFileReader::ReadPiece(QByteArrayView text, bool last) {
  // A change takes some 600 bytes, its answer and verdict 100 each: room for the piece's lines.
  read_.entries.reserve(read_.entries.size() + static_cast<std::size_t>(text.size() / 700));
  read_.lines.reserve(read_.lines.size() + static_cast<std::size_t>(text.size() / 350));
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype newline = text.indexOf('\n', start);
    const qsizetype stop = newline < 0 ? text.size() : newline;
    const QByteArrayView part = text.sliced(start, stop - start);
    if (newline < 0) {
      // The rest waits for the next piece, up to the longest line there is.
      if (!pendingTooLong_) {
        // Drops the bytes of an overlong line and remembers only the fact, so memory stays bounded
        // however far away the next newline is.
        if (pending_.size() + part.size() > kMaxJournalLineBytes) {
          pendingTooLong_ = true;
          pending_.clear();
        } else {
          pending_.append(part);
        }
      }
      break;
    }
    if (pendingTooLong_ || pending_.size() + part.size() > kMaxJournalLineBytes) {
      // An overlong line is counted although it is not read, or the numbers in later notes would
      // be wrong.
      ++number_;
      Note(QStringLiteral("longer than any line this program writes"));
    } else if (pending_.isEmpty()) {
      // A line that lies whole within the piece is read in place, without being copied.
      Read(part, true);
    } else {
      pending_.append(part);
      Read(pending_, true);
    }
    pending_.clear();
    pendingTooLong_ = false;
    start = stop + 1;
  }
  // What is left after the last piece had no newline, so it goes to Read as incomplete. A file
  // that ends in a newline leaves nothing here.
  if (last && (!pending_.isEmpty() || pendingTooLong_)) {
    if (pendingTooLong_) {
      ++number_;
      Note(QStringLiteral("longer than any line this program writes"));
    } else {
      Read(pending_, false);
    }
    pending_.clear();
    pendingTooLong_ = false;
  }
}

JournalFileReader::Lines JournalFileReader::Take() {
  // The lines are moved out before the reader is reset; the reset puts the line count and
  // skipRest_ back, so the next file starts afresh.
  Lines lines = std::move(read_);
  *this = JournalFileReader();
  return lines;
}

JournalFileReader::Lines JournalFileReader::Unread(const QString& why) {
  // For a file that could not be read: its only line carries the reason, and Finish makes a note
  // of it.
  Lines lines;
  Line& line = lines.lines.emplace_back();
  line.text = why;
  return lines;
}

void JournalFileReader::Note(const QString& why) {
  // Takes the current line number, so number_ must have been advanced before the call.
  Line& line = read_.lines.emplace_back();
  line.number = number_;
  line.text = why;
}

void JournalFileReader::Read(QByteArrayView line, bool complete) {
  // Counted before any return, so blank and skipped lines keep the numbering true to the file.
  ++number_;
  if (skipRest_) return;
  // A blank line is passed over in silence, but blanks without a newline at the file's end are
  // noted as a line cut short.
  if (line.trimmed().isEmpty()) {
    if (!complete) Note(QStringLiteral("cut short"));
    return;
  }
  // The pointer to the last entry is used only during this call, before the vector grows below and
  // could move its elements.
  LineRead read = ReadJournalLine(line, read_.entries.empty() ? nullptr : &read_.entries.back());
  if (!complete && !read.cut) {
    // The last line without its newline: the program ended before it was written whole, and
    // before the change it records could be sent.
    Note(QStringLiteral("cut short"));
    return;
  }
  if (!read.Read()) {
    Note(read.why);
  } else if (const auto* header = std::get_if<LineRead::Header>(&read.line)) {
    // A header further down is noted and the lines after it are still read.
    if (number_ != 1) {
      Note(QStringLiteral("a journal's first line in the middle of one"));
    } else if (header->version > kJournalVersion) {
      Note(QStringLiteral("written by a newer DORIX Search (journal version %1; this one reads %2): the file is "
                          "not read")
               .arg(header->version)
               .arg(kJournalVersion));
      // The remaining lines are counted but not parsed, so the file gives this one note and not
      // one for each line.
      skipRest_ = true;
    } else if (header->version < 1) {
      Note(QStringLiteral("journal version %1 does not exist: the file is not read").arg(header->version));
      skipRest_ = true;
    }
  } else if (auto* entry = std::get_if<JournalEntry>(&read.line)) {
    Line& l = read_.lines.emplace_back();
    l.number = number_;
    l.kind = Line::Kind::Entry;
    // An index and not a pointer, because the vector may move its entries as it grows.
    l.entry = read_.entries.size();
    read_.entries.push_back(std::move(*entry));
  } else if (auto* answer = std::get_if<LineRead::Answer>(&read.line)) {
    Line& l = read_.lines.emplace_back();
    l.number = number_;
    l.kind = Line::Kind::Answer;
    // For answers and verdicts `text` holds the id of the entry they belong to, and Finish looks
    // it up.
    l.text = std::move(answer->id);
    l.answer = answer->answer;
  } else {
    auto& verdict = std::get<LineRead::Verdict>(read.line);
    Line& l = read_.lines.emplace_back();
    l.number = number_;
    l.kind = Line::Kind::Verdict;
    l.text = std::move(verdict.id);
    l.verdict = std::move(verdict.verdict);
  }
}

void HistoryReader::Read(QByteArrayView text, const QString& file) { ReadPiece(text, file, true); }

void HistoryReader::ReadPiece(QByteArrayView text, const QString& file, bool last) {
  // Remembers that a file has been begun, so that Finish can close it if its last piece never
  // comes. There is one current_, so the pieces of one file must all come before those of the
  // next.
  file_ = file;
  current_.ReadPiece(text, last);
  if (last) {
    Fold(file, current_.Take());
    // Must come after Fold, because Finish passes file_ itself as `file`, and clearing it sooner
    // would lose the name.
    file_.clear();
  }
}

void HistoryReader::Fold(const QString& file, JournalFileReader::Lines lines) {
  files_.emplace_back(file, std::move(lines));
}

History HistoryReader::Finish() {
  // Closes a file still open, so that its waiting tail is noted and its lines count.
  if (!file_.isEmpty()) ReadPiece({}, file_, true);
  History h;
  // In the order recorded: each id once, and each answer and verdict on the entry it names.
  std::unordered_map<std::uint32_t, JournalEntry*> byId;
  std::size_t count = 0;
  for (const auto& [file, read] : files_) count += read.entries.size();
  byId.reserve(count);
  // Until here the count sized the map; from here on it counts the entries that are kept.
  count = 0;
  for (auto& [name, read] : files_) {
    const QString& file = name;
    for (JournalFileReader::Line& line : read.lines) {
      const auto note = [&](const QString& why) { h.notes.push_back(JournalNote{file, line.number, why}); };
      if (line.kind == JournalFileReader::Line::Kind::Note) {
        note(line.text);
      } else if (line.kind == JournalFileReader::Line::Kind::Entry) {
        JournalEntry& entry = read.entries[line.entry];
        // The map points into the files' entry vectors, which must not grow while it is in use.
        // emplace leaves an existing id alone, so the first record of an id wins and later answers
        // go to that one.
        if (!byId.emplace(*ReadEntryId(entry.id), &entry).second) {
          note(QStringLiteral("entry %1 is recorded twice").arg(entry.id));
          // The empty id marks the entry to be left out below. It is cleared only after the note
          // has used it.
          entry.id.clear();  // not one of the history's
        } else {
          ++count;
        }
      } else {
        // Looks among the entries met so far, in this file or an earlier one. An answer that comes
        // before its entry is therefore noted and dropped.
        const auto found = byId.find(*ReadEntryId(line.text));
        if (found == byId.end()) {
          note(QStringLiteral("it completes entry %1, which the journal does not hold").arg(line.text));
        } else if (line.kind == JournalFileReader::Line::Kind::Answer) {
          // A later answer for the same entry replaces the earlier one, and so does a verdict
          // below.
          found->second->answer = line.answer;
        } else {
          found->second->verdict = std::move(line.verdict);
        }
      }
    }
  }
  // Newest first; each file let go once its entries are taken.
  h.entries.reserve(count);
  while (!files_.empty()) {
    // Going backwards through files and entries gives the newest first: files holding 1, 2 and
    // then 3 come out as 3, 2, 1. The pointers in byId no longer hold once entries are moved and
    // files dropped, so the map must not be used from here on.
    std::vector<JournalEntry>& entries = files_.back().second.entries;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      if (!e->id.isEmpty()) h.entries.push_back(std::move(*e));
    }
    files_.pop_back();
  }
  *this = HistoryReader();
  return h;
}

}  // namespace dorix
