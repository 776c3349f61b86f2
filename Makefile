# A thin layer over CMake. `make run` plans the shipped sample directory; `make test` builds and
# runs every test, in a normal and in a sanitizer build.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
CMAKE_FLAGS ?=

.PHONY: build run test check check-asan deps install clean bench-best bench-solvers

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

# The benchmark of floppack-best over its generated families; not part of `make test`.
bench-best:
	cmake -S . -B build-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFLOPPACK_TESTS=OFF \
	  -DFLOPPACK_BEST_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j$(JOBS) --target best_families
	./build-bench/best_families $(BENCH_ARGS)

# floppack-best against solver libraries (COIN-OR CBC and CLP on the arc-flow model), which only
# this benchmark links; it installs them first.
bench-solvers:
	scripts/install-deps coinor-libcbc-dev coinor-libclp-dev pkg-config
	cmake -S . -B build-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFLOPPACK_TESTS=OFF \
	  -DFLOPPACK_BEST_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j$(JOBS) --target best_solvers
	./build-bench/best_solvers $(BENCH_ARGS)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
