// Whether a test runs under Wine rather than Windows. Where Wine behaves differently from
// Windows, the test says so and checks what Wine does, by name.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace dorix::test {

inline bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace dorix::test
