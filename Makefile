# Two commands for a fresh machine: `make run` and `make test`.
BUILD ?= build/release
DEBUG_BUILD ?= build/debug
BENCH_BUILD ?= build/bench
SANITIZE_BUILD ?= build/sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test deps ui build package test-includes test-lint test-cpp test-ui test-install test-e2e \
        test-debian13 test-sanitize bench dev format clean

deps:
	@scripts/install-deps
	@if [ -f ui/package.json ]; then scripts/install-ui-deps; fi

ui: deps
	@if [ -f ui/package.json ]; then npm --prefix ui run --silent build; fi

build: ui
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOLI_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/vantoli ]; then exec $(BUILD)/vantoli; \
	else echo "Le programme de bureau n'existe pas encore : seul le noyau est construit."; fi

# The Debian package, in $(BUILD): vantoli_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

# Each src/ folder includes only the folders src/includes.txt allows it (a python3 script).
test-includes: deps
	scripts/check-includes --self-test
	scripts/check-includes

test-lint: deps
	@if [ -f ui/package.json ]; then npm --prefix ui run --silent lint; fi

test-cpp: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-ui: deps
	@if [ -f ui/package.json ]; then npm --prefix ui run --silent test; fi

# The install layout, the package's file list, the desktop entry and metainfo validators, lintian.
test-install: package
	packaging/check-install $(BUILD)

test-e2e: build
	@if [ -x e2e/run ]; then e2e/run $(BUILD); fi

# The same steps on Debian 13 (trixie) in a debootstrap root under build/debian13: the build, the
# C++ tests and their sanitizer step, the interface tests, the package check, the package
# installed in a clean root and started, the main e2e files and the Orca table. VANTOLI_SKIP_DEBIAN13=1
# skips it.
test-debian13:
	scripts/test-debian13

# The records' tests (the JSON writer and readers, at the edges of every value) under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the standard library's own checks (a
# writer that asks for too little room fails there), optimised as the program is. A build of
# its own with the core only, and only the target it runs.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
                 -D_GLIBCXX_ASSERTIONS
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOLI_GUI=OFF \
	      -DVANTOLI_WERROR=ON -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target records_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 $(SANITIZE_BUILD)/tests/records/records_tests --gtest_brief=1

test: test-includes test-lint test-cpp test-sanitize test-ui test-install test-e2e test-debian13

bench: ui
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOLI_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*/bench-*; do [ -x "$$b" ] && "$$b" || exit 1; done

dev: deps
	@if [ -x scripts/dev ]; then scripts/dev; else echo "make dev is not available yet"; fi

format:
	@git ls-files '*.cpp' '*.hpp' | xargs -r clang-format -i

clean:
	rm -rf build
