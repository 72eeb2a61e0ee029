# The two entry points: `make run` and `make test`. Both set up a fresh Debian machine first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-asan fuzz web package clean

setup:
	@./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Only what it runs, the program and its fonts, and quietly: the build's own
# output is shown when it fails. The program runs with the lesson, and with
# ARGS after it (ARGS="--lesson=0" turns the lesson off). Status 1 is Esc or
# a failure that the program has said in its own words: make adds nothing.
ARGS ?=
run: setup
	@mkdir -p $(BUILD)
	@echo "Building $(BUILD)/percept"
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
	  cmake --build $(BUILD) --target percept -j $(JOBS); } >$(BUILD)/make-run.log 2>&1 || \
	  { cat $(BUILD)/make-run.log; exit 1; }
	@./$(BUILD)/percept --lesson $(ARGS) || { status=$$?; [ $$status -eq 1 ] || exit $$status; }

# The suite, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (all but the page's, whose build is the same).
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPERCEPT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# The terminal device's own fatal-signal handlers are under test there.
	# The page is not built with the sanitizers: the first pass tested it.
	cd $(ASAN_BUILD) && ASAN_OPTIONS=handle_segv=0:handle_abort=0 ctest --output-on-failure -j $(JOBS) -E '^web_test$$'

# Every fuzz/*_fuzz.cpp under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, each for FUZZ_SECONDS from its corpus.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERCEPT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The program as one web page: $(WEB_BUILD)/percept.html, through Debian's emscripten.
# Built for size: the page carries its wasm, and -Os makes it a sixth
# smaller than -O3 (a quicker first picture) for a run 8 % slower.
web: setup
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The Debian package $(BUILD)/percept_VERSION_ARCH.deb, through CPack: the
# program, its fonts, the manual page, the menu entry, the icon, the metadata.
package: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --target percept percept_package_files -j $(JOBS)
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
