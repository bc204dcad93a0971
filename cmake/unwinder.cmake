# SPDX-License-Identifier: MIT
# The unwinder, which carries a C++ exception (an allocation that fails, caught
# in main) up the stack, where vornik links the C++ runtime in. VORNIK_UNWINDER
# picks it: static (the compiler's libgcc_eh), shared (libgcc_s), or the path
# of a libgcc_eh.a to link in its place. GCC 12's libgcc_eh finds a frame's
# unwind tables with _dl_find_object (GLIBC_2.35), past the portable binary's
# ceiling, so scripts/portable names GCC 11's, which finds them with
# dl_iterate_phdr.

# vornik_link_unwinder(TARGET): TARGET linked with the unwinder VORNIK_UNWINDER
# names; configuration stops where the setting cannot apply.
function(vornik_link_unwinder target)
  if(NOT VORNIK_STATIC_LIBSTDCXX)
    if(NOT VORNIK_UNWINDER STREQUAL "static")
      message(FATAL_ERROR "VORNIK_UNWINDER=${VORNIK_UNWINDER} applies only where the C++ runtime is linked in,"
        " and here it is linked shared")
    endif()
    return()
  endif()
  if(NOT VORNIK_UNWINDER STREQUAL "shared")
    target_link_options(${target} PRIVATE -static-libgcc)
  endif()
  if(VORNIK_UNWINDER MATCHES "^(static|shared)$")
    return()
  endif()
  if(NOT IS_ABSOLUTE "${VORNIK_UNWINDER}" OR NOT EXISTS "${VORNIK_UNWINDER}")
    message(FATAL_ERROR "VORNIK_UNWINDER is static, shared or the absolute path of a libgcc_eh.a, not ${VORNIK_UNWINDER}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VORNIK_UNWINDER})
  # Linked in whole, it defines every unwinder symbol before the linker looks
  # at the compiler's libgcc_eh.a, which then adds nothing. It goes where the
  # compiler puts its own, after the C++ runtime, so that its caches, which
  # only a thrown exception writes, end the binary's data: at the head of it,
  # they pushed libusb's and the runtime's start-up writes onto a page of
  # their own. Only the link's standard libraries come after the runtime, and
  # they are the directory's as they stand at its end: appended there, after
  # the subdirectories took theirs, they end vornik's link alone, not those of
  # the tests, the emulated bus or the bench. The deferred call reads
  # VORNIK_UNWINDER when it runs.
  cmake_language(DEFER CALL string APPEND CMAKE_CXX_STANDARD_LIBRARIES
    " -Wl,-Bstatic -lstdc++ -Wl,-Bdynamic -Wl,--push-state,--whole-archive ${VORNIK_UNWINDER} -Wl,--pop-state")
endfunction()
