# SPDX-License-Identifier: MIT
# Whether vornik links the C++ runtime in. Loading and relocating a shared
# libstdc++ costs more than a whole enumeration of an empty bus, so
# VORNIK_STATIC_LIBSTDCXX links it in; where it must not be, or cannot be, the
# runtime is linked shared, and VORNIK_STATIC_LIBSTDCXX says so from here on,
# to the unwinder, the NEEDED order and the tests.
if(VORNIK_SANITIZE OR VORNIK_FUZZ)
  # The sanitizers' runtimes replace operator new, so the C++ runtime stays shared.
  set(VORNIK_STATIC_LIBSTDCXX OFF)
elseif(VORNIK_STATIC_LIBSTDCXX)
  # Fedora and RHEL ship libstdc++.a apart (libstdc++-static). Where a test link
  # finds none, the runtime is linked shared, and configuration says so rather
  # than the build failing at its last step.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++)
  check_cxx_source_compiles("#include <string>\nint main(int c, char**) { return std::to_string(c).size(); }"
    VORNIK_CAN_LINK_STATIC_LIBSTDCXX)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT VORNIK_CAN_LINK_STATIC_LIBSTDCXX AND VORNIK_PORTABLE)
    message(FATAL_ERROR "The portable build links the C++ runtime statically, and finds no libstdc++.a")
  elseif(NOT VORNIK_CAN_LINK_STATIC_LIBSTDCXX)
    message(STATUS "The C++ runtime cannot be linked statically (no libstdc++.a): vornik links it shared")
    set(VORNIK_STATIC_LIBSTDCXX OFF)
  endif()
endif()

# vornik_link_cxx_runtime(TARGET): the C++ runtime linked into TARGET, where it is.
function(vornik_link_cxx_runtime target)
  if(VORNIK_STATIC_LIBSTDCXX)
    # Immediate binding resolves every libc symbol the binary imports at
    # start-up, whether it is called or not; dropping the parts of the C++
    # runtime that nothing calls drops their imports too.
    target_link_options(${target} PRIVATE -static-libstdc++ -Wl,--gc-sections)
  endif()
endfunction()
