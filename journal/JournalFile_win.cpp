// Windows: LockFileEx on the lock file, writes at the end of the file and FlushFileBuffers.
#include <windows.h>

#include <QDir>
#include <chrono>
#include <thread>

#include "journal/JournalFile.h"
#include "platform/Errors.h"

namespace dorix {
namespace {

// "There is not enough space on the disk."
[[noreturn]] void Fail(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString why = n ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed()
                  : QStringLiteral("Windows error %1").arg(error);
  if (text) ::LocalFree(text);
  throw Exception(why.toStdString());
}

HANDLE Open(const QString& path, DWORD access) {
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  // Others may read, write, rename and remove it meanwhile: a history being read never stops
  // a change from being recorded.
  const HANDLE h = ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(::GetLastError());
  return h;
}

HANDLE Handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

JournalLock::JournalLock(const QString& path, int waitMs) {
  const HANDLE h = Open(path, GENERIC_READ);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (true) {
    OVERLAPPED at{};
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until) {
      ::CloseHandle(h);
      if (error == ERROR_LOCK_VIOLATION) throw Exception("another program has held the journal's lock for too long");
      Fail(error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

JournalLock::~JournalLock() {
  OVERLAPPED at{};
  ::UnlockFileEx(Handle(handle_), 0, 1, 0, &at);
  ::CloseHandle(Handle(handle_));
}

AppendFile::AppendFile(const QString& path) {
  const HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    Fail(error);
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  size_ = size.QuadPart;
}

AppendFile::~AppendFile() { ::CloseHandle(Handle(handle_)); }

QByteArray AppendFile::Read(qint64 offset, qint64 n) const {
  QByteArray bytes(n, Qt::Uninitialized);
  qint64 done = 0;
  while (done < n) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), bytes.data() + done, static_cast<DWORD>(n - done), &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      Fail(error);
    }
    if (got == 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

void AppendFile::Append(const QByteArray& bytes) {
  const HANDLE h = Handle(handle_);
  const auto undo = [&](DWORD error) {
    // A line cut short on a full disk would join the next one: what was written goes again.
    LARGE_INTEGER at{};
    at.QuadPart = size_;
    if (::SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) ::SetEndOfFile(h);
    Fail(error);
  };
  LARGE_INTEGER end{};
  end.QuadPart = size_;
  if (!::SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) Fail(::GetLastError());
  qsizetype done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(h, bytes.constData() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
      undo(::GetLastError());
    }
    if (n == 0) undo(ERROR_DISK_FULL);
    done += n;
  }
  if (!::FlushFileBuffers(h)) undo(::GetLastError());
  size_ += bytes.size();
}

// NTFS keeps its names in its own journal: a renamed or new file's name outlasts a power cut
// once its data were flushed.
void SyncFolder(const QString&) {}

}  // namespace dorix
