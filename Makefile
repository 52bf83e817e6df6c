# Convenience front end over CMake + Ninja.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
POSIX_BUILD ?= build-posix
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-deb
WINDOWS_BUILD ?= build-windows
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DVINTREL_WERROR=ON
endif

.PHONY: all setup demo test test-sanitize test-tsan test-posix-fallbacks windows windows-zip test-windows install package package-lint man-text bench
.PHONY: bench-micro fuzz fuzz-build fuzz-smoke clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD)

## What every target needs (scripts/setup all); each target installs its own part.
setup:
	./scripts/setup all

$(BUILD)/build.ninja:
	./scripts/setup native
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

## Build the program alone (the tests are make test's), then merge the
## sample trees in examples/ and show the result.
demo: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target vintrel
	./scripts/demo $(BUILD)

## Build and run every test.
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

## The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	./scripts/setup native
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINTREL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

## The tests again under ThreadSanitizer; TSAN_EXCLUDE="regex" leaves tests out.
TSAN_EXCLUDE ?=
test-tsan:
	./scripts/setup native
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINTREL_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 $(TSAN_OPTIONS)" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) $(if $(TSAN_EXCLUDE),-E '$(TSAN_EXCLUDE)')

## The tests of a build without Linux's own file features, as on a BSD or macOS.
test-posix-fallbacks:
	./scripts/setup native
	cmake -S . -B $(POSIX_BUILD) -G Ninja -DVINTREL_LINUX_FEATURES=OFF $(CMAKE_FLAGS)
	cmake --build $(POSIX_BUILD)
	ctest --test-dir $(POSIX_BUILD) --output-on-failure -j $(JOBS)

## vintrel.exe for 64-bit Windows, cross-compiled with MinGW-w64, in $(WINDOWS_BUILD)/.
windows:
	./scripts/setup windows
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) --target vintrel

## The zip for Windows users: $(WINDOWS_BUILD)/vintrel-<version>-win64.zip.
windows-zip: windows
	cmake --build $(WINDOWS_BUILD) --target windows-zip

## The tests built for Windows and run under Wine (a Wine prefix in $(WINDOWS_BUILD)/wine-prefix).
test-windows: windows
	cmake --build $(WINDOWS_BUILD)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

## The fuzz targets, built with clang, libFuzzer, ASan and UBSan (see fuzz/README.md).
fuzz-build:
	./scripts/setup fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVINTREL_FUZZ=ON -DVINTREL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)

## Each fuzz target for FUZZ_SECONDS; what they find is kept in $(FUZZ_BUILD)/corpus.
fuzz: fuzz-build
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) grow

## Each fuzz target for a few seconds on a copy of the repository's corpus.
fuzz-smoke: fuzz-build
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS) smoke

## The program, its manual page, the bash completion and the documents.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

## The Debian package $(BUILD)/vintrel_<version>_<arch>.deb, built in
## $(PACKAGE_BUILD) with Debian's compiler flags (see scripts/package).
package:
	./scripts/setup package
	./scripts/package $(PACKAGE_BUILD) $(BUILD) $(CMAKE_FLAGS)

## Lintian's report on the package that `make package` built; fails on an error.
package-lint:
	./scripts/setup package
	@test -f $(PACKAGE_BUILD)/package-file || { echo "package-lint: run make package first"; exit 1; }
	lintian --fail-on error --display-info "$$(cat $(PACKAGE_BUILD)/package-file)"

## The manual page as plain text with CR LF line ends: $(BUILD)/vintrel.txt.
man-text: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target man-text

## Time vintrel against the cat floor and its peers on generated day trees;
## SETS="small" for a quick run (settings: see bench/run_bench.sh).
bench:
	./bench/run_bench.sh

## The micro-benchmarks of the hot paths.
bench-micro:
	./scripts/setup bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINTREL_BENCH=ON -DVINTREL_TESTS=OFF
	cmake --build build-bench --target vintrel_micro
	./build-bench/bench/vintrel_micro

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(POSIX_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) build-bench
