# Thin wrapper over CMake. Each target installs the Debian packages its kind
# of work needs first (scripts/deps.sh: `make run` only what building and
# running the game needs), so a fresh Debian 12 machine needs nothing else.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTBUILD := build/test
TESTRELEASE := build/test-release
FUZZBUILD := build/fuzz
FUZZ_SECONDS ?= 60
SOAK_PASSES ?= 180000

.PHONY: all deps deps-run deps-test deps-fuzz deps-bench deps-assets run test bench assets sounds demo release \
	install uninstall clean fuzz soak web web-serve test-web

all: release

# Everything any target here needs.
deps:
	@scripts/deps.sh
deps-run:
	@scripts/deps.sh run
deps-test:
	@scripts/deps.sh test
deps-fuzz:
	@scripts/deps.sh fuzz
deps-bench:
	@scripts/deps.sh bench
deps-assets:
	@scripts/deps.sh assets

# The game as players get it; the targets that need the tests or the
# benchmarks in this tree turn them on themselves.
$(RELEASE)/build.ninja: | deps-run
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYLANCE_TESTS=OFF -DSKYLANCE_BENCH=OFF

# The sanitizer build runs every test but one; neither test build holds the
# benchmarks or the art generator, which no test uses.
$(TESTBUILD)/build.ninja: | deps-test
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYLANCE_SANITIZE=ON -DSKYLANCE_WERROR=ON \
	  -DSKYLANCE_BENCH=OFF -DSKYLANCE_ARTGEN=OFF -DSKYLANCE_SOUNDGEN=OFF

# The fuzz build: clang, libFuzzer and both sanitizers, no tests.
$(FUZZBUILD)/build.ninja: | deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYLANCE_FUZZ=ON \
	  -DSKYLANCE_TESTS=OFF -DSKYLANCE_BENCH=OFF

release: deps-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target skylance

run: release
	$(RELEASE)/src/skylance

# The unit tests also run on an optimised build of their own: the vectorised
# pixel loops players get are not the sanitizer build's. The sound
# generator's check runs here only: optimised, as `make sounds` builds it to
# write the committed files, it builds and runs several times faster.
$(TESTRELEASE)/build.ninja: | deps-test
	cmake -S . -B $(TESTRELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DSKYLANCE_BENCH=OFF -DSKYLANCE_ARTGEN=OFF -DSKYLANCE_WERROR=ON

test: deps-test $(TESTBUILD)/build.ninja $(TESTRELEASE)/build.ninja
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(TESTRELEASE) -j $(JOBS) --target skylance_tests skylance_soundgen
	cd $(TESTRELEASE) && ctest --output-on-failure -j $(JOBS) -L 'unit|assets'

bench: deps-bench $(RELEASE)/build.ninja
	cmake -S . -B $(RELEASE) -DSKYLANCE_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target skylance skylance_bench skylance_verify_speed
	$(RELEASE)/bench/skylance_bench --benchmark_filter=-FullGame
	$(RELEASE)/bench/skylance_verify_speed $(RELEASE)/src/skylance
	@# On its own, so that its peak memory is that of the game alone.
	$(RELEASE)/bench/skylance_bench --benchmark_filter=FullGame
	cmake --build $(RELEASE) -j $(JOBS) --target bench_window

# The game as a web page in build/web/, for any static web server. Its
# libraries are built from Debian's source packages once, into a cache
# outside the checkout (scripts/web/build_libs.sh, about 10 minutes).
WEB_PORT ?= 8000
web: deps-run
	scripts/web/build_page.sh build/web build/wasm

# Serves build/web/ on this machine only.
web-serve: web
	@echo "Skylance is served at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops it)"
	python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

# The browser build's checks: the same traces as the desktop's under node,
# the page in Debian's chromium, replays that verify on both.
test-web: deps-test $(TESTRELEASE)/build.ninja
	cmake --build $(TESTRELEASE) -j $(JOBS) --target skylance
	scripts/web/test_web.sh $(TESTRELEASE)/src/skylance

# Runs every fuzz target for FUZZ_SECONDS seconds, one after another, and
# fails on any finding (fuzz/run.sh; findings land in build/fuzz/fuzz/artifacts/).
fuzz: deps-fuzz $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh $(FUZZBUILD)/fuzz

# An hour of play (SOAK_PASSES passes of 20 ms) through the shell with the
# autopilot; fails when memory grows by more than 1 MB.
soak: deps-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target skylance_soak
	$(RELEASE)/tools/soak/skylance_soak $(SOAK_PASSES)

# The game with its menu entry, icons, metainfo and manual page, under PREFIX.
PREFIX ?= $(HOME)/.local
install: release
	cmake --build $(RELEASE) -j $(JOBS) --target skylance_manpage
	cmake --install $(RELEASE) --prefix $(PREFIX)

# Removes what the last `make install` put in place (CMake's manifest of it).
uninstall:
	dist/uninstall.sh $(RELEASE)

# Redraws every picture under assets/ and a contact sheet in build/, and
# makes every sound again.
assets: deps-assets $(RELEASE)/build.ninja sounds
	cmake --build $(RELEASE) -j $(JOBS) --target skylance_artgen
	$(RELEASE)/tools/artgen/skylance_artgen assets build/contact_sheet.png

# Synthesises every effect and music loop into assets/sounds/ and checks them.
# The configure step runs again so that a build tree made before libvorbis-dev
# was installed picks the generator up.
sounds: deps-assets $(RELEASE)/build.ninja
	cmake -S . -B $(RELEASE) >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target skylance_soundgen
	$(RELEASE)/tools/soundgen/skylance_soundgen assets/sounds

# Flies and records the attract demo again into assets/demo/demo.txt.
demo: deps-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target demo

clean:
	rm -rf build

# The window's CPU and time to the title under a private Xvfb (bench/window/).
.PHONY: bench-window
bench-window: deps-bench $(RELEASE)/build.ninja
	cmake -S . -B $(RELEASE) -DSKYLANCE_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target bench_window
