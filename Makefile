# The README's two commands: `make run` and `make test`. Each first makes
# sure the Debian packages it needs are installed (scripts/install-deps
# names the sets), then configures and builds.
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS = -DQUB_WERROR=$(WERROR)

.PHONY: all deps deps-test deps-bench deps-fuzz build build-all build-bench run test test-asan test-tsan bench fuzz clean install uninstall package

all: build

deps:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-bench:
	@scripts/install-deps bench
deps-fuzz:
	@scripts/install-deps fuzz

# One build folder, two shapes: `build` has the game, its installed copy
# and the screenshot tools; `build-all` adds the tests and benchmarks.
# Switching between them only reconfigures: what both have is not rebuilt.
define release
	@cmake --preset release $(CMAKE_FLAGS) $(1) >/dev/null
	@cmake --build build/release -j$(JOBS)
endef
LEAN = -DQUB_TESTS=OFF -DQUB_BENCH=OFF
FULL = -DQUB_TESTS=ON -DQUB_BENCH=ON

build: deps
	$(call release,$(LEAN))

build-all: deps-test
	$(call release,$(FULL))

# Its own packages first, then the same build as the suite's.
build-bench: deps-bench
	$(call release,$(FULL))

run: build
	@scripts/run-game build/release/games/brevandor/brevandor build/release/tools/xshot build/release/screenshots

test: build-all
	@ctest --preset release -j$(JOBS)

test-asan: deps-test
	@cmake --preset asan $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/asan -j$(JOBS)
	@ctest --preset asan -j$(JOBS)

test-tsan: deps-test
	@cmake --preset tsan $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/tsan -j$(JOBS)
	@ctest --preset tsan -j$(JOBS)

# The bench set has the peer libraries (SFML, SDL2), installed before the
# configure step so that their programs get built.
bench: build-bench
	@scripts/with-xvfb build/release/bench/qub_bench
	@scripts/with-xvfb scripts/bench-game build/release/tests/brevandor-session
	@scripts/with-xvfb scripts/bench-peers build/release

# Installing: `make install [PREFIX=/usr/local] [DESTDIR=staging]`, undone
# by `make uninstall` with the same PREFIX and DESTDIR. `make package`
# builds the Debian package into build/release/.
# PREFIX is not taken from the environment, where some systems set it.
PREFIX = /usr/local

install: build
	@DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -P build/release/packaging/uninstall.cmake

package: build
	@cd build/release && cpack -G DEB

# libFuzzer targets (clang, ASan+UBSan, the engine built with coverage
# feedback), each run for FUZZ_SECONDS on its seeds in fuzz/corpus/.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	@cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUB_FUZZ=ON -DQUB_SANITIZE=address \
		-DQUB_TESTS=OFF -DQUB_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/fuzz -j$(JOBS) --target qub_fuzzers
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The Windows cross-build's toolchain, Wine and static libraries, the
# libraries built once per build folder: see scripts/build-windows-deps.
.PHONY: windows-deps
windows-deps: deps-test
	@scripts/install-deps-windows
	@scripts/build-windows-deps build/windows/deps

# The Windows game, cross-built: build/windows/brevandor-<version>-win64.zip
# holds the exe (static, Windows' own DLLs only), its data and a README.
WINDOWS_BUILD = build/windows/release
.PHONY: windows test-windows
windows: windows-deps
	@cmake -S . -B $(WINDOWS_BUILD) --toolchain cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DQUB_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS)
	@scripts/make-windows-zip $(WINDOWS_BUILD)/games/brevandor/dist/brevandor.exe build/windows

# The Windows unit and GL tests under Wine, then the game from the zip,
# driven and read back from its window as the Linux game is; all on one
# Xvfb display.
test-windows: windows build-all
	@scripts/with-xvfb scripts/test-windows $(WINDOWS_BUILD) build/windows build/release $(JOBS)

# The game in a browser: Emscripten's build for WebGL 1, the page in
# build/web/ (brevandor.html with its .js, .wasm and .data, and the server
# script that sends the headers its threads need). The libraries are built
# once per build folder (scripts/build-web-deps); puppeteer-core for the
# browser test goes into build/web/node/, never globally.
WEB_BUILD = build/web/release
WEB_ENV = NODE_PATH=/usr/share/nodejs
.PHONY: web-deps web play-web test-web
web-deps:
	@scripts/install-deps web
	@scripts/build-web-deps build/web/deps

# `web` builds the page only; `test-web` turns the tests on in the same
# folder, as `build` and `build-all` do.
define web_build
	@$(WEB_ENV) cmake -S . -B $(WEB_BUILD) --toolchain cmake/emscripten.cmake \
		-DCMAKE_BUILD_TYPE=Release -DQUB_TESTS=$(1) -DQUB_BENCH=OFF \
		-DQUB_WEB_PAGE_DIR=$(CURDIR)/build/web -DQUB_WEB_NODE_DIR=$(CURDIR)/build/web/node \
		$(CMAKE_FLAGS) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS) $(2)
endef

web: web-deps
	$(call web_build,OFF,--target brevandor_page)
	@echo "make web: the page is build/web/brevandor.html; make play-web serves it" >&2

# Serves build/web/ on 127.0.0.1 and prints the page's address.
WEB_PORT ?= 8000
play-web: web
	@build/web/serve-web build/web --port $(WEB_PORT)

test-web: web-deps
	@scripts/install-deps web-test
	@scripts/install-web-node build/web/node
	$(call web_build,ON,)
	@ctest --test-dir $(WEB_BUILD) --output-on-failure

clean:
	rm -rf build
