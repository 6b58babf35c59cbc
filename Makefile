# make run    installs what is missing, builds, opens the window here
# make test   installs what is missing, builds, runs every test
# make bench  runs the benchmarks; make fuzz runs the fuzzers
# make install [PREFIX=/usr/local] [DESTDIR=]  builds and installs
# make package  builds the Debian package build/peramiru_VERSION_ARCH.deb
BUILD ?= build
SAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
HERE := $(CURDIR)
ROOT := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))

.PHONY: deps build run test test-asan bench fuzz install package clean

deps:
	@$(ROOT)scripts/install-deps.sh

build: deps
	@cmake -S $(ROOT) -B $(ROOT)$(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS)

run: build
	@cd $(HERE) && $(ROOT)$(BUILD)/peramiru

# The sanitizers' settings, for the sanitizer build's test discovery and its
# run: stop at the first report with its stack; only the leaks of Qt's and
# fontconfig's own libraries are suppressed.
SAN_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:print_stacktrace=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(ROOT)tests/lsan.supp:print_suppressions=0

test: build
	@cd $(ROOT)$(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

# The whole suite once more, built with AddressSanitizer and UBSan.
test-asan: deps
	@cmake -S $(ROOT) -B $(ROOT)$(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPERAMIRU_SANITIZE=ON -DPERAMIRU_BENCH=OFF >/dev/null
	@$(SAN_ENV) cmake --build $(ROOT)$(SAN_BUILD) -j $(JOBS)
	@cd $(ROOT)$(SAN_BUILD) && $(SAN_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@$(ROOT)scripts/install-deps.sh --bench
	@$(ROOT)scripts/run-benchmarks.sh $(ROOT)$(BUILD)

fuzz: deps
	@$(ROOT)scripts/run-fuzzers.sh $(ROOT)$(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(ROOT)$(BUILD) --prefix "$(PREFIX)"

package: build
	@cd $(ROOT)$(BUILD) && cpack -G DEB

clean:
	rm -rf $(ROOT)$(BUILD) $(ROOT)$(SAN_BUILD) $(ROOT)$(FUZZ_BUILD)
