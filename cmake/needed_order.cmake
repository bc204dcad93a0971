# SPDX-License-Identifier: MIT
# The order of vornik's NEEDED libraries. The dynamic loader looks each symbol
# a binary or library imports up in the binary's NEEDED libraries, in order.
# Nearly every import is libc's, so libc listed first ends most lookups at the
# first library probed. A shared C++ runtime goes before it: most of its own
# many relocations resolve to itself. The sanitizers' runtime asks to come
# first instead. VORNIK_NEEDED_FIRST is the order, which the tests check
# (tests/needed_order_test.sh).
set(VORNIK_NEEDED_FIRST "")
if(NOT VORNIK_SANITIZE AND NOT VORNIK_FUZZ)
  set(VORNIK_NEEDED_FIRST libc.so.6)
  if(NOT VORNIK_STATIC_LIBSTDCXX)
    list(PREPEND VORNIK_NEEDED_FIRST libstdc++.so.6)
  endif()
endif()

# libc first, for vornik and for the bench's floor linked as vornik is.
add_library(vornik_libc_first INTERFACE)
if(VORNIK_NEEDED_FIRST)
  target_link_options(vornik_libc_first INTERFACE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endif()

# vornik_link_needed_first(TARGET): TARGET, which links vornik_libc_first,
# lists the shared C++ runtime ahead of libc, where it links one.
function(vornik_link_needed_first target)
  if("libstdc++.so.6" IN_LIST VORNIK_NEEDED_FIRST)
    # The target's own options come before those of the libraries it links.
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lstdc++,--pop-state")
  endif()
endfunction()
