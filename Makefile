# SPDX-License-Identifier: MIT
# A thin front end over CMake. Every target first installs what it is missing,
# and only that: PROFILE names what scripts/install-deps installs.
# Build progress goes to standard error, so that `make run` prints only the report.
BUILD := build
ARGS ?=
FUZZ_SECONDS ?= 60
# Warnings are errors in the project's own checks (WERROR=ON), never in a user's build.
WERROR ?= OFF
# Passed on to CMake's configure step and to ctest.
CMAKE_ARGS ?=
TEST_ARGS ?=
RELEASE ?=
ARCH ?= amd64
JOBS := $(shell nproc)
PROFILE := build
# The one place the version is kept is the CMake project.
VERSION := $(shell sed -n 's/^project[(]vornik VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)

.PHONY: all deps build run replay test memcheck sanitize fuzz dist package bench compat release-check\
  clean distclean

all: build

# A target's PROFILE also holds for the targets it depends on.
test memcheck replay: PROFILE := test
package: PROFILE := package
sanitize fuzz bench compat: PROFILE := dev

deps:
	@scripts/install-deps $(PROFILE)

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORNIK_WERROR=$(WERROR) $(CMAKE_ARGS) >&2
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory >&2

run: build
	@./$(BUILD)/vornik $(ARGS)

# vornik over a bus recorded with umockdev-record. make itself turns a failing
# status into its own (2); the harness's status is vornik's.
replay: build
	@[ -n "$(RECORDING)" ] || { echo "usage: make replay RECORDING=FILE [ARGS=...]" >&2; exit 2; }
	@umockdev-wrapper $(BUILD)/emubus/emulated_bus --replay "$(RECORDING)" -- $(BUILD)/vornik $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) $(TEST_ARGS)

memcheck: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) -L memcheck

# umockdev's preload library loads ahead of the sanitizer runtime, which is harmless here.
sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIK_SANITIZE=ON -DVORNIK_WERROR=ON >&2
	@cmake --build build-sanitize -j $(JOBS) -- --no-print-directory >&2
	@ASAN_OPTIONS=verify_asan_link_order=0:halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j $(JOBS)

# Each target runs for FUZZ_SECONDS; new inputs go to build-fuzz/corpus/TARGET,
# the seeds are in tests/fuzz/seeds/TARGET.
FUZZ_TARGETS := command_line_fuzz device_fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIK_FUZZ=ON -DVORNIK_WERROR=ON >&2
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS) -- --no-print-directory >&2
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$target && \
	  build-fuzz/tests/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build-fuzz/corpus/$$target tests/fuzz/seeds/$$target || exit 1; \
	done

# The release tarball: the tree of the last commit, the same bytes from any clone.
DIST := $(BUILD)/vornik-$(VERSION).tar.gz
dist:
	@mkdir -p $(BUILD)
	@git -c tar.umask=0022 archive --format=tar --prefix=vornik-$(VERSION)/ HEAD | gzip -9n >$(DIST)
	@cd $(BUILD) && sha256sum $(notdir $(DIST)) >$(notdir $(DIST)).sha256
	@echo $(DIST)

# The Debian package from debian/, binary only and unsigned, without running the
# tests (make test does). dpkg-buildpackage writes next to the tree it builds, so
# it builds a copy under build/package/. Every date in it is the Debian changelog's:
# dh clamps to it the times of files newer than it, so the copy's are new.
PACKAGE_TREE := $(BUILD)/package/vornik-$(VERSION)
package: deps
	@rm -rf $(BUILD)/package && mkdir -p $(PACKAGE_TREE)
	@tar -c --exclude=./.git --exclude=./build --exclude='./build-*' . | tar -x --touch -C $(PACKAGE_TREE)
	@cd $(PACKAGE_TREE) && DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)" \
	  dpkg-buildpackage --no-sign -b -Pnocheck >&2
	@cp $(BUILD)/package/vornik_*.deb $(BUILD)/

# The default build beside the Debian package's binary, which links the C++ runtime shared.
bench: build package
	@rm -rf $(BUILD)/bench-package && dpkg-deb -x $(BUILD)/vornik_*.deb $(BUILD)/bench-package
	@bench/run $(BUILD) $(BUILD)/bench-package/usr/bin/vornik

# The build and every test against hidapi 0.14.0 and 0.15.0, in build-compat/.
compat: deps
	@scripts/compat

# One Debian release (bookworm, trixie, sid) on one architecture, in a clean chroot.
release-check:
	@[ -n "$(RELEASE)" ] || { echo "usage: make release-check RELEASE=bookworm|trixie|sid [ARCH=amd64]" >&2; exit 2; }
	@scripts/release-check $(RELEASE) $(ARCH)

clean:
	@[ ! -d $(BUILD) ] || cmake --build $(BUILD) --target clean

distclean:
	rm -rf build build-*
