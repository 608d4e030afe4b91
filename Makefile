# Entry points: `make run` starts the program, `make test` runs the test suite.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
# ccache speeds up rebuilds where it is installed; the build does not need it.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps run build test shots bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	$(RELEASE_DIR)/Brelvo3Helmvane

test: deps
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTS=ON $(LAUNCHER) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Every screen in both styles at 96 and 192 pixels per inch, drawn offscreen into build/shots.
shots: deps
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTS=ON $(LAUNCHER) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS) --target test_e2e
	@mkdir -p build/shots
	QT_QPA_PLATFORM=offscreen BRELVO_SHOTS_DIR=$(CURDIR)/build/shots \
		ASAN_OPTIONS=detect_leaks=0 \
		$(TEST_DIR)/tests/test_e2e --gtest_filter='ShotsTest.*'
	@echo "Pictures in build/shots/"

bench: deps
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON $(LAUNCHER) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@rm -f $(BENCH_DIR)/misses.txt
	@for b in $(BENCH_DIR)/bench/bench_*; do \
		[ -f "$$b" ] && [ -x "$$b" ] || continue; \
		echo "== $$b"; \
		QT_QPA_PLATFORM=offscreen BRELVO_BENCH_MISSES=$(CURDIR)/$(BENCH_DIR)/misses.txt "$$b" \
			|| exit 1; \
	done
	@echo "== targets missed"; \
	if [ -s $(BENCH_DIR)/misses.txt ]; then cat $(BENCH_DIR)/misses.txt; else echo "none"; fi

fuzz:
	@scripts/install-deps --fuzz
	@CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF -DFUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
