// Compiles the tests' precompiled header (tests/CMakeLists.txt, dorix_test_pch) once for all.
