# A second compiler for the same Windows program: Debian's clang and lld over
# the mingw-w64 headers and libraries, and the C++ library of mingw-w64's GCC,
# whose folders clang does not find by itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVRIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(TAVRIN_MINGW_ROOT /usr/${TAVRIN_MINGW_TRIPLE})
file(GLOB TAVRIN_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${TAVRIN_MINGW_TRIPLE}/*-posix)
list(GET TAVRIN_MINGW_GCC_DIRS 0 TAVRIN_MINGW_GCC)
get_filename_component(TAVRIN_MINGW_GCC_VERSION ${TAVRIN_MINGW_GCC} NAME)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TAVRIN_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TAVRIN_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${TAVRIN_MINGW_TRIPLE}-windres)
set(CMAKE_SYSROOT ${TAVRIN_MINGW_ROOT})

set(TAVRIN_CXX_INCLUDES
  "-isystem /usr/lib/gcc/${TAVRIN_MINGW_TRIPLE}/${TAVRIN_MINGW_GCC_VERSION}/include/c++"
  "-isystem /usr/lib/gcc/${TAVRIN_MINGW_TRIPLE}/${TAVRIN_MINGW_GCC_VERSION}/include/c++/${TAVRIN_MINGW_TRIPLE}")
string(JOIN " " TAVRIN_CXX_INCLUDES ${TAVRIN_CXX_INCLUDES})
set(CMAKE_C_FLAGS_INIT "--sysroot=${TAVRIN_MINGW_ROOT}")
# The link step sees these too, where the include flags mean nothing.
set(CMAKE_CXX_FLAGS_INIT "--sysroot=${TAVRIN_MINGW_ROOT} -nostdinc++ ${TAVRIN_CXX_INCLUDES} -Wno-unused-command-line-argument")
# GCC's posix-threaded C++ library runs on winpthreads, which GCC's driver adds
# by itself (lld takes an archive wherever it stands on the line).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${TAVRIN_MINGW_GCC} -L${TAVRIN_MINGW_ROOT}/lib -lpthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${TAVRIN_MINGW_GCC} -L${TAVRIN_MINGW_ROOT}/lib -lpthread")

set(CMAKE_FIND_ROOT_PATH ${TAVRIN_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
