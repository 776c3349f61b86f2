# A thin layer over CMake. `make run` plans the shipped sample directory; `make test` builds and
# runs every test, in a normal and in a sanitizer build.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
CMAKE_FLAGS ?=

.PHONY: build run test check check-asan bench deps install clean

build:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/floppack sample '*.*' A

deps:
	scripts/install-deps

test: deps
	$(MAKE) check CMAKE_FLAGS="-DFLOPPACK_WERROR=ON $(CMAKE_FLAGS)"
	$(MAKE) check-asan

check: build
	ctest --test-dir $(BUILD) --no-tests=error --output-on-failure -j$(JOBS)

check-asan:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DFLOPPACK_WERROR=ON \
	  -DFLOPPACK_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --no-tests=error --output-on-failure -j$(JOBS)

# Whole runs and micro-benchmarks in a Release build of their own (build-release/); needs
# libbenchmark-dev. Not part of `make test`: it measures, it checks nothing.
bench:
	bench/run-bench $(BENCH_ARGS)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
