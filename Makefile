# Thin wrapper over CMake: a Release build in build/, a sanitizer build in build-sanitize/.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# The makefiles CMake generates run make within make: without this every step of every build, here
# and in .ci/run, says which folder it enters and leaves.
MAKEFLAGS += --no-print-directory

.PHONY: all deps build demo test sanitize-test install package clean fuzz-smoke

all: build

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

deps:
	bash scripts/install-deps.sh

demo: deps build
	bash samples/demo.sh $(BUILD)/bin

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SANITIZE_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORALIN_SANITIZE=ON $(CMAKE_FLAGS)

sanitize-test: deps $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

# The Debian package of the whole kit, in $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)

# libFuzzer harnesses (clang-16, libclang-rt-16-dev; `scripts/install-deps.sh --fuzz`): about 30
# seconds each, all at once.
FUZZ_BUILD ?= build-fuzz
$(FUZZ_BUILD)/CMakeCache.txt:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKORALIN_SANITIZE=ON -DKORALIN_TESTS=OFF \
	  -DKORALIN_FUZZ=ON

fuzz-smoke: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	rm -rf $(FUZZ_BUILD)/smoke
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD)/bin $(FUZZ_BUILD)/smoke 30
