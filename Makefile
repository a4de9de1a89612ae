# The README's two commands: `make run` and `make test`. Each first makes
# sure the Debian packages it needs are installed (scripts/install-deps
# names the sets), then configures and builds. Every build folder is a
# CMake preset (CMakePresets.json); `make help` lists the targets.
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS = -DQUB_WERROR=$(WERROR)

.PHONY: all help deps deps-test deps-bench deps-fuzz build build-all build-bench run test test-asan test-tsan bench fuzz clean install uninstall package

all: build

# The targets with a `## ` note on their line, one line each.
help: ## this list
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  make %-13s %s\n", $$1, $$2 }' $(firstword $(MAKEFILE_LIST))

deps: ## install the Debian packages the game needs
	@scripts/install-deps run
deps-test: ## ...and those the tests need
	@scripts/install-deps test
deps-bench: ## ...and the benchmarks' (the peer libraries)
	@scripts/install-deps bench
deps-fuzz: ## ...and the fuzzers' (clang)
	@scripts/install-deps fuzz

# One build folder, two shapes: `build` has the game, its installed copy
# and the screenshot tools; `build-all` adds the tests and benchmarks.
# Switching between them only reconfigures: what both have is not rebuilt.
define release
	@cmake --preset release $(CMAKE_FLAGS) $(1) >/dev/null
	@cmake --build --preset release -j$(JOBS)
endef
LEAN = -DQUB_TESTS=OFF -DQUB_BENCH=OFF
FULL = -DQUB_TESTS=ON -DQUB_BENCH=ON

build: deps ## the game and its screenshot tools, in build/release/
	$(call release,$(LEAN))

build-all: deps-test ## ...and the tests and benchmarks
	$(call release,$(FULL))

# Its own packages first, then the same build as the suite's.
build-bench: deps-bench ## ...with the peer libraries' programs
	$(call release,$(FULL))

run: build ## build and play (a scripted session with screenshots without a display)
	@scripts/run-game build/release/games/brevandor/brevandor build/release/tools/xshot build/release/screenshots

test: build-all ## the whole suite; `ctest --preset release -L input` runs one room
	@ctest --preset release -j$(JOBS)

test-asan: deps-test ## the suite under AddressSanitizer and UndefinedBehaviorSanitizer
	@cmake --preset asan $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset asan -j$(JOBS)
	@ctest --preset asan -j$(JOBS)

test-tsan: deps-test ## the suite under ThreadSanitizer
	@cmake --preset tsan $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset tsan -j$(JOBS)
	@ctest --preset tsan -j$(JOBS)

# The bench set has the peer libraries (SFML, SDL2), installed before the
# configure step so that their programs get built. BENCH_BASELINE=NAME=PATH
# (another build's game binary) is measured from outside beside this one.
BENCH_BASELINE ?=
bench: build-bench ## benchmarks, the game's frame figures, sprites against SFML and SDL2
	@scripts/with-xvfb build/release/bench/qub_bench
	@scripts/with-xvfb scripts/bench-game build/release/tests/brevandor-session
	@scripts/with-xvfb scripts/bench-peers build/release
	@scripts/with-xvfb scripts/bench-outside build/release $(BENCH_BASELINE)

# Installing: `make install [PREFIX=/usr/local] [DESTDIR=staging]`, undone
# by `make uninstall` with the same PREFIX and DESTDIR. `make package`
# builds the Debian package into build/release/.
# PREFIX is not taken from the environment, where some systems set it.
PREFIX = /usr/local

install: build ## install into PREFIX (/usr/local), staged under DESTDIR
	@DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall: ## undo `make install` (the same PREFIX and DESTDIR)
	@DESTDIR="$(DESTDIR)" cmake -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -P build/release/packaging/uninstall.cmake

package: build ## the Debian package, in build/release/
	@cd build/release && cpack -G DEB

# libFuzzer targets (clang, ASan+UBSan, the engine built with coverage
# feedback), each run for FUZZ_SECONDS on its seeds in fuzz/corpus/.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz ## each fuzz target for FUZZ_SECONDS (60), in build/fuzz/
	@cmake --preset fuzz $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset fuzz -j$(JOBS)
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The Windows cross-build's toolchain, Wine and static libraries, the
# libraries built once per build folder: see scripts/build-windows-deps.
.PHONY: windows-deps
windows-deps: deps-test ## the cross compiler, Wine and the Windows libraries
	@scripts/install-deps-windows
	@scripts/build-windows-deps build/windows/deps

# The Windows game, cross-built: build/windows/brevandor-<version>-win64.zip
# holds the exe (static, Windows' own DLLs only), its data and a README.
WINDOWS_BUILD = build/windows/release
.PHONY: windows test-windows
windows: windows-deps ## the Windows game's zip, in build/windows/
	@cmake --preset windows $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset windows -j$(JOBS)
	@scripts/make-windows-zip $(WINDOWS_BUILD)/games/brevandor/dist/brevandor.exe build/windows

# The Windows unit and GL tests under Wine, then the game from the zip,
# driven and read back from its window as the Linux game is; all on one
# Xvfb display.
test-windows: windows build-all ## its tests under Wine, and the zip's game played there
	@scripts/with-xvfb scripts/test-windows $(WINDOWS_BUILD) build/windows build/release $(JOBS)

# The game in a browser: Emscripten's build for WebGL 1, the page in
# build/web/ (brevandor.html with its .js, .wasm and .data, and the server
# script that sends the headers its threads need). The libraries are built
# once per build folder (scripts/build-web-deps); puppeteer-core for the
# browser test goes into build/web/node/, never globally.
WEB_BUILD = build/web/release
.PHONY: web-deps web play-web test-web bench-web
web-deps: ## Emscripten and the browser's libraries
	@scripts/install-deps web
	@scripts/build-web-deps build/web/deps

# `web` builds the page only; `test-web` turns the tests on in the same
# folder, as `build` and `build-all` do. The preset gives emcc the
# NODE_PATH it needs.
define web_build
	@cmake --preset web -DQUB_TESTS=$(1) $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset web -j$(JOBS) $(2)
endef

web: web-deps ## the page, in build/web/
	$(call web_build,OFF,--target brevandor_page)
	@echo "make web: the page is build/web/brevandor.html; make play-web serves it" >&2

# Serves build/web/ on 127.0.0.1 and prints the page's address.
WEB_PORT ?= 8000
play-web: web ## serve the page on 127.0.0.1:WEB_PORT (8000)
	@build/web/serve-web build/web --port $(WEB_PORT)

test-web: web-deps ## unit tests under node, and the page played in headless Chromium
	@scripts/install-deps web-test
	@scripts/install-web-node build/web/node
	$(call web_build,ON,)
	@ctest --preset web

# The page's frame rate in headless Chromium, on every core and then held
# to two (taskset): figures only, see docs/performance.md.
WEB_BENCH_SECONDS ?= 20
bench-web: web ## the page's frame rate in headless Chromium, all cores and two
	@scripts/install-deps web-test
	@scripts/install-web-node build/web/node
	@node bench/web_bench.mjs build/web build/web/node --cores all --cores 0,1 --seconds $(WEB_BENCH_SECONDS)

clean: ## remove build/
	rm -rf build
