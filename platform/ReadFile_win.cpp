#include <windows.h>

#include <QFileInfo>
#include <algorithm>

#include "platform/ReadFile.h"
#include "platform/ScopeExit.h"

namespace dorix {
namespace {

FileRead Unreadable(const QString& path, DWORD error) {
  wchar_t text[512] = {};
  ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr);
  const QString why = QString::fromWCharArray(text).trimmed();
  return {FileRead::Trouble::Unreadable,
          {},
          QStringLiteral("%1 cannot be read: %2").arg(path, why.endsWith(u'.') ? why : why + u'.')};
}

// Opened to be read or compared; a pipe, a console or a device opens too, and its type says so.
HANDLE OpenShared(const QString& path) {
  return ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

FileRead ReadRegularFile(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.exists()) return {FileRead::Trouble::Missing, {}, QStringLiteral("There is no file %1.").arg(path)};
  const auto notRegular = [&](const QString& kind) {
    return FileRead{FileRead::Trouble::NotRegular,
                    {},
                    QStringLiteral("%1 is %2, not a regular file: only a file is read.").arg(path, kind)};
  };
  if (info.isDir()) return notRegular(QStringLiteral("a folder"));
  if (!info.isFile()) return notRegular(QStringLiteral("a device"));
  const HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) return Unreadable(path, ::GetLastError());
  ScopeExit close([file] { ::CloseHandle(file); });
  if (::GetFileType(file) != FILE_TYPE_DISK) return notRegular(QStringLiteral("a pipe or a device"));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return Unreadable(path, ::GetLastError());
  if (size.QuadPart > maxBytes) return {FileRead::Trouble::TooLarge, {}, {}};
  FileRead read;
  read.bytes.resize(static_cast<qsizetype>(maxBytes) + 1 > size.QuadPart + 1 ? static_cast<qsizetype>(size.QuadPart) + 1
                                                                             : static_cast<qsizetype>(maxBytes) + 1);
  qsizetype got = 0;
  while (true) {
    if (got == read.bytes.size()) {
      if (got > maxBytes) break;
      read.bytes.resize(std::min<qsizetype>(got * 2 + 4096, maxBytes + 1));
    }
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<qsizetype>(read.bytes.size() - got, 1 << 20));
    if (!::ReadFile(file, read.bytes.data() + got, ask, &n, nullptr)) return Unreadable(path, ::GetLastError());
    if (n == 0) break;
    got += n;
  }
  read.bytes.truncate(got);
  if (got > maxBytes) return {FileRead::Trouble::TooLarge, {}, {}};
  return read;
}

bool SameFile(const QString& a, const QString& b) {
  const HANDLE fa = OpenShared(a);
  if (fa == INVALID_HANDLE_VALUE) return false;
  ScopeExit closeA([fa] { ::CloseHandle(fa); });
  const HANDLE fb = OpenShared(b);
  if (fb == INVALID_HANDLE_VALUE) return false;
  ScopeExit closeB([fb] { ::CloseHandle(fb); });
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (!::GetFileInformationByHandle(fa, &ia) || !::GetFileInformationByHandle(fb, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace dorix
