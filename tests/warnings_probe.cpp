// SPDX-License-Identifier: MIT
// One warning, which only -Wextra gives: the werror build must refuse this
// source, and a user's build take it (tests/checks_test.sh). No target links it.
int warningsProbe(int unused) {
    return 0;
}
