# make run   installs what the program needs, builds only it, and opens it in a
#            window, with displays in ~/.local/share/starvello/displays
# make test  installs everything the tests need, builds everything, and runs every test
# make install PREFIX=DIR  builds what it installs and installs it under DIR
#            (default ~/.local; DIR/bin must be on PATH)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors on CI (CI=true), warnings elsewhere.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

.PHONY: all deps configure build run run-deps run-configure install test asan test-asan fuzz clean package screenshots format check-format web serve-web

all: build

# What the whole build and every test need; make run installs less (see run-deps).
deps:
	@scripts/install-deps test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARVELLO_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run-deps:
	@scripts/install-deps run

run-configure: run-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARVELLO_WERROR=$(WERROR) >/dev/null

run: run-configure
	@cmake --build $(BUILD) -j$(JOBS) --target starvello
	$(BUILD)/starvello --user-folder $(ARGS)

# The program, its icons and its manual page, then cmake's install rules, so
# that it works after make run as after make build.
PREFIX ?= $(HOME)/.local
install: run-configure
	@cmake --build $(BUILD) -j$(JOBS) --target starvello starvello_icons starvello_docs
	cmake --install $(BUILD) --prefix $(PREFIX)

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSTARVELLO_SANITIZE=ON -DSTARVELLO_WERROR=$(WERROR) >/dev/null
	@cmake --build build-asan -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-package build-web

# The .deb, built apart with Debian's hardening flags and installed under /usr,
# then checked by lintian.
package:
	@scripts/install-deps package
	@DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	  -DSTARVELLO_LOOK_IN_SOURCE_TREE=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	@cmake --build build-package -j$(JOBS) --target starvello starvello_icons starvello_docs
	@cd build-package && cpack -G DEB | grep -v '^CPack: -'
	@lintian --fail-on error build-package/starvello_*.deb

# The README's pictures and the metainfo's screenshots, from headless dumps.
screenshots: build
	scripts/screenshots $(BUILD)/starvello docs/screenshots

# Lays out every C++ file as .clang-format says; check-format lists those that differ.
format:
	@scripts/install-deps format
	@git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -n 16 -P $(JOBS) $${CLANG_FORMAT:-clang-format} -i --style=file

check-format:
	@scripts/install-deps format
	@scripts/check-format

# Fuzzing with libFuzzer (clang): each target (all, or FUZZ_TARGETS) runs FUZZ_SECONDS (default 60) on a
# working copy of its corpus; crashes land in build-fuzz/crashes/.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARVELLO_FUZZ=ON >/dev/null
	@targets="$(FUZZ_TARGETS)"; [ -n "$$targets" ] || targets=$$(ls tests/fuzz/fuzz_*.cpp | xargs -n1 basename | sed 's/\.cpp$$//'); \
	cmake --build build-fuzz -j$(JOBS) --target $$targets && \
	mkdir -p build-fuzz/crashes && \
	for t in $$targets; do \
	  name=$${t#fuzz_}; mkdir -p build-fuzz/corpus/$$name; \
	  cp -n tests/fuzz/corpus/$$name/* build-fuzz/corpus/$$name/ 2>/dev/null; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  build-fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/crashes/$$name- -print_final_stats=1 build-fuzz/corpus/$$name 2>&1 \
	    | grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|artifact_prefix)' ; \
	done

# The program in a web browser: Emscripten (Debian's, whose tools need NODE_PATH) into build-web/,
# and the page alone, to publish, in build-web/publish/.
# make serve-web builds it and serves build-web/publish/ on http://127.0.0.1:8000/ (WEB_PORT).
WEB_PORT ?= 8000
web:
	@scripts/install-deps web
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSTARVELLO_WERROR=$(WERROR) \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build-web -j$(JOBS)

serve-web: web
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build-web/publish
