# Kestrin: `make run` builds the program alone and starts it, `make check` builds and runs the
# quick tests (those that need no real time, no sound server and no other process), and
# `make test` checks the formatting, then builds and runs every test, once in a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer, and runs the threaded parts (the
# SIP line and the machine) under ThreadSanitizer, then each fuzzer for a few seconds. The test
# builds treat warnings as errors; `make run` on a fresh clone does not.
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build build-program run check test check-format test-normal test-asan test-tsan test-fuzz fuzz \
	build-normal run-normal build-asan run-asan build-tsan run-tsan build-fuzz run-fuzz \
	test-loaded bench install screenshots format clean

all: build

deps:
	@scripts/install-deps.sh

# The normal build serves `make run`, `make check` and `make test`. The test targets treat
# warnings as errors (WERROR=ON); `make run` leaves the build as it is, which on a fresh clone
# means warnings as warnings, so that a newer compiler's new warning cannot keep a user from
# running it, and after a test target means no rebuild for the flag's sake.
WERROR ?=
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(WERROR),-DKESTRIN_WERROR=$(WERROR)) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and the ALSA module it loads where no sound server answers: no tests, no
# benchmarks.
build-program: configure
	cmake --build $(BUILD) -j $(JOBS) --target kestrin kestrin_alsa

run: build-program
	$(BUILD)/src/kestrin $(ARGS)

# The inner loop: the quick cases' programs and their run, in well under a minute once built.
check:
	$(MAKE) --no-print-directory configure WERROR=ON
	cmake --build $(BUILD) -j $(JOBS) --target kestrin_quick_tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L quick

check-format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Each test build has a build-X and a run-X stage; test-X does both, one after the other.
build-normal:
	$(MAKE) --no-print-directory build WERROR=ON

run-normal:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-normal:
	$(MAKE) --no-print-directory build-normal
	$(MAKE) --no-print-directory run-normal

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON \
	  -DKESTRIN_WERROR=ON -DKESTRIN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)

run-asan:
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

test-asan:
	$(MAKE) --no-print-directory build-asan
	$(MAKE) --no-print-directory run-asan

# The libFuzzer harnesses in fuzz/ (built with clang): each runs a few seconds on its corpus.
$(BUILD_FUZZ)/build.ninja:
	cmake -S fuzz -B $(BUILD_FUZZ) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

build-fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

run-fuzz:
	ctest --test-dir $(BUILD_FUZZ) --output-on-failure -j $(JOBS)

test-fuzz:
	$(MAKE) --no-print-directory build-fuzz
	$(MAKE) --no-print-directory run-fuzz

# Fuzzing for as long as one likes: `make fuzz FUZZER=sdp FUZZ_SECONDS=600`. FUZZER is one of
# request, sdp, callerid, rtp (all four, one after the other, when unset); FUZZ_SECONDS=0 runs
# until interrupted. New inputs are kept in
# $(BUILD_FUZZ)/corpus/<name>, inputs that break something in $(BUILD_FUZZ)/crashes/.
FUZZER ?= request sdp callerid rtp
FUZZ_SECONDS ?= 600
fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@for f in $(FUZZER); do \
	  echo "== fuzz_$$f for $(FUZZ_SECONDS) s"; \
	  mkdir -p $(BUILD_FUZZ)/corpus/$$f $(BUILD_FUZZ)/crashes; \
	  $(BUILD_FUZZ)/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 \
	    -artifact_prefix=$(BUILD_FUZZ)/crashes/$$f- \
	    $(BUILD_FUZZ)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

# The parts that run threads of their own: the SIP line's loop and media clock (the registrar
# cases among them, with kamailio beside the line), the lines' audio, the ALSA backend's streams,
# and the machine that receives their events: the test programs labelled `threads`.
build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_TSAN=ON \
	  -DKESTRIN_WERROR=ON -DKESTRIN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target kestrin_threaded_tests

run-tsan:
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=5:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -L threads

test-tsan:
	$(MAKE) --no-print-directory build-tsan
	$(MAKE) --no-print-directory run-tsan

# $(call beside,TESTS,BUILDS) runs the make target(s) TESTS while the target(s) BUILDS compile
# beside them at the lowest priority, with their output in $(BUILD)/beside.log (shown when they
# fail). It fails when either does.
define beside
nice -n 19 $(MAKE) --no-print-directory $(2) > $(BUILD)/beside.log 2>&1 & build=$$!; \
  $(MAKE) --no-print-directory $(1); tests=$$?; \
  echo "== waiting for $(2) to finish building (output in $(BUILD)/beside.log)"; \
  wait $$build; built=$$?; \
  if [ $$built -ne 0 ]; then cat $(BUILD)/beside.log; fi; \
  [ $$tests -eq 0 ] && [ $$built -eq 0 ]
endef

# The stages overlap: a build's tests spend most of their time waiting on real time (sound,
# calls, registrar), so the next build compiles on the cores they leave idle, at the lowest
# priority so that the tests keep theirs.
test: check-format
	$(MAKE) --no-print-directory build-normal
	@$(call beside,run-normal,build-asan)
	@$(call beside,run-asan,build-tsan build-fuzz)
	$(MAKE) --no-print-directory run-tsan
	$(MAKE) --no-print-directory run-fuzz

# The whole suite, both builds, while CPU-bound processes on half the cores compete with it, as
# other programs do on a user's desktop. LOAD sets the number of those processes.
LOAD ?= $(shell echo $$(( $$(nproc) / 2 )))
test-loaded: deps
	@stress-ng --cpu $(LOAD) --quiet & load=$$!; \
	  $(MAKE) --no-print-directory test; rc=$$?; \
	  kill $$load; wait $$load 2>/dev/null; exit $$rc

bench: build
	@for b in $(BUILD)/bench/*/bench_* $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

install: build
	cmake --install $(BUILD)

# Pictures of the three windows for the README, under a virtual X display.
screenshots: build
	scripts/screenshots.sh $(BUILD) docs

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ)
