# Precompiled headers: the standard and Qt headers that most files include, compiled once per
# kind of target and reused by every target of that kind. A file still includes what it uses:
# every build compiles without them too (-DDORIX_PCH=OFF).
option(DORIX_PCH "Compile with precompiled headers" ON)

set(DORIX_PCH_CORE
    <algorithm> <array> <chrono> <cstdint> <functional> <map> <memory> <optional> <set> <span>
    <string> <string_view> <thread> <unordered_map> <variant> <vector>
    <QByteArray> <QDateTime> <QFile> <QFileInfo> <QJsonObject> <QString> <QStringList>)
set(DORIX_PCH_WIDGETS ${DORIX_PCH_CORE}
    <QApplication> <QCheckBox> <QDialog> <QHeaderView> <QLabel> <QLineEdit> <QPainter>
    <QPushButton> <QTableView> <QTimer> <QWidget>)

# dorix_pch(<name> HEADERS ... LIBS ...): the target <name> compiles the headers once. Every
# target that reuses it must compile as it does: same language level and warnings
# (dorix_warnings), the definitions and position-independent code of LIBS (Qt's), which
# dorix_use_pch gives.
function(dorix_pch name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name}_flags INTERFACE)
  target_link_libraries(${name}_flags INTERFACE ${P_LIBS})
  # GCC 12 loses, for headers read from a precompiled header, that they are the system's, and
  # then reports its own std::string code as overflowing where the code is inlined (the same
  # false report as GCC bug 105651, which -Wno-restrict answers in Warnings.cmake).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name}_flags INTERFACE -Wno-stringop-overflow -Wno-array-bounds)
  endif()
  add_library(${name} OBJECT ${DORIX_ROOT}/cmake/pch.cpp)
  target_link_libraries(${name} PRIVATE ${name}_flags)
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without the time in it, the header is the same at each build, and ccache finds the
    # objects compiled with it again (a clean build folder, CI after a session).
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  dorix_warnings(${name})  # -Wpedantic, for one, changes what GCC predefines
endfunction()

# dorix_use_pch(<pch> <target>...)
function(dorix_use_pch pch)
  foreach(target IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE ${pch}_flags)
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endforeach()
endfunction()
