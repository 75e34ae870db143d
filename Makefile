# Kestrin: `make run` builds and starts the program, `make test` builds and runs every test, once
# in a normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
BUILD ?= build
BUILD_ASAN ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-normal test-asan test-loaded bench install screenshots format clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/kestrin $(ARGS)

test-normal: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

test: test-normal test-asan

# The whole suite, both builds, while CPU-bound processes on half the cores compete with it, as
# other programs do on a user's desktop. LOAD sets the number of those processes.
LOAD ?= $(shell echo $$(( $$(nproc) / 2 )))
test-loaded: deps
	@stress-ng --cpu $(LOAD) --quiet & load=$$!; \
	  $(MAKE) --no-print-directory test; rc=$$?; \
	  kill $$load; wait $$load 2>/dev/null; exit $$rc

bench: build
	@for b in $(BUILD)/bench/*/bench_* $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

install: build
	cmake --install $(BUILD)

# Pictures of the three windows for the README, under a virtual X display.
screenshots: build
	scripts/screenshots.sh $(BUILD) docs

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
