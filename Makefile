# Entry points for a fresh machine: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all build programs demo install test test-fast test-sanitize test-fuzz clean deps-demo deps-test

all: build

build: deps-demo
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Only the three programs: what the demo and an install need, without the tests.
programs: deps-demo
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kef sorvel oligo

# Missing Debian packages are installed first (as root), or named (otherwise).
deps-demo:
	bash scripts/install-dependencies.sh demo

deps-test:
	bash scripts/install-dependencies.sh test

demo: programs
	bash examples/run-demo.sh $(BUILD)/bin

# Programs, the energy files they look for and the manual pages under PREFIX,
# and the Python module where Debian's python3 looks under PREFIX (when
# pybind11 is installed; see README).
PREFIX ?= /usr/local
install: programs
	cmake --build $(BUILD) -j $(JOBS) --target python-module
	cmake --install $(BUILD) --prefix $(PREFIX)

test-fast: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUINTREL_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz harness for a short, bounded time (bench/fuzz/run.sh runs longer).
test-fuzz: deps-test
	@if command -v clang++ >/dev/null 2>&1; then JOBS=$(JOBS) bash bench/fuzz/run.sh 10; \
	else echo "test-fuzz: skipped, clang++ is not installed"; fi

test: test-fast test-sanitize test-fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
