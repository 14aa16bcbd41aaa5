# Cross build for 32-bit Windows with Debian's mingw-w64 compilers (the
# -posix variants, whose C++ runtime has std::thread). Programs run under
# Wine when CTest starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KR4V_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KR4V_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KR4V_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KR4V_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KR4V_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic instead of the x87 stack, so floating-point results are the
# same as on x86-64. The C and C++ runtimes (libgcc, libstdc++, winpthreads)
# are linked in, so programs and the driver need only system libraries.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

find_program(KR4V_WINE wine)
if(KR4V_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KR4V_WINE})
endif()
