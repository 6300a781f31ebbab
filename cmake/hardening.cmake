# The hardening that the distributions build their packages with, applied by
# default to the Linux program, its tests and its package: a stack protector
# for every routine with an array or an address-taken local, fortified C
# library calls in optimised builds, probes on every large stack move,
# control-flow protection on x86 (indirect-branch landing pads and shadow
# stack compatibility), relocations read-only and bound at start-up, and a
# position-independent program. Each flag goes in only where the compiler or
# the linker takes it. Not for the WebAssembly module (none of these exists
# there) nor for Windows, whose MinGW build would need libssp's DLL for the
# stack protector and the fortified calls, and so break the one file that
# imports KERNEL32 and msvcrt alone.
#
# A packager's own flags (CXXFLAGS, LDFLAGS: dpkg-buildflags and the like)
# are added to these; where they already define _FORTIFY_SOURCE, theirs
# holds.
option(CALCOMB_HARDENING "Build with the distributions' hardening flags (Linux)" ON)

if(CALCOMB_HARDENING AND NOT WIN32 AND NOT CALCOMB_CPU STREQUAL "wasm32")
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)

  set(calcomb_hardening_flags -fstack-protector-strong -fstack-clash-protection)
  # Intel's control-flow enforcement: x86 only (x86-64, and i386).
  if(CALCOMB_CPU MATCHES "^(x86_64|i386)$")
    list(APPEND calcomb_hardening_flags -fcf-protection=full)
  endif()
  foreach(flag IN LISTS calcomb_hardening_flags)
    string(MAKE_C_IDENTIFIER "CALCOMB_CXX_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  # The program carries the control-flow marking only if every object linked
  # in does, and the start files of a C library built without it (Debian
  # 12's Scrt1.o, crti.o and crtn.o) would drop it for the whole program.
  # Every object of ours claims it (and the assembly entry routines keep the
  # claim: src/platform/linux/entry_x86_64.cpp and src/platform/entry_i386.cpp), so the
  # linker is told to mark the program all the same. Those start files' code is ordinary calls
  # and returns, which shadow stacks check as they are; it has no landing
  # pads, which only a system that enforces indirect-branch tracking in user
  # programs would miss (Linux enforces none, and a C library built for it
  # brings start files that have them).
  if(CALCOMB_CXX_HAS_fcf_protection_full)
    check_linker_flag(CXX "-Wl,-z,ibt,-z,shstk" CALCOMB_LINKER_HAS_CET_MARKING)
    if(CALCOMB_LINKER_HAS_CET_MARKING)
      add_link_options(-Wl,-z,ibt,-z,shstk)
    endif()
  endif()

  # A position-independent program, whether or not the compiler makes one by
  # default. -fPIE rather than CMake's POSITION_INDEPENDENT_CODE, which would
  # compile the library with -fPIC: there a function of one file could be
  # replaced by a shared object's at run time, so it is not inlined into its
  # callers in the same file.
  check_cxx_compiler_flag(-fPIE CALCOMB_CXX_HAS_FPIE)
  check_linker_flag(CXX -pie CALCOMB_LINKER_HAS_PIE)
  if(CALCOMB_CXX_HAS_FPIE AND CALCOMB_LINKER_HAS_PIE)
    add_compile_options(-fPIE)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
  endif()

  foreach(flag -Wl,-z,relro -Wl,-z,now)
    string(MAKE_C_IDENTIFIER "CALCOMB_LINKER_HAS${flag}" known)
    check_linker_flag(CXX ${flag} ${known})
    if(${known})
      add_link_options(${flag})
    endif()
  endforeach()

  # The C library's checked calls need the optimiser (glibc warns without
  # it), and AddressSanitizer checks the same calls its own way. -U first:
  # some compilers define it themselves, and a second definition would be
  # warned about.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" calcomb_build_type)
  if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${calcomb_build_type}}" MATCHES "_FORTIFY_SOURCE"
     AND NOT CALCOMB_SANITIZE AND NOT CALCOMB_FUZZ)
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
