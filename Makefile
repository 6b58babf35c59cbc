# make run    installs what building and running need, builds the two
#             programs, their modules and the code table, opens the window here
# make check  installs what the tests need as well, builds everything, runs every suite
# make test   the same, then every suite again under AddressSanitizer and UBSan
# make test-tsan  the suites of the code that starts threads, under ThreadSanitizer
# make bench  runs the benchmarks; make fuzz runs the fuzzers
# make install [PREFIX=/usr/local] [DESTDIR=]  builds and installs
# make package  builds the Debian package build/peramiru_VERSION_ARCH.deb
BUILD ?= build
SAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
HERE := $(CURDIR)
ROOT := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))

# What runs: the window, peramiru-cat, the modules they load, the code table.
RUN_TARGETS := peramiru peramiru-cat peramiru_modules peramiru_data
# What an install holds besides: the manual pages and the changelog.
INSTALL_TARGETS := $(RUN_TARGETS) peramiru_man peramiru_changelog

# The build folder is laid out for /usr, as the package installs it (make
# install puts it elsewhere all the same). Its first configure leaves the
# tests out, so that make run needs none of their packages; make test,
# bench and package take the folder as it is or turn the tests on.
CONFIGURE = cmake -S $(ROOT) -B $(ROOT)$(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
FIRST_CONFIGURE = $(if $(wildcard $(ROOT)$(BUILD)/CMakeCache.txt),,-DPERAMIRU_TESTS=OFF)

.PHONY: deps test-deps package-deps display build run build-all check test test-asan test-tsan bench fuzz install package clean

deps:
	@$(ROOT)scripts/install-deps.sh

test-deps:
	@$(ROOT)scripts/install-deps.sh --test

package-deps:
	@$(ROOT)scripts/install-deps.sh --package

# The window needs a display: say how to get one before building anything.
display:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display here (DISPLAY and WAYLAND_DISPLAY are not set). The window needs one of:"; \
	  echo "  - a desktop session, X11 or Wayland: run make run from a terminal in it;"; \
	  echo "  - a virtual X server: xvfb-run -a make run"; \
	  if ! command -v xvfb-run >/dev/null; then \
	    echo "    (xvfb-run is in Debian's package xvfb, with xauth beside it:"; \
	    echo "     sudo apt-get install xvfb xauth, or scripts/install-deps.sh --window);"; \
	  fi; \
	  echo "  - no screen at all: QT_QPA_PLATFORM=offscreen make run"; \
	  exit 1; \
	fi

build: deps
	@$(CONFIGURE) $(FIRST_CONFIGURE) >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

run: display
	@$(MAKE) --no-print-directory build
	@cd $(HERE) && $(ROOT)$(BUILD)/peramiru

# The sanitizers' settings, for the sanitizer build's test discovery and its
# run: stop at the first report with its stack; only the leaks of Qt's,
# fontconfig's and libdbus's own libraries are suppressed.
SAN_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:print_stacktrace=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(ROOT)tests/lsan.supp:print_suppressions=0

# Everything, the tests and benchmarks with it.
build-all: test-deps
	@$(CONFIGURE) -DPERAMIRU_TESTS=ON -DPERAMIRU_WERROR=ON >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS)

# Every suite once, without the sanitizer trees: the quick round.
check: build-all
	@cd $(ROOT)$(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test: check
	@$(MAKE) --no-print-directory test-asan

# The whole suite once more, built with AddressSanitizer and UBSan.
test-asan: test-deps
	@cmake -S $(ROOT) -B $(ROOT)$(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPERAMIRU_SANITIZE=ON -DPERAMIRU_BENCH=OFF -DPERAMIRU_WERROR=ON >/dev/null
	@$(SAN_ENV) cmake --build $(ROOT)$(SAN_BUILD) -j $(JOBS)
	@cd $(ROOT)$(SAN_BUILD) && $(SAN_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The suites of the code that starts threads (the layer's, the window's
# model, peramiru-cat, the window) once more, built with ThreadSanitizer.
# Qt's own libraries are not instrumented: tests/tsan.supp leaves them out.
# The read-only audit is left out too: under strace it sees the sanitizer's
# own files.
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(ROOT)tests/tsan.supp
test-tsan: test-deps
	@cmake -S $(ROOT) -B $(ROOT)$(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPERAMIRU_TSAN=ON -DPERAMIRU_BENCH=OFF -DPERAMIRU_WERROR=ON >/dev/null
	@cmake --build $(ROOT)$(TSAN_BUILD) -j $(JOBS)
	@cd $(ROOT)$(TSAN_BUILD) && $(TSAN_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
		-L '^(platform/(host|win|files|components)|app|cli|window)$$' -E '^ReadOnlyAudit\.'

bench: build-all
	@$(ROOT)scripts/install-deps.sh --bench
	@$(ROOT)scripts/run-benchmarks.sh $(ROOT)$(BUILD)

fuzz: test-deps
	@$(ROOT)scripts/run-fuzzers.sh $(ROOT)$(FUZZ_BUILD) $(FUZZ_SECONDS)

install: package-deps
	@$(CONFIGURE) $(FIRST_CONFIGURE) >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	@DESTDIR="$(DESTDIR)" cmake --install $(ROOT)$(BUILD) --prefix "$(PREFIX)"

# CPack builds what the folder is configured for (on a fresh clone, what
# ships) before it packs.
package: package-deps
	@$(CONFIGURE) $(FIRST_CONFIGURE) >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS)
	@cd $(ROOT)$(BUILD) && cpack -G DEB

clean:
	rm -rf $(ROOT)$(BUILD) $(ROOT)$(SAN_BUILD) $(ROOT)$(TSAN_BUILD) $(ROOT)$(FUZZ_BUILD)
