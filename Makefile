# make run    installs what is missing, builds, opens the window here
# make test   installs what is missing, builds, runs every test
# make bench  runs the benchmarks; make fuzz runs the fuzzers
BUILD ?= build
SAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
HERE := $(CURDIR)
ROOT := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))

.PHONY: deps build run test test-asan bench fuzz clean

deps:
	@$(ROOT)scripts/install-deps.sh

build: deps
	@cmake -S $(ROOT) -B $(ROOT)$(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(ROOT)$(BUILD) -j $(JOBS)

run: build
	@cd $(HERE) && $(ROOT)$(BUILD)/peramiru

test: build
	@cd $(ROOT)$(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@$(ROOT)scripts/run-benchmarks.sh $(ROOT)$(BUILD)

fuzz: deps
	@$(ROOT)scripts/run-fuzzers.sh $(ROOT)$(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(ROOT)$(BUILD) $(ROOT)$(SAN_BUILD) $(ROOT)$(FUZZ_BUILD)
