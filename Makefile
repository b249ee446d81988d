# Zemora POS
#   make run    install what is missing, build, and start the program
#   make test   install what is missing, build, and run every test suite
#   make build  only build (web client and program)
#   make bench  build and run the benchmarks
#   make package  build the Debian package build/zemora-pos_<version>_<arch>.deb

BUILD      ?= build
ASAN_BUILD ?= build-asan
ARGS       ?=
JOBS       ?= $(shell nproc)

NPM_CI = npm ci --no-audit --no-fund --loglevel=error

.PHONY: run test build setup deps web-deps e2e-deps web program program-asan \
        test-layers test-cpp test-asan test-web test-e2e test-package package bench clean

# Developers use the server-only mode; the shop's start is the plain program.
run: setup build
	./$(BUILD)/zemora-pos --no-window $(ARGS)

# The layer order is checked first: it takes a second and needs no build.
test: setup test-layers build program-asan
	$(MAKE) test-cpp test-asan test-web test-e2e test-package

build: web program

setup: deps web-deps e2e-deps

deps:
	./scripts/install-deps.sh

# npm ci runs again only when the lock file changed.
web-deps: web/node_modules/.installed
web/node_modules/.installed: web/package-lock.json
	cd web && $(NPM_CI)
	touch $@

e2e-deps: e2e/node_modules/.installed
e2e/node_modules/.installed: e2e/package-lock.json
	cd e2e && $(NPM_CI)
	touch $@

web:
	cd web && npm run build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEMORA_SANITIZE=ON -DZEMORA_BENCH=OFF

program: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

program-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Every #include in src/ follows the layer order stated in README.md.
test-layers:
	./scripts/check-layers.py

test-cpp:
	cd $(BUILD) && ctest --output-on-failure

test-asan:
	cd $(ASAN_BUILD) && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure

test-web:
	cd web && npm test

test-e2e:
	cd e2e && ZEMORA_BIN=$(CURDIR)/$(BUILD)/zemora-pos npm test

# The package's name carries the version of src/util/version.h.
VERSION = $(shell sed -n 's/.*kVersion = "\([0-9.]*\)".*/\1/p' src/util/version.h)
DEB = $(BUILD)/zemora-pos_$(VERSION)_$(shell dpkg --print-architecture).deb

package: setup web $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target zemora-pos package_files
	cd $(BUILD) && cpack -G DEB
	@echo "Built $(DEB)"

# The package built, checked by the Debian tools, unpacked and run.
test-package: package
	cd e2e && ZEMORA_DEB=$(CURDIR)/$(DEB) node --test package/package.test.mjs

bench: setup build
	./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) web/dist
