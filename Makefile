# The two everyday commands: `make play` and `make test`. Both install what is missing first.
# `make test` builds and tests the release tree, then the tree with address and UB sanitizers.
BUILD_DIR ?= build
DEBUG_DIR ?= build-debug
JOBS ?= $(shell nproc)
ARGS ?=
# `make play SERVER=http://HOST:PORT` plays against a running tarnwick-server (or a load
# balancer in front of several) instead of the one inside the game.
SERVER ?=

.PHONY: play test test-debug build build-debug setup configure bench fuzz clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake --preset default >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-debug: setup
	@cmake --preset debug >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

play: build
	@$(BUILD_DIR)/app/tarnwick/tarnwick $(if $(SERVER),--server $(SERVER)) $(ARGS)

# One after the other, so that each build has every core. Each run has a throw-away
# PostgreSQL cluster of its own for the suites that run over both stores.
test: build
	@bash scripts/with-postgres.sh ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --timeout 300
	@$(MAKE) --no-print-directory test-debug

test-debug: build-debug
	@bash scripts/with-postgres.sh ctest --test-dir $(DEBUG_DIR) -j $(JOBS) --output-on-failure --timeout 300

bench: build
	@$(BUILD_DIR)/bench/tarnwick-bench

FUZZ_SECONDS ?= 60
# The fuzz targets (request parser, JSON bodies, previous-season save) side by side, FUZZ_SECONDS each. New inputs
# they find stay in the build tree's corpora; the seeds in the source tree are only read.
fuzz: build-debug
	@TARNWICK_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(DEBUG_DIR) -L fuzz -j 2 --output-on-failure

clean:
	@rm -rf $(BUILD_DIR) $(DEBUG_DIR)
