# Cross-compiles the Windows program on Linux with Debian's Clang and LLD, against the same
# mingw-w64 headers and import libraries as the GCC build, and GCC's Windows C++ library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTOREL_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VANTOREL_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VANTOREL_TARGET})
# LLVM's resource compiler reads the .rc file the way the Windows SDK's rc.exe does.
find_program(CMAKE_RC_COMPILER NAMES llvm-windres llvm-windres-14 PATHS /usr/lib/llvm-14/bin REQUIRED)
set(CMAKE_RC_FLAGS_INIT "--target=${VANTOREL_TARGET}")

# Clang's MinGW driver does not find Debian's GCC folder for the target ("12-posix" is no version
# number), so its C++ library headers and static libraries are named here.
execute_process(COMMAND ${VANTOREL_TARGET}-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE gcc_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(VANTOREL_GCC_TARGET_DIR ${gcc_libgcc} DIRECTORY)
set(CMAKE_CXX_FLAGS_INIT
  "-isystem ${VANTOREL_GCC_TARGET_DIR}/include/c++ -isystem ${VANTOREL_GCC_TARGET_DIR}/include/c++/${VANTOREL_TARGET}")
# GCC's posix-threads C++ library calls winpthreads, which GCC's driver links and Clang's does not.
# (LLD resolves archives in any order, so the library may come before the objects.)
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${VANTOREL_GCC_TARGET_DIR} -lpthread")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Windows test binaries run under Wine, in the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
