# LLVM's linker where the compiler can use it: some fifty test programs link against the same
# static libraries, and lld links one in a quarter of the time GNU ld takes (0.17 s instead of
# 0.66 s under the sanitizers). The Windows cross-build keeps MinGW's own linker.
include(CheckLinkerFlag)
if(NOT WIN32)
  check_linker_flag(CXX -fuse-ld=lld DORIX_HAVE_LLD)
  if(DORIX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
