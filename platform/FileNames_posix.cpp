#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>

#include "platform/FileNames.h"

namespace dorix {
namespace {

constexpr char16_t kEscape = 0xDC00;  // a byte b that is no part of UTF-8 is kEscape + b

// The length of the well-formed UTF-8 sequence at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), or 0.
int SequenceAt(QByteArrayView s) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(s[i]); };
  const unsigned b0 = byte(0);
  if (b0 < 0x80) return 1;
  int length = 0;
  unsigned code = 0, least = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString FileNameFromSystem(QByteArrayView bytes) {
  QString name;
  name.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    const int length = SequenceAt(bytes.sliced(i));
    if (length == 0) {
      name += QChar(static_cast<char16_t>(kEscape + static_cast<unsigned char>(bytes[i])));
      ++i;
    } else {
      name += QString::fromUtf8(bytes.sliced(i, length));
      i += length;
    }
  }
  return name;
}

QByteArray SystemFileName(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      bytes += name.sliced(i, 2).toUtf8();
      ++i;
    } else if (c >= kEscape + 0x80 && c <= kEscape + 0xFF) {
      bytes += static_cast<char>(c - kEscape);
    } else {
      bytes += name.sliced(i, 1).toUtf8();
    }
  }
  return bytes;
}

QStringList ProgramArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << FileNameFromSystem(QByteArrayView(argv[i]));
  return arguments;
}

QString AbsoluteFileName(const QString& name) {
  if (name.startsWith(u'/')) return QDir::cleanPath(name);
  // The current folder by its bytes: QDir::currentPath() reads them as UTF-8.
  QByteArray folder(4096, '\0');
  while (::getcwd(folder.data(), static_cast<std::size_t>(folder.size())) == nullptr && errno == ERANGE) {
    folder.resize(folder.size() * 2);
  }
  folder.truncate(static_cast<qsizetype>(std::strlen(folder.constData())));
  if (folder.isEmpty()) return QDir::cleanPath(QDir::currentPath() + u'/' + name);
  return QDir::cleanPath(FileNameFromSystem(folder) + u'/' + name);
}

QString OpenToRead(QFile& file, const QString& path, bool* missing) {
  if (missing) *missing = false;
  const int fd = ::open(SystemFileName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return QString::fromLocal8Bit(std::strerror(EISDIR));
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return file.errorString();
  }
  return {};
}

}  // namespace dorix
