# SPDX-License-Identifier: MIT
# A thin front end over CMake's presets (CMakePresets.json). Every target first
# installs what it is missing, and only that: PROFILE names what
# scripts/install-deps installs.
# Build progress goes to standard error, so that `make run` prints only the report.
# The build directory of the default, werror and bench presets
# (CMakePresets.json). The targets that run what a preset built look for it
# there alone, so the command line cannot point them at another tree.
override BUILD := build
# Where make dist writes the release tarball.
DIST_DIR ?= $(BUILD)
ARGS ?=
FUZZ_SECONDS ?= 60
# Warnings are errors in the project's own checks (WERROR=ON), never in a user's build.
WERROR ?= OFF
PRESET := $(if $(filter ON,$(WERROR)),werror,default)
# Passed on to CMake's configure step and to ctest.
CMAKE_ARGS ?=
TEST_ARGS ?=
RELEASE ?=
# Asked of dpkg only by the targets that use it, which Debian runs.
ARCH ?= $(shell dpkg --print-architecture)
JOBS := $(shell nproc)
PROFILE := build
# Only the profiles with the test tools configure the tests, which need them all.
TESTING = $(if $(filter build package,$(PROFILE)),OFF,ON)
# The version is CMake's project() version; the test copies_agree holds its
# copies in packaging/, debian/changelog and the man page to it.
VERSION := $(shell sed -n 's/^project[(]vornik VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)

.PHONY: all deps build run replay test memcheck update-expected sanitize fuzz dist package makepkg rpm\
  portable bench limits compat release-check clean distclean

all: build

# A target's PROFILE and PRESET also hold for the targets it depends on.
test memcheck replay update-expected: PROFILE := test
package: PROFILE := package
sanitize fuzz bench limits compat: PROFILE := dev
bench: PRESET := bench

deps:
	@scripts/install-deps $(PROFILE)

build: deps
	@cmake --preset $(PRESET) -DBUILD_TESTING=$(TESTING) $(CMAKE_ARGS) >&2
	@cmake --build --preset $(PRESET) -j $(JOBS) -- --no-print-directory >&2

run: build
	@./$(BUILD)/vornik $(ARGS)

# vornik over a bus recorded with umockdev-record. RECORDING and ARGS reach the
# recipe as they were given, through its environment: make expands neither,
# RECORDING is one word, and ARGS is split at spaces alone (set -f: no pattern
# is expanded). umockdev's time grows with the square of the recording's device
# nodes (doc/behaviours.md), so a run of a minute or more says so first (of a
# regular file alone: the bus refuses the rest, and grep would wait on a FIFO). make
# itself turns a failing status into its own (2); the harness's status is vornik's.
replay: override export RECORDING := $(value RECORDING)
replay: override export ARGS := $(value ARGS)
replay: build
	@[ -n "$$RECORDING" ] || { echo "usage: make replay RECORDING=FILE [ARGS=...]" >&2; exit 2; }
	@nodes=0; [ ! -f "$$RECORDING" ] || nodes=$$(grep -c '^N: bus/usb/' -- "$$RECORDING") || true; \
	  [ "$${nodes:-0}" -lt 1000 ] || \
	  echo "make replay: $$nodes USB device nodes, which take the emulated bus about $$(((nodes * nodes + 550000) / 1100000)) min" >&2
	@set -f && exec umockdev-wrapper $(BUILD)/emubus/emulated_bus --replay "$$RECORDING" -- $(BUILD)/vornik $$ARGS

test: build
	@ctest --preset $(PRESET) -j $(JOBS) $(TEST_ARGS)

memcheck: build
	@ctest --preset memcheck -j $(JOBS)

# Every expected output the tree holds written anew: the emulated-bus cases'
# by this build, and those that only a build against another hidapi release
# compares with (NAME.hidapi-0.15.out) by scripts/compat's build of it, which
# names any it cannot write. Review the change with git diff.
update-expected: build
	@cmake --build --preset $(PRESET) --target update-expected -- --no-print-directory
	@scripts/compat --update-expected $(BUILD)

# The test preset carries the sanitizers' options.
sanitize: deps
	@cmake --preset sanitize >&2
	@cmake --build --preset sanitize -j $(JOBS) -- --no-print-directory >&2
	@ctest --preset sanitize -j $(JOBS)

# Each target runs for FUZZ_SECONDS; new inputs go to build-fuzz/corpus/TARGET,
# the seeds are in tests/fuzz/seeds/TARGET.
FUZZ_TARGETS := command_line_fuzz device_fuzz
fuzz: deps
	@cmake --preset fuzz >&2
	@cmake --build --preset fuzz -j $(JOBS) --target $(FUZZ_TARGETS) -- --no-print-directory >&2
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$target && \
	  build-fuzz/tests/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build-fuzz/corpus/$$target tests/fuzz/seeds/$$target || exit 1; \
	done

# The release tarball: the tree of the last commit, the same bytes from any clone.
DIST := $(DIST_DIR)/vornik-$(VERSION).tar.gz
dist:
	@mkdir -p $(DIST_DIR)
	@git -c tar.umask=0022 archive --format=tar --prefix=vornik-$(VERSION)/ HEAD | gzip -9n >$(DIST)
	@cd $(DIST_DIR) && sha256sum $(notdir $(DIST)) >$(notdir $(DIST)).sha256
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

# The Arch package from packaging/arch/PKGBUILD and this commit's release
# tarball, in $(BUILD)/arch/: the tarball's own .sha256 stands where a release
# fills in its hash. makepkg builds with make's and ctest's parallelism;
# MAKEPKG_FLAGS are its options (--syncdeps installs what the build needs).
MAKEPKG_FLAGS ?= --syncdeps
makepkg: dist
	@rm -rf $(BUILD)/arch && mkdir -p $(BUILD)/arch && cp $(DIST) $(BUILD)/arch/
	@sed "s/^sha256sums=.*/sha256sums=('$$(cut -d' ' -f1 $(DIST).sha256)')/" packaging/arch/PKGBUILD >$(BUILD)/arch/PKGBUILD
	@cd $(BUILD)/arch && MAKEFLAGS=-j$(JOBS) CTEST_PARALLEL_LEVEL=$(JOBS) makepkg $(MAKEPKG_FLAGS)

# The RPM from the release tarball, which holds packaging/rpm/vornik.spec, in
# $(BUILD)/rpm/; RPMBUILD_FLAGS are rpmbuild's options.
RPMBUILD_FLAGS ?=
rpm: dist
	@rpmbuild -ta $(DIST) --define "_topdir $(CURDIR)/$(BUILD)/rpm" $(RPMBUILD_FLAGS)

# The binary for other distributions, for ARCH (this machine's by default):
# build/vornik-VERSION-linux-ARCH.tar.gz and the sources of what it links in.
# The script installs what it needs itself, a cross compiler for ARCH included.
portable:
	@scripts/portable $(ARCH) >&2

# The default build, with the floor programs, beside the Debian package's binary,
# which links the C++ runtime shared, and the portable binary; then what the
# report's writes cost.
bench: build package portable
	@rm -rf $(BUILD)/bench-package && dpkg-deb -x $(BUILD)/vornik_*.deb $(BUILD)/bench-package
	@bench/run $(BUILD) $(BUILD)/bench-package/usr/bin/vornik $(BUILD)/portable/$(ARCH)/vornik
	@echo && bench/write_cost $(BUILD)

# What the three builds report under the limits doc/behaviours.md gives figures
# for, written between its markers there (review it as a diff); the output
# stays in $(BUILD)/limits.md.
limits: build package portable
	@rm -rf $(BUILD)/bench-package && dpkg-deb -x $(BUILD)/vornik_*.deb $(BUILD)/bench-package
	@bench/limits $(BUILD) $(BUILD)/bench-package/usr/bin/vornik $(BUILD)/portable/$(ARCH)/vornik >$(BUILD)/limits.md
	@bench/into_doc doc/behaviours.md <$(BUILD)/limits.md
	@echo "doc/behaviours.md: the figures of $(BUILD)/limits.md written; review them with git diff"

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
