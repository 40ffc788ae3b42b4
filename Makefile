# The front door. Each target installs the packages that it lacks, builds what it needs and runs it.

JOBS ?= $(shell nproc)
DURATION ?= 600
SOAKED = end_to_end_tests driver_tests
SOURCES = $(shell find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

install = scripts/install-packages $(1)
configure = cmake --preset $(1) --log-level=WARNING >/dev/null
build = $(call configure,$(1)) && cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))

# $(call run_fuzzer,<name>,<longest input>): the corpus grows from run to run, and a finding is left beside it.
run_fuzzer = mkdir -p build/fuzz/corpus/$(1) && build/fuzz/bin/$(1)_fuzzer build/fuzz/corpus/$(1) \
  -artifact_prefix=build/fuzz/corpus/$(1)- -fork=$(JOBS) -max_total_time=$(DURATION) -max_len=$(2) -len_control=0 \
  -entropic=0 -timeout=20 -ignore_timeouts=0 -ignore_ooms=0

.NOTPARALLEL:
.PHONY: run test check bench fuzz soak format clean

run:
	@$(call install,build)
	@$(call build,release,tessu_gallery)
	@build/release/bin/tessu_gallery out

test:
	@$(call install,build clang)
	@$(call build,sanitize)
	@ctest --preset sanitize -j $(JOBS)

check:
	@$(call install,build clang lint arm bench)
	@clang-format --dry-run --Werror $(SOURCES)
	@$(call configure,sanitize)
	@run-clang-tidy -quiet -p build/sanitize -j $(JOBS) >build/clang-tidy.log 2>&1 || \
	  { grep -A4 -E '(error|warning):' build/clang-tidy.log; exit 1; }
	@$(call build,arm)
	@ctest --preset arm -j $(JOBS)
	@$(call build,release,digests)
	@$(call build,arm,digests)
	@diff build/release/digests.txt build/arm/digests.txt && echo "The host and ARM emit the same bytes."

# These two look for faults on JOBS cores, for DURATION seconds with each fuzzer and as long with the random tests.
fuzz:
	@$(call install,build clang)
	@$(call build,fuzz,compiler_fuzzer driver_fuzzer shrink_finding)
	@$(call run_fuzzer,compiler,16384)
	@$(call run_fuzzer,driver,2048)

soak:
	@$(call install,build)
	@$(call build,soak,$(SOAKED))
	@scripts/soak $(DURATION) $(JOBS) $(addprefix build/soak/bin/,$(SOAKED))

bench:
	@$(call install,build bench)
	@$(call build,release,tessu_bench)
	@build/release/bench/tessu_bench

format:
	@$(call install,lint)
	@clang-format -i $(SOURCES)

clean:
	rm -rf build out
