# A thin front end over CMake. Every target first installs what is missing.
# Build progress goes to standard error, so that `make run` prints only the report.
BUILD := build
ARGS ?=

.PHONY: all deps build run test bench clean distclean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >&2
	@cmake --build $(BUILD) -j "$$(nproc)" -- --no-print-directory >&2

run: build
	@./$(BUILD)/vornik $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j "$$(nproc)"

bench: build
	@bench/run $(BUILD)

clean:
	@[ ! -d $(BUILD) ] || cmake --build $(BUILD) --target clean

distbench: build
	@bench/run $(BUILD)

clean:
	rm -rf build build-*
